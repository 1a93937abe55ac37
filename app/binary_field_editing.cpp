// The dialogs of FoxPro's binary fields: the Edit Number dialog for I, Y, B
// and O; an Edit Date-Time dialog (44 x 3 at column 18, row 8) for T.
#include "app/binary_field_editing.h"

#include "app/edit_dialog.h"
#include "input/masked_editor.h"
#include "screen/console.h"
#include "screen/popup.h"
#include "text/keys.h"

namespace {

constexpr uint8_t DialogColumn = 18;
constexpr uint8_t DialogWidth = 44;

const EditMask DateTimeMask = "19/39/9999 29:59:59";
constexpr uint8_t DateTimeWidth = 19;
constexpr uint8_t DateTimeColumn = 22;

struct NumberLayout {
  uint8_t Width;
  uint8_t Decimals;
};

NumberLayout LayoutOf(BinaryKind kind) {
  switch (kind) {
    case BinaryKind::Integer:
      return {11, 0};
    case BinaryKind::Currency:
      return {21, 4};
    default:
      return {40, 30};
  }
}

// The edited text's bytes, or the refusal's message; true when taken.
bool TakeValue(BinaryKind kind, const Text& typed, std::string& bytes) {
  std::string stored;
  const BinaryParse parse = BinaryBytesOf(kind, typed, stored);
  if (parse == BinaryParse::Ok) {
    bytes = stored;
    return true;
  }
  const bool dateTime = kind == BinaryKind::DateTime;
  if (parse == BinaryParse::OutOfRange) {
    MessageBox(" Warning ", dateTime ? "Date-time out of range" : "Value out of range");
  } else {
    MessageBox(" Warning ", dateTime ? "Not a date-time" : "Not a number");
  }
  return false;
}

bool EditNumberValue(BinaryKind kind, std::string& bytes) {
  const Text start = BinaryEditText(kind, reinterpret_cast<const uint8_t*>(bytes.data()));
  const NumberLayout layout = LayoutOf(kind);
  Text text = start;
  if (!EditInNumberDialog(text, layout.Width, layout.Decimals)) return false;
  if (text == start) return true;
  return TakeValue(kind, text, bytes);
}

bool EditDateTimeValue(std::string& bytes) {
  // The shown value without its milliseconds: MM/DD/YYYY HH:MM:SS.
  const Text start =
      BinaryValueText(BinaryKind::DateTime, reinterpret_cast<const uint8_t*>(bytes.data())).substr(0, DateTimeWidth);
  Text text = start;
  PopupWindow window;
  OpenPopup(window, DialogWidth, 3, Text(), DialogStyle, DialogFrameAttr, DialogFrameAttr, DialogInsideAttr);
  ShowPopup(window, DialogColumn, DialogRow);
  ConsoleWrite("    Edit Date-Time : ");
  const KeyCode key = EditMasked(text, {.Column = DateTimeColumn,
                                        .Row = 1,
                                        .Width = DateTimeWidth,
                                        .Mask = DateTimeMask,
                                        .ValueAttr = DialogValueAttr,
                                        .FreeCursor = true,
                                        .BlankKey = KeyCtrlU});
  ClosePopup(window);
  if (key == KeyEsc) return false;
  if (text == start) return true;
  return TakeValue(BinaryKind::DateTime, text, bytes);
}

}  // namespace

bool EditBinaryField(BinaryKind kind, std::string& bytes) {
  const size_t needed = kind == BinaryKind::Integer ? 4 : 8;
  if (kind == BinaryKind::None || bytes.size() < needed) return false;
  return kind == BinaryKind::DateTime ? EditDateTimeValue(bytes) : EditNumberValue(kind, bytes);
}
