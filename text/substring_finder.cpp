// The filter: for every place p, the text's bytes at three chosen places
// are compared with those at p + place, for 64 (AVX2) or 16 (SSE2) places p
// at once; only where all three agree is the whole text compared.
#include "text/substring_finder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DORVEX_X86_VECTORS 1
#endif

namespace {

// Filter places in the text: a text of two bytes repeats its second.
using Places = SubstringFinder::FilterPlaces;

constexpr size_t MaxSample = 16384;  // bytes of the sample looked at
constexpr size_t RarePlaces = 4096;

// How often the text's bytes at the places `chosen` and `candidate` all
// stand in their places in the sample.
size_t MatchCount(std::string_view text, const std::vector<size_t>& chosen, size_t candidate, const uint8_t* sample,
                  size_t size) {
  if (size < text.size()) return 0;
  const size_t places = size - text.size() + 1;
  size_t count = 0;
  for (size_t p = 0; p < places; ++p) {
    bool all = sample[p + candidate] == static_cast<uint8_t>(text[candidate]);
    for (size_t at : chosen) all = all && sample[p + at] == static_cast<uint8_t>(text[at]);
    count += all;
  }
  return count;
}

bool WholeTextAt(const uint8_t* place, std::string_view text) {
  return std::memcmp(place, text.data(), text.size()) == 0;
}

// The places of a bit mask (bit i: place base + i), tested in order.
inline const uint8_t* FirstInMask(uint64_t mask, const uint8_t* base, std::string_view text) {
  while (mask != 0) {
    const unsigned bit = static_cast<unsigned>(__builtin_ctzll(mask));
    if (WholeTextAt(base + bit, text)) return base + bit;
    mask &= mask - 1;
  }
  return nullptr;
}

// Tests all three places (with two in use, the third repeats the second).
const uint8_t* FindScalar(const uint8_t* p, const uint8_t* last, std::string_view text, const Places& at) {
  const uint8_t a = static_cast<uint8_t>(text[at[0]]);
  const uint8_t b = static_cast<uint8_t>(text[at[1]]);
  const uint8_t c = static_cast<uint8_t>(text[at[2]]);
  for (; p <= last; ++p) {
    if (p[at[0]] == a && p[at[1]] == b && p[at[2]] == c && WholeTextAt(p, text)) return p;
  }
  return nullptr;
}

#ifdef DORVEX_X86_VECTORS
// Where the text's bytes at the first Count filter places all stand, for
// the 32 places from p on.
template <int Count>
__attribute__((target("avx2"))) inline uint32_t Avx2Mask(const uint8_t* p, const Places& at, const __m256i* bytes) {
  __m256i all = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at[0])), bytes[0]);
  for (int i = 1; i < Count; ++i) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at[i]));
    all = _mm256_and_si256(all, _mm256_cmpeq_epi8(here, bytes[i]));
  }
  return static_cast<uint32_t>(_mm256_movemask_epi8(all));
}

template <int Count>
__attribute__((target("avx2"))) const uint8_t* FindAvx2(const uint8_t* p, const uint8_t* last, std::string_view text,
                                                        const Places& at) {
  __m256i bytes[3];
  for (int i = 0; i < 3; ++i) bytes[i] = _mm256_set1_epi8(static_cast<char>(text[at[i]]));
  // Places p .. p + 63 are tested while p + 63 <= last: every load ends by
  // last + the text's length.
  while (last - p >= 63) {
    const uint64_t mask = Avx2Mask<Count>(p, at, bytes) | (uint64_t{Avx2Mask<Count>(p + 32, at, bytes)} << 32);
    if (mask != 0) {
      if (const uint8_t* found = FirstInMask(mask, p, text)) return found;
    }
    p += 64;
  }
  return FindScalar(p, last, text, at);
}

template <int Count>
const uint8_t* FindSse2(const uint8_t* p, const uint8_t* last, std::string_view text, const Places& at) {
  __m128i bytes[3];
  for (int i = 0; i < 3; ++i) bytes[i] = _mm_set1_epi8(static_cast<char>(text[at[i]]));
  while (last - p >= 15) {
    __m128i all = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at[0])), bytes[0]);
    for (int i = 1; i < Count; ++i)
      all = _mm_and_si128(all, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at[i])), bytes[i]));
    const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(all));
    if (mask != 0) {
      if (const uint8_t* found = FirstInMask(mask, p, text)) return found;
    }
    p += 16;
  }
  return FindScalar(p, last, text, at);
}

const bool HasAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

SubstringFinder::SubstringFinder(std::string_view text, const uint8_t* sample, size_t sampleSize) : text_(text) {
  if (text_.size() < 2) return;
  const size_t last = text_.size() - 1;
  places_ = {0, last, last};
  sampleSize = std::min(sampleSize, MaxSample);
  if (sampleSize < text_.size()) return;
  // The rarest byte first, then each further place the one that leaves the
  // fewest places of the sample standing.
  size_t counts[256] = {};
  for (size_t i = 0; i < sampleSize; ++i) ++counts[sample[i]];
  std::vector<size_t> chosen{0};
  for (size_t i = 1; i < text_.size(); ++i) {
    if (counts[static_cast<uint8_t>(text_[i])] < counts[static_cast<uint8_t>(text_[chosen[0]])]) chosen[0] = i;
  }
  // A third place only where two still stand in more than one place in
  // RarePlaces of the sample: it costs a comparison for every place.
  const size_t wanted = std::min<size_t>(places_.size(), text_.size());
  while (chosen.size() < wanted) {
    size_t best = 0;
    size_t fewest = SIZE_MAX;
    for (size_t i = 0; i < text_.size(); ++i) {
      if (std::find(chosen.begin(), chosen.end(), i) != chosen.end()) continue;
      const size_t count = MatchCount(text_, chosen, i, sample, sampleSize);
      if (count < fewest) {
        fewest = count;
        best = i;
      }
    }
    chosen.push_back(best);
    if (chosen.size() == 2 && fewest * RarePlaces <= sampleSize) break;
  }
  placesUsed_ = static_cast<int>(chosen.size());
  while (chosen.size() < places_.size()) chosen.push_back(chosen.back());
  std::copy(chosen.begin(), chosen.end(), places_.begin());
}

const uint8_t* SubstringFinder::Find(const uint8_t* from, const uint8_t* to) const {
  if (text_.empty() || to - from < static_cast<std::ptrdiff_t>(text_.size())) return nullptr;
  if (text_.size() == 1)
    return static_cast<const uint8_t*>(std::memchr(from, text_[0], static_cast<size_t>(to - from)));
  // The last place the whole text fits; every load stays below `to`.
  const uint8_t* last = to - text_.size();
#ifdef DORVEX_X86_VECTORS
  if (placesUsed_ == 2)
    return HasAvx2 ? FindAvx2<2>(from, last, text_, places_) : FindSse2<2>(from, last, text_, places_);
  return HasAvx2 ? FindAvx2<3>(from, last, text_, places_) : FindSse2<3>(from, last, text_, places_);
#else
  return FindScalar(from, last, text_, places_);
#endif
}
