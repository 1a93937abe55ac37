// The table's code page for the views, the editors and the search.
#include "app/table_characters.h"

#include "app/app_state.h"
#include "platform/code_page.h"

void FindCodePageOfTable(const TableEncoding* option) {
  App.CodePage = FindTableCodePage(option, App.ProgramArgument, App.Table.LanguageDriver);
}

CharacterSet TableCharacters() {
  const TableEncoding* encoding = App.CodePage.Encoding;
  if (encoding == nullptr) return PcCharacters;
  return encoding->Number == ActiveCodePageNumber() ? PcCharacters : encoding;
}

bool StoredTextInTable(const Text& typed, Text& stored) {
  const TableEncoding* encoding = App.CodePage.Encoding;
  return StoredTextFromUtf8(encoding != nullptr ? *encoding : *EncodingOfNumber(DefaultCodePage()), typed, stored);
}

Text ShowFaultMessage(ShowFault fault) {
  switch (fault) {
    case ShowFault::NotInPage:
      return "Byte not in the table's code page";
    case ShowFault::Malformed:
      return "Field holds bytes that are not UTF-8";
    case ShowFault::Cut:
      return "Field ends inside a UTF-8 character";
    case ShowFault::NoTerminalForm:
      return "Field has characters I cannot show";
    case ShowFault::None:
      break;
  }
  return Text();
}
