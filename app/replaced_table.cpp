// The table opened anew by its name after another program replaced it.
#include "app/replaced_table.h"

#include <algorithm>
#include <utility>

#include "app/app_state.h"
#include "app/journal_commands.h"
#include "app/table_characters.h"
#include "app/table_index_files.h"
#include "table/base.h"
#include "table/binary_fields.h"

void FollowReplacedTable() {
  Base fresh;
  // A name that holds no table now ends nothing: the view stays on the
  // old file.
  const BaseError opened = TryOpenBase(fresh, App.Table.FileName, BaseAccess::ReadWrite);
  TableEngine.LastError = BaseError::Ok;
  if (opened != BaseError::Ok) return;
  fresh.LockWaitMilliseconds = App.Table.LockWaitMilliseconds;
  CloseTableIndexFiles();
  CloseBase(App.Table);
  App.Table = std::move(fresh);
  FindCodePageOfTable(App.Options.CodePage);
  // The new file's changes go to its own journal, and the session's undos
  // were of the old file's bytes.
  StartTableJournal();
  // Its indexes are those that fit it now: the old file's were found for
  // the old file's fields and records.
  OpenTableIndexFiles();
  App.Undoable.clear();
  App.Redoable.clear();
  App.RecordNo = std::clamp(App.RecordNo, 1, std::max(1, App.Table.RecordCount));
  App.FieldNo = std::clamp<uint16_t>(App.FieldNo, 1, std::max<uint16_t>(1, ShownFieldCount(App.Table)));
}
