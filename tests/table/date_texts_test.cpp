// Shown dates and the conversions between table dates and shown dates.
#include <gtest/gtest.h>

#include "table/file_facts.h"

namespace {

struct FormatCase {
  uint16_t Year;
  uint16_t Month;
  uint16_t Day;
  const char* Shown;
};

class FormatDates : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatDates, MonthDayAndTwoYearDigits) {
  EXPECT_EQ(FormatDate(GetParam().Year, GetParam().Month, GetParam().Day), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(Dates, FormatDates,
                         ::testing::Values(FormatCase{1993, 5, 7, "05/07/93"}, FormatCase{2001, 12, 25, "12/25/01"},
                                           FormatCase{1980, 0, 0, "00/00/80"}, FormatCase{2107, 12, 31, "12/31/07"},
                                           FormatCase{5, 1, 1, "01/01/5"}, FormatCase{0, 1, 1, "01/01/0"},
                                           FormatCase{65535, 65535, 65535, "65535/6553"},
                                           FormatCase{1999, 100, 7, "100/07/99"}));

struct ConversionCase {
  std::string From;
  std::string To;
};

class TableToShown : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(TableToShown, MonthDayYear) { EXPECT_EQ(DbfDateToDisplay(GetParam().From), GetParam().To); }

INSTANTIATE_TEST_SUITE_P(Dates, TableToShown,
                         ::testing::Values(ConversionCase{"19930507", "05/07/93"},
                                           ConversionCase{"20011225", "12/25/01"}, ConversionCase{"", "//"},
                                           ConversionCase{"        ", "  /  /  "}, ConversionCase{"1993", "//93"},
                                           ConversionCase{"199305", "05//93"}, ConversionCase{"1", "//"},
                                           ConversionCase{"1993050", "05/0/93"},
                                           ConversionCase{"199305071234", "05/07/93"}));

class ShownToTable : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ShownToTable, AlwaysTheNineteenHundreds) { EXPECT_EQ(DisplayDateToDbf(GetParam().From), GetParam().To); }

INSTANTIATE_TEST_SUITE_P(Dates, ShownToTable,
                         ::testing::Values(ConversionCase{"05/07/93", "19930507"},
                                           ConversionCase{"12/25/01", "19011225"},
                                           ConversionCase{"  /  /  ", "19      "},
                                           ConversionCase{"05-07-93", "19930507"}, ConversionCase{"", "19"},
                                           ConversionCase{"05/07", "190507"}, ConversionCase{"05/07/9", "1990507"}));

TEST(DateRoundTrip, TwentyFirstCenturyDatesComeBackInTheTwentieth) {
  EXPECT_EQ(DisplayDateToDbf(DbfDateToDisplay("20011225")), "19011225");
  EXPECT_EQ(DisplayDateToDbf(DbfDateToDisplay("19930507")), "19930507");
}

}  // namespace
