/*
 * Two tables tie each setting to a metric id, a struct field and a valid range, and one pair of
 * templates walks either table to read or write it. Loading changes a field only when the store
 * yields a value within its range. Saving writes the view options first and the snapshot options
 * second, and carries the first failure through both. A null key ends either call before the store
 * is touched.
 */
#include "preview/previewwindow/previewviewstore.h"

#include <cstddef>
#include <cstdint>

namespace {

// One stored option: its metric, its field and its valid range. Metrics
// 10182, 10553 and 10885 are the program's preference ids;
// 3910 to 3929 are our own.
template <class Prefs>
struct StoredOption {
  int metric;
  int32_t Prefs::*field;
  int32_t minimum, maximum;
};

constexpr int32_t kLastSizeMode = kPreviewSizeQuarter;
constexpr int32_t kLastCaptionChannel = 3, kLastChannel = 3, kLastHistogram = 5;

constexpr int32_t kMaxJpegQuality = 100;

constexpr StoredOption<PreviewPrefs> kOptions[] = {
    {10182, &PreviewPrefs::previewQuality, 1, 4},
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

constexpr StoredOption<SnapshotPrefs> kSnapshotOptions[] = {
    {10553, &SnapshotPrefs::savePng, 0, 1},  // "Save snapshot as PNG"
    {3928, &SnapshotPrefs::correctAspect, 0, 1},
    {3929, &SnapshotPrefs::jpegQuality, 1, kMaxJpegQuality},
};

template <class Prefs, size_t N>
void Load(HQZMETRIC key, const StoredOption<Prefs> (&options)[N], Prefs* prefs) {
  for (const StoredOption<Prefs>& o : options) {
    // The field's current value goes in as the default, so the caller must fill the struct before
    // loading. The range is tested again on the result: a previewQuality of 7 fails the test
    // against 1 to 4, and the field stays as it was.
    int32_t value = 0;
    if (SUCCEEDED(QzGetMetricEx(key, o.metric, &value, prefs->*o.field, o.minimum, o.maximum)) &&
        value >= o.minimum && value <= o.maximum)
      prefs->*o.field = value;
  }
}

template <class Prefs, size_t N>
HRESULT Save(HQZMETRIC key, const StoredOption<Prefs> (&options)[N], const Prefs& prefs, HRESULT first) {
  for (const StoredOption<Prefs>& o : options) {
    const HRESULT hr = QzSetMetric(key, o.metric, prefs.*o.field);
    // A failure doesn't stop the loop, so the remaining options are still written. Later failures
    // don't replace the first.
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  return first;
}

}  // namespace

void PreviewViewOptions_Load(HQZMETRIC key, PreviewPrefs* prefs, SnapshotPrefs* snapshots) {
  if (!key) return;
  if (prefs) Load(key, kOptions, prefs);
  if (snapshots) Load(key, kSnapshotOptions, snapshots);
}

HRESULT PreviewViewOptions_Save(HQZMETRIC key, const PreviewPrefs& prefs, const SnapshotPrefs& snapshots) {
  if (!key) return E_INVALIDARG;
  // The inner call is an argument, so it finishes first and its result seeds the outer one.
  return Save(key, kSnapshotOptions, snapshots, Save(key, kOptions, prefs, S_OK));
}
