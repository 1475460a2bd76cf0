/*
 * Owns the single mixer pane and answers for it to the rest of the program; the project model and
 * the host mixer reach it through three small sinks. g_pane is the shared state: null means that
 * the mixer is closed, which the entry points test before they touch the pane. MixerWindow_Create
 * sets it before the window exists, and MixerWindow_Destroy clears it before the teardown begins.
 * When strips must be made again, the sinks set the pane's rebuild flag and invalidate its window.
 * The frame and the plug-in chooser are reached through services installed from outside.
 */
#include "audio/mixer/mixerwindow.h"

#include <algorithm>
#include <new>
#include <vector>

#include "kernel/base/qzservice.h"
#include "audio/buscontext.h"
#include "audio/hostmixer.h"
#include "audio/mixer/mixersettings.h"
#include "audio/mixer/outmix.h"
#include "audio/mixer/stripdrops.h"
#include "audio/mixer/surroundpanner.h"
#include "audio/mixerwindownotify.h"
#include "framework/appprefs.h"
#include "framework/engineprefs.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/ui/qzfader.h"
#include "kernel/ui/qzpan.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channelviews.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/fxwindows.h"
#include "model/services/waitcursor.h"

MixerSettings g_mixerSettings;

namespace {

QzService<IMixerWindowHost> g_host;
QzService<IMixerPlugInChooser> g_chooser;
OutMix* g_pane = nullptr;
constexpr int kChooserCapacity = 64;
constexpr int kStripSpacing = 1;  // the pixel the pane leaves after each strip

// Makes the open mixer's strip contexts for the project model.
class StripMaker final : public IMixerStripMaker {
 public:
  bool HasWindow() override { return g_pane != nullptr; }
  SProjBusContext* MakeStrip(QZPROJECT* project, IStream* stream, MixerChannel* channel) override {
    if (!g_pane || !channel) return nullptr;
    auto* strip = new (std::nothrow) MixerStrip(g_pane, channel);
    if (!strip) return nullptr;
    if (FAILED(strip->Attach(project ? project : g_pane->project)) || (stream && FAILED(strip->Load(stream)))) {
      // With pane null, Destroy leaves the pane's strip list and controls alone and just deletes
      // the strip, which drops its reference on the bus.
      strip->pane = nullptr;
      strip->Destroy(TRUE);
      return nullptr;
    }
    // A strip read from a project replaces the pane's strip of the bus: the pane builds its strips again.
    if (stream) {
      g_pane->rebuild = TRUE;
      if (g_pane->window) InvalidateRect(g_pane->window, nullptr, FALSE);
    }
    return strip;
  }
};
StripMaker g_maker;

// The channel list was rebuilt: the pane builds its strips again.
class ChannelSink final : public IMixerWindowChannels {
 public:
  void ChannelsChanged(int32_t) override {
    if (g_pane) g_pane->rebuild = TRUE;
    if (g_pane && g_pane->window) InvalidateRect(g_pane->window, nullptr, FALSE);
  }
};
ChannelSink g_channels;

// The host mixer's streams stopped: the pane's meters as the entry points drive them.
class MeterSink final : public IMixerWindowMeters {
 public:
  void Update(int64_t time, int64_t previewTime) override { MixerWindow_UpdateMeters(time, previewTime); }
  void Reset() override { MixerWindow_ResetMeters(); }
};
MeterSink g_meters;

QzMixerEngine* Engine() { return HostMixer_GetEngine(); }

// The chooser's plug-ins, with the states the user gave them there, as drop items; false when none were chosen.
bool RunChooser(HWND owner, const MixerChannel* target, MixerDropItems* items) {
  CLSID classes[kChooserCapacity] = {};
  std::vector<std::vector<uint8_t>> states(kChooserCapacity);
  int count = 0;
  if (g_chooser->Choose(owner, target, classes, states.data(), kChooserCapacity, &count) != S_OK || count <= 0)
    return false;
  // A reported count above the arrays' capacity is cut, so the copies below stay inside them.
  count = std::min(count, kChooserCapacity);
  items->kinds = kDropPlugIns;
  items->classes.assign(classes, classes + count);
  items->states.assign(states.begin(), states.begin() + count);
  items->itemFlags.assign(size_t(count), 0);
  return true;
}

}  // namespace

IMixerWindowHost* MixerWindow_InstallHost(IMixerWindowHost* host) {
  IMixerWindowHost* previous = g_host.Installed();
  g_host.Install(host);
  return previous;
}

IMixerPlugInChooser* MixerWindow_InstallChooser(IMixerPlugInChooser* chooser) {
  IMixerPlugInChooser* previous = g_chooser.Installed();
  g_chooser.Install(chooser);
  return previous;
}

HWND MixerWindow_Create(HWND parent, const RECT& rect) {
  // A second call gives back the open window; parent and rect are then ignored.
  if (g_pane) return g_pane->window;
  if (FAILED(Fader_Register()) || FAILED(Pan_Register()) || FAILED(MixerPane_RegisterClass())) return nullptr;
  auto* pane = new (std::nothrow) OutMix();
  if (!pane) return nullptr;
  g_pane = pane;  // the sinks installed at start-up answer for it from now on
  MixerWindow_SetOpen(TRUE);
  pane->project = App_CurrentProject;
  HWND window = MixerPane_CreateWindow(pane, parent, rect);
  // Initialise runs only once the window exists. When either step fails, MixerWindow_Destroy takes
  // back g_pane and the open flag set above.
  if (!window || FAILED(pane->Initialise())) {
    if (window) DestroyWindow(window);
    MixerWindow_Destroy();
    return nullptr;
  }
  MixerDrop_Register(pane);
  pane->SetExtent(pane->GetTotalStripWidth());
  pane->PlaceStrips();
  InvalidateRect(window, nullptr, FALSE);
  return window;
}

void MixerWindow_Destroy() {
  OutMix* pane = g_pane;
  if (!pane) return;
  // From here the sinks and entry points see a closed mixer, and the teardown works on the local
  // pointer alone. A second call finds null and returns.
  g_pane = nullptr;
  MixerWindow_SetOpen(FALSE);  // no strip is made for a window on its way out
  MixerDrop_Revoke(pane);
  pane->InitRows(TRUE);
  // The strips leave their buses and take their control windows with them.
  pane->RemoveStrips();
  if (pane->window) DestroyWindow(pane->window);
  pane->window = nullptr;
  delete pane;
  SurroundPanner_Revalidate(TRUE);
}

IMixerStripMaker* MixerWindow_StripMaker() { return &g_maker; }
IMixerWindowChannels* MixerWindow_ChannelSink() { return &g_channels; }
IMixerWindowMeters* MixerWindow_MeterSink() { return &g_meters; }

OutMix* MixerWindow_Pane() { return g_pane; }
HWND MixerWindow_Handle() { return g_pane ? g_pane->window : nullptr; }

void MixerWindow_ResetMeters() {
  if (g_pane) g_pane->ResetMeters();
}

void MixerWindow_ClearMeters() {
  if (g_pane) g_pane->ResetMeters(TRUE);
}

void MixerWindow_UpdateMeters(int64_t time, int64_t previewTime) {
  // IsWindowVisible is also false when a parent is hidden, so a mixer inside a hidden frame costs
  // no meter work.
  if (!g_pane || !g_pane->window || !IsWindowVisible(g_pane->window)) return;
  g_pane->UpdateMeters(time, previewTime);
}

void MixerWindow_IdleUpdate() {
  if (g_pane && g_pane->window && IsWindowVisible(g_pane->window)) g_pane->RefreshAutomatedStrips();
}

void MixerWindow_OnProjectChanged(QZPROJECT* project) {
  if (g_pane) g_pane->SetProject(project);
}

void MixerWindow_OnRefreshFlags(uint32_t projectMask, uint32_t uiMask) {
  if (!g_pane) return;
  // The project is set first so that OnRefresh works on the current one. The repaint is asked for
  // only if the rebuild flag is set after that.
  g_pane->SetProject(App_CurrentProject);
  g_pane->OnRefresh(projectMask, uiMask);
  if (g_pane->rebuild && g_pane->window) InvalidateRect(g_pane->window, nullptr, FALSE);
}

void MixerWindow_OnSkinChanged() {
  if (g_pane) g_pane->ApplySkin();
}

BOOL MixerWindow_IsPreviewShown() { return g_pane ? g_pane->showPreview : g_mixerSettings.showPreview; }

// Works with the mixer closed: a temporary pane takes its metrics from the skin and gets no
// window. With meter 20, frame 4, fader column 24 and button image 16, w is 60 and one strip takes
// max(60, 106) + 1 = 107; with the preview strip the result is 107 + 60 + 1 = 168.
int MixerWindow_GetStripWidth() {
  // A meter of the pane's metrics, the column and the thumb as the pane measures them.
  OutMix measure;
  measure.ApplySkin();
  const int w = measure.meterPreferredWidth + 3 * measure.meterFrame + measure.faderColumnWidth + 4;
  const int one = std::max(w, 5 * measure.buttonImageWidth + 26) + kStripSpacing;
  return MixerWindow_IsPreviewShown() ? one + w + kStripSpacing : one;
}

// A result of 1 is S_FALSE: nothing was added, yet SUCCEEDED holds for it, so callers must compare
// with S_OK. The strips are built at once here instead of through the rebuild flag.
HRESULT MixerWindow_InsertBus() {
  QZPROJECT* project = App_CurrentProject;
  if (!project || !Project_CanAddBus(project)) return 1;
  ModelWaitCursor wait;
  const HRESULT hr = Project_AddBus(project, kMixerBus, nullptr, TRUE);
  if (g_pane && SUCCEEDED(hr)) {
    g_pane->BuildStrips();
    if (g_pane->window) InvalidateRect(g_pane->window, nullptr, FALSE);
  }
  return hr;
}

// With a chooser installed the plug-ins are picked first, and a cancelled choice returns 1 before
// a bus is made. Without one a send is added and its effects view opened. A null pane is allowed;
// the current project is used then.
HRESULT MixerWindow_InsertFxSendWithChooser(OutMix* pane) {
  QZPROJECT* project = pane ? pane->project : App_CurrentProject;
  if (!project || !Project_CanAddFxSend(project)) return 1;
  if (g_chooser) {
    MixerDropItems items;
    if (!RunChooser(pane ? pane->window : nullptr, nullptr, &items)) return 1;
    return MixerDrop_PlugInsAsNewFx(pane, &items, 3) ? S_OK : 1;
  }
  const HRESULT hr = Project_AddBus(project, kMixerFxSend, nullptr, TRUE);
  if (FAILED(hr)) return hr;
  if (pane) pane->BuildStrips();
  // The new send is taken to be the last one in the project's list.
  MixerChannel* made = Project_GetFxSendBus(project, Project_GetFxSendCount(project) - 1);
  if (made) FxView_ShowBusFx(made, nullptr, 0, 1, 0, -1);
  return hr;
}

// TRUE means that the chooser was run, even if nothing was chosen; FALSE means that there was no
// chooser, pane or strip.
BOOL MixerWindow_RunChooserOnBus(OutMix* pane, MixerStrip* strip) {
  if (!g_chooser || !pane || !strip) return FALSE;
  MixerDropItems items;
  if (RunChooser(pane->window, strip->bus, &items)) MixerDrop_PlugInsOnStrip(pane, strip, &items, 3);
  return TRUE;
}

HRESULT MixerWindow_ShowAudioProperties(HWND owner) { return g_host ? g_host->ShowAudioProperties(owner) : S_FALSE; }

BOOL MixerWindow_IsDownmixOn() {
  QzMixerEngine* engine = Engine();
  return engine && engine->GetMonitorDownmix() ? TRUE : FALSE;
}

HRESULT MixerWindow_SetDownmix(BOOL on) {
  QzMixerEngine* engine = Engine();
  return engine ? engine->SetMonitorDownmix(on) : E_UNEXPECTED;
}

HWND MixerWindow_FrameWindow() { return g_host ? g_host->FrameWindow() : nullptr; }
HWND MixerWindow_TimelineWindow() { return g_host ? g_host->TimelineWindow() : nullptr; }
int64_t MixerWindow_CurrentTime() { return g_host ? g_host->CurrentTime() : 0; }
void MixerWindow_MoveCursor(int64_t time) {
  if (g_host) g_host->MoveCursor(time);
}
void MixerWindow_FocusTrack(QZTRACK* track) {
  if (g_host && track) g_host->FocusTrack(track);
}
void MixerWindow_FocusBusRow(MixerChannel* bus) {
  if (g_host && bus) g_host->FocusBusRow(bus);
}

// An open pane carries out the toggles itself. With the mixer closed the setting is changed here,
// and for downmix and dim the control surfaces are told as well. An unknown command returns 1, the
// same value the insert commands give when nothing was added.
HRESULT MixerWindow_RunFrameCommand(UINT command) {
  switch (command) {
    case CMD_INSERT_AUDIO_BUS: return MixerWindow_InsertBus();
    case CMD_VIEW_MIXER_PREVIEW_FADER:
      if (g_pane) g_pane->TogglePreviewStrip();
      else g_mixerSettings.showPreview = g_mixerSettings.showPreview ? FALSE : TRUE;
      return S_OK;
    case CMD_MIXER_DOWNMIX:
      if (g_pane) g_pane->ToggleDownmix();
      else {
        MixerWindow_SetDownmix(!MixerWindow_IsDownmixOn());
        ControlSurface_NotifyChange(kChangeKindTransportOptions, kChangeScopeNone, 0, nullptr);
      }
      return S_OK;
    case CMD_MIXER_DIM:
      if (g_pane) g_pane->ToggleDim();
      else {
        g_enginePrefs.dimMixerOutput = g_enginePrefs.dimMixerOutput ? 0 : 1;
        ControlSurface_NotifyChange(kChangeKindTransportOptions, kChangeScopeNone, 0, nullptr);
      }
      return S_OK;
    case CMD_MIXER_ADD_FX:
      return MixerWindow_InsertFxSendWithChooser(g_pane);
    default:
      return 1;
  }
}

HRESULT MixerWindow_ShowSurroundPannerWindow() { return g_host ? g_host->ShowSurroundPanner() : E_FAIL; }

HRESULT MixerWindow_OpenSurroundPanner(MixerChannel* bus, HWND anchor, const RECT* anchorRect, BOOL automationBound) {
  return SurroundPanner_OpenBus(bus, anchor, anchorRect, automationBound);
}

// A null rect only asks whether the bus has a strip. The rectangle comes out empty when the
// strip's last layout had no room for the button.
HRESULT MixerStrip_GetFxButtonRect(MixerChannel* bus, int32_t flag, RECT* rect) {
  if (!bus) return E_INVALIDARG;
  MixerStrip* strip = g_pane ? g_pane->FindStrip(bus) : nullptr;
  if (!strip) return E_FAIL;
  if (flag) return E_INVALIDARG;
  if (rect) *rect = strip->fx;
  return S_OK;
}

// 0 stands both for a bus without a strip and for a strip with automation mode off.
int32_t Bus_GetMixerStripFlag(const MixerChannel* bus) {
  MixerStrip* strip = g_pane ? g_pane->FindStrip(bus) : nullptr;
  return strip ? strip->automationMode : 0;
}

void Bus_SetMixerStripMode(MixerChannel* bus, int32_t mode) {
  MixerStrip* strip = g_pane ? g_pane->FindStrip(bus) : nullptr;
  // SetMode notifies the control surface on each call, so an equal mode is filtered out here. The
  // argument is brought to 0 or 1 first, so a mode of 5 equals a stored 1.
  if (strip && strip->automationMode != (mode ? 1 : 0)) strip->SetMode(mode);
}
