#include "timeline/timelinelength.h"

#include <algorithm>
#include <map>
#include <new>
#include <vector>

#include "timeline/timelineservices.h"

namespace {

constexpr int64_t kMaxTimelineLength = int64_t(1) << 62;

std::map<HWND, std::vector<int64_t>>* g_markerTimes;
volatile LONG64 g_timelineLength;

}  // namespace

int64_t TimelineLength_GetLastMarkerTime(HWND timeline) {
  if (!g_markerTimes) return 0;
  auto it = g_markerTimes->find(timeline);
  if (it == g_markerTimes->end() || it->second.empty()) return 0;
  return it->second.back();
}

HRESULT Timeline_SetMarkerTimes(HWND timeline, const int64_t* times, int count) {
  if (!times || count <= 0) {
    if (g_markerTimes) g_markerTimes->erase(timeline);
    return S_OK;
  }
  try {
    if (!g_markerTimes) g_markerTimes = new std::map<HWND, std::vector<int64_t>>();
    std::vector<int64_t> sorted(times, times + count);
    std::sort(sorted.begin(), sorted.end());
    (*g_markerTimes)[timeline] = std::move(sorted);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void TrackView_SetTimelineLength(void* view, int64_t length) {
  length = std::clamp<int64_t>(length, 0, kMaxTimelineLength);
  if (!TrackView_Current || view == TrackView_Current) InterlockedExchange64(&g_timelineLength, length);
}

int64_t TimelineLength_Get() { return InterlockedCompareExchange64(&g_timelineLength, 0, 0); }
