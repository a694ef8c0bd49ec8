#include "fade/fade.h"

#include "fade/utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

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
    constexpr char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 256; ++i) {
      pair[i] = {digits[i >> 4], digits[i & 15]};
      word[i] = static_cast<std::uint16_t>(digits[i >> 4] | digits[i & 15] << 8);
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
      _mm_storeh_pd(reinterpret_cast<double*>(out + 34), _mm_castsi128_pd(tails[t]));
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
  void WriteRampSse2(const char* chars, const ComponentRamp<float> (&ramps)[3], std::size_t count) {
    const __m128 magic = _mm_set1_ps(12582912.0F);  // as in RoundHalfEven
    __m128 start[3], step[3];
    for (int c = 0; c < 3; ++c) start[c] = _mm_set1_ps(ramps[c].start), step[c] = _mm_set1_ps(ramps[c].step);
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
    Components(ramps[0], done, count - k, r), Components(ramps[1], done, count - k, g),
        Components(ramps[2], done, count - k, b);
    WriteAscii(chars + k, r, g, b, count - k);
  }
#endif

  void Write(std::string_view text, const std::int32_t* r, const std::int32_t* g, const std::int32_t* b,
             std::size_t count) {
    if (std::endian::native == std::endian::little && wave == 0 && pos + count <= text.size() &&
        IsPlainAscii(text.substr(pos, std::min(count + 1, text.size() - pos)))) {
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
void EachBlock(const Segment& seg, const ComponentRamp<Real>& red, const ComponentRamp<Real>& green,
               const ComponentRamp<Real>& blue, std::size_t longSegment, Sink&& sink) {
  constexpr std::size_t kBlock = 256;
  std::int32_t r[kBlock], g[kBlock], b[kBlock];
  for (std::size_t j0 = 0; j0 < seg.count; j0 += kBlock) {
    const std::size_t count = std::min(kBlock, seg.count - j0);
    if (seg.count >= longSegment) {
      ComponentsLong(red, j0, count, r), ComponentsLong(green, j0, count, g), ComponentsLong(blue, j0, count, b);
    } else {
      const auto j = static_cast<std::int32_t>(j0);
      Components(red, j, count, r), Components(green, j, count, g), Components(blue, j, count, b);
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
    const ComponentRamp<Real> red(seg.from.red, seg.to.red, seg.count);
    const ComponentRamp<Real> green(seg.from.green, seg.to.green, seg.count);
    const ComponentRamp<Real> blue(seg.from.blue, seg.to.blue, seg.count);
    const bool isLong = seg.count >= longSegment;
#if defined(__SSE2__)
    if constexpr (std::is_same_v<Real, float>) {
      if (oneBytePerChar && !isLong) {
        const ComponentRamp<float> ramps[3] = {red, green, blue};
        writer.WriteRampSse2(text.data() + writer.pos, ramps, seg.count);
        continue;
      }
    }
#endif
    EachBlock(seg, red, green, blue, longSegment,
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

// The components RenderInto writes, as colours.
template <typename Real>
std::vector<RgbTriple> ColoursOf(std::span<const Segment> segments, std::size_t length) {
  std::vector<RgbTriple> out;
  out.reserve(length);
  for (const Segment& seg : segments) {
    if (seg.count == 0) continue;
    const ComponentRamp<Real> red(seg.from.red, seg.to.red, seg.count);
    const ComponentRamp<Real> green(seg.from.green, seg.to.green, seg.count);
    const ComponentRamp<Real> blue(seg.from.blue, seg.to.blue, seg.count);
    EachBlock(seg, red, green, blue, kLongSegment,
              [&](const std::int32_t* r, const std::int32_t* g, const std::int32_t* b, std::size_t count) {
                for (std::size_t k = 0; k < count; ++k) {
                  out.push_back({static_cast<std::int16_t>(r[k]), static_cast<std::int16_t>(g[k]),
                                 static_cast<std::int16_t>(b[k])});
                }
              });
  }
  return out;
}

template <typename Real>
std::string Render(std::string_view text, std::size_t length, std::span<const Segment> segments, bool wave,
                   std::size_t longSegment) {
  const std::size_t size = kUnitHead.size() * length + 7 * length + text.size() + (wave ? WaveBytes(length) : 0);
  // Every unit is then the 21-byte one of WriteAscii.
  const bool oneBytePerChar = !wave && length == text.size() && std::endian::native == std::endian::little;
  std::string out;
#if defined(__cpp_lib_string_resize_and_overwrite)
  // Every byte is written once, with no zero fill before. (The capacity
  // comes first: GCC 12's library sizes the string wrongly when the call
  // itself has to grow it.)
  out.reserve(size);
  out.resize_and_overwrite(size, [&](char* data, std::size_t n) {
    RenderInto<Real>(data, text, segments, wave, oneBytePerChar, longSegment);
    return n;
  });
#else
  out.resize(size);
  RenderInto<Real>(out.data(), text, segments, wave, oneBytePerChar, longSegment);
#endif
  return out;
}

// Fade4 and Fade5 deal the characters to their segments one at a time, and
// every pass over the segments first lets pending events run. Only the counts
// matter, so they are worked out directly; the events run as often as the
// passes would have run them (once for an empty text).
void DealingPasses(std::size_t length, std::size_t segments, const EventPump& events) {
  if (!events) return;
  const std::size_t passes = length == 0 ? 1 : (length + segments - 1) / segments;
  for (std::size_t i = 0; i < passes; ++i) events();
}

template <std::size_t N>
std::array<Segment, N - 1> Dealt(const std::array<RgbTriple, N>& c, std::size_t length) {
  std::array<Segment, N - 1> segs;
  const std::size_t k = length / (N - 1);
  const std::size_t r = length % (N - 1);
  for (std::size_t s = 0; s < N - 1; ++s) segs[s] = {c[s], c[s + 1], k + (s < r ? 1 : 0)};
  return segs;
}

// Fade3's two segments: the first takes half the length, rounded with
// halves to even (5 -> 2, 7 -> 4).
std::array<Segment, 2> Halved(const RgbTriple& a, const RgbTriple& b, const RgbTriple& c, std::size_t length) {
  std::size_t first = length / 2;
  if (length % 2 == 1 && first % 2 == 1) ++first;
  return {{{a, b, first}, {b, c, length - first}}};
}

std::string Rgb2(const RgbTriple& a, const RgbTriple& b, std::string_view text, bool wave, std::size_t longSegment) {
  const std::size_t length = utf8::Length(text);
  const Segment segs[] = {{a, b, length}};
  return Render<double>(text, length, segs, wave, longSegment);
}

std::string Rgb3(const RgbTriple& a, const RgbTriple& b, const RgbTriple& c, std::string_view text, bool wave,
                 std::size_t longSegment) {
  const std::size_t length = utf8::Length(text);
  return Render<float>(text, length, Halved(a, b, c, length), wave, longSegment);
}

std::string Rgb4(const RgbTriple& a, const RgbTriple& b, const RgbTriple& c, const RgbTriple& d,
                 std::string_view text, bool wave, const EventPump& events, std::size_t longSegment) {
  const std::size_t length = utf8::Length(text);
  DealingPasses(length, 3, events);
  return Render<float>(text, length, Dealt<4>({a, b, c, d}, length), wave, longSegment);
}

std::string Rgb5(const RgbTriple& a, const RgbTriple& b, const RgbTriple& c, const RgbTriple& d,
                 const RgbTriple& e, std::string_view text, bool wave, const EventPump& events, std::size_t longSegment) {
  const std::size_t length = utf8::Length(text);
  DealingPasses(length, 4, events);
  return Render<float>(text, length, Dealt<5>({a, b, c, d, e}, length), wave, longSegment);
}

}  // namespace

std::string FadeRgb2(const RgbTriple& a, const RgbTriple& b, std::string_view text, bool wave) {
  return Rgb2(a, b, text, wave, kLongSegment);
}

std::string FadeRgb3(const RgbTriple& a, const RgbTriple& b, const RgbTriple& c, std::string_view text,
                     bool wave) {
  return Rgb3(a, b, c, text, wave, kLongSegment);
}

std::string FadeRgb4(const RgbTriple& a, const RgbTriple& b, const RgbTriple& c, const RgbTriple& d,
                     std::string_view text, bool wave, const EventPump& events) {
  return Rgb4(a, b, c, d, text, wave, events, kLongSegment);
}

std::string FadeRgb5(const RgbTriple& a, const RgbTriple& b, const RgbTriple& c, const RgbTriple& d,
                     const RgbTriple& e, std::string_view text, bool wave, const EventPump& events) {
  return Rgb5(a, b, c, d, e, text, wave, events, kLongSegment);
}

std::string Fade2(Colour c1, Colour c2, std::string_view text, bool wave) {
  return FadeRgb2(ColourToRgb(c1), ColourToRgb(c2), text, wave);
}

std::string Fade3(Colour c1, Colour c2, Colour c3, std::string_view text, bool wave) {
  return FadeRgb3(ColourToRgb(c1), ColourToRgb(c2), ColourToRgb(c3), text, wave);
}

std::string Fade4(Colour c1, Colour c2, Colour c3, Colour c4, std::string_view text, bool wave,
                  const EventPump& events) {
  return FadeRgb4(ColourToRgb(c1), ColourToRgb(c2), ColourToRgb(c3), ColourToRgb(c4), text, wave, events);
}

std::string Fade5(Colour c1, Colour c2, Colour c3, Colour c4, Colour c5, std::string_view text, bool wave,
                  const EventPump& events) {
  return FadeRgb5(ColourToRgb(c1), ColourToRgb(c2), ColourToRgb(c3), ColourToRgb(c4), ColourToRgb(c5), text,
                  wave, events);
}

namespace {

std::string FadeEntry(std::span<const Colour> c, std::string_view text, bool wave, const EventPump& events,
                      std::size_t longSegment) {
  const auto rgb = [c](std::size_t i) { return ColourToRgb(c[i]); };
  switch (c.size()) {
    case 2: return Rgb2(rgb(0), rgb(1), text, wave, longSegment);
    case 3: return Rgb3(rgb(0), rgb(1), rgb(2), text, wave, longSegment);
    case 4: return Rgb4(rgb(0), rgb(1), rgb(2), rgb(3), text, wave, events, longSegment);
    case 5: return Rgb5(rgb(0), rgb(1), rgb(2), rgb(3), rgb(4), text, wave, events, longSegment);
    default: return {};
  }
}

}  // namespace

std::string FadeN(std::span<const Colour> colours, std::string_view text, bool wave, const EventPump& events) {
  return FadeEntry(colours, text, wave, events, kLongSegment);
}

std::string FadeNWithLongSegmentsFrom(std::size_t longSegment, std::span<const Colour> colours,
                                      std::string_view text, bool wave) {
  return FadeEntry(colours, text, wave, {}, std::min(longSegment, kLongSegment));
}

std::vector<RgbTriple> FadeColours(std::span<const Colour> c, std::size_t length) {
  std::array<RgbTriple, 5> rgb;
  for (std::size_t i = 0; i < c.size() && i < rgb.size(); ++i) rgb[i] = ColourToRgb(c[i]);
  switch (c.size()) {
    case 2: {
      const Segment segs[] = {{rgb[0], rgb[1], length}};
      return ColoursOf<double>(segs, length);
    }
    case 3: return ColoursOf<float>(Halved(rgb[0], rgb[1], rgb[2], length), length);
    case 4: return ColoursOf<float>(Dealt<4>({rgb[0], rgb[1], rgb[2], rgb[3]}, length), length);
    case 5: return ColoursOf<float>(Dealt<5>({rgb[0], rgb[1], rgb[2], rgb[3], rgb[4]}, length), length);
    default: return {};
  }
}

}  // namespace vulser
