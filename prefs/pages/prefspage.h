// What every page of the Preferences sheet shares: the record of one opening
// (the working copy all pages edit, the live block, the shared changed and
// applied marks) and the page protocol. A control change writes the working
// copy at once and marks the sheet changed; OK or Apply commits once, through
// the first page that hears it; Cancel puts the live block back.
#pragma once

#include <windows.h>
#include <prsht.h>

#include <cstdint>

#include "prefs/table/prefstable.h"

struct AppPrefs;

// Bits of the audio change mask.
constexpr uint32_t kAudioChangeAdvanced = 0x4;       // the driver's own page changed the device
constexpr uint32_t kAudioChangeBuffering = 0x1000;   // playback buffering
constexpr uint32_t kAudioChangeRecordPort = 0x2000;
constexpr uint32_t kAudioChangePlaybackPort = 0x4000;

// The main frame's layout switches the Display page edits (the frame's own,
// kept with its window layout, not in the block).
struct PrefsFrameLayout {
  int32_t dockAutoHide = 0;    // the docking area hides itself while the main pane is worked in (metric 10618)
  int32_t dockAtTop = 1;       // the docking area above the timeline ("Frame Dock at the Top")
  int32_t tabsAbovePanes = 0;  // docked windows' tabs above them ("Show Dock Tabs Above Panes")
  bool operator==(const PrefsFrameLayout&) const = default;
};

struct PrefsSheetContext {
  AppPrefs* work = nullptr;   // the working copy the pages edit
  AppPrefs* live = nullptr;   // the caller's block
  int changed = 0;            // a page wrote a new value into the working copy
  int applied = 0;            // a page committed the working copy
  int centre = 1;             // the first page to start centres the sheet over its owner
  int initialising = 0;       // a page fills its controls: their notifications are ignored
  int internalPage = 0;       // opened with Shift: the Internal page is shown
  HWND filledAtInit = nullptr;  // the page just made already shows the working copy: its first activation fills nothing
  // What the device pages changed beside the working copy, each consumed by
  // the apply of the page that acts on it.
  int devicesMark = 0;        // the driver model or a port changed
  int latencyMark = 0;        // recording latency or track buffering changed
  uint32_t audioChangeMask = 0;  // kAudioChange* bits
  int midiPortsMark = 0;      // a MIDI port's use or a thru route changed
  int syncMark = 0;           // a sync setting changed
  int controlSurfaceMark = 0; // the control-surface device list changed
  int vstMark = 0;            // the VST search settings changed
  int audioChanged = 0;       // the Audio page stored a value
  int metronomeClicksChanged = 0;  // the Audio page chose other metronome sounds
  // The Video Preview window's view options the Video page edits (they are
  // the window's own, not the block's): the background (0 default, 1 white,
  // 2 black) and the device aspect switch, taken when the sheet opens and
  // given to the window at the commit that follows their change.
  int32_t previewBackground = 0;
  int32_t previewSimulateAspect = 1;
  int32_t previewSizeMode = 1;  // the window's size mode: 0 at project size
  int previewViewMark = 0;
  // The frame's layout switches, taken when the sheet opens and given to the
  // frame at the commit that follows their change.
  PrefsFrameLayout frameLayout;
  int frameLayoutMark = 0;
  // Makes the working copy live (Preferences_Apply).
  void (*commit)(AppPrefs* work, AppPrefs* live) = nullptr;
  // The Internal page's rows: the named rows of the metric table, a null
  // name a separator between groups.
  const PrefRow* internalRows = nullptr;
  int internalCount = 0;
};

// A notice of the sheet (caption "Preferences") over the active window, else `owner`.
void PrefsPage_ShowNotice(UINT text, HWND owner);
// What the pages ask of the program, installed at start-up
// (shell/startup/programservices.cpp). Without one no skin image is reloaded
// (the owner is only repainted) and no help topic is shown.
class IPrefsPageHost {
 public:
  // Reloads the skin's images and repaints `owner` (the frame) with them.
  virtual void ReloadSkinImages(HWND owner) = 0;
  // Shows the help topic of a page.
  virtual void ShowHelp(HWND page, int topic) = 0;
  // The main frame's layout switches; the frame takes new ones and lays
  // itself out again. Without a frame the defaults, and nothing taken.
  virtual PrefsFrameLayout FrameLayout() { return {}; }
  virtual void SetFrameLayout(const PrefsFrameLayout&) {}

 protected:
  ~IPrefsPageHost() = default;
};
// Installs the host (null takes it back); returns the previous one.
IPrefsPageHost* PrefsPage_InstallHost(IPrefsPageHost* host);
// The skin's images again after a new base skin or icon level, then the
// repaint of `owner` (the sheet's owner).
void PrefsPage_ReloadSkin(HWND owner);
// The frame's layout switches as they are now / handed to the frame.
PrefsFrameLayout PrefsPage_FrameLayout();
void PrefsPage_SetFrameLayout(const PrefsFrameLayout& layout);
// The page's help topic shown (nothing without an installed help or a topic).
void PrefsPage_ShowHelp(HWND page, int topic);

// WM_INITDIALOG of every page: keeps the context with the page, centres the
// sheet once. Returns the context.
PrefsSheetContext* PrefsPage_InitCommon(HWND page, const PROPSHEETPAGEW* descriptor);
// The context of a page after its WM_INITDIALOG, or null.
PrefsSheetContext* PrefsPage_Context(HWND page);
// A control changed the working copy: the sheet's Apply lights, the mark is set.
void PrefsPage_MarkChanged(HWND page, PrefsSheetContext* context);
// PSN_APPLY: commits when anything changed (the first page does it for all).
void PrefsPage_Commit(PrefsSheetContext* context);
// PSN_RESET: the working copy becomes the live block again, validated.
void PrefsPage_Reset(PrefsSheetContext* context);
// The notification code of a WM_NOTIFY from the sheet, or 0.
UINT PrefsPage_SheetNotification(LPARAM lParam);
// The sheet's notifications for a page whose controls write the working copy
// as they change: activation fills the controls (`fill`), leaving is always
// allowed, OK or Apply commits, Cancel puts the live block back. TRUE when
// the notification was the sheet's.
// A page that acts on OK or Apply beyond the commit gives `apply` (it
// commits itself); a page that keeps its controls on activation gives no `fill`.
INT_PTR PrefsPage_OnSheetNotify(HWND page, PrefsSheetContext* context, LPARAM lParam,
                                void (*fill)(HWND page, PrefsSheetContext* context),
                                void (*apply)(HWND page, PrefsSheetContext* context) = nullptr);
