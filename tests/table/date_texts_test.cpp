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

// Month and day are padded to two digits, but a year of one digit is not: 5 stays 5, while 2001
// gives 01. The text ends after ten characters, which is why three values of 65535 give
// 65535/6553.
INSTANTIATE_TEST_SUITE_P(Dates, FormatDates,
                         ::testing::Values(FormatCase{1993, 5, 7, "05/07/93"}, FormatCase{2001, 12, 25, "12/25/01"},
                                           FormatCase{1980, 0, 0, "00/00/80"}, FormatCase{2107, 12, 31, "12/31/07"},
                                           FormatCase{5, 1, 1, "01/01/5"}, FormatCase{0, 1, 1, "01/01/0"},
                                           FormatCase{65535, 65535, 65535, "65535/6553"},
                                           FormatCase{1999, 100, 7, "100/07/99"}));

// From is the input and To the expected result, whichever way the test converts.
struct ConversionCase {
  std::string From;
  std::string To;
};

class TableToShown : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(TableToShown, MonthDayYear) { EXPECT_EQ(DbfDateToDisplay(GetParam().From), GetParam().To); }

// The parts are taken by position: year digits from characters 3 and 4, month from 5 and 6, day
// from 7 and 8. Characters that are not there leave their part empty while both slashes stay, so
// 199305 gives 05//93. Anything after the eighth character is ignored, and blanks are copied as
// they are.
INSTANTIATE_TEST_SUITE_P(Dates, TableToShown,
                         ::testing::Values(ConversionCase{"19930507", "05/07/93"},
                                           ConversionCase{"20011225", "12/25/01"}, ConversionCase{"", "//"},
                                           ConversionCase{"        ", "  /  /  "}, ConversionCase{"1993", "//93"},
                                           ConversionCase{"199305", "05//93"}, ConversionCase{"1", "//"},
                                           ConversionCase{"1993050", "05/0/93"},
                                           ConversionCase{"199305071234", "05/07/93"}));

class ShownToTable : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ShownToTable, AlwaysTheNineteenHundreds) { EXPECT_EQ(DisplayDateToDbf(GetParam().From), GetParam().To); }

// The result is 19, then characters 7 and 8, 1 and 2, 4 and 5 of the shown date. The separators
// are skipped without a look at what they are, and missing characters are not filled in: 05/07 has
// no year, so 19, 05 and 07 join to the six characters 190507.
INSTANTIATE_TEST_SUITE_P(Dates, ShownToTable,
                         ::testing::Values(ConversionCase{"05/07/93", "19930507"},
                                           ConversionCase{"12/25/01", "19011225"},
                                           ConversionCase{"  /  /  ", "19      "},
                                           ConversionCase{"05-07-93", "19930507"}, ConversionCase{"", "19"},
                                           ConversionCase{"05/07", "190507"}, ConversionCase{"05/07/9", "1990507"}));

TEST(DateRoundTrip, TwentyFirstCenturyDatesComeBackInTheTwentieth) {
  // The shown form 12/25/01 no longer holds the century, so the way back puts 19 before 01.
  EXPECT_EQ(DisplayDateToDbf(DbfDateToDisplay("20011225")), "19011225");
  EXPECT_EQ(DisplayDateToDbf(DbfDateToDisplay("19930507")), "19930507");
}

TEST(CalendarDates, MonthsDaysAndLeapYears) {
  // The text must be exactly eight digits. The leap rule is the full one: 2000 divides by 400 and
  // has a 29 February, 1900 divides by 100 only and has none.
  const std::pair<const char*, bool> cases[] = {
      {"19900113", true},  {"19901301", false},  {"19900431", false}, {"19900430", true},  {"20000229", true},
      {"19000229", false}, {"19000228", true},   {"20210229", false}, {"20240229", true},  {"19900001", false},
      {"19900100", false}, {"19901231", true},   {"19901232", false}, {"19  0720", false}, {"        ", false},
      {"1990010", false},  {"199001011", false}, {"1990-1-1", false},
  };
  for (const auto& [date, valid] : cases) EXPECT_EQ(IsCalendarDate(date), valid) << date;
}

TEST(ShownDates, BlankPartialOrComplete) {
  // The state tells whether the digits are filled in, not whether the date exists: month 13 is
  // still Complete. A blank in place of a leading zero makes the date Partial.
  const std::pair<const char*, ShownDateState> cases[] = {
      {"  /  /  ", ShownDateState::Blank},    {"", ShownDateState::Blank},
      {"12/0 /  ", ShownDateState::Partial},  {"12", ShownDateState::Partial},
      {" 1/01/90", ShownDateState::Partial},  {"01/01/9 ", ShownDateState::Partial},
      {"13/01/90", ShownDateState::Complete}, {"01/01/90", ShownDateState::Complete},
  };
  for (const auto& [shown, state] : cases) EXPECT_EQ(StateOfShownDate(shown), state) << shown;
}

// Stored is the date already in the table, eight blanks if there is none. CurrentYear is passed
// in, so the results do not change with the clock.
struct CenturyCase {
  const char* Shown;
  const char* Stored;
  uint16_t CurrentYear;
  const char* Expected;
};

class CenturyWindow : public ::testing::TestWithParam<CenturyCase> {};

TEST_P(CenturyWindow, StoredCenturyForStoredDigitsOtherwiseTheWindow) {
  EXPECT_EQ(ShownDateToDbf(GetParam().Shown, GetParam().Stored, GetParam().CurrentYear), GetParam().Expected);
}

// Without matching stored digits the year falls between 79 years before and 20 years after the
// current one: in 2026, 46 gives 2046 and 47 gives 1947. When the two year digits equal the stored
// ones, the stored century stays, even for 1800 or for 29 February 1900, a day that does not
// exist. Stored 2024 does not match 99, so the window decides and gives 1999.
INSTANTIATE_TEST_SUITE_P(
    Dates, CenturyWindow,
    ::testing::Values(
        CenturyCase{"01/01/25", "        ", 2026, "20250101"}, CenturyCase{"01/01/99", "        ", 2026, "19990101"},
        CenturyCase{"01/01/46", "        ", 2026, "20460101"}, CenturyCase{"01/01/47", "        ", 2026, "19470101"},
        CenturyCase{"06/15/99", "20240615", 2026, "19990615"}, CenturyCase{"07/04/24", "20240615", 2026, "20240704"},
        CenturyCase{"02/29/00", "19000228", 2026, "19000229"}, CenturyCase{"02/29/00", "        ", 2026, "20000229"},
        CenturyCase{"03/01/00", "18000101", 2026, "18000301"}, CenturyCase{"01/01/00", "        ", 2080, "21000101"},
        CenturyCase{"01/01/01", "        ", 2080, "20010101"}, CenturyCase{"01/01/19", "        ", 1999, "20190101"},
        CenturyCase{"01/01/20", "        ", 1999, "19200101"}, CenturyCase{"01/01/90", "19  0720", 2026, "19900101"}));

}  // namespace
