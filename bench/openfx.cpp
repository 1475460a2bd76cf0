// The test filter plug-in over 1080p frames: through the host's full action
// path (identity test, clip images, project format, begin sequence, render,
// end sequence, the plug-in's own image and parameter fetches) against its
// render function called directly on the same pixels. Both run on 8-bit BGRA
// and float frames; the host overhead per frame is the difference.
//
//   openfx_bench [frames]       (the plug-in folder: OFX_PLUGIN_PATH or beside the program)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "plumeengine/plumeofxactions.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumepluginmanager.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Both sides must get the same mix: it is set on the instance's "mix" parameter and passed to the
// direct call, and the two results are compared byte for byte at the end.
constexpr double kMix = 0.6;

using InvertPixelsFn = void (*)(const unsigned char*, int, unsigned char*, int, int, int, int, double);

// A picture whose header, pixel buffer and stride agree. The images handed to the host only point
// into it, so a Frame must outlive each render that uses it.
struct Frame {
  BITMAPINFOHEADER header = {};
  std::vector<unsigned char> pixels;
  int stride = 0;
  explicit Frame(bool float_pixels) {
    header.biSize = sizeof(header);
    header.biWidth = kWidth;
    header.biHeight = kHeight;
    header.biPlanes = 1;
    header.biBitCount = float_pixels ? 128 : 32;
    // 7,680 bytes a row for 8-bit BGRA and 30,720 for four floats a pixel. Both are multiples of
    // 4, so the rows need no DIB padding.
    stride = kWidth * (float_pixels ? 16 : 4);
    pixels.resize(static_cast<size_t>(stride) * kHeight);
  }
};

// Sorts its own copy, so the caller's times keep their order. An even count gives the upper of the
// two middle values: of 30 times, index 15, the 16th smallest. The list must not be empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // At least three frames, even when the argument is not a number and atoi gives 0, so Median has
  // values to work on.
  const int frames = argc > 1 ? std::max(3, atoi(argv[1])) : 30;
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  HRESULT hr = E_FAIL;
  CPlumePlugInManager manager(&hr);
  if (FAILED(hr) || FAILED(manager.ScanAll(exe))) {
    fprintf(stderr, "openfx: the plug-in scan failed\n");
    return 1;
  }
  CPlumePlugIn* descriptor = nullptr;
  // The loop does not stop at a match, so if several descriptors fit, the last one is used.
  for (int i = 0; i < manager.Count(); ++i) {
    CPlumePlugIn* p = manager.At(i);
    if (wcscmp(manager.Identifier(p), L"net.tavro.test.invert") == 0 && manager.Context(p) == kPlumeContextFilter) descriptor = p;
  }
  if (descriptor == nullptr) {
    fprintf(stderr, "openfx: the test filter was not found (set OFX_PLUGIN_PATH to its folder)\n");
    return 1;
  }
  // GetModuleHandleW finds only a module that is already loaded and adds no reference to it. The
  // function pointer taken from it is good only while the plug-in stays loaded.
  HMODULE module = GetModuleHandleW(descriptor->GetModulePath());
  auto direct = reinterpret_cast<InvertPixelsFn>(reinterpret_cast<void*>(GetProcAddress(module, "TestInvertPixels")));
  CPlumePlugIn* instance = CPlumePlugIn::CreateInstance(descriptor, &hr, false);
  if (instance == nullptr || FAILED(hr) || direct == nullptr) {
    fprintf(stderr, "openfx: no instance or no render function\n");
    delete instance;
    return 1;
  }
  instance->frame_rate = 30.0;
  instance->FindParameter(L"mix")->SetDouble(kMix);

  printf("openfx: invert filter, %dx%d, %d frames each, median per frame\n", kWidth, kHeight, frames);
  int failures = 0;
  for (bool float_pixels : {false, true}) {
    Frame source(float_pixels), out(float_pixels), check(float_pixels);
    // A repeatable byte pattern: at i = 100, 13100 >> 3 is 1637, which is cut to 101.
    for (size_t i = 0; i < source.pixels.size(); ++i) source.pixels[i] = static_cast<unsigned char>((i * 131) >> 3);
    if (float_pixels) {
      auto* f = reinterpret_cast<float*>(source.pixels.data());
      // Float frames replace the byte pattern with values from 0 to 0.999; float 1234 becomes
      // 0.234.
      for (size_t i = 0; i < source.pixels.size() / 4; ++i) f[i] = static_cast<float>(i % 1000) / 1000.0f;
    }
    std::vector<double> host_times, direct_times;
    for (int n = 0; n < frames; ++n) {
      // Alternate the order so neither side always finds the caches warm.
      for (int side = 0; side < 2; ++side) {
        // Even frames run the host first and odd frames the direct call, so each side is timed
        // once per frame.
        const bool host_side = ((n + side) % 2) == 0;
        const double start = bench::WallSeconds();
        if (host_side) {
          // The LL suffix makes the time a 64-bit product; in 32 bits it would overflow from frame
          // 6437.
          PlumeFrameImage in_image{&source.header, source.pixels.data(), source.stride, nullptr, n * 333667LL};
          PlumeFrameImage out_image{&out.header, out.pixels.data(), out.stride, nullptr, n * 333667LL};
          if (FAILED(PlumeActions_RenderFilter(instance, out_image, &in_image, kPlumeFieldModeProgressive, 0, 1))) ++failures;
          host_times.push_back(bench::WallSeconds() - start);
        } else {
          direct(source.pixels.data(), source.stride, check.pixels.data(), check.stride, kWidth, kHeight, float_pixels ? 0 : 1, kMix);
          direct_times.push_back(bench::WallSeconds() - start);
        }
      }
    }
    // Each frame overwrites both buffers, so this compares the last frame's results. The match
    // must be exact to the bit, for floats too, and a difference adds one failure per pixel
    // format.
    if (out.pixels != check.pixels) ++failures;
    const double host = Median(host_times) * 1000.0;
    const double plain = Median(direct_times) * 1000.0;
    printf("  %-5s host path %8.3f ms   render function %8.3f ms   overhead %+6.2f%%\n", float_pixels ? "float" : "8-bit",
           host, plain, (host - plain) / plain * 100.0);
  }
  // The instance goes while the manager, a local of main, still exists.
  delete instance;
  if (failures) fprintf(stderr, "openfx: %d renders failed or differed\n", failures);
  return failures ? 1 : 0;
}
