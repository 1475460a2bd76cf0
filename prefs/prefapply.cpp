#include "prefs/prefapply.h"

#include <cstddef>
#include <cstring>

#include "audio/engine/metronome.h"
#include "audio/hostmixeractivate.h"
#include "audio/hostmixerprefs.h"
#include "framework/appprefs.h"
#include "interchange/open/recentfiles.h"
#include "kernel/base/qzservice.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/videofx/qzvideofiltercache.h"
#include "media/mediasettings.h"
#include "model/services/controlsurfacefeed.h"
#include "model/video/videocontext.h"
#include "prefs/pages/prefsids.h"
#include "ui/toolbars/commandbuttons.h"
#include "prefs/pages/prefspage.h"
#include "prefs/prefchanges.h"
#include "prefs/validate/appprefsvalidate.h"
#include "skins/wskynlook.h"
#include "timeline/headers/tracklist.h"
#include "preview/trimmer/trimmerhistory.h"
#include "preview/trimmer/trimmerpane.h"
#include "video/frames/renderservices.h"

namespace {

#define FIELD(member) static_cast<uint32_t>(offsetof(AppPrefs, member))

// The switches that take effect only when the program starts, in the order
// they are compared (all 32-bit).
const uint32_t kRestartFields[] = {
    FIELD(general.ignoreThirdPartyDvCodecs),  // 10456
    FIELD(startup.maxTemplateMruEntries),     // 11010
    FIELD(disc.sptiRedirection),              // 10564
    FIELD(general.ignoreFactChunk),           // 10723
    FIELD(editing.legacyPathBehavior),        // 11110
    FIELD(startup.enableDeviceExplorer),      // 11055
    FIELD(general.aafClipBasedEnvelopes),     // 10965
    FIELD(general.aafFrameUnitsForAudio),     // 10854
    FIELD(startup.useMediaDatabase),          // 10828
    FIELD(barsFromBitmapsStandard),           // the strips' scroll-bar sheet is made once, at start-up
    FIELD(barsFromBitmapsSkinned),
    FIELD(startup.enableOrvikExplorer),       // 10963
    FIELD(engine.boostTrackBufferPriority),   // the track buffer threads' priority, set as they start
};

#undef FIELD

// The control-surface change of the program's look: track colours (1) and the skin (6).
constexpr int kSurfaceChangeLook = 17;
constexpr uint32_t kSurfaceLookSkin = 6;

// Without a host there is no main window to tell.
struct NoCommitHost final : IPrefsCommitHost {
  HWND MainFrame() override { return nullptr; }
  void AddShortcutTexts() override {}
};

QzService<IPrefsCommitHost, NoCommitHost> g_host;
HWND g_repaint = nullptr;

bool Differs(const AppPrefs& a, const AppPrefs& b, uint32_t offset) {
  return memcmp(reinterpret_cast<const unsigned char*>(&a) + offset, reinterpret_cast<const unsigned char*>(&b) + offset,
                sizeof(int32_t)) != 0;
}

// A raise of the RAM preview's maximum by more than the warned step.
void WarnOfRamPreviewRaise(const AppPrefs& live, const AppPrefs& next, HWND frame) {
  if (next.video.maxVideoRamBufferMiB - live.video.maxVideoRamBufferMiB <= kRamPreviewRaiseWarnedMB) return;
  HINSTANCE module = GetModuleHandleW(nullptr);
  wchar_t format[512] = {}, caption[128] = {}, message[640] = {};
  LoadStringW(module, IDS_PREFS_RAM_PREVIEW_RAISED, format, 512);
  LoadStringW(module, IDS_PREFS_NOTICE_CAPTION, caption, 128);
  wsprintfW(message, format, next.video.maxVideoRamBufferMiB);
  QzErrorHandler_ShowText(frame ? frame : GetActiveWindow(), caption, message, MB_OK | MB_ICONWARNING);
}

// The open project's video contexts announce their preview buffers again
// with the new memory budget.
void AnnouncePreviewMemory() {
  if (App_CurrentProject) Project_RecomputeVideoContexts(App_CurrentProject);
}

}  // namespace

IPrefsCommitHost* Preferences_InstallCommitHost(IPrefsCommitHost* host) { return g_host.Install(host); }

void Preferences_SetRepaintWindow(HWND window) { g_repaint = window; }

UINT Preferences_CheckRestartNeeded(const AppPrefs& live, const AppPrefs& next) {
  UINT notice = 0;
  for (uint32_t offset : kRestartFields) {
    if (Differs(live, next, offset)) {
      notice = IDS_PREFS_RESTART;
      break;
    }
  }
  if (!notice && live.general.allowInverseTelecine != next.general.allowInverseTelecine) notice = IDS_PREFS_REOPEN;
  if (notice) PrefsPage_ShowNotice(notice, g_repaint);
  return notice;
}

void Preferences_PushToKernel(const AppPrefs& prefs) {
  QzVideoKeyframe_SetDefaultKeyframeType(prefs.defaultVideoFxKeyframeType);
  // Media opened from now on get (or do not get) their audio proxies.
  g_mediaSettings.createAudioProxies = prefs.createAudioProxies ? 1 : 0;
  // The "Open in Audio Editor" button's tooltip names the kind of editor the validation found.
  CommandButtons_SetAudioEditorKind(prefs.startup.audioEditorKind);
  // The standard controls of dialogs, toolbars and tooltips made from now on take the program's colours.
  CQzWSkynLook* look = WSkyn_SkinLook();
  look->SetSwitch(QZSKIN_DIALOGS, prefs.skinDialogs);
  look->SetSwitch(QZSKIN_TOOLBARS, prefs.skinToolbars);
  look->SetSwitch(QZSKIN_TOOLTIPS, prefs.skinTooltips);
}

void Preferences_Apply(AppPrefs* next, AppPrefs* live) {
  if (!next || !live) return;
  AppPrefs_Validate(next);
  const uint32_t changed = PrefChanges_Between(*live, *next);
  HWND frame = g_host->MainFrame();
  WarnOfRamPreviewRaise(*live, *next, frame);
  Preferences_CheckRestartNeeded(*live, *next);
  if ((changed & kPrefChangeRecentFiles) && frame) RecentFiles_Save();
  *live = *next;

  // The metronome loads its click sounds again (it may clear a file that gives no click).
  Metronome_Rebuild();
  if (changed & kPrefChangeMeters) HostMixer_SetMeterModes(live->engine.rmsVuMeterMode, live->engine.vuMeterType);
  if (changed & kPrefChangeSkin) {
    PrefsPage_ReloadSkin(g_repaint);
    ControlSurface_NotifyChange(kSurfaceChangeLook, kSurfaceLookSkin, 0, nullptr);
  }
  if (changed & kPrefChangeTrimmerHistory) TrimmerHistory_Refill(Trimmer_GetPane());
  if (changed & kPrefChangeTrackListSizes) TrackList_ApplySizePreferences();
  if (changed & kPrefChangePreviewMemory) AnnouncePreviewMemory();
  if ((changed & kPrefChangeRecentFiles) && frame) RecentFiles_RebuildMenu(frame, nullptr);
  g_host->AddShortcutTexts();
  if (changed & kPrefChangeBypassedEffects) HostMixer_ApplyMixerOption(live->engine.trackGraphSwitchOff ? FALSE : TRUE);
  if (g_repaint && IsWindow(g_repaint)) RedrawWindow(g_repaint, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  if (frame && frame != g_repaint) RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  VideoServices_ApplyPreferences(false);
  Preferences_PushToKernel(*live);
  // The audio engine, when there is one, takes every value again.
  HostMixer_PushPreferences();
}
