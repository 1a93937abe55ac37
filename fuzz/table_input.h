// The parts of a table fuzz input: the table file's bytes, then, each after
// a separator line of its own, the memo file beside the table (.dbt or
// .fpt, as the separator says) and the .cpg file. An input without a
// separator, a real table from a corpus folder, is the table alone. Shared
// by the table targets and the seed generator.
#pragma once

#include <string>
#include <string_view>

namespace TableInput {

constexpr std::string_view DbtSeparator = "\n--dorvex .dbt--\n";
constexpr std::string_view FptSeparator = "\n--dorvex .fpt--\n";
constexpr std::string_view CpgSeparator = "\n--dorvex .cpg--\n";
static_assert(DbtSeparator.size() == FptSeparator.size());

struct Parts {
  std::string_view Table;
  bool HasMemo = false;
  bool MemoIsFpt = false;
  std::string_view Memo;
  bool HasCodePageFile = false;
  std::string_view CodePageFile;
};

// The memo part starts after the first memo separator, the .cpg part after
// the first .cpg separator that follows it (or, with no memo, the first).
inline Parts Split(std::string_view input) {
  Parts parts;
  const size_t dbt = input.find(DbtSeparator);
  const size_t fpt = input.find(FptSeparator);
  const size_t memo = dbt < fpt ? dbt : fpt;
  const size_t cpg = input.find(CpgSeparator, memo == std::string_view::npos ? 0 : memo + DbtSeparator.size());
  if (cpg != std::string_view::npos) {
    parts.HasCodePageFile = true;
    parts.CodePageFile = input.substr(cpg + CpgSeparator.size());
    input = input.substr(0, cpg);
  }
  if (memo != std::string_view::npos && memo < input.size()) {
    parts.HasMemo = true;
    parts.MemoIsFpt = fpt < dbt;
    parts.Memo = input.substr(memo + DbtSeparator.size());
    input = input.substr(0, memo);
  }
  parts.Table = input;
  return parts;
}

// The input Split takes apart again (memoSuffix "dbt", "fpt" or empty for
// none; no .cpg part when codePageFile is empty).
inline std::string Join(const std::string& table, const std::string& memoSuffix, const std::string& memo,
                        const std::string& codePageFile) {
  std::string input = table;
  if (!memoSuffix.empty()) input += std::string(memoSuffix == "fpt" ? FptSeparator : DbtSeparator) + memo;
  if (!codePageFile.empty()) input += std::string(CpgSeparator) + codePageFile;
  return input;
}

}  // namespace TableInput
