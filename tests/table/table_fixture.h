// A test fixture for the table engine: a scratch folder of the test's own,
// the flags back at their start values, and the Base closed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "table/base.h"
#include "tests/support/test_paths.h"
#include "tools/dbf_builder.h"

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TableEngine.StopOnError = false;
    TableEngine.LastError = BaseError::Ok;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir = ScratchDir(name);
  }
  void TearDown() override { CloseBase(base); }

  std::string PathOf(const std::string& fileName) const { return dir + "/" + fileName; }
  std::string Write(const DbfBuilder& builder, const std::string& fileName = "table.dbf") const {
    return builder.WriteTo(PathOf(fileName));
  }

  Base base;
  std::string dir;
};

// Three fields of 10, 5 and 8 bytes: records of 24 bytes behind a header of
// 129 bytes, so record 3 starts at 177 and a fourth would start at 201.
inline DbfBuilder ThreeFieldTable(int records) {
  DbfBuilder builder;
  builder.Fields = {{"NAME", 'C', 10, 0}, {"QTY", 'N', 5, 0}, {"WHEN", 'D', 8, 0}};
  for (int i = 1; i <= records; ++i)
    builder.Records.push_back({' ', {"NAME" + std::to_string(i), std::to_string(i), "1993050" + std::to_string(i)}});
  return builder;
}
