// Finds a byte text inside large byte areas at the speed of reading them:
// a vectorised filter on three of the text's bytes, then a full comparison
// wherever all three stand in their places.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class SubstringFinder {
 public:
  // The filter bytes are chosen for the bytes of `sample` (typically the
  // first part of the data to be searched): the rarest byte of the text,
  // then each further one the place that, with those chosen, matches least
  // often in the sample. A sample shorter than the text picks the first and
  // last bytes. Results never depend on the choice, only the speed does.
  SubstringFinder(std::string_view text, const uint8_t* sample, size_t sampleSize);

  // The first place in [from, to) where the whole text starts and ends by
  // `to`; nullptr when there is none. An empty text is found nowhere.
  const uint8_t* Find(const uint8_t* from, const uint8_t* to) const;

  // Places in the text of the filter's bytes.
  using FilterPlaces = std::array<size_t, 3>;

 private:
  std::string text_;
  FilterPlaces places_{};
  int placesUsed_ = 2;  // 2 or 3 of places_ compared by the vector filter
};
