// Finding the open table's indexes through the table layer's finder, with
// what the editor knows of the table.
#include "app/table_index_files.h"

#include "app/app_state.h"
#include "table/dbf_header.h"
#include "text/table_encoding.h"

void OpenTableIndexFiles() {
  IndexedTable& table = App.IndexTable;
  table.Path = App.ProgramArgument;
  table.Fields = App.Table.Fields;
  table.RecordCount = static_cast<uint32_t>(App.Table.RecordCount);
  table.HeaderSize = App.Table.HeaderSize;
  table.RecordSize = App.Table.RecordSize;
  table.Version = App.Table.Version;
  table.Flags = App.Table.TableFlags;
  table.Encoding = App.CodePage.Encoding != nullptr ? App.CodePage.Encoding : EncodingOfNumber(DefaultCodePage());
  App.Indexes = FindTableIndexes(table, App.Options.IndexFiles);
}

void CloseTableIndexFiles() { CloseTableIndexes(App.Indexes); }

bool TableHasIndexes() { return !App.Indexes.Indexes.empty() || (App.Table.TableFlags & HasStructuralIndexFlag) != 0; }
