// Every version of the mask pixel loops against its plain version, byte for
// byte: each loop on seeded data of awkward sizes, then whole masks (every
// feather kind, narrow and wide blurs, negative and translucent paths)
// rendered with each version the processor runs (the plain version also adds
// up the wholly covered runs of a row pixel by pixel).
#include "motion/masks/maskkernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "motion/masks/maskcoverage.h"
#include "motion/masks/pathrasterizer.h"

namespace {

constexpr unsigned kSeeds[] = {1, 2, 3, 17, 4242};
// Widths below, at and just past multiples of 8 make the vector loops run their main part, their
// tail, or only the tail. A single row or column tests the smallest neighbourhoods.
constexpr int kSizes[][2] = {{1, 1}, {1, 9}, {7, 5}, {8, 8}, {13, 31}, {64, 3}, {67, 40}, {130, 9}};
constexpr double kSigmas[] = {0.6, 1.7, 4.0, 12.5};

// Each version above the plain one that this processor runs.
std::vector<int> VectorIsas() {
  // Relies on the version numbers being consecutive and rising from SSE2 to the best one. Where
  // the plain version is the best, the list is empty and the comparison loops do not run.
  std::vector<int> isas;
  for (int isa = kMaskIsaSse2; isa <= MaskKernels_BestIsa(); ++isa) isas.push_back(isa);
  return isas;
}

// Selects a version for the current block and puts the former one back on exit, including when a
// failed ASSERT returns early. Scopes must end in reverse order of creation, which nesting
// ensures. Copying is barred because each copy would restore the setting again at its own end.
class IsaScope {
 public:
  explicit IsaScope(int isa) : previous_(MaskKernels_SetIsa(isa)) {}
  ~IsaScope() { MaskKernels_SetIsa(previous_); }
  IsaScope(const IsaScope&) = delete;
  IsaScope& operator=(const IsaScope&) = delete;

 private:
  // The version that was active before this scope, as returned by MaskKernels_SetIsa.
  int previous_;
};

// Pictures like a path's coverage: runs of 0 and 255 with soft edges, and noise.
std::vector<uint8_t> Coverage(std::mt19937& rng, size_t count) {
  std::vector<uint8_t> bytes(count);
  std::uniform_int_distribution<int> kind(0, 3), value(0, 255);
  for (size_t i = 0; i < count;) {
    const int k = kind(rng);
    // Runs are 1 to 40 bytes long, cut to what is left so the last one ends exactly at count. A
    // drawn value of 85 gives 1 + 85 % 40 = 6 bytes.
    const size_t run = std::min(count - i, static_cast<size_t>(1 + value(rng) % 40));
    // Kinds 2 and 3 both give noise, so about half of the runs are noise and a quarter each are 0
    // and 255.
    for (size_t j = 0; j < run; ++j, ++i) bytes[i] = k == 0 ? 0 : k == 1 ? 255 : static_cast<uint8_t>(value(rng));
  }
  return bytes;
}

// Compares memory, not numbers: 0.0 and -0.0 count as different, and NaNs with the same bits count
// as equal. A tolerance here would hide a version that adds in another order.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(MaskKernelsTest, ColumnPassesGiveThePlainBits) {
  for (unsigned seed : kSeeds)
    for (const auto& size : kSizes)
      for (double sigma : kSigmas) {
        std::mt19937 rng(seed);
        const int w = size[0], h = size[1];
        const std::vector<uint8_t> bytes = Coverage(rng, static_cast<size_t>(w) * h);
        const std::vector<float> in(bytes.begin(), bytes.end());
        const FeatherFilter g = PathRasterizer_FeatherFilter(sigma);
        // Six rows of w floats serve as work space for the column pass. The same buffer goes to
        // the plain and the vector calls, so no result may depend on what an earlier call left in
        // it.
        std::vector<float> want(in.size()), rows(static_cast<size_t>(w) * 6);
        FeatherColumns_Portable(g, in.data(), want.data(), w, h, w, rows.data());
        for (int isa : VectorIsas()) {
          IsaScope scope(isa);
          // The -1 fill makes a float that is never written show up as a mismatch.
          std::vector<float> got(in.size(), -1.0f);
          FeatherColumns(g, in.data(), got.data(), w, h, w, rows.data());
          EXPECT_TRUE(SameBits(got, want)) << "seed " << seed << ", " << w << "x" << h << ", sigma " << sigma
                                           << ", version " << isa;
          // Two strips of columns, rows w apart: each column is filtered on its own.
          std::vector<float> strips(in.size(), -1.0f);
          // The first strip takes just over half of the columns: 5 and 3 for w = 8, 66 and 64 for
          // w = 130. At w = 1 it takes the only column and the second call is skipped. Both calls
          // keep w as the row distance, since the strips lie in the same picture.
          const int first = w / 2 + 1 > w ? w : w / 2 + 1;
          FeatherColumns(g, in.data(), strips.data(), first, h, w, rows.data());
          if (first < w) FeatherColumns(g, in.data() + first, strips.data() + first, w - first, h, w, rows.data());
          EXPECT_TRUE(SameBits(strips, want)) << "strips: seed " << seed << ", " << w << "x" << h << ", version " << isa;
        }
      }
}

TEST(MaskKernelsTest, TurnsWidensStoresAndMergesGiveThePlainBytes) {
  for (unsigned seed : kSeeds)
    for (const auto& size : kSizes) {
      std::mt19937 rng(seed);
      // Five extra bytes per row, filled with data like the rest, expose a loop that takes the
      // width for the row distance.
      const int w = size[0], h = size[1], stride = w + 5;
      const std::vector<uint8_t> picture = Coverage(rng, static_cast<size_t>(stride) * h);
      std::vector<float> floats(static_cast<size_t>(w) * h);
      // The range goes past both 0 and 255, so storing to bytes has to clamp at either end.
      std::uniform_real_distribution<float> spread(-40.0f, 300.0f);
      for (float& f : floats) f = spread(rng);
      // Values on the rounding halves and the clamps.
      for (size_t i = 0; i < floats.size(); i += 3) floats[i] = std::floor(floats[i]) + 0.5f;
      std::vector<int> a(static_cast<size_t>(w)), b(static_cast<size_t>(w));
      std::vector<float> t(static_cast<size_t>(w));
      std::uniform_int_distribution<int> cell(0, h - 1);
      std::uniform_real_distribution<float> weight(0.0f, 1.0f);
      // Each output x blends two neighbouring cells, a and b, by the weight t. The minimum keeps b
      // in range at the end: with h = 9, cell 8 is paired with itself, and with h = 1 both are 0.
      for (int x = 0; x < w; ++x) a[x] = cell(rng), b[x] = std::min(a[x] + 1, h - 1), t[x] = weight(rng);
      // The null entry covers storing without a feather table. The index in this array is the
      // table number printed on failure.
      const uint8_t* tables[] = {nullptr, PathRasterizer_FeatherTable(kFeatherIn),
                                 PathRasterizer_FeatherTable(kFeatherOut)};

      std::vector<float> turned(floats.size()), rows(floats.size()), wide(static_cast<size_t>(w));
      FeatherBytesToColumns_Portable(picture.data(), stride, w, h, turned.data());
      FeatherColumnsToRows_Portable(floats.data(), w, h, rows.data());
      FeatherWidenRow_Portable(floats.data(), a.data(), b.data(), t.data(), w, wide.data());
      std::vector<std::vector<uint8_t>> stored;
      for (const uint8_t* table : tables) {
        stored.emplace_back(floats.size());
        // The whole picture is stored as one long row, which gives the loop lengths up to 67 * 40
        // = 2680.
        FeatherStoreRow_Portable(floats.data(), static_cast<int>(floats.size()), table, stored.back().data());
      }
      // The added and taken copies start from the same mask, so they differ only through the sign
      // of the merge.
      std::vector<uint8_t> mask = Coverage(rng, picture.size()), added = mask, taken = mask;
      std::vector<uint8_t> path = picture;
      MaskMergeRow_Portable(added.data(), path.data(), static_cast<int>(path.size()), false);
      // Merging clears the path row it reads, so it must be refilled before the next merge.
      path = picture;
      MaskMergeRow_Portable(taken.data(), path.data(), static_cast<int>(path.size()), true);

      for (int isa : VectorIsas()) {
        IsaScope scope(isa);
        const std::string where = "seed " + std::to_string(seed) + ", " + std::to_string(w) + "x" +
                                  std::to_string(h) + ", version " + std::to_string(isa);
        std::vector<float> got(floats.size(), -1.0f);
        FeatherBytesToColumns(picture.data(), stride, w, h, got.data());
        EXPECT_TRUE(SameBits(got, turned)) << where;
        FeatherColumnsToRows(floats.data(), w, h, got.data());
        EXPECT_TRUE(SameBits(got, rows)) << where;
        std::vector<float> gotWide(static_cast<size_t>(w), -1.0f);
        FeatherWidenRow(floats.data(), a.data(), b.data(), t.data(), w, gotWide.data());
        EXPECT_TRUE(SameBits(gotWide, wide)) << where;
        for (size_t k = 0; k < stored.size(); ++k) {
          // The fill of 7 reveals bytes that a version leaves unwritten, unless 7 happens to be
          // the right result.
          std::vector<uint8_t> bytes(floats.size(), 7);
          FeatherStoreRow(floats.data(), static_cast<int>(floats.size()), tables[k], bytes.data());
          EXPECT_EQ(bytes, stored[k]) << where << ", table " << k;
        }
        for (bool negative : {false, true}) {
          std::vector<uint8_t> into = mask;
          path = picture;
          MaskMergeRow(into.data(), path.data(), static_cast<int>(path.size()), negative);
          EXPECT_EQ(into, negative ? taken : added) << where;
          // The cleared path row is part of the contract: leftovers would leak into whatever is
          // drawn in that row next.
          EXPECT_EQ(path, std::vector<uint8_t>(path.size(), 0)) << where;
        }
      }
    }
}

TEST(MaskKernelsTest, CellSumsGiveThePlainSums) {
  for (unsigned seed : kSeeds)
    for (int count : {1, 15, 16, 17, 33, 64, 250})
      for (int shift = 1; shift <= 3; ++shift) {
        std::mt19937 rng(seed);
        const std::vector<uint8_t> row = Coverage(rng, static_cast<size_t>(count));
        // Rounds up so a partial last cell gets its own sum: 17 bytes in cells of 4 need (17 + 3)
        // >> 2 = 5 cells, the last holding one byte.
        const size_t cells = static_cast<size_t>((count + (1 << shift) - 1) >> shift);
        // Both outputs start at 7, so a version that adds to a cell and one that overwrites it
        // cannot agree by chance.
        std::vector<int32_t> want(cells, 7);
        {
          // The reference comes from the same entry point with the plain version selected; the
          // inner block ends that selection before the other versions are tried.
          IsaScope scope(kMaskIsaPortable);
          FeatherSumCells(row.data(), count, shift, want.data());
        }
        for (int isa : VectorIsas()) {
          IsaScope scope(isa);
          std::vector<int32_t> got(cells, 7);
          FeatherSumCells(row.data(), count, shift, got.data());
          EXPECT_EQ(got, want) << "seed " << seed << ", " << count << " bytes, cells of " << (1 << shift)
                               << ", version " << isa;
        }
      }
}

// A blob of six curved anchors.
void Blob(Mask* m, int64_t id, double cx, double cy, double r, int featherType, double feather) {
  Path* p = m->AddPath(id);
  for (int i = 0; i < 6; ++i) {
    // Odd anchors sit at 0.8 of the radius, which makes the outline wavy instead of nearly round.
    const double a = 2 * 3.141592653589793 * i / 6, rr = r * (i % 2 ? 0.8 : 1.0);
    p->AddAnchorAtPoint(i + 1, MaskPoint{cx + rr * std::cos(a), cy + rr * std::sin(a)});
  }
  p->Close();
  // Tangents are set after closing, when the first and last anchors have become neighbours.
  for (int i = 0; i < 6; ++i) p->InitTangents(i);
  p->featherType = featherType;
  p->feather = feather;
}

TEST(MaskKernelsTest, WholeMasksAreTheSameWithEveryVersion) {
  // Narrow feathers blur at full size, wide ones on a reduced picture; the
  // frame is taller than one strip of the row pass.
  constexpr int kW = 333, kH = 211;
  const SIZE size{kW, kH};
  // Rounds the width up to a multiple of 8: 333 becomes 336. The three spare bytes per row are
  // compared too, so a version must treat them as the plain one does.
  const int stride = (kW + 7) & ~7;
  const double feathers[] = {0.004, 0.02, 0.09};
  for (int type : {kFeatherIn, kFeatherOut, kFeatherBoth})
    for (double feather : feathers) {
      Mask mask;
      Blob(&mask, 1, 120, 100, 80, type, feather);
      Blob(&mask, 2, 230, 110, 95, type, feather * 0.7);
      // The second blob overlaps the first and cuts into it, and the third adds 60 percent
      // coverage over part of the result, so both merge directions see partly covered pixels.
      mask.PathAt(1)->mode = kPathNegative;
      Blob(&mask, 3, 170, 60, 40, kFeatherBoth, feather);
      mask.PathAt(2)->opacity = 0.6;
      std::vector<uint8_t> want(static_cast<size_t>(stride) * kH, 0);
      {
        IsaScope scope(kMaskIsaPortable);
        ASSERT_EQ(Mask_RenderCoverage(&mask, &size, want.data(), stride, &size, 1.0, nullptr, nullptr, TRUE), S_OK);
      }
      for (int isa : VectorIsas()) {
        IsaScope scope(isa);
        // Every render starts from a zeroed buffer like the reference, since the comparison
        // includes pixels no path touches.
        std::vector<uint8_t> got(want.size(), 0);
        ASSERT_EQ(Mask_RenderCoverage(&mask, &size, got.data(), stride, &size, 1.0, nullptr, nullptr, TRUE), S_OK);
        EXPECT_EQ(got, want) << "type " << type << ", feather " << feather << ", version " << isa;
      }
    }
}

}  // namespace

namespace {

// A seeded mask of one to four paths: three to eight anchors around a centre
// at jittered radii (some reaching past the frame), every feather kind and
// width (wide ones blur a reduced picture), either mode, some translucent,
// some drawn without anti-aliasing.
Mask RandomMask(std::mt19937& rng, const SIZE& size) {
  // The order of the draws is part of each seed's meaning: inserting or moving one changes the
  // remaining masks of that seed.
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Drawing a kind as an integer requires the feather constants to be contiguous from kFeatherNone
  // to kFeatherBoth.
  std::uniform_int_distribution<int> paths(1, 4), anchors(3, 8), kind(kFeatherNone, kFeatherBoth);
  Mask mask;
  const int count = paths(rng);
  for (int i = 0; i < count; ++i) {
    Path* p = mask.AddPath(i + 1);
    const double cx = unit(rng) * size.cx, cy = unit(rng) * size.cy;
    const double r = 8 + unit(rng) * 0.6 * std::min(size.cx, size.cy);
    const int n = anchors(rng);
    for (int k = 0; k < n; ++k) {
      // The jitter is below one step, since k + 0.6 is less than k + 1, so the anchors keep their
      // order round the centre. Their distance varies from 0.4 to 1.2 of r.
      const double a = 2 * 3.141592653589793 * (k + 0.6 * unit(rng)) / n, rr = r * (0.4 + 0.8 * unit(rng));
      p->AddAnchorAtPoint(k + 1, MaskPoint{cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    p->Close();
    for (int k = 0; k < n; ++k) p->InitTangents(k);
    p->featherType = kind(rng);
    // One path in five has no feather. For the others, the product of two draws favours narrow
    // widths and stays below 0.1.
    p->feather = unit(rng) < 0.2 ? 0.0 : 0.1 * unit(rng) * unit(rng);
    p->mode = unit(rng) < 0.3 ? kPathNegative : kPathPositive;
    p->opacity = unit(rng) < 0.3 ? unit(rng) : 1.0;
    p->antiAlias = unit(rng) < 0.15 ? 0 : 1;
  }
  return mask;
}

TEST(MaskKernelsTest, RandomMasksAreWithinALevelOfThePlainVersion) {
  // The plain version is the reference; the faster ones give its bytes
  // today, and may differ from them by at most one level of 255.
  constexpr unsigned kMaskSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 99, 2027, 31337, 65521};
  constexpr int kLevels = 1;
  for (unsigned seed : kMaskSeeds) {
    std::mt19937 rng(seed);
    // Widths run from 120 to 419 and heights from 90 to 289. Braces fix the evaluation order, so
    // the width always takes the first draw.
    const SIZE size{static_cast<LONG>(120 + rng() % 300), static_cast<LONG>(90 + rng() % 200)};
    const int stride = (size.cx + 7) & ~7;
    const Mask mask = RandomMask(rng, size);
    std::vector<uint8_t> want(static_cast<size_t>(stride) * size.cy, 0);
    {
      IsaScope scope(kMaskIsaPortable);
      // A result of at least S_OK lets S_FALSE pass, while failure codes are negative.
      ASSERT_GE(Mask_RenderCoverage(&mask, &size, want.data(), stride, &size, 1.0, nullptr, nullptr, TRUE), S_OK)
          << "seed " << seed;
    }
    for (int isa : VectorIsas()) {
      IsaScope scope(isa);
      std::vector<uint8_t> got(want.size(), 0);
      ASSERT_GE(Mask_RenderCoverage(&mask, &size, got.data(), stride, &size, 1.0, nullptr, nullptr, TRUE), S_OK)
          << "seed " << seed;
      int worst = 0;
      size_t at = 0;
      for (size_t i = 0; i < got.size(); ++i)
        if (std::abs(got[i] - want[i]) > worst) worst = std::abs(got[i] - want[i]), at = i;
      EXPECT_LE(worst, kLevels) << "seed " << seed << ", version " << isa << ", " << size.cx << "x" << size.cy
                                << ": " << worst << " levels at x " << at % stride << ", y " << at / stride;
    }
  }
}

}  // namespace
