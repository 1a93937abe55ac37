// The editor's keys and --help's list of them.
#include "app/editor_keys.h"

#include <iterator>

#include "platform/bios_keys.h"

namespace {

// Row order is the order of --help's list. Words a row leaves out are zero, meaning no key, and a
// Plan left out is KeyPlan::Active, so a row for a key that does not work yet must say
// KeyPlan::Planned or --help lists it.
constexpr EditorKey Keys[] = {
    {"F1", {KeyF1}, "help", nullptr},
    {"F2", {KeyF2}, "the list of fields", nullptr},
    {"F3", {KeyF3}, "facts about the file", nullptr},
    {"F4", {KeyF4}, "switch between browse and record mode", nullptr},
    {"F5", {KeyF5}, "go to a record by number", nullptr},
    {"F6",
     {KeyF6},
     "the table's indexes: files, tags, key and FOR\n"
     "expressions, flags and state (only on a table\n"
     "with indexes or whose header byte 28 announces one)",
     nullptr},
    {"F7", {KeyF7}, "search the records for a text", nullptr},
    {"Shift-F7, Alt-F7",
     {KeyShiftF7, KeyAltF7},
     "the last search's next match, from the field after\n"
     "the current one (Alt-F7 where a terminal sends no\n"
     "Shift-F7)",
     nullptr},
    {"F8", {KeyF8}, "mark or unmark the current record as deleted", nullptr},
    {"F9", {KeyF9}, "append a blank record", nullptr},
    {"Enter", {KeyEnter}, "edit the current field", nullptr},
    {"Ctrl-U",
     {KeyCtrlU},
     "undo the last change of this session, then the one\n"
     "before; in the date and date-time dialogs: blank the\n"
     "value (not Ctrl-Y, which st's mouse wheel sends)",
     "  Ctrl-U undoes a change, Ctrl-R redoes"},
    {"Ctrl-R", {KeyCtrlR}, "redo the last change undone", "  Ctrl-U undoes a change, Ctrl-R redoes"},
    {"Left, Right", {KeyLeft, KeyRight}, "previous, next field", nullptr},
    {"Home, End", {KeyHome, KeyEnd}, "first, last field", nullptr},
    {"Up, Down", {KeyUp, KeyDown}, "previous, next record (field in record mode)", nullptr},
    {"PgUp, PgDn",
     {KeyPgUp, KeyPgDn},
     "20 records back or on, the grid's 20 rows (one\n"
     "record in record mode)",
     nullptr},
    {"Ctrl-Home, Ctrl-End", {KeyCtrlHome, KeyCtrlEnd}, "first record and field; last record", nullptr},
    {"F10, Esc", {KeyF10, KeyEsc}, "leave the editor", nullptr},
};

// With the two blanks before it, this puts the descriptions at column 23, counted from 0. The
// longest name, "Ctrl-Home, Ctrl-End", has 19 characters and so keeps two blanks after it.
constexpr size_t NameColumns = 21;

}  // namespace

// The span points into the constant table, so it stays valid for the whole run.
std::span<const EditorKey> EditorKeys() { return Keys; }

std::string EditorKeyHelpLines() {
  std::string lines;
  for (const EditorKey& key : Keys) {
    if (key.Plan != KeyPlan::Active) continue;
    std::string name = key.Name;
    // This pads a short name but would also cut one longer than NameColumns.
    name.resize(NameColumns, ' ');
    std::string_view does = key.Does;
    // Each pass takes one line off the front of the description. Testing first as well gives a row
    // with an empty description its one line with the name; F6's three lines show the name on the
    // first and blanks on the other two.
    for (bool first = true; !does.empty() || first; first = false) {
      const size_t end = does.find('\n');
      lines += "  " + (first ? name : std::string(NameColumns, ' ')) + std::string(does.substr(0, end)) + "\n";
      // The last line has no '\n', so the rest is set empty to end the loop; npos + 1 would wrap
      // to 0 and repeat that line forever.
      does = end == std::string_view::npos ? std::string_view() : does.substr(end + 1);
    }
  }
  return lines;
}
