#include "shell/prefs/storedplacements.h"

namespace {

// The frame (100) and the window set (101), the floating tool windows' texts
// (200, 201), the toolbar panes (300 to 399), the dock windows (1000 to
// 1039), the docked panes (1200 to 1299) and the views' own (20100 to 20199).
constexpr StoredPlacementRange kRanges[] = {
    {100, 101}, {200, 201}, {300, 399}, {1000, 1039}, {1200, 1299}, {20100, 20199},
};
constexpr StoredPlacementRange kLayoutRange{110, 119};

// The windows that keep their place below a sub-key of their own: the time
// display's floating rectangle (shell/transport/timedisplay.cpp).
struct OwnKeyPlacement {
  const wchar_t* subKey;
  int metric;
};
constexpr OwnKeyPlacement kOwnKeyPlacements[] = {{L"TimeDisplay", 3000}};

// A placement keeps its monitor-independent form beside the plain one
// (kernel/base/qzmetric.cpp).
constexpr int kSecondPlacementForm = 0x10000;

void DeleteRange(HQZMETRIC key, const StoredPlacementRange& range) {
  for (int id = range.first; id <= range.last; ++id) {
    QzDeleteMetric(key, id);
    QzDeleteMetric(key, id + kSecondPlacementForm);
  }
}

}  // namespace

const StoredPlacementRange* StoredPlacements_Ranges(int* count) {
  if (count) *count = static_cast<int>(sizeof(kRanges) / sizeof(kRanges[0]));
  return kRanges;
}

const StoredPlacementRange& StoredPlacements_LayoutRange() { return kLayoutRange; }

HRESULT Prefs_DeleteStoredPlacements(HQZMETRIC applicationKey) {
  if (!applicationKey) return S_FALSE;
  for (const StoredPlacementRange& range : kRanges) DeleteRange(applicationKey, range);
  HQZMETRIC layouts = nullptr;
  const HRESULT hr = QzMetric_OpenSubKey(applicationKey, kStoredWindowLayoutsKey, &layouts);
  if (FAILED(hr)) return hr;
  DeleteRange(layouts, kLayoutRange);
  QzMetric_Close(layouts);
  for (const OwnKeyPlacement& own : kOwnKeyPlacements) {
    HQZMETRIC key = nullptr;
    if (SUCCEEDED(QzMetric_OpenSubKey(applicationKey, own.subKey, &key))) {
      QzDeleteMetric(key, own.metric);
      QzMetric_Close(key);
    }
  }
  return S_OK;
}
