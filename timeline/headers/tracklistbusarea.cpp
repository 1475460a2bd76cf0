/*
 * Passes the track list's calls for the bus part of its column on to one installed table of
 * function pointers. Each forwarder loads the table, checks it and the entry it needs, and then
 * calls that entry. With no table, or with that entry null, the caller gets an empty rectangle,
 * false or 0, and painting does nothing.
 */
#include "timeline/headers/tracklistbusarea.h"

#include <atomic>

namespace {

// Holds the pointer itself, not a copy, so the table must outlive its installation.
std::atomic<const TrackListBusArea*> g_area{nullptr};

}  // namespace

void TrackList_InstallBusArea(const TrackListBusArea* area) { g_area.store(area); }

RECT TrackList_BusAreaRect(const TrackViewContext* ctx) {
  // Loaded once into a local, so the null checks and the call use the same table even if another
  // is installed in between.
  const TrackListBusArea* area = g_area.load();
  return area && area->rect ? area->rect(ctx) : RECT{};
}

bool TrackList_BusAreaTakes(const TrackViewContext* ctx, UINT message) {
  const TrackListBusArea* area = g_area.load();
  return area && area->takesMessage && area->takesMessage(ctx, message);
}

uint32_t TrackList_BusAreaHitTest(TrackViewContext* ctx, int x, int y) {
  const TrackListBusArea* area = g_area.load();
  return area && area->hitTest ? area->hitTest(ctx, x, y) : 0;
}

LRESULT TrackList_BusAreaMouse(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wParam, LPARAM lParam) {
  const TrackListBusArea* area = g_area.load();
  return area && area->onMouse ? area->onMouse(ctx, pane, message, wParam, lParam) : 0;
}

void TrackList_BusAreaPaint(TrackViewContext* ctx, HDC dc, const RECT* clip) {
  const TrackListBusArea* area = g_area.load();
  if (area && area->paint) area->paint(ctx, dc, clip);
}

int TrackList_BusAreaUpdateMeters(TrackViewContext* ctx, int64_t time, BOOL clear) {
  const TrackListBusArea* area = g_area.load();
  return area && area->updateMeters ? area->updateMeters(ctx, time, clear) : 0;
}

bool TrackList_BusAreaLoseFocus(TrackViewContext* ctx) {
  const TrackListBusArea* area = g_area.load();
  return area && area->loseFocus ? area->loseFocus(ctx) : false;
}

bool TrackList_BusAreaRefreshFromAutomation(TrackViewContext* ctx, int64_t time, BOOL full) {
  const TrackListBusArea* area = g_area.load();
  return area && area->refreshFromAutomation ? area->refreshFromAutomation(ctx, time, full) : false;
}
