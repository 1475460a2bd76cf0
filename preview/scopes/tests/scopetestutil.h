// Helpers of the scope tests: owned images, frames, peer files and correlation.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "preview/scopes/scopeanalysis.h"

namespace scopetest {

// A top-down BGRA image that owns its pixels.
struct OwnedImage {
  std::vector<uint8_t> bytes;
  ScopeImage view;
  OwnedImage(int32_t w, int32_t h) : bytes(static_cast<size_t>(w) * h * 4) {
    view.top = bytes.data();
    view.stride = w * 4;
    view.width = w;
    view.height = h;
  }
  uint8_t Level(int32_t x, int32_t y) const { return view.Pixel(x, y)[3]; }
};

// A BGRA frame that owns its pixels.
struct OwnedFrame {
  std::vector<uint8_t> bytes;
  ScopeFrame view;
  OwnedFrame(int32_t w, int32_t h) : bytes(static_cast<size_t>(w) * h * 4) {
    view.pixels = bytes.data();
    view.width = w;
    view.height = h;
    view.stride = w * 4;
  }
  void Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    for (size_t i = 0; i < bytes.size(); i += 4) {
      bytes[i] = b;
      bytes[i + 1] = g;
      bytes[i + 2] = r;
      bytes[i + 3] = a;
    }
  }
  uint8_t* At(int32_t x, int32_t y) { return bytes.data() + (static_cast<size_t>(y) * view.width + x) * 4; }
};

// The peer files made by make_scope_fixtures.sh (empty when missing).
inline std::string FixturePath(const char* name) {
  const char* dir = std::getenv("TAVRO_SCOPE_FIXTURES");
  if (!dir || !*dir) return {};
  return std::string(dir) + "\\" + name;
}
inline std::vector<uint8_t> ReadFixture(const char* name) {
  std::vector<uint8_t> d;
  const std::string path = FixturePath(name);
  FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (!f) return d;
  std::fseek(f, 0, SEEK_END);
  d.resize(static_cast<size_t>(std::ftell(f)));
  std::fseek(f, 0, SEEK_SET);
  if (std::fread(d.data(), 1, d.size(), f) != d.size()) d.clear();
  std::fclose(f);
  return d;
}

// Pearson correlation of two equally long series.
inline double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = std::min(a.size(), b.size());
  if (n == 0) return 0.0;
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) {
    ma += a[i];
    mb += b[i];
  }
  ma /= n;
  mb /= n;
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

}  // namespace scopetest
