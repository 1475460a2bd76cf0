// The video scopes window: a header with the layout list and a small toolbar
// (settings, update during playback), and below it the scope view
// ("__ScopesViewClass__") showing the panels of one off-screen scope image.
// Frames arrive through the frame tap it registers on the preview window's
// timeline output, on that output's worker thread; everything else runs on
// the GUI thread. The layout, flags and modes are kept in the settings store
// (binary metric 3900) across sessions. One window at a time.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "kernel/base/qzmetric.h"
#include "preview/scopes/scopelayout.h"

constexpr int32_t kScopesMetric = 3900;
constexpr int kScopesLayoutListId = 32980;
constexpr int kScopesSettingsCommand = 32981;
constexpr int kScopesPlaybackCommand = 32982;
constexpr int kScopesSetupCheck = 1386;
constexpr int kScopesStudioCheck = 1597;
// Posted to the window: the preview shows its current frame again (the scopes take it).
constexpr UINT kScopesRequestFrameMessage = WM_APP + 0x5C;

// Flag bits of the kept settings.
constexpr uint32_t kScopesFlagSetup = 1u << 0;
constexpr uint32_t kScopesFlagStudio = 1u << 1;
constexpr uint32_t kScopesFlagPlayback = 1u << 2;

#pragma pack(push, 4)
struct ScopesPersisted {
  int32_t layout;
  uint32_t flags;
  int32_t modes[kScopeKinds];
};
#pragma pack(pop)
static_assert(sizeof(ScopesPersisted) == 24, "the stored block is 24 bytes");

struct ScopesWindow {
  CRITICAL_SECTION lock;
  HWND window = nullptr;  // the scopes window (header and view)
  HWND list = nullptr;
  HWND toolbar = nullptr;
  HWND view = nullptr;
  RECT header{};
  RECT area{};  // the view's client rectangle
  ScopeLayoutRow layout{};
  ScopePanel panels[kScopeKinds];
  int32_t hot = -1;
  bool tracking = false;
  // The scope image: a top-down 32-bit DIB section.
  HDC imageDc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  ScopeImage image;
  ScopeSettings settings;
  ScopesPersisted persisted{};
  std::vector<uint8_t> converted;  // frames of other formats as 32-bit BGRA
  int32_t convertedWidth = 0, convertedHeight = 0;
  ScopeHistogram histogram{};
  bool tapRegistered = false;
  HQZMETRIC key = nullptr;
  // Frames plotted (for tests and the status of the window).
  volatile LONG framesPlotted = 0;
  // Set when a frame came while the view was hidden or covered whole: the
  // window asks for the frame again once the view shows (set on the frame
  // tap's thread, cleared on the GUI thread).
  volatile LONG frameTurnedAway = 0;
};

HRESULT ScopesWindow_RegisterClasses();
void ScopesWindow_UnregisterClasses();
// Creates the window as a child of `parent` filling `rect`; `key` keeps its
// settings (null: the application's settings key). Null on failure.
ScopesWindow* ScopesWindow_Create(HWND parent, const RECT& rect, HQZMETRIC key);
void ScopesWindow_Destroy();
ScopesWindow* ScopesWindow_Get();

// The frame tap (PreviewFrameTapFn): 0 when the scopes took or want the
// frame, 1 when they ignore it; a conversion error is returned.
int32_t Scopes_OnFrame(void* user, const BITMAPINFOHEADER* header, double gamma, const BYTE* pixels, int32_t stride,
                       int32_t playing, int32_t probe);
// Registers or clears the tap as the preview window comes and goes.
void Scopes_SyncFrameTap(ScopesWindow* w);
// Resizes the image to the view (resize) and redraws layout and graticules (redraw).
HRESULT Scopes_Update(ScopesWindow* w, bool resize, bool redraw);
// Reads the kept block (defaults when missing or of another size).
ScopesPersisted Scopes_ReadPersisted(HQZMETRIC key);
ScopeSettings Scopes_SettingsOf(uint32_t flags);
// The read-out text of a panel for a point of the view.
void ScopePanel_ReadoutText(const ScopePanel* panel, POINT point, wchar_t* out, int capacity);
