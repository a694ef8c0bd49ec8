#include "fade/fade_engine.h"

#include "text/hex.h"
#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vulser {

namespace {

constexpr std::string_view kUnitHead = "<Font Color=#";
constexpr std::string_view kWaveTags[4] = {"<sup>", "</sup>", "<sub>", "</sub>"};

// Adding and taking away 1.5 * 2^mantissa-bits leaves the value rounded to a
// whole number by the FPU's default mode: nearest, halves to even. Exact for
// the component range 0..255.
inline float RoundHalfEven(float v) {
  constexpr float kMagic = 12582912.0F;  // 1.5 * 2^23
  return (v + kMagic) - kMagic;
}
inline double RoundHalfEven(double v) {
  constexpr double kMagic = 6755399441055744.0;  // 1.5 * 2^52
  return (v + kMagic) - kMagic;
}

struct HexPairs {
  std::array<std::array<char, 2>, 256> pair{};
  std::array<std::uint16_t, 256> word{};  // the same two digits, as a little-endian word
  constexpr HexPairs() {
    for (int i = 0; i < 256; ++i) {
      pair[i] = {kHexDigits[i >> 4], kHexDigits[i & 15]};
      word[i] = static_cast<std::uint16_t>(kHexDigits[i >> 4] | kHexDigits[i & 15] << 8);
    }
  }
};
constexpr HexPairs kHex;

struct Segment {
  RgbTriple from, to;
  std::size_t count;
};

// One segment's colours: step = (to - from) / n, and the j-th character gets
// from + j * step, rounded. Real is double (Fade2) or float (the others); in
// float each intermediate is rounded to single precision before use.
// Components outside 0..255 from a caller are taken as the nearest end, so
// every value the ramp gives is a valid index into the hex table.
template <typename Real>
struct ComponentRamp {
  Real start, step;
  ComponentRamp(int from, int to, std::size_t n)
      : start(static_cast<Real>(std::clamp(from, 0, 255))),
        step(static_cast<Real>(static_cast<double>(std::clamp(to, 0, 255) - std::clamp(from, 0, 255)) /
                               static_cast<double>(n))) {}
};

// A segment's three ramps: red, green, blue.
template <typename Real>
struct Ramps {
  ComponentRamp<Real> c[3];
  explicit Ramps(const Segment& seg)
      : c{{seg.from.red, seg.to.red, seg.count},
          {seg.from.green, seg.to.green, seg.count},
          {seg.from.blue, seg.to.blue, seg.count}} {}
};

// Components of characters j0 + 1 .. j0 + count of a segment shorter than
// kLongSegment. Kept free of branches so that the compiler vectorises it.
template <typename Real>
void Components(const ComponentRamp<Real>& ramp, std::int32_t j0, std::size_t count, std::int32_t* out) {
  for (std::size_t k = 0; k < count; ++k) {
    // j is below 2^24 here, so it is exact as a float and the float product
    // is the correctly rounded one.
    const Real product = static_cast<Real>(j0 + static_cast<std::int32_t>(k) + 1) * ramp.step;
    const Real sum = ramp.start + product;
    out[k] = static_cast<std::int32_t>(RoundHalfEven(sum));
  }
}

// The same for a segment of kLongSegment characters or more: the product is
// formed in double, where it is exact, and rounded once.
template <typename Real>
void ComponentsLong(const ComponentRamp<Real>& ramp, std::size_t j0, std::size_t count, std::int32_t* out) {
  for (std::size_t k = 0; k < count; ++k) {
    const Real product = static_cast<Real>(static_cast<double>(j0 + k + 1) * static_cast<double>(ramp.step));
    out[k] = static_cast<std::int32_t>(RoundHalfEven(static_cast<Real>(ramp.start + product)));
  }
}

std::size_t WaveBytes(std::size_t length) {
  const std::size_t tail[4] = {0, 5, 11, 16};
  return length / 4 * 22 + tail[length % 4];
}

// Writes units for the characters of one block. The common unit, an ASCII
// character without a wave tag, is exactly 21 bytes and is written with two
// stores: the 13-byte head (as 16 bytes, the last three overwritten next) and
// the eight bytes of digits, ">" and the character.
struct UnitWriter {
  // The head padded to 16 bytes for one 16-byte store.
  static constexpr std::array<char, 16> kHead16 = [] {
    std::array<char, 16> bytes{};
    for (std::size_t i = 0; i < kUnitHead.size(); ++i) bytes[i] = kUnitHead[i];
    return bytes;
  }();
  char* p;
  std::size_t pos = 0;
  unsigned wave = 0;  // 0 = off, else the next tag + 1

  static bool IsPlainAscii(std::string_view bytes) {
    unsigned char any = 0;
    for (unsigned char c : bytes) any |= c;
    return any < 0x80;
  }

  void WriteAscii(const char* chars, const std::int32_t* r, const std::int32_t* g, const std::int32_t* b,
                  std::size_t count) {
    char* out = p;
    for (std::size_t k = 0; k < count; ++k, out += 21) {
      const std::uint64_t word = std::uint64_t{kHex.word[r[k]]} | std::uint64_t{kHex.word[g[k]]} << 16 |
                                 std::uint64_t{kHex.word[b[k]]} << 32 | std::uint64_t{'>'} << 48 |
                                 std::uint64_t{static_cast<unsigned char>(chars[k])} << 56;
      std::memcpy(out, kHead16.data(), kHead16.size());
      std::memcpy(out + 13, &word, 8);
    }
    p = out;
    pos += count;
  }

#if defined(__SSE2__)
  // Eight 16-bit components (0..255) to their two hex digits, the high one
  // in the low byte.
  static __m128i HexWords(__m128i v) {
    const __m128i nibbles = _mm_or_si128(_mm_srli_epi16(v, 4), _mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(15)), 8));
    const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '0' - 10));
    return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
  }

  // Eight units from eight characters and their components (16-bit lanes):
  // the digits are made at once and interleaved into the eight-byte tails.
  static void PutEight(char* out, __m128i red, __m128i green, __m128i blue, const char* chars) {
    red = HexWords(red), green = HexWords(green), blue = HexWords(blue);
    const __m128i ends =
        _mm_unpacklo_epi8(_mm_set1_epi8('>'), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(chars)));
    const __m128i rg0 = _mm_unpacklo_epi16(red, green), rg1 = _mm_unpackhi_epi16(red, green);
    const __m128i be0 = _mm_unpacklo_epi16(blue, ends), be1 = _mm_unpackhi_epi16(blue, ends);
    const __m128i tails[4] = {_mm_unpacklo_epi32(rg0, be0), _mm_unpackhi_epi32(rg0, be0),
                              _mm_unpacklo_epi32(rg1, be1), _mm_unpackhi_epi32(rg1, be1)};
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kHead16.data()));
    for (int t = 0; t < 4; ++t, out += 42) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), head);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 13), tails[t]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 21), head);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 34), _mm_unpackhi_epi64(tails[t], tails[t]));
    }
  }

  // WriteAscii eight units at a time.
  void WriteAsciiSse2(const char* chars, const std::int32_t* r, const std::int32_t* g, const std::int32_t* b,
                      std::size_t count) {
    const auto load = [](const std::int32_t* c) {
      return _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 4)));
    };
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8, p += 8 * 21) PutEight(p, load(r + k), load(g + k), load(b + k), chars + k);
    pos += k;
    WriteAscii(chars + k, r + k, g + k, b + k, count - k);
  }

  // The same with the components made on the way, in single precision
  // exactly as Components makes them, for a whole segment shorter than
  // kLongSegment.
  void WriteRampSse2(const char* chars, const Ramps<float>& ramps, std::size_t count) {
    const __m128 magic = _mm_set1_ps(12582912.0F);  // as in RoundHalfEven
    __m128 start[3], step[3];
    for (int c = 0; c < 3; ++c) start[c] = _mm_set1_ps(ramps.c[c].start), step[c] = _mm_set1_ps(ramps.c[c].step);
    const auto eight = [&](int c, __m128 j0to3, __m128 j4to7) {
      const auto four = [&](__m128 j) {
        const __m128 sum = _mm_add_ps(start[c], _mm_mul_ps(j, step[c]));
        return _mm_cvttps_epi32(_mm_sub_ps(_mm_add_ps(sum, magic), magic));
      };
      return _mm_packs_epi32(four(j0to3), four(j4to7));
    };
    std::size_t k = 0;
    for (__m128i j = _mm_setr_epi32(1, 2, 3, 4); k + 8 <= count;
         k += 8, p += 8 * 21, j = _mm_add_epi32(j, _mm_set1_epi32(8))) {
      const __m128 lo = _mm_cvtepi32_ps(j), hi = _mm_cvtepi32_ps(_mm_add_epi32(j, _mm_set1_epi32(4)));
      PutEight(p, eight(0, lo, hi), eight(1, lo, hi), eight(2, lo, hi), chars + k);
    }
    pos += k;
    std::int32_t r[8], g[8], b[8];
    const auto done = static_cast<std::int32_t>(k);
    Components(ramps.c[0], done, count - k, r), Components(ramps.c[1], done, count - k, g),
        Components(ramps.c[2], done, count - k, b);
    WriteAscii(chars + k, r, g, b, count - k);
  }
#endif

  void Write(std::string_view text, const std::int32_t* r, const std::int32_t* g, const std::int32_t* b,
             std::size_t count) {
    if (std::endian::native == std::endian::little && wave == 0 && pos + count <= text.size() &&
        IsPlainAscii({text.data() + pos, std::min(count + 1, text.size() - pos)})) {
      WriteAscii(text.data() + pos, r, g, b, count);
      return;
    }
    for (std::size_t k = 0; k < count; ++k) {
      std::memcpy(p, kUnitHead.data(), kUnitHead.size());
      std::memcpy(p + 13, kHex.pair[r[k]].data(), 2);
      std::memcpy(p + 15, kHex.pair[g[k]].data(), 2);
      std::memcpy(p + 17, kHex.pair[b[k]].data(), 2);
      p[19] = '>';
      p += 20;
      if (wave != 0) {
        const std::string_view tag = kWaveTags[wave - 1];
        wave = wave % 4 + 1;
        std::memcpy(p, tag.data(), tag.size());
        p += tag.size();
      }
      const std::size_t n = utf8::CharBytes(text, pos);
      std::memcpy(p, text.data() + pos, n);
      p += n;
      pos += n;
    }
  }
};

// Hands a segment's components to `sink(r, g, b, count)` a block at a time.
// Segments of `longSegment` characters or more (kLongSegment, but for
// tests) take ComponentsLong.
template <typename Real, typename Sink>
void EachBlock(const Segment& seg, const Ramps<Real>& ramps, std::size_t longSegment, Sink&& sink) {
  constexpr std::size_t kBlock = 256;
  std::int32_t r[kBlock], g[kBlock], b[kBlock];
  for (std::size_t j0 = 0; j0 < seg.count; j0 += kBlock) {
    const std::size_t count = std::min(kBlock, seg.count - j0);
    if (seg.count >= longSegment) {
      ComponentsLong(ramps.c[0], j0, count, r), ComponentsLong(ramps.c[1], j0, count, g),
          ComponentsLong(ramps.c[2], j0, count, b);
    } else {
      const auto j = static_cast<std::int32_t>(j0);
      Components(ramps.c[0], j, count, r), Components(ramps.c[1], j, count, g), Components(ramps.c[2], j, count, b);
    }
    sink(r, g, b, count);
  }
}

// Each segment's components: eight at a time in SSE2 straight into the
// writer where that holds (single precision, one byte per character, no
// wave, a short segment), else a block at a time.
template <typename Real>
void RenderInto(char* data, std::string_view text, std::span<const Segment> segments, bool wave,
                bool oneBytePerChar, std::size_t longSegment) {
  UnitWriter writer{data, 0, wave ? 1U : 0U};
  for (const Segment& seg : segments) {
    if (seg.count == 0) continue;
    const Ramps<Real> ramps(seg);
#if defined(__SSE2__)
    if constexpr (std::is_same_v<Real, float>) {
      if (oneBytePerChar && seg.count < longSegment) {
        writer.WriteRampSse2(text.data() + writer.pos, ramps, seg.count);
        continue;
      }
    }
#endif
    EachBlock(seg, ramps, longSegment,
              [&](const std::int32_t* r, const std::int32_t* g, const std::int32_t* b, std::size_t count) {
#if defined(__SSE2__)
                if (oneBytePerChar) {
                  writer.WriteAsciiSse2(text.data() + writer.pos, r, g, b, count);
                  return;
                }
#endif
                writer.Write(text, r, g, b, count);
              });
  }
}

// How a fade of 2 to 5 colours splits the text and in which precision it
// works: Fade2 one segment in double; Fade3 two, the first half the length
// rounded with halves to even (5 -> 2, 7 -> 4); Fade4 and Fade5 deal the
// characters out one at a time to their 3 and 4 segments, all in single.
struct Plan {
  std::array<Segment, 4> segments{};
  std::size_t count = 0;  // 0: no fade for that many colours
  bool doublePrecision = false;
  std::span<const Segment> Segments() const { return {segments.data(), count}; }
};

Plan PlanOf(std::span<const RgbTriple> c, std::size_t length) {
  Plan plan;
  switch (c.size()) {
    case 2:
      plan.segments[0] = {c[0], c[1], length};
      plan.count = 1;
      plan.doublePrecision = true;
      break;
    case 3: {
      std::size_t first = length / 2;
      if (length % 2 == 1 && first % 2 == 1) ++first;
      plan.segments[0] = {c[0], c[1], first};
      plan.segments[1] = {c[1], c[2], length - first};
      plan.count = 2;
      break;
    }
    case 4:
    case 5: {
      const std::size_t n = c.size() - 1, k = length / n, r = length % n;
      for (std::size_t s = 0; s < n; ++s) plan.segments[s] = {c[s], c[s + 1], k + (s < r ? 1 : 0)};
      plan.count = n;
      break;
    }
    default: break;
  }
  return plan;
}

template <typename Real>
void ColoursInto(std::span<const Segment> segments, RgbTriple* out) {
  for (const Segment& seg : segments) {
    if (seg.count == 0) continue;
    EachBlock(seg, Ramps<Real>(seg), kLongSegment,
              [&](const std::int32_t* r, const std::int32_t* g, const std::int32_t* b, std::size_t count) {
                for (std::size_t k = 0; k < count; ++k) {
                  *out++ = {static_cast<std::int16_t>(r[k]), static_cast<std::int16_t>(g[k]),
                            static_cast<std::int16_t>(b[k])};
                }
              });
  }
}

}  // namespace

std::size_t FadeBytes(std::size_t colourCount, std::string_view text, bool wave) {
  if (colourCount < 2 || colourCount > kMaxFadeColours) return 0;
  const std::size_t length = utf8::Length(text);
  return kUnitHead.size() * length + 7 * length + text.size() + (wave ? WaveBytes(length) : 0);
}

void FadeInto(std::span<const RgbTriple> colours, std::string_view text, bool wave, char* out,
              std::size_t longSegment) {
  const std::size_t length = utf8::Length(text);
  const Plan plan = PlanOf(colours, length);
  // Every unit is then the 21-byte one of WriteAscii.
  const bool oneBytePerChar = !wave && length == text.size() && std::endian::native == std::endian::little;
  longSegment = std::min(longSegment, kLongSegment);
  if (plan.doublePrecision) {
    RenderInto<double>(out, text, plan.Segments(), wave, oneBytePerChar, longSegment);
  } else {
    RenderInto<float>(out, text, plan.Segments(), wave, oneBytePerChar, longSegment);
  }
}

void FadeColoursInto(std::span<const RgbTriple> colours, std::size_t length, RgbTriple* out) {
  const Plan plan = PlanOf(colours, length);
  if (plan.doublePrecision) {
    ColoursInto<double>(plan.Segments(), out);
  } else {
    ColoursInto<float>(plan.Segments(), out);
  }
}

}  // namespace vulser
