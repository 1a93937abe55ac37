// Finding the open table's indexes through the table layer's finder, with
// what the editor knows of the table.
#include "app/table_index_files.h"

#include "app/app_state.h"
#include "platform/display_text.h"
#include "screen/popup.h"
#include "table/companion_handles.h"
#include "table/dbf_header.h"
#include "text/table_encoding.h"
#include "text/text_utils.h"

namespace {

constexpr uint8_t MessageWidth = 38;  // a message box's line

}  // namespace

void OpenTableIndexFiles() {
  const TableEncoding* encoding =
      App.CodePage.Encoding != nullptr ? App.CodePage.Encoding : EncodingOfNumber(DefaultCodePage());
  App.IndexTable = DescribedTable(App.Table, App.ProgramArgument, *encoding);
  App.Indexes = FindTableIndexes(App.IndexTable, App.Options.IndexFiles);
  App.Table.Indexes = &App.Indexes;
  if (App.Table.ReadOnly) return;
  // The table's own index files open for writing too, while they are the
  // files found: a change writes the file the finder read. One that does
  // not open so is refused with the first change that needs it.
  for (const TableIndex& index : App.Indexes.Indexes) {
    if (index.Standing == IndexStanding::OtherTable || index.Standing == IndexStanding::Disagreeing) continue;
    size_t which = 0;
    Text why;
    OpenCompanion(App.Table, index.File.Path, which, why);
  }
}

void CloseTableIndexFiles() {
  App.Table.Indexes = nullptr;
  CloseTableIndexes(App.Indexes);
}

void RefreshTableIndexFiles() {
  CloseTableIndexFiles();
  OpenTableIndexFiles();
}

bool TableHasIndexes() { return !App.Indexes.Indexes.empty() || (App.Table.TableFlags & HasStructuralIndexFlag) != 0; }

void TellStructuralIndexMissing() {
  if (!App.Indexes.StructuralMissing) return;
  // The name comes from the command line: shown as screen text, never as
  // raw bytes, and cut from the left when it is longer than the box.
  const Text name = ScreenTextFromUtf8(App.Indexes.StructuralExpected);
  const Text wording = "Index " + name + " announced, not found";
  if (wording.size() <= MessageWidth)
    MessageBox(" WARNING ", wording);
  else
    MessageBox(" WARNING ", "Announced index not found:", EndOfText(name, MessageWidth));
}
