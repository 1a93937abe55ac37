// The index guard: which change would leave a tag out of step with the
// table, decided field by field from the tags' expressions.
#include "app/index_guard.h"

#include <algorithm>

#include "app/app_state.h"
#include "screen/popup.h"

namespace {

constexpr size_t BoxLine = 38;  // a message box's line

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FieldNameOf(const std::vector<FieldDesc>& fields, uint16_t fieldNo) {
  return TextFromBytes(fields[fieldNo - 1u].Name, FieldNameBytes);
}

bool BytesDiffer(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, size_t offset, size_t length) {
  for (size_t i = offset; i < offset + length; ++i) {
    const bool inBefore = i < before.size();
    const bool inAfter = i < after.size();
    if (inBefore != inAfter || (inBefore && before[i] != after[i])) return true;
  }
  return false;
}

// The fields whose bytes change, from 1; the deletion flag is not a field.
std::vector<uint16_t> ChangedFields(const std::vector<FieldDesc>& fields, const std::vector<uint8_t>& before,
                                    const std::vector<uint8_t>& after) {
  std::vector<uint16_t> changed;
  for (size_t i = 0; i < fields.size(); ++i)
    if (BytesDiffer(before, after, fields[i].Offset, fields[i].Length)) changed.push_back(static_cast<uint16_t>(i + 1));
  return changed;
}

bool GuardsThisTable(const TableIndex& index) { return index.Standing != IndexStanding::OtherTable; }

GuardVerdict Refusal(const TableIndex& index, const std::string& tag, const std::string& field,
                     const std::string& reason) {
  return GuardVerdict{true, FileNameOf(index.File.Path), tag, field, reason};
}

}  // namespace

GuardVerdict GuardChange(const TableIndexes& indexes, const std::vector<FieldDesc>& fields,
                         const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
  const bool append = before.empty();
  const std::vector<uint16_t> changed = append ? std::vector<uint16_t>() : ChangedFields(fields, before, after);
  const bool deletionChanged = !append && BytesDiffer(before, after, 0, 1);
  if (!append && changed.empty() && !deletionChanged) return GuardVerdict{};
  const std::string firstField = changed.empty() ? "DELETED()" : FieldNameOf(fields, changed.front());
  for (const TableIndex& index : indexes.Indexes) {
    if (!GuardsThisTable(index)) continue;
    if (!index.File.NotUnderstood.empty() || index.File.Tags.empty())
      return Refusal(index, "", firstField, "Not written: index not understood");
    for (size_t t = 0; t < index.File.Tags.size(); ++t) {
      const IndexTag& tag = index.File.Tags[t];
      if (append) return Refusal(index, tag.Name, "", "needs every new record: not appended");
      const bool understood = tag.NotUnderstood.empty() && t < index.Keys.size() && index.Keys[t].Reproducible;
      if (!understood) return Refusal(index, tag.Name, firstField, "Not written: tag not understood");
      const TagKeys& keys = index.Keys[t];
      for (const uint16_t field : changed)
        if (TagUsesField(keys, field)) return Refusal(index, tag.Name, FieldNameOf(fields, field), "");
      if (deletionChanged && (keys.Key.UsesDeleted || keys.For.UsesDeleted))
        return Refusal(index, tag.Name, "DELETED()", "");
    }
  }
  return GuardVerdict{};
}

bool RefusedByIndexes(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
  const GuardVerdict verdict = GuardChange(App.Indexes, App.Table.Fields, before, after);
  if (!verdict.Refused) return false;
  std::string where = verdict.Index + (verdict.Tag.empty() ? "" : " tag " + verdict.Tag);
  if (!verdict.Field.empty()) where += " uses " + verdict.Field;
  const std::string detail = verdict.Reason.empty() ? "Not written: the index would go stale" : verdict.Reason;
  MessageBox(" INDEX ", EndOfText(where, BoxLine), EndOfText(detail, BoxLine));
  return true;
}
