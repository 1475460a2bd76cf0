#include "audio/transportview.h"

#include "audio/transportengine.h"

namespace {

TransportView g_view = {};
void (*g_refreshTimeDisplay)(BOOL force) = nullptr;

// The strip now, asked at every call: the main timeline may have been made
// again since the run started.
void* View() { return g_view.mainView ? g_view.mainView() : nullptr; }

}  // namespace

void TransportClient_SetView(const TransportView* view) { g_view = view ? *view : TransportView{}; }

void TransportView_Started(int64_t position) {
  void* view = View();
  TransportClient_GetPlayContext()->mainView = view;
  if (view && g_view.started) g_view.started(view, position);
}

void TransportView_Moved(int64_t position) {
  void* view = View();
  if (view && g_view.moved) g_view.moved(view, position);
}

void TransportView_Stopped() {
  void* view = View();
  if (view && g_view.stopped) g_view.stopped(view);
  TransportView_RefreshTimeDisplay(TRUE);  // the display shows the cursor again
}

void TransportClient_SetTimeDisplay(void (*refresh)(BOOL force)) { g_refreshTimeDisplay = refresh; }

void TransportView_RefreshTimeDisplay(BOOL force) {
  if (g_refreshTimeDisplay) g_refreshTimeDisplay(force);
}
