// The export run: the table opened read-only, its records streamed through
// the value forms into lines, the lines written in large blocks, and one
// warning line for each kind of value that could not be given as stored.
#include "app/export_command.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "app/build_version.h"
#include "app/export_format.h"
#include "app/printable_text.h"
#include "platform/code_page.h"
#include "platform/dos_file.h"
#include "platform/output_file.h"
#include "table/base.h"
#include "table/companion_files.h"
#include "table/field_kinds.h"
#include "table/field_values.h"
#include "table/record_scan.h"
#include "table/table_code_page.h"

namespace {

// Lines are handed to the output in blocks of about this many bytes.
constexpr size_t OutputBlockBytes = size_t{1} << 18;

struct Column {
  uint16_t Field = 0;  // 0: the _deleted column
  std::string Name;
};

std::string FieldNameText(const FieldDesc& field, const TableEncoding& encoding) {
  std::string stored;
  for (uint8_t byte : field.Name) {
    if (byte == 0) break;
    stored += static_cast<char>(byte);
  }
  std::string name;
  for (size_t at = 0; at < stored.size();) {
    const StoredCharacter character = ReadStoredCharacter(encoding, std::string_view(stored).substr(at));
    AppendUtf8(name, character.CodePoint);
    at += character.Length;
  }
  return name;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperCase(a[i]) != UpperCase(b[i])) return false;
  return true;
}

// The columns in the order asked for (every field but the system ones when
// --fields is not given); false, with the unknown name in missing, when a
// name asked for is no field of the table.
bool ChooseColumns(const Base& base, const TableEncoding& encoding, const ExportOptions& options,
                   std::vector<Column>& columns, std::string& missing) {
  std::vector<Column> all;
  for (uint16_t n = 1; n <= base.FieldCount; ++n) {
    if (KindOf(base, n).NullFlags) continue;  // the system field of Visual FoxPro's nulls
    std::string name = FieldNameText(base.Field(n), encoding);
    // Every column needs a name of its own (a JSON object keeps one value
    // per name): a field without a name, or with one taken by an earlier
    // field, is named by its number.
    if (name.empty()) name = "FIELD" + std::to_string(n);
    if (std::any_of(all.begin(), all.end(), [&](const Column& column) { return column.Name == name; }))
      name += "_" + std::to_string(n);
    all.push_back({n, name});
  }
  if (options.Fields.empty()) {
    columns = all;
  } else {
    for (const std::string& wanted : options.Fields) {
      const Column* found = nullptr;
      for (const Column& column : all)
        if (SameNameIgnoringCase(column.Name, wanted)) found = &column;
      if (found == nullptr) {
        missing = wanted;
        return false;
      }
      columns.push_back(*found);
    }
  }
  if (options.Deleted) columns.push_back({0, "_deleted"});
  return true;
}

void WarnAboutValues(const ValueFaults& faults, const std::string& table, std::ostream& err) {
  const std::string name = PrintableText(table);
  if (faults.ReplacedBytes > 0)
    err << ProgramName << ": " << name << ": warning: " << faults.ReplacedBytes
        << " bytes are no character of the table's code page and were written as U+FFFD\n";
  if (faults.NotNumbers > 0)
    err << ProgramName << ": " << name << ": warning: " << faults.NotNumbers
        << " numbers are blank or no number (\"*****\", NaN, infinity) and were written empty\n";
  if (faults.BadDates > 0)
    err << ProgramName << ": " << name << ": warning: " << faults.BadDates
        << " dates are no calendar day and were written empty\n";
  if (faults.BadMemos > 0)
    err << ProgramName << ": " << name << ": warning: " << faults.BadMemos
        << " memos could not be read (the first in record " << faults.FirstBadMemo << ") and were written empty\n";
  if (faults.LeftOut > 0)
    err << ProgramName << ": " << name << ": warning: " << faults.LeftOut
        << " values of binary layouts (general or picture memos, blobs, time stamps) were written empty\n";
}

// Ends a failed export: the named output left as it was, the message said
// (none for a reader that went away).
int FailedOutput(OutputFile& output, std::ostream& err) {
  const OutputFault fault = output.Fault;
  AbandonOutput(output);
  if (fault != OutputFault::BrokenPipe)
    err << ProgramName << ": the export cannot be written: " << OutputFaultText(fault) << '\n';
  return UsageExitCode;
}

int FailedTable(Base& base, OutputFile& output, std::ostream& err) {
  err << "Base Error : " << BaseErrorText(TableEngine.LastError) << '\n';
  AbandonOutput(output);
  if (base.IsOpen) CloseBase(base);
  return UsageExitCode;
}

// True when the output would be written over the table itself or a file
// beside it that belongs to it (its memo, code page or index files), in any
// case of their names.
bool OutputIsPartOfTable(const std::string& outputPath, const std::string& table) {
  DosFileIdentity target;
  if (!DosIdentityOfPath(outputPath.c_str(), target)) return false;
  std::vector<std::string> parts = {table};
  for (const char* extension : {"dbt", "fpt", "cpg", "cdx", "mdx", "ntx", "ndx", "idx"})
    for (const std::string& part : FindCompanions(table, extension)) parts.push_back(part);
  for (const std::string& part : parts) {
    DosFileIdentity identity;
    if (DosIdentityOfPath(part.c_str(), identity) && identity == target) return true;
  }
  return false;
}

}  // namespace

int RunExportCommand(const std::string& file, const ProgramOptions& options, std::ostream& err) {
  const ExportOptions& exportOptions = options.Export;
  if (!exportOptions.OutputPath.empty() && OutputIsPartOfTable(exportOptions.OutputPath, file)) {
    err << ProgramName << ": " << PrintableText(exportOptions.OutputPath)
        << " is the table or one of its files: the export is not written over it\n";
    return UsageExitCode;
  }
  Base base;
  TableEngine.StopOnError = false;
  if (OpenBase(base, file, BaseAccess::ReadOnly) != BaseError::Ok) {
    err << "Base Error : " << BaseErrorText(TableEngine.LastError) << '\n';
    return UsageExitCode;
  }
  const TableCodePage codePage = FindTableCodePage(options.CodePage, file, base.LanguageDriver);
  const TableEncoding& encoding =
      codePage.Encoding != nullptr ? *codePage.Encoding : *EncodingOfNumber(DefaultCodePage());

  std::vector<Column> columns;
  std::string missing;
  if (!ChooseColumns(base, encoding, exportOptions, columns, missing)) {
    err << ProgramName << ": " << PrintableText(file) << " has no field named '" << PrintableText(missing) << "'\n";
    CloseBase(base);
    return UsageExitCode;
  }

  OutputFile output = exportOptions.OutputPath.empty() ? StandardOutput() : CreateOutputFile(exportOptions.OutputPath);
  if (output.Descriptor < 0) {
    CloseBase(base);
    return FailedOutput(output, err);
  }
  ExportLayout layout;
  layout.Form = exportOptions.Form;
  layout.EscapeControls = OutputIsTerminal(output);
  for (const Column& column : columns) layout.Names.push_back(column.Name);
  PrepareLayout(layout);

  ExportBuffer block;
  AppendHeaderLine(layout, block);
  ValueReader reader;
  StartValueReader(reader, base, encoding);
  RecordScan scan;
  for (int32_t n = 1; n <= base.RecordCount; ++n) {
    if (ScanRecord(base, scan, n) != BaseError::Ok) return FailedTable(base, output, err);
    const bool deleted = base.RecordBuffer[0] == DeletedFlag;
    if (deleted && !exportOptions.Deleted) continue;
    for (size_t i = 0; i < columns.size(); ++i) {
      const ValueView value = columns[i].Field == 0 ? ValueView{ValueType::Boolean, deleted ? "true" : "false"}
                                                    : ReadFieldValueQuickly(reader, columns[i].Field, n);
      AppendValue(layout, i, value, block);
    }
    EndRecordLine(layout, block);
    if (block.Size() >= OutputBlockBytes) {
      if (!WriteOutput(output, block.Data(), block.Size())) {
        CloseBase(base);
        return FailedOutput(output, err);
      }
      block.Clear();
    }
  }
  CloseBase(base);
  if (!WriteOutput(output, block.Data(), block.Size()) || !FinishOutput(output)) return FailedOutput(output, err);
  WarnAboutValues(reader.Faults, file, err);
  return 0;
}
