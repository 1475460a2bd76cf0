#include "audio/transportview.h"

#include <algorithm>

#include "audio/transportengine.h"
#include "framework/appprefs.h"
#include "kernel/base/qzservice.h"

namespace {

// Without an installed strip there is none to show playback in: no strip, nothing told.
class QuietView final : public ITransportView {
 public:
  void* MainView() override { return nullptr; }
  void Started(void*, int64_t) override {}
  void Moved(void*, int64_t) override {}
  void Stopped(void*) override {}
};
QzService<ITransportView, QuietView> g_view;

// Without an installed time display there is nothing to refresh.
class QuietTimeDisplay final : public ITransportTimeDisplay {
 public:
  void Refresh(BOOL) override {}
};
QzService<ITransportTimeDisplay, QuietTimeDisplay> g_timeDisplay;

// When the controls that follow automation last read the played position.
uint64_t g_lastAutomationDisplay = 0;

}  // namespace

void TransportClient_InstallView(ITransportView* view) { g_view.Install(view); }

// The strip is asked at every call: the main timeline may have been made
// again since the run started.
void TransportView_Started(int64_t position) {
  ITransportView& shown = g_view.Get();
  void* view = shown.MainView();
  TransportClient_GetPlayContext()->mainView = view;
  if (view) shown.Started(view, position);
}

void TransportView_Moved(int64_t position) {
  ITransportView& shown = g_view.Get();
  if (void* view = shown.MainView()) shown.Moved(view, position);
}

void TransportView_TakesGrew() {
  ITransportView& shown = g_view.Get();
  if (void* view = shown.MainView()) shown.TakesGrew(view);
}

void TransportView_DisarmAll() {
  ITransportView& shown = g_view.Get();
  if (void* view = shown.MainView()) shown.DisarmAll(view);
}

void TransportView_FollowAutomation(int64_t position, uint64_t now) {
  // At most once per "Automation GUI update period (ms)".
  const uint64_t period = uint64_t(std::max<int32_t>(g_appPrefs.automationGuiPeriodMs, 1));
  if (g_lastAutomationDisplay && now - g_lastAutomationDisplay < period) return;
  g_lastAutomationDisplay = now;
  ITransportView& shown = g_view.Get();
  if (void* view = shown.MainView()) shown.FollowAutomation(view, position);
}

void TransportView_Stopped() {
  ITransportView& shown = g_view.Get();
  if (void* view = shown.MainView()) shown.Stopped(view);
  TransportView_RefreshTimeDisplay(TRUE);  // the display shows the cursor again
}

void TransportClient_InstallTimeDisplay(ITransportTimeDisplay* display) { g_timeDisplay.Install(display); }

void TransportView_RefreshTimeDisplay(BOOL force) { g_timeDisplay->Refresh(force); }
