// Which fields hold binary numbers rather than text.
#include "table/dbf_layout.h"

bool IsBinaryField(const FieldDesc& field) {
  switch (field.FieldType) {
    case 'I':
    case '+':
    case 'Y':
    case 'T':
    case '@':
    case 'O':
    case '0':
      return true;
    case 'B':
      return field.Length == 8;
    case 'M':
    case 'G':
    case 'P':
    case 'W':
      return field.Length == 4;
    default:
      return false;
  }
}
