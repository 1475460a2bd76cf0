// Shadows and glows from a layer's alpha against a plain reference written
// here (a two-pass Gaussian with the same weights, the levels table and the
// per-pixel rules, a shadow multiplying about the picture's black: studio
// black, or 0 in computer RGB), over a seed
// table of random alpha shapes, offsets, blur sizes, colours, intensities
// and both modes, in 8-bit and float pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "video/kernels/channelblur.h"
#include "video/layers/layershadow.h"

namespace {

// An image of BGRA pixels (bytes or floats), shown top first; stored
// bottom-up when `bottomUp`.
template <typename T>
struct LayerShadowImage {
  int32_t w = 0, h = 0;
  bool bottomUp = false;
  std::vector<T> px;
  BITMAPINFOHEADER header{};

  // The initialisers run in member order, so `px` starts as zeroed pixels, four channels each. The
  // header holds no pointers, so a copied image describes its own pixels just as well.
  LayerShadowImage(int32_t width, int32_t height, bool up) : w(width), h(height), bottomUp(up), px(size_t(width) * height * 4) {
    header.biSize = sizeof(header);
    header.biWidth = w;
    // In a DIB header a positive height means the bottom row is stored first, a negative one the
    // top row first.
    header.biHeight = up ? h : -h;
    header.biPlanes = 1;
    // Four channels of 8 x sizeof(T) bits: 32 for bytes, 128 for floats.
    header.biBitCount = sizeof(T) * 32;
  }
  // Takes shown coordinates and finds the stored row: in a bottom-up image 47 rows high, y = 0 is
  // stored row 46. There is no range check, so callers must keep x and y inside the image. Channel
  // 3 is the alpha.
  T* At(int32_t x, int32_t y) { return &px[(size_t(bottomUp ? h - 1 - y : y) * w + x) * 4]; }
  const T* At(int32_t x, int32_t y) const { return const_cast<LayerShadowImage*>(this)->At(x, y); }
};

using Image8 = LayerShadowImage<uint8_t>;
using ImageF = LayerShadowImage<float>;

ImageF ToFloat(const Image8& in) {
  ImageF out(in.w, in.h, in.bottomUp);
  for (size_t i = 0; i < in.px.size(); ++i) out.px[i] = in.px[i] / 255.0f;
  return out;
}

// ---- The reference ----

std::vector<double> RefWeights(double size) {
  // The radius is the size rounded half up: 0.4 gives 0, 0.7 gives 1, 2.5 gives 3. A radius of 0
  // returns the single weight 1, which the blur takes as "no pass".
  const int r = size > 0 ? int(std::floor(size + 0.5)) : 0;
  if (r == 0) return {1.0};
  const double sigma = std::max(size / 2, 1e-3);
  std::vector<double> w;
  double sum = 0;
  for (int k = -r; k <= r; ++k) {
    w.push_back(std::exp(-double(k * k) / (2 * sigma * sigma)));
    sum += w.back();
  }
  // The bell is cut off at the radius, so its weights are divided by their own sum to keep a flat
  // alpha flat.
  for (double& v : w) v /= sum;
  return w;
}

// The same weights in units of 1/65536, for the byte blur.
std::vector<int32_t> RefIntWeights(const std::vector<double>& w) {
  std::vector<int32_t> out;
  int32_t sum = 0;
  for (double v : w) {
    out.push_back(int32_t(std::floor(v * 65536 + 0.5)));
    sum += out.back();
  }
  // Rounding each weight can leave the sum a little off, and the middle one takes the difference:
  // three equal weights of 21845 make 65535, so the middle becomes 21846. With a sum of exactly
  // 65536 a flat 255 stays 255.
  out[w.size() / 2] += 65536 - sum;
  return out;
}

// The alpha of `rect` (clipped to the image) blurred in two passes, zero outside the rectangle.
template <typename T>
void RefBlur(LayerShadowImage<T>& img, RECT r, double sx, double sy) {
  // A rectangle wholly off the image turns empty or inverted here, and the loops below then do
  // nothing.
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, img.w);
  r.bottom = std::min<LONG>(r.bottom, img.h);
  // Tests against the clipped rectangle, not the image: alpha lying just outside it counts as zero
  // although the image has pixels there, so the blur fades towards the rectangle's edges.
  auto inside = [&](int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
  const std::vector<double> wx = RefWeights(sx), wy = RefWeights(sy);
  const int rx = int(wx.size() / 2), ry = int(wy.size() / 2);
  std::vector<double> plane(size_t(img.w) * img.h, 0.0);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) plane[size_t(y) * img.w + x] = img.At(x, y)[3];
  // One pass along (dx, dy). It writes to a second plane so that the sums read unblurred
  // neighbours, never results of the same pass.
  auto pass = [&](const std::vector<double>& w, int radius, int dx, int dy) {
    if (radius == 0) return;
    std::vector<double> out(plane.size(), 0.0);
    const std::vector<int32_t> wi = RefIntWeights(w);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        if constexpr (std::is_same_v<T, uint8_t>) {
          // Rounded to a whole number after each pass, not just at the end. The byte test asks for
          // equal bytes, so the second pass must start from these rounded values.
          int64_t sum = 0;
          for (int k = -radius; k <= radius; ++k)
            if (inside(x + k * dx, y + k * dy)) sum += int64_t(wi[k + radius]) * int64_t(plane[size_t(y + k * dy) * img.w + x + k * dx]);
          out[size_t(y) * img.w + x] = double((sum + 32768) >> 16);
        } else {
          // Summed in single precision from -radius up; the float test allows 1e-5 for what
          // another order of adding would change.
          float sum = 0;
          for (int k = -radius; k <= radius; ++k)
            if (inside(x + k * dx, y + k * dy)) sum += float(w[k + radius]) * float(plane[size_t(y + k * dy) * img.w + x + k * dx]);
          out[size_t(y) * img.w + x] = sum;
        }
      }
    plane = out;
  };
  // Across first, then down. With the rounding between the passes, swapping them could change
  // bytes.
  pass(wx, rx, 1, 0);
  pass(wy, ry, 0, 1);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) img.At(x, y)[3] = T(plane[size_t(y) * img.w + x]);
}

// Builds the table for codes 0 to n, so n + 1 entries: n is 255 for bytes and 65535 for floats.
// Black and white points are cut to whole codes, not rounded.
std::vector<int64_t> RefLevels(int64_t n, double inBlack, double inWhite, double outBlack, double outWhite,
                               double gamma) {
  const int64_t lo = int64_t(inBlack * n);
  int64_t hi = int64_t(inWhite * n);
  // Equal black and white points would divide by zero below. With 0.5 for both and n = 255, lo is
  // 127 and hi becomes 128, a ramp of one step.
  if (hi == lo) hi = lo + 1;
  const int64_t ob = int64_t(outBlack * n), ow = int64_t(outWhite * n);
  // The step per code in 1/16384 units, cut to a whole number. For a white point of 0.1, hi is 25
  // and the step 255 x 16384 / 25 = 167116, so code 24 gives 244.
  const int64_t u = (ow - ob) * 16384 / (hi - lo);
  int64_t t = ob * 16384;
  std::vector<int64_t> table;
  for (int64_t i = 0; i <= n; ++i) {
    if (i < lo) {
      // Below the black point the result is 0, not `ob`, so the table jumps at `lo` when outBlack
      // is above 0.
      table.push_back(0);
    } else if (i < hi) {
      // The gamma works on the ramp scaled to 0..1, so outBlack and outWhite are already in the
      // value it bends.
      table.push_back(gamma == 1 ? t / 16384 : int64_t(std::pow(double(t) / (double(n) * 16384), 1 / gamma) * n));
      t += u;
    } else {
      table.push_back(ow);
    }
  }
  return table;
}

RECT WholeOf(int32_t w, int32_t h) { return RECT{0, 0, w, h}; }

// Lets the blur reach past a part of the image; a side already as long as the image is left alone.
// {3, 2, 36, 27} in 40 x 30 with radius 5 both ways becomes {-2, -3, 41, 32}, which RefBlur then
// clips to the image.
RECT Widened(const RECT& r, int32_t w, int32_t h, int rx, int ry) {
  RECT out = r;
  if (r.right - r.left < w) out.left -= rx, out.right += rx;
  if (r.bottom - r.top < h) out.top -= ry, out.bottom += ry;
  return out;
}

// One shade to draw: sx and sy scale the blur across and down, and cutRect counts only while
// withCut is set.
struct Scene {
  ShadeSettings settings{};
  double sx = 1, sy = 1;
  RECT dstRect{}, casterRect{}, cutRect{};
  bool withCut = false;
};

// The shade as the rules say, on copies.
template <typename T>
void RefShade(LayerShadowImage<T>& dst, LayerShadowImage<T> caster, LayerShadowImage<T> cut, const Scene& s) {
  // The caster and cut-out come in by value because they are blurred below; the caller's images
  // must stay as they were for the real call that follows.
  const ShadeSettings& st = s.settings;
  if ((st.mode != 1 && st.mode != 2) || st.colour[3] == 0) return;
  const double bx = st.blur * s.sx, by = st.blur * s.sy;
  if (bx > 0.00001 || by > 0.00001) {
    // Half up again: a blur of 5.0 at scale 0.5 is 2.5 and widens by 3.
    const int rx = int(std::floor(bx + 1.5e-8 + 0.5)), ry = int(std::floor(by + 1.5e-8 + 0.5));
    if (st.mode == 2 && s.withCut) RefBlur(cut, Widened(s.cutRect, cut.w, cut.h, rx, ry), bx, by);
    RefBlur(caster, Widened(s.casterRect, caster.w, caster.h, rx, ry), bx, by);
  }
  const bool levels = st.intensity > 0;
  const bool is8 = std::is_same_v<T, uint8_t>;
  // The intensity pulls the white point down from 1 towards 0.1: 0.6 gives 0.46, so byte alphas
  // from 117 on become full. At intensity 0 the alpha is used untouched.
  const std::vector<int64_t> table = levels ? RefLevels(is8 ? 255 : 65535, 0, 1 - 0.9 * st.intensity, 0, 1, 1)
                                            : std::vector<int64_t>{};
  // The area drawn is what all rectangles have in common in size. Without a cut-out a huge width
  // stands in for its limit. These are the rectangles before widening, so a blur does not move the
  // shade.
  const int cw = std::min({s.dstRect.right - s.dstRect.left, s.casterRect.right - s.casterRect.left,
                           s.withCut ? s.cutRect.right - s.cutRect.left : LONG(1 << 30)});
  const int ch = std::min({s.dstRect.bottom - s.dstRect.top, s.casterRect.bottom - s.casterRect.top,
                           s.withCut ? s.cutRect.bottom - s.cutRect.top : LONG(1 << 30)});
  for (int v = 0; v < ch; ++v)
    for (int u = 0; u < cw; ++u) {
      // The rectangles are walked in step, each from its own corner; a pixel missing from one of
      // the images is skipped, the rest go on.
      const int dx = s.dstRect.left + u, dy = s.dstRect.top + v;
      const int cx = s.casterRect.left + u, cy = s.casterRect.top + v;
      const int kx = s.cutRect.left + u, ky = s.cutRect.top + v;
      if (dx < 0 || dy < 0 || dx >= dst.w || dy >= dst.h) continue;
      if (cx < 0 || cy < 0 || cx >= caster.w || cy >= caster.h) continue;
      if (s.withCut && (kx < 0 || ky < 0 || kx >= cut.w || ky >= cut.h)) continue;
      T* d = dst.At(dx, dy);
      const bool useCut = st.mode == 2 && s.withCut;
      if constexpr (std::is_same_v<T, uint8_t>) {
        int col[4];
        // Cut, not rounded: 0.2 gives 51 and 0.75 gives 191.
        for (int c = 0; c < 4; ++c) col[c] = int(std::clamp(st.colour[c], 0.0f, 1.0f) * 255.0f);
        int sv = caster.At(cx, cy)[3];
        if (levels) sv = int(table[sv]);
        if (st.mode == 1) {
          // About the picture's black (studio 16, or 0) x the alpha (premultiplied), before and after.
          const int code = int(std::lround(st.black * 255));
          const int a = sv * col[3] / 255;
          // The larger alpha wins; the two are not added up. Both black levels need the old alpha,
          // so d[3] is written last.
          const int shownAlpha = std::max<int>(d[3], a);
          const int black = (code * d[3] + 127) / 255, shownBlack = (code * shownAlpha + 127) / 255;
          for (int c = 0; c < 3; ++c) {
            // The distance from black can be negative, and integer division cuts towards zero: a =
            // 100 and dc = -10 give w = -3, not -4. `w` is the share under the shade, which gets
            // multiplied by the colour, while dc - w stays. With black 0, d = 200, a = 255 and
            // colour 51 the result is 40.
            const int dc = d[c] - black;
            const int w = a >= 255 ? dc : a * dc / 255;
            d[c] = uint8_t(std::clamp(shownBlack + dc + col[c] * w / 255 - w, 0, 255));
          }
          d[3] = uint8_t(shownAlpha);
        } else {
          // After the levels, so the intensity strengthens the caster but not the cut-out. A
          // cut-out alpha of 255 leaves nothing of the shade.
          if (useCut) sv = sv * (255 - cut.At(kx, ky)[3]) / 255;
          const int a = sv * col[3] / 255;
          if (a >= 255) {
            for (int c = 0; c < 3; ++c) d[c] = uint8_t(col[c]);
          } else if (a != 0) {
            // Moves towards the colour, cutting towards zero: from 200 to 51 at a = 128 is -149 x
            // 128 / 255 = -74, giving 126.
            for (int c = 0; c < 3; ++c) d[c] = uint8_t(d[c] + (col[c] - d[c]) * a / 255);
          }
          d[3] = uint8_t(std::max<int>(d[3], a));
        }
      } else {
        float sv = caster.At(cx, cy)[3];
        // The float alpha is cut to a 16-bit code to index the table; the clamp keeps a sum
        // slightly above 1 within its 65536 entries.
        if (levels) sv = float(table[std::clamp(int(sv * 65535), 0, 65535)]) / 65535;
        if (st.mode == 1) {
          const float a = sv * st.colour[3];
          const float shownAlpha = std::max(d[3], a);
          const float black = st.black * d[3], shownBlack = st.black * shownAlpha;
          for (int c = 0; c < 3; ++c) {
            const float dc = d[c] - black;
            // Full alpha has its own formula to avoid the rounding of the blend, and zero alpha
            // leaves the colour floats exactly as they were.
            if (a == 1.0f) d[c] = shownBlack + st.colour[c] * dc;
            else if (a != 0.0f) d[c] = shownBlack + dc + (st.colour[c] * dc - dc) * a;
          }
          d[3] = shownAlpha;
        } else {
          if (useCut) sv = sv * (1.0f - cut.At(kx, ky)[3]);
          const float a = sv * st.colour[3];
          for (int c = 0; c < 3; ++c) {
            if (a >= 1.0f) d[c] = st.colour[c];
            else if (a != 0.0f) d[c] = d[c] + (st.colour[c] - d[c]) * a;
          }
          d[3] = std::max(d[3], a);
        }
      }
    }
}

// Runs the real Shade_Draw on the scene. The images are passed as writable, so a test works out
// its reference first, or hands in copies. `cut` may be null only while withCut is false.
template <typename T>
HRESULT Draw(LayerShadowImage<T>& dst, LayerShadowImage<T>& caster, LayerShadowImage<T>* cut, const Scene& s) {
  ShadeImage cast{caster.px.data(), &caster.header, 0, &s.casterRect};
  ShadeImage cutImage{cut ? cut->px.data() : nullptr, cut ? &cut->header : nullptr, 0, &s.cutRect};
  return Shade_Draw(dst.px.data(), &dst.header, 0, &s.dstRect, s.withCut ? &cutImage : nullptr, cast,
                    int32_t(sizeof(T) * 4), &s.settings, s.sx, s.sy);
}

// Random alpha shapes: ellipses and boxes of random alpha, premultiplied colour.
void RandomShapes(Image8& img, std::mt19937& rng, int shapes) {
  // The radii are drawn from 2 to half the side, so the image must be at least 4 pixels each way.
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < shapes; ++i) {
    const double cx = std::uniform_real_distribution<double>(0, img.w)(rng);
    const double cy = std::uniform_real_distribution<double>(0, img.h)(rng);
    const double rx = std::uniform_real_distribution<double>(2, img.w / 2.0)(rng);
    const double ry = std::uniform_real_distribution<double>(2, img.h / 2.0)(rng);
    const bool box = rng() & 1;
    const int alpha = std::max(byte(rng), 1);
    for (int y = 0; y < img.h; ++y)
      for (int x = 0; x < img.w; ++x) {
        const double ex = (x - cx) / rx, ey = (y - cy) / ry;
        if (box ? (std::fabs(ex) <= 1 && std::fabs(ey) <= 1) : ex * ex + ey * ey <= 1) {
          uint8_t* p = img.At(x, y);
          // Where shapes overlap the larger alpha stays, and the colour is scaled by that final
          // alpha, so no colour exceeds it.
          p[3] = uint8_t(std::max<int>(p[3], alpha));
          for (int c = 0; c < 3; ++c) p[c] = uint8_t(byte(rng) * p[3] / 255);
        }
      }
  }
}

void RandomPixels(Image8& img, std::mt19937& rng) {
  // Not premultiplied: colours may exceed their alpha, which brings the clamping of the
  // multiplying mode into play.
  for (uint8_t& b : img.px) b = uint8_t(rng() & 0xFF);
}

// The draws come from one generator in a fixed order, so adding or moving one gives the seeds
// other scenes.
Scene RandomScene(std::mt19937& rng, int dw, int dh, int cw, int ch) {
  Scene s;
  // 0.000005 stays under the blur threshold at every scale; 0.7 at scale 0.5 passes it but still
  // rounds to radius 0.
  const double blurs[] = {0, 0.000005, 0.7, 1.6, 3.2, 5.0};
  const double intensities[] = {0, 0.25, 0.6, 0.95, 1.0};
  const double scales[] = {0.5, 1, 1.5};
  s.settings.blur = blurs[rng() % 6];
  s.settings.intensity = intensities[rng() % 5];
  s.settings.mode = 1 + int(rng() % 2);
  for (int c = 0; c < 4; ++c) s.settings.colour[c] = std::uniform_real_distribution<float>(0, 1)(rng);
  // Makes full alpha, with its own branch, turn up often.
  if (rng() % 3 == 0) s.settings.colour[3] = 1.0f;
  s.sx = scales[rng() % 3];
  s.sy = scales[rng() % 3];
  // The destination rectangle anywhere, also across the frame's edges.
  const int ox = std::uniform_int_distribution<int>(-cw / 2, dw - cw / 2)(rng);
  const int oy = std::uniform_int_distribution<int>(-ch / 2, dh - ch / 2)(rng);
  // With the 61 x 47 frame and 40 x 30 caster, the left edge runs from -20 to 41, so at least half
  // the width stays inside; the same holds for the height.
  s.dstRect = RECT{ox, oy, ox + cw, oy + ch};
  // The caster's rectangle: the whole image, or an inner part that the blur widens.
  s.casterRect = rng() & 1 ? WholeOf(cw, ch) : RECT{3, 2, cw - 4, ch - 3};
  // The second draw happens only in mode 2, so what follows in the sequence depends on the mode.
  s.withCut = s.settings.mode == 2 && (rng() & 1);
  s.cutRect = WholeOf(cw, ch);
  // A studio-RGB picture, or the computer-RGB one of a full-range project.
  s.settings.black = rng() % 2 ? kShadeStudioBlack : 0.0f;
  return s;
}

class ShadeSeeds : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ShadeSeeds, EightBitAndFloatMatchTheReference) {
  const uint32_t seed = GetParam();
  std::mt19937 rng(seed);
  const int dw = 61, dh = 47, cw = 40, ch = 30;
  // The images differ in row order, so mixing up stored and shown rows would show.
  Image8 dst(dw, dh, true), caster(cw, ch, false), cut(cw, ch, (seed & 1) != 0);
  RandomPixels(dst, rng);
  RandomShapes(caster, rng, 1 + int(rng() % 4));
  RandomShapes(cut, rng, 1 + int(rng() % 2));
  const Scene s = RandomScene(rng, dw, dh, cw, ch);
  SCOPED_TRACE(::testing::Message() << "seed " << seed << " mode " << s.settings.mode << " blur " << s.settings.blur
                                    << " intensity " << s.settings.intensity << " at " << s.dstRect.left << ","
                                    << s.dstRect.top);
  {
    // Bytes must match exactly. The cut-out is always handed over, but Draw passes it on only if
    // the scene has one.
    Image8 want = dst, got = dst, castCopy = caster, cutCopy = cut;
    RefShade(want, caster, cut, s);
    ASSERT_EQ(Draw(got, castCopy, &cutCopy, s), S_OK);
    int bad = 0;
    for (size_t i = 0; i < got.px.size() && bad < 5; ++i)
      if (got.px[i] != want.px[i]) {
        ++bad;
        ADD_FAILURE() << "byte " << i << " (pixel " << i / 4 << ") " << int(got.px[i]) << " want " << int(want.px[i]);
      }
  }
  {
    ImageF dstF = ToFloat(dst), casterF = ToFloat(caster), cutF = ToFloat(cut);
    ImageF want = dstF, got = dstF;
    RefShade(want, casterF, cutF, s);
    ASSERT_EQ(Draw(got, casterF, &cutF, s), S_OK);
    int bad = 0;
    for (size_t i = 0; i < got.px.size() && bad < 5; ++i)
      if (std::fabs(got.px[i] - want.px[i]) > 1e-5f) {
        ++bad;
        ADD_FAILURE() << "float " << i << " (pixel " << i / 4 << ") " << got.px[i] << " want " << want.px[i];
      }
  }
}

// The end is excluded: seeds 1 to 40.
INSTANTIATE_TEST_SUITE_P(Seeds, ShadeSeeds, ::testing::Range(1u, 41u));

// ---- Edge cases ----

struct ShadeFixture {
  Image8 dst{32, 24, false};
  Image8 caster{16, 12, false};
  Scene s;
  ShadeFixture() {
    // A fixed seed, so two fixtures start with the same pixels.
    std::mt19937 rng(5);
    RandomPixels(dst, rng);
    RandomShapes(caster, rng, 3);
    s.settings = {{0.2f, 0.4f, 0.6f, 1.0f}, 0.0, 0.0, 1};
    s.dstRect = RECT{4, 3, 20, 15};
    s.casterRect = WholeOf(16, 12);
  }
};

TEST(Shade, ZeroRadiusLeavesTheCasterAndDrawsItsAlphaAsItIs) {
  for (double blur : {0.0, 0.000005, 0.4}) {  // 0.4 rounds to a radius of 0
    ShadeFixture f;
    f.s.settings.blur = blur;
    Image8 before = f.caster, want = f.dst;
    RefShade(want, f.caster, f.caster, f.s);
    ASSERT_EQ(Draw(f.dst, f.caster, static_cast<Image8*>(nullptr), f.s), S_OK);
    EXPECT_EQ(f.caster.px, before.px) << blur;
    EXPECT_EQ(f.dst.px, want.px) << blur;
  }
}

TEST(Shade, ALayerAtTheFrameEdgeDrawsOnlyInsideTheFrame) {
  // Across the top left corner, across the bottom right, then just off the left and right sides,
  // where no pixel may change.
  const RECT rects[] = {{-10, -5, 6, 7}, {24, 18, 40, 30}, {-16, 0, 0, 12}, {32, 0, 48, 12}};
  for (const RECT& r : rects) {
    ShadeFixture f;
    f.s.settings.blur = 2.0;
    f.s.settings.mode = 2;
    f.s.dstRect = r;
    Image8 want = f.dst;
    RefShade(want, f.caster, f.caster, f.s);
    ASSERT_EQ(Draw(f.dst, f.caster, static_cast<Image8*>(nullptr), f.s), S_OK);
    EXPECT_EQ(f.dst.px, want.px) << r.left << "," << r.top;
  }
}

TEST(Shade, EmptyAlphaOrClearColourLeavesTheDestination) {
  for (int mode : {1, 2}) {
    ShadeFixture f;
    // The levels table maps 0 to 0, so even intensity 1 makes no shade out of an empty alpha.
    std::fill(f.caster.px.begin(), f.caster.px.end(), 0);
    f.s.settings.mode = mode;
    f.s.settings.blur = 3.0;
    f.s.settings.intensity = 1.0;
    Image8 before = f.dst;
    ASSERT_EQ(Draw(f.dst, f.caster, static_cast<Image8*>(nullptr), f.s), S_OK);
    EXPECT_EQ(f.dst.px, before.px);
  }
  ShadeFixture f;
  // A clear colour must end the call before the blur, hence the check that the caster is untouched
  // too.
  f.s.settings.colour[3] = 0.0f;
  f.s.settings.blur = 3.0;
  Image8 before = f.dst, casterBefore = f.caster;
  ASSERT_EQ(Draw(f.dst, f.caster, static_cast<Image8*>(nullptr), f.s), S_OK);
  EXPECT_EQ(f.dst.px, before.px);
  EXPECT_EQ(f.caster.px, casterBefore.px);
  f.s.settings.colour[3] = 1.0f;
  f.s.settings.mode = 3;
  ASSERT_EQ(Draw(f.dst, f.caster, static_cast<Image8*>(nullptr), f.s), S_OK);
  EXPECT_EQ(f.dst.px, before.px);
}

TEST(Shade, ACutOutEqualToTheCasterDrawsNothingWhereTheCasterIsOpaque) {
  ShadeFixture f;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) f.caster.At(x, y)[3] = (x >= 4 && x < 12) ? 255 : 0;
  Image8 cut = f.caster, before = f.dst;
  f.s.settings.mode = 2;
  f.s.withCut = true;
  f.s.cutRect = WholeOf(16, 12);
  ASSERT_EQ(Draw(f.dst, f.caster, &cut, f.s), S_OK);
  EXPECT_EQ(f.dst.px, before.px);
  // Without the cut-out the opaque caster paints the colour there.
  ShadeFixture g;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) g.caster.At(x, y)[3] = (x >= 4 && x < 12) ? 255 : 0;
  g.s.settings.mode = 2;
  ASSERT_EQ(Draw(g.dst, g.caster, static_cast<Image8*>(nullptr), g.s), S_OK);
  // Destination (9, 5) lies over caster pixel (5, 2), inside the opaque columns 4 to 11.
  EXPECT_EQ(g.dst.At(4 + 5, 3 + 2)[0], 51);  // trunc(0.2 x 255)
  EXPECT_EQ(g.dst.At(4 + 5, 3 + 2)[3], 255);
}

TEST(Shade, FloatPixelsGiveTheEightBitShadeUpToRounding) {
  for (int mode : {1, 2}) {
    ShadeFixture f;
    f.s.settings.mode = mode;
    f.s.settings.colour[3] = 0.75f;
    ImageF dstF = ToFloat(f.dst), casterF = ToFloat(f.caster);
    ASSERT_EQ(Draw(f.dst, f.caster, static_cast<Image8*>(nullptr), f.s), S_OK);
    ASSERT_EQ(Draw(dstF, casterF, static_cast<ImageF*>(nullptr), f.s), S_OK);
    // The byte path cuts at several steps and the float path does not, hence 3 levels of leeway.
    for (size_t i = 0; i < f.dst.px.size(); ++i) EXPECT_NEAR(dstF.px[i] * 255.0f, f.dst.px[i], 3.0f) << i;
  }
}

TEST(Shade, IntensityOneMakesEveryAlphaFromATenthFull) {
  ShadeFixture f;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) f.caster.At(x, y)[3] = uint8_t(x * 16 + y);
  f.s.settings.mode = 2;
  f.s.settings.intensity = 1.0;
  ASSERT_EQ(Draw(f.dst, f.caster, static_cast<Image8*>(nullptr), f.s), S_OK);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x)
      if (f.caster.At(x, y)[3] >= 26) {
        EXPECT_EQ(f.dst.At(x + 4, y + 3)[3], 255) << x << "," << y;
      }
}

TEST(Shade, RefusesWithoutSettingsOrWithImagesThatDoNotMap) {
  ShadeFixture f;
  ShadeImage cast{f.caster.px.data(), &f.caster.header, 0, nullptr};
  EXPECT_EQ(Shade_Draw(f.dst.px.data(), &f.dst.header, 0, nullptr, nullptr, cast, 4, nullptr, 1, 1), E_INVALIDARG);
  // 16 bytes a pixel contradicts the 32-bit headers.
  EXPECT_EQ(Shade_Draw(f.dst.px.data(), &f.dst.header, 0, nullptr, nullptr, cast, 16, &f.s.settings, 1, 1), E_FAIL);
  ShadeImage none{nullptr, &f.caster.header, 0, nullptr};
  EXPECT_EQ(Shade_Draw(f.dst.px.data(), &f.dst.header, 0, nullptr, nullptr, none, 4, &f.s.settings, 1, 1), E_FAIL);
  // Wholly outside the 32 x 24 frame: nothing to draw is a success, not an error.
  const RECT away{100, 100, 120, 110};
  EXPECT_EQ(Shade_Draw(f.dst.px.data(), &f.dst.header, 0, &away, nullptr, cast, 4, &f.s.settings, 1, 1), S_OK);
}

TEST(Shade, MarginsGrowByHalfForStrongShades) {
  // From intensity 0.9 on the blur grows by half before it is rounded: 3 x 0.5 = 1.5 becomes 2.25
  // and gives 2, where rounding first would give 3. At 0.89 it does not grow.
  struct Case {
    double blur, intensity, sx, sy;
    int32_t x, y;
  } cases[] = {{4, 0.5, 1, 1, 4, 4}, {4, 0.9, 1, 1, 6, 6}, {3, 1.0, 2, 0.5, 9, 2}, {2.5, 0.0, 1, 1, 3, 3},
               {0.3, 0.95, 1, 1, 0, 0}, {0, 1, 3, 3, 0, 0}, {1, 0.89, 1.5, 1, 2, 1}};
  for (const Case& c : cases) {
    ShadeSettings s{{0, 0, 0, 1}, c.blur, c.intensity, 1};
    // Starting at -1 shows a margin that was never written, even where 0 is expected.
    int32_t x = -1, y = -1;
    Shade_GetMargins(&s, c.sx, c.sy, &x, &y);
    EXPECT_EQ(x, c.x) << c.blur << " " << c.intensity;
    EXPECT_EQ(y, c.y) << c.blur << " " << c.intensity;
  }
}

TEST(Levels, TablesFollowTheFixedPointRamp) {
  struct Case {
    double inBlack, inWhite, outBlack, outWhite, gamma;
  } cases[] = {{0, 1, 0, 1, 1}, {0, 0.1, 0, 1, 1}, {0, 0.73, 0, 1, 1}, {0.2, 0.8, 0.1, 0.9, 1},
               {0.5, 0.5, 0, 1, 1}, {0.1, 0.9, 0, 1, 2.2}, {0, 1, 0.25, 0.75, 0.5}};
  for (const Case& c : cases) {
    uint8_t t8[256];
    std::vector<uint16_t> t16(65536);
    ASSERT_EQ(Levels_BuildTable(kShadePixel8, c.inBlack, c.inWhite, c.outBlack, c.outWhite, c.gamma, t8), S_OK);
    ASSERT_EQ(Levels_BuildTable(kShadePixelFloat, c.inBlack, c.inWhite, c.outBlack, c.outWhite, c.gamma, t16.data()),
              S_OK);
    const std::vector<int64_t> r8 = RefLevels(255, c.inBlack, c.inWhite, c.outBlack, c.outWhite, c.gamma);
    const std::vector<int64_t> r16 = RefLevels(65535, c.inBlack, c.inWhite, c.outBlack, c.outWhite, c.gamma);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t8[i], r8[i]) << i << " white " << c.inWhite;
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(t16[i], r16[i]) << i << " white " << c.inWhite;
  }
  uint8_t t8[256];
  EXPECT_EQ(Levels_BuildTable(8, 0, 1, 0, 1, 1, t8), E_INVALIDARG);
  EXPECT_EQ(Levels_BuildTable(4, 0, 1, 0, 1, 1, nullptr), E_POINTER);
  // The identity ramp, and the intensity-one table that saturates from 25.
  ASSERT_EQ(Levels_BuildTable(kShadePixel8, 0, 1, 0, 1, 1, t8), S_OK);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t8[i], i);
  ASSERT_EQ(Levels_BuildTable(kShadePixel8, 0, 0.1, 0, 1, 1, t8), S_OK);
  EXPECT_LT(t8[24], 255);
  EXPECT_EQ(t8[25], 255);
}

TEST(ChannelBlur, KeepsTheOtherChannelsAndTheSumOfAlpha) {
  Image8 img(30, 20, true);
  std::mt19937 rng(11);
  RandomPixels(img, rng);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) img.At(x, y)[3] = (x < 5 || x >= 25 || y < 5 || y >= 15) ? 0 : img.At(x, y)[3];
  Image8 before = img;
  long sumBefore = 0, sumAfter = 0;
  for (size_t i = 3; i < img.px.size(); i += 4) sumBefore += img.px[i];
  // Radii of 2 and 3 stay within the cleared border of 5, so no alpha is lost over the edge; the
  // 1% allowed below is for rounding.
  ASSERT_EQ(QzDibGaussianChannelBlur(img.px.data(), &img.header, 0, nullptr, 3, 2.0, 3.0), S_OK);
  for (size_t i = 0; i < img.px.size(); ++i)
    if (i % 4 != 3) {
      ASSERT_EQ(img.px[i], before.px[i]) << i;
    }
  for (size_t i = 3; i < img.px.size(); i += 4) sumAfter += img.px[i];
  EXPECT_NEAR(double(sumAfter), double(sumBefore), 0.01 * sumBefore);  // nothing reaches the borders
  EXPECT_EQ(QzDibGaussianChannelBlur(img.px.data(), &img.header, 0, nullptr, 4, 2.0, 3.0), E_INVALIDARG);
  // Just the header copy changes: a 24-bit pixel has no channel 3 to blur.
  BITMAPINFOHEADER h24 = img.header;
  h24.biBitCount = 24;
  EXPECT_EQ(QzDibGaussianChannelBlur(img.px.data(), &h24, 0, nullptr, 3, 2.0, 3.0), E_INVALIDARG);
}

}  // namespace
