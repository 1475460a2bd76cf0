#include "preview/previewwindow/previewviewstore.h"

#include <cstdint>

namespace {

// One stored option: its metric, its field and its valid range. Metrics
// 10182, 10310, 10311 and 10885 are the program's preference ids; 3910 to
// 3926 are our own.
struct StoredOption {
  int metric;
  int32_t PreviewPrefs::*field;
  int32_t minimum, maximum;
};

constexpr int32_t kMaxGridLines = 100;
constexpr int32_t kLastSizeMode = kPreviewSizeQuarter;
constexpr int32_t kLastCaptionChannel = 3, kLastChannel = 3, kLastHistogram = 5;

constexpr StoredOption kOptions[] = {
    {10182, &PreviewPrefs::previewQuality, 1, 4},
    {10310, &PreviewPrefs::gridColumns, 1, kMaxGridLines},
    {10311, &PreviewPrefs::gridRows, 1, kMaxGridLines},
    {10885, &PreviewPrefs::displayMode, kPreviewDisplayDrawDib, kPreviewDisplayVmr9},
    {3910, &PreviewPrefs::showToolbar, 0, 1},
    {3911, &PreviewPrefs::showStatusBar, 0, 1},
    {3912, &PreviewPrefs::showTransportBar, 0, 1},
    {3913, &PreviewPrefs::background, 0, 2},
    {3914, &PreviewPrefs::simulateDeviceAspect, 0, 1},
    {3915, &PreviewPrefs::scaleToFit, 0, 1},
    {3916, &PreviewPrefs::optimalPlayback, 0, 1},
    {3917, &PreviewPrefs::sizeMode, kPreviewSizeFull, kLastSizeMode},
    {3918, &PreviewPrefs::overlaysOn, 0, 1},
    {3919, &PreviewPrefs::overlayGrid, 0, 1},
    {3920, &PreviewPrefs::overlaySafeAreas, 0, 1},
    {3921, &PreviewPrefs::overlayChannel, -1, kLastChannel},
    {3922, &PreviewPrefs::overlayGrayscale, 0, 1},
    {3923, &PreviewPrefs::overlayHistogram, 0, kLastHistogram},
    {3924, &PreviewPrefs::overlayCaptionChannel, -1, kLastCaptionChannel},
    {3925, &PreviewPrefs::debugBurnIn, 0, 1},
    {3926, &PreviewPrefs::isolateField, 0, 2},
};

}  // namespace

void PreviewViewOptions_Load(HQZMETRIC key, PreviewPrefs* prefs) {
  if (!key || !prefs) return;
  for (const StoredOption& o : kOptions) {
    int32_t value = 0;
    if (SUCCEEDED(QzGetMetricEx(key, o.metric, &value, prefs->*o.field, o.minimum, o.maximum)) &&
        value >= o.minimum && value <= o.maximum)
      prefs->*o.field = value;
  }
}

HRESULT PreviewViewOptions_Save(HQZMETRIC key, const PreviewPrefs& prefs) {
  if (!key) return E_INVALIDARG;
  HRESULT first = S_OK;
  for (const StoredOption& o : kOptions) {
    const HRESULT hr = QzSetMetric(key, o.metric, prefs.*o.field);
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  return first;
}
