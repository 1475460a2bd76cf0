#include "kernel/dib/qzdvchroma.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kRed = 0.299f, kGreen = 0.587f, kBlue = 0.114f;
constexpr int k411Group = 4, k420Group = 2;

inline uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

// Per row of groups: three weights for each position in a group of n.
struct GroupWeights {
  std::vector<float> previous, own, next;
  explicit GroupWeights(int n) : previous(size_t(n)), own(size_t(n)), next(size_t(n)) {
    for (int j = 0; j < n; ++j) {
      double w[3];
      QzDvChroma_Weights((j + 0.5) / n - 0.5, n, w);
      previous[size_t(j)] = float(w[0]), own[size_t(j)] = float(w[1]), next[size_t(j)] = float(w[2]);
    }
  }
};

// The colour differences B - Y and R - Y of one row.
struct Differences {
  std::vector<float> blue, red;
};

}  // namespace

void QzDvChroma_Weights(double d, int n, double weights[3]) {
  // Through (-1, a), (0, b), (1, c): b + d (c - a) / 2 + d^2 (c - 2b + a) / 2,
  // less the mean of d^2 over the group's positions so that the group's mean
  // stays b.
  const double meanSquare = (double(n) * n - 1.0) / (12.0 * n * n);
  const double curve = (d * d - meanSquare) / 2.0;
  weights[0] = -d / 2.0 + curve;
  weights[1] = 1.0 - 2.0 * curve;
  weights[2] = d / 2.0 + curve;
}

void QzDvChroma_Interpolate(uint8_t* top, ptrdiff_t pitch, int width, int height, int bytesPerPixel,
                            QzDvChromaLayout layout) {
  if (!top || width <= 0 || height <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)) return;
  const bool fields = layout == QzDvChromaLayout::k420Fields;
  const int across = fields ? k420Group : k411Group;
  const int groups = (width + across - 1) / across;
  // Rows of group means: one per line (4:1:1), or one per line pair of a field (4:2:0).
  const int groupRows = fields ? (height + 3) / 4 * 2 : height;
  const auto groupRowOf = [&](int y) { return fields ? (y / 4) * 2 + (y % 2) : y; };
  std::vector<Differences> means(size_t(groupRows), Differences{std::vector<float>(size_t(groups)),
                                                                std::vector<float>(size_t(groups))});
  std::vector<int> counts(size_t(groupRows) * size_t(groups), 0);
  std::vector<float> luma(size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = top + pitch * y;
    Differences& m = means[size_t(groupRowOf(y))];
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + ptrdiff_t(x) * bytesPerPixel;
      const float l = kRed * p[2] + kGreen * p[1] + kBlue * p[0];
      luma[size_t(y) * width + x] = l;
      m.blue[size_t(x / across)] += p[0] - l;
      m.red[size_t(x / across)] += p[2] - l;
      ++counts[size_t(groupRowOf(y)) * groups + size_t(x / across)];
    }
  }
  for (int r = 0; r < groupRows; ++r)
    for (int g = 0; g < groups; ++g) {
      const int n = std::max(1, counts[size_t(r) * groups + g]);
      means[size_t(r)].blue[size_t(g)] /= float(n);
      means[size_t(r)].red[size_t(g)] /= float(n);
    }
  const GroupWeights acrossWeights(across), downWeights(2);
  // Each pixel's interpolated colour differences.
  std::vector<float> blue(size_t(width) * height), red(size_t(width) * height);
  Differences line{std::vector<float>(size_t(groups)), std::vector<float>(size_t(groups))};
  for (int y = 0; y < height; ++y) {
    // The row's group values: down the field between its group rows for
    // 4:2:0 (the rows of one field are two apart), the line's own for 4:1:1.
    const int r = groupRowOf(y);
    if (fields) {
      const int step = 2, last = groupRows - 2 + (r % 2);
      const int before = r - step >= 0 ? r - step : r, after = r + step <= last ? r + step : r;
      const int j = (y / 2) % 2;  // first or second line of the pair in its field
      const float wp = downWeights.previous[size_t(j)], wo = downWeights.own[size_t(j)],
                  wn = downWeights.next[size_t(j)];
      for (int g = 0; g < groups; ++g) {
        line.blue[size_t(g)] = wp * means[size_t(before)].blue[size_t(g)] + wo * means[size_t(r)].blue[size_t(g)] +
                               wn * means[size_t(after)].blue[size_t(g)];
        line.red[size_t(g)] = wp * means[size_t(before)].red[size_t(g)] + wo * means[size_t(r)].red[size_t(g)] +
                              wn * means[size_t(after)].red[size_t(g)];
      }
    } else {
      line.blue = means[size_t(r)].blue;
      line.red = means[size_t(r)].red;
    }
    for (int x = 0; x < width; ++x) {
      const int g = x / across, j = x % across;
      const size_t a = size_t(std::max(g - 1, 0)), b = size_t(g), c = size_t(std::min(g + 1, groups - 1));
      const float wp = acrossWeights.previous[size_t(j)], wo = acrossWeights.own[size_t(j)],
                  wn = acrossWeights.next[size_t(j)];
      blue[size_t(y) * width + x] = wp * line.blue[a] + wo * line.blue[b] + wn * line.blue[c];
      red[size_t(y) * width + x] = wp * line.red[a] + wo * line.red[b] + wn * line.red[c];
    }
  }
  const auto green = [](float l, float db, float dr) { return l - (kRed * dr + kBlue * db) / kGreen; };
  for (int y = 0; y < height; ++y) {
    uint8_t* row = top + pitch * y;
    for (int x = 0; x < width; ++x) {
      const size_t at = size_t(y) * width + x;
      const float db = blue[at], dr = red[at], l = luma[at];
      uint8_t* p = row + ptrdiff_t(x) * bytesPerPixel;
      p[0] = ToByte(l + db);
      p[1] = ToByte(green(l, db, dr));
      p[2] = ToByte(l + dr);
    }
  }
}
