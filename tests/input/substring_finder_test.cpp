// The vectorised substring search against std::search: texts of 1 to 28
// bytes over data of few distinct bytes (so that the filter's bytes stand
// in many places the text does not), at every alignment and range end, with
// filters chosen for the data, for other data and for no sample at all.
#include "text/substring_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs the same searches through SubstringFinder::Find and through Expected, which turns the
// result of std::search into the finder's convention of a null pointer for no match. RandomBytes
// makes both the data to search and the invented texts. All draws come from one generator with a
// fixed seed, so a failing case returns on the next run as long as the order of the draws stays
// the same.
const uint8_t* Expected(const uint8_t* from, const uint8_t* to, const std::string& text) {
  if (text.empty()) return nullptr;
  const uint8_t* found = std::search(from, to, text.begin(), text.end(),
                                     [](uint8_t byte, char ch) { return byte == static_cast<uint8_t>(ch); });
  return found == to ? nullptr : found;
}

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t size, const std::string& alphabet) {
  std::vector<uint8_t> bytes(size);
  // A byte repeated in the alphabet is drawn more often: six blanks and one A make about six of
  // seven bytes blank. The alphabet must not be empty, as the remainder is taken by its size.
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(alphabet[random() % alphabet.size()]);
  return bytes;
}

TEST(SubstringFinderTest, FindsWhatStdSearchFinds) {
  std::mt19937 random(1993);
  struct DataCase {
    const char* Name;
    std::string Alphabet;
  };
  for (const DataCase& data : {DataCase{"two bytes", "ab"}, DataCase{"blanks and digits", "    0123456789"},
                               DataCase{"blanks and one letter", "      A"}, DataCase{"every byte value", ""}}) {
    SCOPED_TRACE(data.Name);
    std::string alphabet = data.Alphabet;
    // The empty alphabet stands for all 256 values, zero included, and is filled in before
    // RandomBytes divides by its size.
    if (alphabet.empty()) {
      for (int b = 0; b < 256; ++b) alphabet += static_cast<char>(b);
    }
    const std::vector<uint8_t> bytes = RandomBytes(random, 3000, alphabet);
    const std::vector<uint8_t> other = RandomBytes(random, 3000, "xyz ");
    for (size_t length : {1, 2, 3, 5, 8, 17, 28}) {
      for (int round = 0; round < 12; ++round) {
        // Texts taken from the data (found) and made up (mostly not).
        std::string text;
        if (round % 2 == 0) {
          // The start is at most 2999 - length, so the slice stays inside the data.
          const size_t at = random() % (bytes.size() - length);
          text.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        } else {
          const std::vector<uint8_t> made = RandomBytes(random, length, alphabet);
          text.assign(made.begin(), made.end());
        }
        SCOPED_TRACE(testing::Message() << "length " << length << ", round " << round);
        // The sample may change only how the search filters, so all three finders must return the
        // same pointer.
        const SubstringFinder finders[] = {SubstringFinder(text, bytes.data(), bytes.size()),
                                           SubstringFinder(text, other.data(), other.size()),
                                           SubstringFinder(text, nullptr, 0)};
        for (const SubstringFinder& finder : finders) {
          // Steps of 3 share no factor with 16, so the starts 0 to 69 meet every offset modulo 16.
          for (size_t start = 0; start < 70; start += 3) {
            // From start 3 with length 5, the short ends are 48, 8 (room for exactly one match)
            // and 4 (too short for the text).
            for (size_t end : {bytes.size(), bytes.size() - 1, start + length + 40, start + length, start + 1}) {
              if (end < start || end > bytes.size()) continue;
              const uint8_t* from = bytes.data() + start;
              const uint8_t* to = bytes.data() + end;
              ASSERT_EQ(finder.Find(from, to), Expected(from, to, text)) << "range " << start << ".." << end;
            }
          }
        }
      }
    }
  }
}

TEST(SubstringFinderTest, AnEmptyTextIsFoundNowhere) {
  const std::string data = "abc";
  const SubstringFinder finder("", reinterpret_cast<const uint8_t*>(data.data()), data.size());
  EXPECT_EQ(finder.Find(reinterpret_cast<const uint8_t*>(data.data()),
                        reinterpret_cast<const uint8_t*>(data.data()) + data.size()),
            nullptr);
}

}  // namespace
