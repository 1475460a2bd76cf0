/*
 * Converts packed BGR and BGRA pixels between studio and full range, and lays premultiplied pixels
 * over studio black. Each range conversion gives a channel its own term at the chroma gain plus a
 * small luma share common to all three channels. The byte paths use fixed point, some with vector
 * loops whose leftover pixels go to scalar code. Scalar and vector code must share constants,
 * shifts and rounding, or a pixel's result would depend on its column and on the processor. The
 * reference functions compute in doubles, and the float functions do not clamp.
 */
#include "kernel/dib/qzvideolevels.h"

#include <smmintrin.h>

#include <algorithm>
#include <cmath>

#include "kernel/base/qzcpu.h"
#include "kernel/dib/qzroundbyte.h"

namespace {

// BT.601 luma weights, and the same in 16-bit fixed point (summing to 1 << 16).
constexpr double kRedWeight = 0.299, kGreenWeight = 0.587, kBlueWeight = 0.114;
constexpr int kFractionBits = 16;
// Half of one code value, added before the shift so that it rounds to nearest instead of down.
constexpr int kQzVideoLevelsHalf = 1 << (kFractionBits - 1);
constexpr int kRed16 = 19595, kGreen16 = 38470, kBlue16 = 7471;
// With weights summing to exactly one, the luma of a grey equals the grey itself, so greys stay
// neutral and reach the ends of the range.
static_assert(kRed16 + kGreen16 + kBlue16 == 1 << kFractionBits);

constexpr double kLumaSpan = 219.0, kChromaSpan = 224.0, kFullSpan = 255.0;
// Studio to full: the colour-difference gain, and what luma gains beyond it.
constexpr double kExpandChroma = kFullSpan / kChromaSpan;
// A grey takes both gains, 255/224 plus this, which makes 255/219 in total; a pure colour
// difference has no luma and takes only the first.
constexpr double kExpandLumaExtra = kFullSpan / kLumaSpan - kFullSpan / kChromaSpan;
// Full to studio: the inverse gains.
constexpr double kCompressChroma = kChromaSpan / kFullSpan;
// Negative, -5/255, because luma shrinks more than the colour differences do.
constexpr double kCompressLumaExtra = kLumaSpan / kFullSpan - kChromaSpan / kFullSpan;

constexpr int Fixed16(double v) { return static_cast<int>(v * (1 << kFractionBits) + (v < 0 ? -0.5 : 0.5)); }
constexpr int kExpandChroma16 = Fixed16(kExpandChroma);
constexpr int kExpandLumaExtra16 = Fixed16(kExpandLumaExtra);
constexpr int kCompressChroma16 = Fixed16(kCompressChroma);
constexpr int kCompressLumaExtra16 = Fixed16(kCompressLumaExtra);
// The luma sum loses this many fraction bits before its small extra gain
// multiplies it, so that the product fits 32 bits.
constexpr int kLumaDropBits = 8;

inline uint8_t Clamp8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// One channel from the 16-bit sum of its own term and the luma term.
inline uint8_t Round16(int value) { return Clamp8((value + kQzVideoLevelsHalf) >> kFractionBits); }

// Returns the luma share with 16 fraction bits again: 16 from the gain plus 8 left in the luma
// make 24, and the last shift drops 8. For a luma of 239 the undropped product would be about
// 2.7e10, far past 32 bits; with the drop it is about 1.04e8.
inline int LumaExtra(int lumaSum16, int gain16) {
  return (gain16 * (lumaSum16 >> kLumaDropBits) + (1 << (kLumaDropBits - 1))) >> kLumaDropBits;
}

// Subtracts black first, so the luma sum may be negative and the shifts must be arithmetic. For B,
// G, R of 16, 16, 116 the differences are 0, 0, 100; the luma share is about 0.78 and red's own
// term about 113.84, which gives 1, 1, 115. Byte 3 is not touched.
inline void ExpandPixel(uint8_t* p) {
  const int b = p[0] - kQzStudioBlack, g = p[1] - kQzStudioBlack, r = p[2] - kQzStudioBlack;
  const int extra = LumaExtra(kRed16 * r + kGreen16 * g + kBlue16 * b, kExpandLumaExtra16);
  p[0] = Round16(kExpandChroma16 * b + extra);
  p[1] = Round16(kExpandChroma16 * g + extra);
  p[2] = Round16(kExpandChroma16 * r + extra);
}

// Black and the negative luma share go into one base before rounding, so each channel is rounded
// once at the end. White: 255 x 224/255 = 224, plus 16, less 5, gives 235.
inline void CompressPixel(uint8_t* p) {
  const int b = p[0], g = p[1], r = p[2];
  const int base = (kQzStudioBlack << kFractionBits) + LumaExtra(kRed16 * r + kGreen16 * g + kBlue16 * b,
                                                                  kCompressLumaExtra16);
  p[0] = Round16(kCompressChroma16 * b + base);
  p[1] = Round16(kCompressChroma16 * g + base);
  p[2] = Round16(kCompressChroma16 * r + base);
}

// The conversion is a template argument, so each one gets its own loop without a call through a
// run-time pointer. Any pixel size but 3 or 4 leaves the picture unchanged.
template <void (*Pixel)(uint8_t*)>
void EachPixel(uint8_t* pixels, ptrdiff_t pitch, int width, int height, int bytesPerPixel) {
  if (!pixels || width <= 0 || height <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)) return;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = pixels + pitch * y;
    for (int x = 0; x < width; ++x) Pixel(row + static_cast<ptrdiff_t>(x) * bytesPerPixel);
  }
}

// 16 x (255 - alpha) / 255 to nearest, exactly, through the usual division by 255.
inline int UnderStudioBlack(int alpha) {
  // Alpha 128 gives t = 2160, then (2160 + 8) >> 8 = 8, where the true value is 7.97. Alpha 0
  // gives 16 and alpha 255 gives 0.
  const int t = kQzStudioBlack * (255 - alpha) + 128;
  return (t + (t >> 8)) >> 8;
}

// Pixels [from, width) of one row laid over studio black.
void OverStudioBlackRow(const uint8_t* in, uint8_t* out, int from, int width) {
  in += 4 * from;
  out += 3 * from;
  // The colours are premultiplied, so they are added as they stand. The clamp matters when a
  // colour exceeds its alpha.
  for (int x = from; x < width; ++x, in += 4, out += 3) {
    const int u = UnderStudioBlack(in[3]);
    for (int c = 0; c < 3; ++c) out[c] = Clamp8(in[c] + u);
  }
}

// Pixels [from, width) of one BGRA row made what the screen shows.
void StudioToScreenRow(uint8_t* row, int from, int width) {
  uint8_t* p = row + 4 * from;
  for (int x = from; x < width; ++x, p += 4) {
    // Alpha must be read before it is overwritten below, and the black laid under before the
    // expansion, which expects an opaque studio pixel. A fully transparent zero pixel becomes 16
    // and then 0.
    const int u = UnderStudioBlack(p[3]);
    for (int c = 0; c < 3; ++c) p[c] = Clamp8(p[c] + u);
    ExpandPixel(p);
    p[3] = 255;
  }
}

// One channel of ExpandPixel in each 32-bit lane: Round16 of its own term and the luma's.
__attribute__((target("sse4.1"))) inline __m128i ExpandedChannel(__m128i c, __m128i extra, __m128i chroma16,
                                                                  __m128i half) {
  // The shift is arithmetic because channels below studio black make negative sums. The limits
  // that follow also keep a lane within one byte; otherwise the caller's shifts and ORs would
  // spill it into the neighbouring channel.
  const __m128i v =
      _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_mullo_epi32(chroma16, c), extra), half), kFractionBits);
  return _mm_min_epi32(_mm_max_epi32(v, _mm_setzero_si128()), _mm_set1_epi32(0xff));
}

// ExpandPixel of four pixels, their b, g and r (less studio black) in 32-bit
// lanes: the expanded channels in each lane's low three bytes.
__attribute__((target("sse4.1"))) inline __m128i ExpandedFour(__m128i b, __m128i g, __m128i r) {
  // The sums are formed in the same order of multiply, drop and round as in LumaExtra and Round16,
  // which is what makes the bytes equal. The top byte of each lane stays zero for the caller to OR
  // an alpha into.
  const __m128i red16 = _mm_set1_epi32(kRed16), green16 = _mm_set1_epi32(kGreen16), blue16 = _mm_set1_epi32(kBlue16);
  const __m128i chroma16 = _mm_set1_epi32(kExpandChroma16), extra16 = _mm_set1_epi32(kExpandLumaExtra16);
  const __m128i half = _mm_set1_epi32(kQzVideoLevelsHalf), dropHalf = _mm_set1_epi32(1 << (kLumaDropBits - 1));
  const __m128i luma = _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi32(red16, r), _mm_mullo_epi32(green16, g)),
                                     _mm_mullo_epi32(blue16, b));
  const __m128i extra =
      _mm_srai_epi32(_mm_add_epi32(_mm_mullo_epi32(extra16, _mm_srai_epi32(luma, kLumaDropBits)), dropHalf),
                     kLumaDropBits);
  return _mm_or_si128(
      _mm_or_si128(ExpandedChannel(b, extra, chroma16, half), _mm_slli_epi32(ExpandedChannel(g, extra, chroma16, half), 8)),
      _mm_slli_epi32(ExpandedChannel(r, extra, chroma16, half), 16));
}

// The shuffle that packs the colour bytes of four pixels into the low 12 bytes.
__attribute__((target("ssse3"))) inline __m128i PackColourBytes() {
  // An index of -1 writes a zero byte, so the upper four bytes are clear and packed groups can be
  // joined with a plain OR.
  return _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
}

// Four BGRA pixels over studio black, their colour bytes packed by `pack`.
__attribute__((target("ssse3"))) inline __m128i FourOverStudioBlack(const uint8_t* in, __m128i pack) {
  // The shift left by 4 stands for the factor kQzStudioBlack and has to change with it. u is at
  // most 16, so its copies fit their bytes without carrying, and the saturating add does the work
  // of Clamp8. The alpha byte gets no u and is dropped by the shuffle.
  const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  // 16 x (255 - alpha) / 255 to nearest, as UnderStudioBlack, in each 32-bit pixel.
  const __m128i t = _mm_add_epi32(_mm_slli_epi32(_mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(px, 24)), 4),
                                  _mm_set1_epi32(128));
  const __m128i u = _mm_srli_epi32(_mm_add_epi32(t, _mm_srli_epi32(t, 8)), 8);
  const __m128i spread = _mm_or_si128(u, _mm_or_si128(_mm_slli_epi32(u, 8), _mm_slli_epi32(u, 16)));
  return _mm_shuffle_epi8(_mm_adds_epu8(px, spread), pack);
}

uint8_t RoundReal(double v) { return QzRoundToByte(v); }

double QzVideoLevelsLuma(double b, double g, double r) { return kRedWeight * r + kGreenWeight * g + kBlueWeight * b; }

}  // namespace

namespace {

// ExpandPixel over the first pixels of a BGRA row, four at a time in SSE4.1,
// alpha kept: the same integers. Returns the pixels done.
__attribute__((target("sse4.1"))) int StudioToFullRowSse41(uint8_t* row, int width) {
  const __m128i bytes = _mm_set1_epi32(0xff), black = _mm_set1_epi32(kQzStudioBlack);
  const __m128i alphaBits = _mm_set1_epi32(int(0xff000000u));
  int x = 0;
  // Stops before a group that would cross the row's end: a width of 10 returns 8, and the caller
  // converts the last two pixels.
  for (; x + 4 <= width; x += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(row + 4 * x);
    const __m128i px = _mm_loadu_si128(at);
    const __m128i b = _mm_sub_epi32(_mm_and_si128(px, bytes), black);
    const __m128i g = _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(px, 8), bytes), black);
    const __m128i r = _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(px, 16), bytes), black);
    _mm_storeu_si128(at, _mm_or_si128(ExpandedFour(b, g, r), _mm_and_si128(px, alphaBits)));
  }
  return x;
}

}  // namespace

void QzLevels_StudioToFull(uint8_t* pixels, ptrdiff_t pitch, int width, int height, int bytesPerPixel) {
  // The processor is asked once, on the first call, and the answer is kept.
  static const bool sse41 = (QzGetCPUSupport(QZCPU_SSE41) & QZCPU_SSE41) != 0;
  // Null pixels, empty sizes and other pixel sizes also go this way, since EachPixel does the
  // checks and the vector row takes only four-byte pixels.
  if (!pixels || width <= 0 || height <= 0 || bytesPerPixel != 4 || !sse41)
    return EachPixel<ExpandPixel>(pixels, pitch, width, height, bytesPerPixel);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = pixels + pitch * y;
    for (int x = StudioToFullRowSse41(row, width); x < width; ++x) ExpandPixel(row + static_cast<ptrdiff_t>(x) * 4);
  }
}

void QzLevels_FullToStudio(uint8_t* pixels, ptrdiff_t pitch, int width, int height, int bytesPerPixel) {
  EachPixel<CompressPixel>(pixels, pitch, width, height, bytesPerPixel);
}

void QzLevels_StudioToFullReference(const uint8_t in[3], uint8_t out[3]) {
  const double black = kQzStudioBlack;
  // Black can be taken from the luma as a whole because the weights sum to one.
  const double extra = kExpandLumaExtra * (QzVideoLevelsLuma(in[0], in[1], in[2]) - black);
  for (int c = 0; c < 3; ++c) out[c] = RoundReal(kExpandChroma * (in[c] - black) + extra);
}

void QzLevels_FullToStudioReference(const uint8_t in[3], uint8_t out[3]) {
  const double base = kQzStudioBlack + kCompressLumaExtra * QzVideoLevelsLuma(in[0], in[1], in[2]);
  for (int c = 0; c < 3; ++c) out[c] = RoundReal(kCompressChroma * in[c] + base);
}

void QzLevels_OverStudioBlackPlain(const uint8_t* bgra, ptrdiff_t bgraPitch, uint8_t* bgr, ptrdiff_t bgrPitch,
                                   int width, int height) {
  if (!bgra || !bgr || width <= 0 || height <= 0) return;
  for (int y = 0; y < height; ++y) OverStudioBlackRow(bgra + bgraPitch * y, bgr + bgrPitch * y, 0, width);
}

__attribute__((target("ssse3"))) void QzLevels_OverStudioBlackSsse3(const uint8_t* bgra, ptrdiff_t bgraPitch,
                                                                     uint8_t* bgr, ptrdiff_t bgrPitch, int width,
                                                                     int height) {
  if (!bgra || !bgr || width <= 0 || height <= 0) return;
  const __m128i pack = PackColourBytes();
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = bgra + bgraPitch * y;
    uint8_t* out = bgr + bgrPitch * y;
    int x = 0;
    // Sixteen pixels are 64 bytes in and exactly 48 out, so the three stores never pass the pixels
    // they belong to.
    for (; x + 16 <= width; x += 16) {
      const __m128i g0 = FourOverStudioBlack(in + 4 * x, pack), g1 = FourOverStudioBlack(in + 4 * x + 16, pack);
      const __m128i g2 = FourOverStudioBlack(in + 4 * x + 32, pack), g3 = FourOverStudioBlack(in + 4 * x + 48, pack);
      __m128i* o = reinterpret_cast<__m128i*>(out + 3 * x);
      // Four groups of 12 bytes fill three registers: 12 + 4, then 8 + 8, then 4 + 12. Each
      // group's right shift skips the bytes that the store before has already written.
      _mm_storeu_si128(o, _mm_or_si128(g0, _mm_slli_si128(g1, 12)));
      _mm_storeu_si128(o + 1, _mm_or_si128(_mm_srli_si128(g1, 4), _mm_slli_si128(g2, 8)));
      _mm_storeu_si128(o + 2, _mm_or_si128(_mm_srli_si128(g2, 8), _mm_slli_si128(g3, 4)));
    }
    OverStudioBlackRow(in, out, x, width);
  }
}

void QzLevels_OverStudioBlack(const uint8_t* bgra, ptrdiff_t bgraPitch, uint8_t* bgr, ptrdiff_t bgrPitch, int width,
                              int height) {
  static const bool ssse3 = (QzGetCPUSupport(QZCPU_SSSE3) & QZCPU_SSSE3) != 0;
  if (ssse3)
    QzLevels_OverStudioBlackSsse3(bgra, bgraPitch, bgr, bgrPitch, width, height);
  else
    QzLevels_OverStudioBlackPlain(bgra, bgraPitch, bgr, bgrPitch, width, height);
}

void QzLevels_StudioToScreenPlain(uint8_t* bgra, ptrdiff_t pitch, int width, int height) {
  if (!bgra || width <= 0 || height <= 0) return;
  for (int y = 0; y < height; ++y) StudioToScreenRow(bgra + pitch * y, 0, width);
}

__attribute__((target("sse4.1"))) void QzLevels_StudioToScreenSse41(uint8_t* bgra, ptrdiff_t pitch, int width,
                                                                    int height) {
  if (!bgra || width <= 0 || height <= 0) return;
  const __m128i bytes = _mm_set1_epi32(0xff), black = _mm_set1_epi32(kQzStudioBlack);
  const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bgra + pitch * y;
    int x = 0;
    for (; x + 4 <= width; x += 4) {
      __m128i* at = reinterpret_cast<__m128i*>(row + 4 * x);
      const __m128i px = _mm_loadu_si128(at);
      // Over studio black, as UnderStudioBlack and Clamp8.
      const __m128i t = _mm_add_epi32(_mm_slli_epi32(_mm_sub_epi32(bytes, _mm_srli_epi32(px, 24)), 4),
                                      _mm_set1_epi32(128));
      const __m128i u = _mm_srli_epi32(_mm_add_epi32(t, _mm_srli_epi32(t, 8)), 8);
      // Colour plus u cannot be negative, so only the upper limit is needed before black is
      // subtracted. Limiting later would let a sum above 255 into the luma and differ from the
      // plain row.
      const __m128i b = _mm_sub_epi32(_mm_min_epi32(_mm_add_epi32(_mm_and_si128(px, bytes), u), bytes), black);
      const __m128i g =
          _mm_sub_epi32(_mm_min_epi32(_mm_add_epi32(_mm_and_si128(_mm_srli_epi32(px, 8), bytes), u), bytes), black);
      const __m128i r =
          _mm_sub_epi32(_mm_min_epi32(_mm_add_epi32(_mm_and_si128(_mm_srli_epi32(px, 16), bytes), u), bytes), black);
      _mm_storeu_si128(at, _mm_or_si128(ExpandedFour(b, g, r), opaque));
    }
    // Starts at the first column the vector loop left, so no pixel is converted twice; a second
    // pass would expand it again.
    StudioToScreenRow(row, x, width);
  }
}

void QzLevels_StudioToScreen(uint8_t* bgra, ptrdiff_t pitch, int width, int height) {
  static const bool sse41 = (QzGetCPUSupport(QZCPU_SSE41) & QZCPU_SSE41) != 0;
  if (sse41)
    QzLevels_StudioToScreenSse41(bgra, pitch, width, height);
  else
    QzLevels_StudioToScreenPlain(bgra, pitch, width, height);
}

void QzLevels_StudioToScreenReference(const uint8_t bgra[4], uint8_t bgr[3]) {
  uint8_t over[3];
  // The composite is rounded to bytes before the expansion, as in the fast paths, so both
  // roundings are part of the expected result.
  QzLevels_OverStudioBlackReference(bgra, over);
  QzLevels_StudioToFullReference(over, bgr);
}

void QzLevels_OverStudioBlackReference(const uint8_t bgra[4], uint8_t bgr[3]) {
  const double under = kQzStudioBlack * (255.0 - bgra[3]) / 255.0;
  for (int c = 0; c < 3; ++c) bgr[c] = RoundReal(bgra[c] + under);
}

void QzLevels_FullToStudioColour(const float full[3], float studio[3]) {
  // Luma is taken before the first write, which is what allows both pointers to name the same
  // array. White gives (16 + 224 - 5) / 255 = 235/255.
  const double luma = kBlueWeight * full[0] + kGreenWeight * full[1] + kRedWeight * full[2];
  for (int i = 0; i < 3; ++i)
    studio[i] = static_cast<float>(kQzStudioBlack / kFullSpan + kCompressChroma * full[i] + kCompressLumaExtra * luma);
}

namespace {

double LumaOf(const float* bgr) { return kBlueWeight * bgr[0] + kGreenWeight * bgr[1] + kRedWeight * bgr[2]; }

}  // namespace

void QzLevels_StudioToFullFloat(float* bgra, int count) {
  if (!bgra) return;
  for (int i = 0; i < count; ++i) {
    float* p = bgra + 4 * i;
    // Premultiplied black shrinks with alpha. At alpha 0.5, studio white is 117.5/255 and black
    // 8/255; the difference of 109.5/255 times 255/219 gives 0.5, which is premultiplied full
    // white.
    const double black = p[3] * (kQzStudioBlack / kFullSpan);
    // Must be computed before the loop below overwrites the channels that the luma reads.
    const double extra = kExpandLumaExtra * (LumaOf(p) - black);
    for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(kExpandChroma * (p[c] - black) + extra);
  }
}

void QzLevels_FullToStudioFloat(float* bgra, int count) {
  if (!bgra) return;
  for (int i = 0; i < count; ++i) {
    float* p = bgra + 4 * i;
    // The inverse step: at alpha 0.5, full white 0.5 gives 8/255 + 109.5/255 = 117.5/255. Nothing
    // is clamped, so values outside 0..1 survive a trip there and back, up to float rounding.
    const double base = p[3] * (kQzStudioBlack / kFullSpan) + kCompressLumaExtra * LumaOf(p);
    for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(kCompressChroma * p[c] + base);
  }
}
