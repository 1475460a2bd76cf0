// The preview toolbar in the header bar and the display options it sets:
// quality and size, overlays, split screen, the external monitor flags, and
// the automatic preview scale.
#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "framework/preferencesdialog.h"
#include "audio/transportclient.h"
#include "kernel/ui/qztoolbarwrap.h"
#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/captioncommand.h"
#include "model/core/commandmarker.h"
#include "model/core/markers.h"
#include "model/core/projectaccessors.h"
#include "model/core/videoeffectchain.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/fxwindows.h"
#include "model/video/videocontext.h"
#include "preview/previewobject/previewprefs.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewprogram.h"
#include "preview/previewwindow/previewsnapshots.h"
#include "preview/previewwindow/previewwindow.h"
#include "ui/keymap/shortcuttext.h"
#include "ui/toolbars/toolbarshortcuts.h"
#include "ui/toolbars/toolbarwrapper.h"

namespace {

constexpr int kToolbarId = 1263;
// The values run without a gap from 1, which VideoPreview_QualityOfCommand uses to compute a
// quality from a command, and they fit in the low four bits that VideoPreview_KeepQuality
// replaces.
constexpr int kQualityDraft = 1, kQualityPreview = 2, kQualityGood = 3, kQualityBest = 4;
constexpr uint32_t kRefreshTrimmerBit = 0x200000;
constexpr int32_t kGrayscaleMode = 1;
// A drop-down menu is taken as its widest item text and this much more.
constexpr int kMenuMargin = 55;
constexpr int kMenuTextChars = 128;
// Also among the bits VideoPreview_OnRefresh watches, so raising it after the Preferences were
// open leads to a toolbar update.
constexpr uint32_t kRefreshPreferencesBit = 0x200;
// The Video Output FX button's images: an empty chain, a chain with effects.
constexpr int kOutputFxImageEmpty = 68, kOutputFxImageFull = 69;
// The size of the szText buffer in NMTTDISPINFOW, into which the tip is written.
constexpr int kTooltipChars = 80;
// Grid and safe-area lines are drawn in opaque white; the two safe-area rectangles each with a notch of 2.
constexpr float kPreviewToolbarGuideColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr int32_t kGridLinesOn = 1, kSafeAreaNotch = 2;

// The settings blocks of the grid and safe-area overlays as the preview objects keep them.
struct GridOverlayBlock {
  int32_t vertical, horizontal, columns, rows;
  float colour[4];
};
// The block is handed to SetOverlay as raw bytes with its size, so a field added or moved here
// changes what the receiver reads: four integers and four floats make 32 bytes.
static_assert(sizeof(GridOverlayBlock) == 32);
struct SafeAreaOverlayBlock {
  double outer, inner;
  int32_t outerNotch, innerNotch;
  float outerColour[4], innerColour[4];
};
// Two doubles, two integers and eight floats, 16 + 8 + 32 bytes, with no padding between them.
static_assert(sizeof(SafeAreaOverlayBlock) == 56);

// The tooltip strings of the toolbar's commands and their built-in texts.
struct ButtonTip {
  UINT command, string;
  const wchar_t* text;
};
// Searched by command, so the order is free; a command missing here gets no tooltip text from
// ButtonTooltip.
constexpr ButtonTip kButtonTips[] = {
    {kPreviewCmdSnapshotClipboard, 16835, L"Copy Snapshot to Clipboard"},
    {kPreviewCmdSnapshotFile, 17570, L"Save Snapshot to File"},
    {kPreviewCmdOutputFx, 17588, L"Video Output FX"},
    {kPreviewCmdProjectVideoProperties, 16862, L"Project Video Properties"},
    {kPreviewCmdPreferencesVideo, 16881, L"Video Preferences"},
    {kPreviewCmdSplitScreen, 17589, L"Split-Screen View"},
    {kPreviewCmdQuality, 17591, L"Preview Quality"},
    {kPreviewCmdOverlays, 17592, L"Overlays"},
    {kPreviewCmdExternalMonitor, 17594, L"Video Preview on External Monitor"},
};

// One for each host window, kept in its GWLP_USERDATA: made in WM_NCCREATE and deleted in
// WM_NCDESTROY. The owner is merely pointed to.
struct ToolbarHost {
  VideoPreviewWindow* owner;
  HWND host;
  HWND toolbar;
  HWND tooltip;
};

// The quality and size to go back to after a change that was not to be remembered. Both being 0
// means that nothing has been kept yet.
int32_t g_rememberedQuality = 0, g_rememberedSize = 0;
int32_t g_timelineOnExternal = 0, g_trimmerOnExternal = 0;

// The window kept in ToolbarHost is a wrapper; messages to the buttons go to the toolbar inside
// it, or to the window itself if the wrapper names none.
HWND InnerToolbar(HWND toolbar) {
  HWND inner = ToolbarWrapper_GetToolbar(toolbar);
  return inner ? inner : toolbar;
}

// Null before WM_NCCREATE has stored the pointer and after WM_NCDESTROY has cleared it.
ToolbarHost* HostOf(HWND window) { return reinterpret_cast<ToolbarHost*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// Quality commands: Best 32917.., Good 32921.., Preview 32925.., Draft 32929..; Auto, Full, Half, Quarter.
constexpr int32_t kSizeOrder[4] = {kPreviewSizeAuto, kPreviewSizeFull, kPreviewSizeHalf, kPreviewSizeQuarter};
// The place in this array, not the quality's value, goes into a command id. The order has to stay
// in step with the ids.
constexpr int32_t kQualityOrder[4] = {kQualityBest, kQualityGood, kQualityPreview, kQualityDraft};

// A quality or size that is not in the tables keeps index 0, so it yields the command for Best or
// for Auto.
UINT QualityCommand(int32_t quality, int32_t sizeMode) {
  int qi = 0, si = 0;
  for (int i = 0; i < 4; ++i) {
    if (kQualityOrder[i] == quality) qi = i;
    if (kSizeOrder[i] == sizeMode) si = i;
  }
  // Good at half size has the indexes 1 and 2, so 1 * 4 + 2 = 6 is added to the first id.
  // VideoPreview_QualityOfCommand takes it apart again.
  return kPreviewCmdQualityFirst + UINT(qi * 4 + si);
}

// Turns an unknown size mode into Auto, so the menu, the button text and the commands agree on it.
int32_t NormalSize(int32_t s) {
  return s == kPreviewSizeFull || s == kPreviewSizeHalf || s == kPreviewSizeQuarter ? s : kPreviewSizeAuto;
}

const wchar_t* QualityName(int32_t q) {
  switch (q) {
    case kQualityDraft: return L"Draft";
    case kQualityGood: return L"Good";
    case kQualityBest: return L"Best";
    // An unknown quality is named Preview here, whereas QualityCommand maps it to Best.
    default: return L"Preview";
  }
}
const wchar_t* SizeName(int32_t s) {
  switch (NormalSize(s)) {
    case kPreviewSizeFull: return L"Full";
    case kPreviewSizeHalf: return L"Half";
    case kPreviewSizeQuarter: return L"Quarter";
    default: return L"Auto";
  }
}

// The project's own preview quality goes first; the preference counts only while there is no
// project.
int32_t CurrentQuality(VideoPreviewWindow* w) {
  QZPROJECT* project = w ? w->ownerRecords[0].project : nullptr;
  return project ? Project_GetPreviewQuality(project, 0, TRUE) : g_previewPrefs.previewQuality;
}

// -1 stands for no channel because 0 is a real one: blue for the colour channels, CC1 for the
// captions. Whether overlays are on is left alone, and nothing is sent to the outputs until
// VideoPreview_ApplyOverlays.
void ClearOverlayChoices(VideoPreviewWindow* w) {
  w->grid = w->safeAreas = w->grayscale = 0;
  w->channel = -1;
  w->captionChannel = -1;
  w->histogram = 0;
  w->captionMarkerIndex = 0;
}

HMENU QualityMenu(VideoPreviewWindow* w) {
  HMENU menu = CreatePopupMenu();
  const int32_t q = CurrentQuality(w), s = NormalSize(g_previewPrefs.sizeMode);
  for (int32_t quality : {kQualityDraft, kQualityPreview, kQualityGood, kQualityBest}) {
    HMENU sub = CreatePopupMenu();
    for (int32_t size : {kPreviewSizeAuto, kPreviewSizeFull, kPreviewSizeHalf, kPreviewSizeQuarter}) {
      const UINT id = QualityCommand(quality, size);
      AppendMenuW(sub, MF_STRING, id, SizeName(size));
      // A radio range of just this item gives it the bullet; the submenu is new, so there is no
      // other mark to clear.
      if (quality == q && size == s) CheckMenuRadioItem(sub, id, id, id, MF_BYCOMMAND);
    }
    // The current quality is checked at the top level too, so it shows without opening a submenu.
    // The submenu now belongs to the menu and is destroyed with it.
    AppendMenuW(menu, MF_POPUP | (quality == q ? MF_CHECKED : 0), reinterpret_cast<UINT_PTR>(sub), QualityName(quality));
  }
  return menu;
}

HMENU OverlayMenu(VideoPreviewWindow* w) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kPreviewCmdGrid, L"&Grid");
  AppendMenuW(menu, MF_STRING, kPreviewCmdSafeAreas, L"&Safe Areas");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kPreviewCmdCaptionFirst, L"Closed Captioning CC&1 (Primary)");
  AppendMenuW(menu, MF_STRING, kPreviewCmdCaptionFirst + 1, L"Closed Captioning CC&2");
  AppendMenuW(menu, MF_STRING, kPreviewCmdCaptionFirst + 2, L"Closed Captioning CC&3 (Secondary)");
  AppendMenuW(menu, MF_STRING, kPreviewCmdCaptionLast, L"Closed Captioning CC&4");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kPreviewCmdChannelRed, L"&Red");
  AppendMenuW(menu, MF_STRING, kPreviewCmdChannelGreen, L"Gr&een");
  AppendMenuW(menu, MF_STRING, kPreviewCmdChannelBlue, L"&Blue");
  AppendMenuW(menu, MF_STRING, kPreviewCmdGrayRed, L"Red as Grayscale");
  AppendMenuW(menu, MF_STRING, kPreviewCmdGrayGreen, L"Green as Grayscale");
  AppendMenuW(menu, MF_STRING, kPreviewCmdGrayBlue, L"Blue as Grayscale");
  AppendMenuW(menu, MF_STRING, kPreviewCmdGrayAlpha, L"Alpha as Grayscale");
  UINT checked = 0;
  // Captions have a radio range of their own and exclude the other choices, so the marks are
  // finished here.
  if (w->captionChannel >= 0) {
    checked = kPreviewCmdCaptionFirst + UINT(w->captionChannel);
    CheckMenuRadioItem(menu, kPreviewCmdCaptionFirst, kPreviewCmdCaptionLast, checked, MF_BYCOMMAND);
    return menu;
  }
  if (w->channel >= 0) {
    // Both tables follow the channel numbers: 0 blue, 1 green, 2 red, and 3 alpha, which exists in
    // grey alone.
    static constexpr UINT kColour[3] = {kPreviewCmdChannelBlue, kPreviewCmdChannelGreen, kPreviewCmdChannelRed};
    static constexpr UINT kGray[4] = {kPreviewCmdGrayBlue, kPreviewCmdGrayGreen, kPreviewCmdGrayRed, kPreviewCmdGrayAlpha};
    // Channel 2 marks Red, or Red as Grayscale when grayscale is set. Alpha goes to the grey table
    // either way, and the limits keep a larger channel number inside the arrays.
    checked = w->grayscale || w->channel == 3 ? kGray[std::min(w->channel, 3)] : kColour[std::min(w->channel, 2)];
  } else if (w->grid) {
    checked = kPreviewCmdGrid;
  } else if (w->safeAreas) {
    checked = kPreviewCmdSafeAreas;
  }
  // Histograms can be chosen by command but have no item in this menu, so with one active checked
  // stays 0 and nothing is marked.
  if (checked) CheckMenuRadioItem(menu, kPreviewCmdHistogramLuminance, kPreviewCmdGrayAlpha, checked, MF_BYCOMMAND);
  return menu;
}

HMENU SplitMenu() {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kPreviewCmdSplitBypassed, L"&Bypass Effects");
  AppendMenuW(menu, MF_STRING, kPreviewCmdSplitClipboard, L"&Clipboard");
  // The marked source is the one split screen would use, whether or not it is on at the moment.
  CheckMenuRadioItem(menu, kPreviewCmdSplitBypassed, kPreviewCmdSplitClipboard,
                     g_appPrefs.video.auxiliaryVideoSource ? kPreviewCmdSplitClipboard : kPreviewCmdSplitBypassed, MF_BYCOMMAND);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kPreviewCmdSplitLeft, L"Select &Left Half");
  AppendMenuW(menu, MF_STRING, kPreviewCmdSplitRight, L"Select &Right Half");
  AppendMenuW(menu, MF_STRING, kPreviewCmdSplitAll, L"Select &All");
  return menu;
}

// The width of the menu's widest item text (its mnemonic marks left out) in
// the default GUI font.
int WidestItemText(HMENU menu) {
  HDC dc = GetDC(nullptr);
  // Without a DC the width counts as 0, and DropDown then aligns by the margin alone.
  if (!dc) return 0;
  HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  int widest = 0;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    wchar_t text[kMenuTextChars] = {};
    // Separators have no text and are passed over.
    if (GetMenuStringW(menu, UINT(i), text, kMenuTextChars, MF_BYPOSITION) <= 0) continue;
    std::wstring shown;
    for (const wchar_t* c = text; *c; ++c) {
      // A single & marks the mnemonic and is not drawn, while && is drawn as one &: "CC&1" is
      // measured as "CC1" and "A && B" as "A & B".
      if (*c == L'&' && c[1] != L'&') continue;
      shown += *c;
      if (*c == L'&') ++c;
    }
    SIZE size{};
    if (GetTextExtentPoint32W(dc, shown.c_str(), int(shown.size()), &size)) widest = std::max<int>(widest, size.cx);
  }
  SelectObject(dc, font);
  ReleaseDC(nullptr, dc);
  return widest;
}

// Serves the three buttons with a menu; another id gets none. The menu is built anew for each
// opening, so its marks show the current state.
void DropDown(ToolbarHost* h, UINT id) {
  VideoPreviewWindow* w = h->owner;
  HMENU menu = id == kPreviewCmdQuality ? QualityMenu(w) : id == kPreviewCmdOverlays ? OverlayMenu(w)
               : id == kPreviewCmdSplitScreen ? SplitMenu() : nullptr;
  if (!menu) return;
  RECT r{};
  SendMessageW(h->toolbar, TB_GETRECT, id, reinterpret_cast<LPARAM>(&r));
  // TrackPopupMenu wants screen coordinates; the rectangle is converted as two points.
  MapWindowPoints(h->toolbar, nullptr, reinterpret_cast<POINT*>(&r), 2);
  // Under the button; right-aligned with it when the menu would run past the
  // preview window's right edge.
  RECT window{};
  GetWindowRect(w && w->window ? w->window : h->host, &window);
  // With the button at 900, a widest text of 120 and the window ending at 1000, 900 + 120 + 55 =
  // 1075 runs past the edge, so the menu is aligned to the button's right side.
  const bool rightAligned = r.left + WidestItemText(menu) + kMenuMargin > window.right;
  // The choice is not returned but reaches the host as WM_COMMAND, so menu items and buttons both
  // end in OnCommand.
  TrackPopupMenu(menu, TPM_VERTICAL | TPM_RIGHTBUTTON | (rightAligned ? TPM_RIGHTALIGN : TPM_LEFTALIGN),
                 rightAligned ? r.right : r.left, r.bottom, 0, h->host, nullptr);
  // Frees the submenus of the quality menu as well.
  DestroyMenu(menu);
}

void SetOverlay(VideoPreviewWindow* w, UINT id) {
  // Clearing first makes the choices exclusive: at most one of grid, safe areas, channel, caption
  // and histogram is set afterwards.
  ClearOverlayChoices(w);
  switch (id) {
    case kPreviewCmdGrid: w->grid = 1; break;
    case kPreviewCmdSafeAreas: w->safeAreas = 1; break;
    case kPreviewCmdChannelRed: w->channel = 2; break;
    case kPreviewCmdChannelGreen: w->channel = 1; break;
    case kPreviewCmdChannelBlue: w->channel = 0; break;
    case kPreviewCmdGrayRed: w->channel = 2; w->grayscale = 1; break;
    case kPreviewCmdGrayGreen: w->channel = 1; w->grayscale = 1; break;
    case kPreviewCmdGrayBlue: w->channel = 0; w->grayscale = 1; break;
    case kPreviewCmdGrayAlpha: w->channel = 3; w->grayscale = 1; break;
    // The histogram numbers are 1 higher than the channel numbers, 1 blue to 4 alpha, with 5 for
    // luminance, because 0 means no histogram.
    case kPreviewCmdHistogramLuminance: w->histogram = 5; break;
    case kPreviewCmdHistogramRed: w->histogram = 3; break;
    case kPreviewCmdHistogramGreen: w->histogram = 2; break;
    case kPreviewCmdHistogramBlue: w->histogram = 1; break;
    case kPreviewCmdHistogramAlpha: w->histogram = 4; break;
    default:
      if (id >= kPreviewCmdCaptionFirst && id <= kPreviewCmdCaptionLast) w->captionChannel = int32_t(id - kPreviewCmdCaptionFirst);
      break;
  }
  // Picking an overlay also switches overlays on, even if the button had them off.
  w->overlaysOn = 1;
  VideoPreview_ApplyOverlays(w);
}

VideoFxTarget OutputFxTarget(QZPROJECT* project) {
  // Built afresh for each use, so the target holds the project's current output chain.
  return VideoFxTarget{kVideoFxOutputChain, project, Project_GetVideoOutputFXCurrent(project, 0, 0)};
}

// The Video Output FX button stays pressed while the window opens on the project's output chain.
void OpenOutputFx(ToolbarHost* h, QZPROJECT* project) {
  HWND tb = InnerToolbar(h->toolbar);
  SendMessageW(tb, TB_PRESSBUTTON, kPreviewCmdOutputFx, MAKELPARAM(TRUE, 0));
  const VideoFxTarget target = OutputFxTarget(project);
  VideoFxWindow_OpenTarget(&target, 0);
  SendMessageW(tb, TB_PRESSBUTTON, kPreviewCmdOutputFx, MAKELPARAM(FALSE, 0));
}

// A right click on the Video Output FX button: the chain's menu at the click,
// the screen point of the button message being handled (toolbar controls do
// not all give the notice's point in the same coordinates).
void OutputFxMenu(ToolbarHost* h) {
  QZPROJECT* project = h->owner->ownerRecords[0].project;
  if (!project) return;
  const DWORD at = GetMessagePos();
  // The signed macros matter: a monitor left of or above the primary one has negative coordinates,
  // which LOWORD and HIWORD would turn into large positive ones.
  const POINT screen{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  const VideoFxTarget target = OutputFxTarget(project);
  // On S_OK the frame is shown again with the changed chain, and the toolbar update picks the
  // button image for its new count.
  if (VideoFxChain_ShowContextMenu(h->host, screen, &target) == S_OK) {
    VideoPreview_ShowFrameAt(-1, -1, 0, 1);
    VideoPreview_UpdateToolbar(0);
  }
}

void ButtonTooltip(NMTTDISPINFOW* info) {
  for (const ButtonTip& tip : kButtonTips) {
    if (tip.command != info->hdr.idFrom) continue;
    // Copied into the notice's own buffer, because the shortcut is appended to the text in place.
    lstrcpynW(info->szText, PreviewText(tip.string, tip.text), kTooltipChars);
    Text_AppendShortcut(info->szText, kTooltipChars, tip.command, Toolbar_ShortcutKeyLists(), kToolbarShortcutListCount);
    info->lpszText = info->szText;
    return;
  }
}

// What the control surfaces show of the preview: the overlays, the timeline
// on the external monitor and the split screen.
struct SurfaceState {
  int32_t overlaysOn, timelineOnExternal, splitScreen;
  bool operator==(const SurfaceState&) const = default;
};
// The two flags held as globals are reduced to 0 or 1, so a change between two nonzero values does
// not count as a change.
SurfaceState SurfaceStateOf(const VideoPreviewWindow* w) {
  return SurfaceState{w->overlaysOn, g_timelineOnExternal ? 1 : 0, g_appPrefs.video.bypassSelectionOn ? 1 : 0};
}

// Carries out a toolbar or menu command. Those handled as snapshots return early; the rest,
// unknown ids included, end by showing the frame again and updating the buttons.
void OnCommand(ToolbarHost* h, UINT id) {
  VideoPreviewWindow* w = h->owner;
  const SurfaceState before = SurfaceStateOf(w);
  // The destructor compares the state on every way out, the early return included, and after the
  // toolbar update. Control surfaces hear of it only if one of the three values differs.
  struct ReportChange {
    VideoPreviewWindow* w;
    SurfaceState before;
    ~ReportChange() {
      if (!(SurfaceStateOf(w) == before)) ControlSurface_NotifyChange(kChangeKindPreview, 0, 0, nullptr);
    }
  } report{w, before};
  if (PreviewSnapshot_Command(w, id, (GetKeyState(VK_SHIFT) & 0x8000) != 0)) return;
  int32_t quality = 0, size = 0;
  if (VideoPreview_QualityOfCommand(id, &quality, &size)) {
    // VideoPreview_SetQuality returns 0 without a project, and there is then no picture to lay out
    // again.
    if (VideoPreview_SetQuality(w->ownerRecords[0].project, quality, size, 1) == 1 && w->ownerRecords[0].project) {
      VideoPreview_Relayout(1, 1);
      VideoPreview_ApplyOverlays(w);
    }
  } else if ((id >= kPreviewCmdHistogramLuminance && id <= kPreviewCmdGrayAlpha) ||
             (id >= kPreviewCmdCaptionFirst && id <= kPreviewCmdCaptionLast)) {
    SetOverlay(w, id);
  } else {
    switch (id) {
      case kPreviewCmdOverlays:
        w->overlaysOn = w->overlaysOn ? 0 : 1;
        VideoPreview_ApplyOverlays(w);
        break;
      case kPreviewCmdSplitScreen:
        // The toggle needs a project and an output window; otherwise the flag stays as it was, and
        // the toolbar update at the end sets the button back.
        if (w->ownerRecords[0].project && w->outputWindow) g_appPrefs.video.bypassSelectionOn = g_appPrefs.video.bypassSelectionOn ? 0 : 1;
        break;
      case kPreviewCmdSplitBypassed:
      case kPreviewCmdSplitClipboard:
        // Choosing what to compare with also turns split screen on, as does choosing an area
        // below.
        g_appPrefs.video.auxiliaryVideoSource = id == kPreviewCmdSplitClipboard ? 1 : 0;
        g_appPrefs.video.bypassSelectionOn = 1;
        break;
      case kPreviewCmdSplitLeft:
      case kPreviewCmdSplitRight:
      case kPreviewCmdSplitAll: {
        // Left, top, width and height as fractions of the picture: the right half starts at 0.5
        // and is 0.5 wide.
        const float rects[3][4] = {{0, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}, {0, 0, 1, 1}};
        // The id is used as an index, so the commands for left, right and all must stay
        // consecutive and in this order.
        std::copy(rects[id - kPreviewCmdSplitLeft], rects[id - kPreviewCmdSplitLeft] + 4, g_appPrefs.video.bypassSelection);
        g_appPrefs.video.bypassSelectionOn = 1;
        break;
      }
      case kPreviewCmdOutputFx:
        if (w->ownerRecords[0].project) OpenOutputFx(h, w->ownerRecords[0].project);
        break;
      case kPreviewCmdRemoveOutputFx:
        // Every plug-in of the output chain goes as one undo step; the FX
        // window showing the chain closes.
        if (QZPROJECT* project = w->ownerRecords[0].project) {
          const VideoFxTarget target = OutputFxTarget(project);
          if (VideoFxChain_RemoveAll(&target) == S_OK && w->window) InvalidateRect(w->window, nullptr, FALSE);
        }
        break;
      case kPreviewCmdProjectVideoProperties:
        if (w->ownerRecords[0].project) PreviewProgram_ShowProjectProperties(w->window, 0);
        break;
      case kPreviewCmdPreferencesVideo:
        // The refresh flag is raised after the Preferences call, so that readers of the flag take
        // up the changed settings.
        PreviewProgram_ShowPreferences(w->window, kPrefsPageVideo);
        RefreshFlags_Or(REFRESH_WORD_PROJECT, kRefreshPreferencesBit);
        break;
      case kPreviewCmdExternalMonitor:
        // Toggles the timeline's flag and passes the trimmer's on unchanged.
        VideoPreview_SetExternalMonitor(g_timelineOnExternal ? 0 : 1, g_trimmerOnExternal);
        break;
      case kPreviewCmdExternalMonitorOff:
        VideoPreview_SetExternalMonitor(0, 0);
        break;
      default:
        break;
    }
  }
  // -1 as the second argument is used here and after other changes to the display settings, where
  // the picture is to be shown again with them.
  VideoPreview_ShowFrameAt(-1, -1, 0, 1);
  RefreshFlags_Or(REFRESH_WORD_PROJECT, kRefreshTrimmerBit);
  VideoPreview_UpdateToolbar(0);
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Read before WM_NCCREATE stores the new host, so for that message h is null and the code goes
  // to DefWindowProcW, which must return nonzero for creation to go on.
  ToolbarHost* h = HostOf(window);
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      ToolbarHost* host = new (std::nothrow) ToolbarHost{};
      // FALSE from WM_NCCREATE makes CreateWindowExW fail, so there is no host window without its
      // ToolbarHost.
      if (!host) return FALSE;
      host->owner = static_cast<VideoPreviewWindow*>(create->lpCreateParams);
      host->host = window;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host));
      break;
    }
    case WM_CREATE: {
      static const TBBUTTON kButtons[] = {
          {7, int(kPreviewCmdProjectVideoProperties), TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, 0},
          {0, 20000, 0, BTNS_SEP, {}, 0, 0},
          {112, int(kPreviewCmdExternalMonitor), TBSTATE_ENABLED, BTNS_AUTOSIZE | BTNS_CHECK, {}, 0, 0},
          {0, 20001, 0, BTNS_SEP, {}, 0, 0},
          {68, int(kPreviewCmdOutputFx), TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, 0},
          {103, int(kPreviewCmdSplitScreen), TBSTATE_ENABLED, BTNS_AUTOSIZE | BTNS_DROPDOWN | BTNS_CHECK, {}, 0, 0},
          {I_IMAGENONE, int(kPreviewCmdQuality), TBSTATE_ENABLED, BTNS_AUTOSIZE | BTNS_SHOWTEXT | BTNS_WHOLEDROPDOWN, {}, 0, 0},
          {106, int(kPreviewCmdOverlays), TBSTATE_ENABLED, BTNS_AUTOSIZE | BTNS_DROPDOWN | BTNS_CHECK, {}, 0, 0},
          {0, 20001, 0, BTNS_SEP, {}, 0, 0},
          {15, int(kPreviewCmdSnapshotClipboard), TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, 0},
          {2, int(kPreviewCmdSnapshotFile), TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, 0},
      };
      // Also receives the handle of the toolbar's tooltip control.
      h->toolbar = ToolbarWrapper_Create(window, kToolbarId, kButtons, int(sizeof(kButtons) / sizeof(kButtons[0])),
                                         &h->tooltip);
      return 0;
    }
    case WM_NCDESTROY:
      // Done at the last message, when the child toolbar is already gone. h keeps its old value
      // below but is not read through, since the second switch has no case for this message.
      delete h;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  if (!h) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_SIZE:
      // The toolbar leaves the bottom 2 pixels of the host free; the limit avoids a negative
      // height when the host is still empty.
      if (h->toolbar) MoveWindow(h->toolbar, 0, 0, LOWORD(lParam), std::max(0, HIWORD(lParam) - 2), TRUE);
      return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->code == TBN_DROPDOWN) {
        // iItem holds the command id of the button, not its position.
        DropDown(h, UINT(reinterpret_cast<NMTOOLBARW*>(lParam)->iItem));
        return TBDDRET_DEFAULT;
      }
      if (header->code == TTN_GETDISPINFOW) {
        ButtonTooltip(reinterpret_cast<NMTTDISPINFOW*>(lParam));
        return 0;
      }
      if (header->code == NM_RCLICK) {
        auto* mouse = reinterpret_cast<NMMOUSE*>(lParam);
        // A right click on another button falls through to the default handling; TRUE tells the
        // toolbar that this one was dealt with.
        if (mouse->dwItemSpec == kPreviewCmdOutputFx) {
          OutputFxMenu(h);
          return TRUE;
        }
      }
      break;
    }
    case WM_COMMAND:
      // The low word is the command id for a button as well as for a menu item.
      OnCommand(h, LOWORD(wParam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HRESULT PreviewToolbar_RegisterClass() {
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &HostProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kPreviewToolbarHostClass;
  if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return HRESULT_FROM_WIN32(GetLastError());
  return S_OK;
}

HWND PreviewToolbar_CreateHost(VideoPreviewWindow* w) {
  return CreateWindowExW(0, kPreviewToolbarHostClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, w->window,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPreviewToolbarHostId)),
                         GetModuleHandleW(nullptr), w);
}

// Null while there is no window, host or toolbar. A result other than null therefore proves w
// itself, which VideoPreview_UpdateToolbar relies on.
HWND PreviewToolbar_GetToolbar(VideoPreviewWindow* w) {
  ToolbarHost* h = w && w->toolbarHost ? HostOf(w->toolbarHost) : nullptr;
  return h ? InnerToolbar(h->toolbar) : nullptr;
}

// Wraps the buttons to the width and returns the number of rows; 1 is the answer without a toolbar
// or a usable width, so a caller can still reserve a row.
int PreviewToolbar_WrapTo(VideoPreviewWindow* w, int width) {
  HWND toolbar = PreviewToolbar_GetToolbar(w);
  if (!toolbar || width <= 0) return 1;
  return QzToolbar_WrapTo(toolbar, width).rows;
}

void PreviewToolbar_RestoreRemembered(VideoPreviewWindow* w) {
  // Passing 0 for remember puts the values back without storing them again. Without a project
  // VideoPreview_SetQuality ignores the call.
  if (g_rememberedQuality || g_rememberedSize)
    VideoPreview_SetQuality(w ? w->ownerRecords[0].project : nullptr, g_rememberedQuality, g_rememberedSize, 0);
}

UINT VideoPreview_QualityTextId(int32_t quality, int32_t sizeMode) {
  static constexpr UINT kIds[4][4] = {
      {17583, 16423, 44744, 44745},  // Draft: Auto, Full, Half, Quarter
      {17585, 16438, 44748, 44749},  // Good
      {17586, 16439, 44750, 44751},  // Best
      {17584, 16437, 44746, 44747},  // Preview
  };
  // The rows have their own order, unlike kQualityOrder, and an unknown quality takes the Preview
  // row. Good at half size is row 1, column 2: 44748.
  const int row = quality == kQualityDraft ? 0 : quality == kQualityGood ? 1 : quality == kQualityBest ? 2 : 3;
  const int32_t s = NormalSize(sizeMode);
  const int column = s == kPreviewSizeFull ? 1 : s == kPreviewSizeHalf ? 2 : s == kPreviewSizeQuarter ? 3 : 0;
  return kIds[row][column];
}

// Returns false and leaves both outputs untouched for an id outside the two quality ranges.
bool VideoPreview_QualityOfCommand(UINT id, int32_t* quality, int32_t* sizeMode) {
  if (id >= kPreviewCmdQualityFirst && id <= kPreviewCmdQualityLast) {
    // The reverse of QualityCommand: offset 6 gives 6 / 4 = 1, Good, and 6 % 4 = 2, Half.
    const int i = int(id - kPreviewCmdQualityFirst);
    *quality = kQualityOrder[i / 4];
    *sizeMode = kSizeOrder[i % 4];
    return true;
  }
  // A second range with one command a quality, in rising order from Draft and with the size fixed
  // to Auto.
  if (id >= kPreviewCmdQualityAutoFirst && id <= kPreviewCmdQualityAutoLast) {
    *quality = int32_t(id - kPreviewCmdQualityAutoFirst) + kQualityDraft;
    *sizeMode = kPreviewSizeAuto;
    return true;
  }
  return false;
}

void VideoPreview_SetSizeMode(int32_t sizeMode) {
  const int32_t size = NormalSize(sizeMode);
  VideoPreviewWindow* w = VideoPreview_Get();
  // Goes through the same command as the menu, so the layout, the overlays and the button text
  // follow as they do for a pick there.
  if (w && w->window) VideoPreview_ForwardCommand(QualityCommand(CurrentQuality(w), size), 0);
  // Without a window, or a project in it, the mode waits for the window.
  if (g_previewPrefs.sizeMode != size) g_previewPrefs.sizeMode = size;
}

void VideoPreview_KeepQuality(int32_t quality) {
  constexpr uint32_t kQualityBits = 0xF;
  const auto kept = static_cast<uint32_t>(g_previewPrefs.previewQuality);
  // Replaces the low four bits and keeps the rest: 0x12 with quality 3 becomes 0x13. A quality
  // above 15 would spill into the kept bits.
  g_previewPrefs.previewQuality = static_cast<int32_t>((kept & ~kQualityBits) | static_cast<uint32_t>(quality));
}

// Brings the checks, images and texts of the buttons in line with the current state. Mode 1 forces
// the snapshot buttons off, 2 forces them on, and another value works it out from the output and
// the transport.
void VideoPreview_UpdateToolbar(int32_t mode) {
  VideoPreviewWindow* w = VideoPreview_Get();
  HWND tb = PreviewToolbar_GetToolbar(w);
  if (!tb) return;
  SendMessageW(tb, TB_CHECKBUTTON, kPreviewCmdExternalMonitor, MAKELPARAM(g_timelineOnExternal, 0));
  SendMessageW(tb, TB_CHECKBUTTON, kPreviewCmdSplitScreen, MAKELPARAM(g_appPrefs.video.bypassSelectionOn, 0));
  SendMessageW(tb, TB_CHECKBUTTON, kPreviewCmdOverlays, MAKELPARAM(w->overlaysOn, 0));
  QZPROJECT* project = w->ownerRecords[0].project;
  // In multicamera editing the tiles take the place of the other overlays, so the button is
  // disabled.
  SendMessageW(tb, TB_ENABLEBUTTON, kPreviewCmdOverlays, MAKELPARAM(!(project && Project_IsMulticamEditing(project)), 0));
  const CVideoEffectChain* outputFx = project ? Project_GetVideoOutputFX(project, 0, 0) : nullptr;
  SendMessageW(tb, TB_CHANGEBITMAP, kPreviewCmdOutputFx,
               MAKELPARAM(outputFx && outputFx->Count() > 0 ? kOutputFxImageFull : kOutputFxImageEmpty, 0));
  wchar_t text[80];
  const int32_t q = CurrentQuality(w);
  // The built-in text, such as "Good (Half)", is what PreviewText gets along with the string's id.
  wsprintfW(text, L"%s (%s)", QualityName(q), SizeName(g_previewPrefs.sizeMode));
  TBBUTTONINFOW info{};
  info.cbSize = sizeof(info);
  info.dwMask = TBIF_TEXT;
  info.pszText = const_cast<wchar_t*>(PreviewText(VideoPreview_QualityTextId(q, g_previewPrefs.sizeMode), text));
  wchar_t shownText[80] = L"";
  TBBUTTONINFOW before{sizeof(before), TBIF_TEXT};
  before.pszText = shownText;
  before.cchText = 80;
  // The old text has to be read before the new one is set, otherwise no difference could be seen
  // below.
  SendMessageW(tb, TB_GETBUTTONINFOW, kPreviewCmdQuality, reinterpret_cast<LPARAM>(&before));
  const bool newText = lstrcmpW(shownText, info.pszText) != 0;
  SendMessageW(tb, TB_SETBUTTONINFOW, kPreviewCmdQuality, reinterpret_cast<LPARAM>(&info));
  // Laying out again only for a different text saves the work at the many updates that leave the
  // quality alone.
  if (newText && w->window && w->headerVisible) {
    // The quality's new text moves the buttons after it: their rows again.
    RECT client{};
    GetClientRect(w->window, &client);
    VideoPreview_Layout(w, client.right, client.bottom);
  }
  const bool playing = (TransportClient_GetState() & (kTransportPlaying | kTransportPreviewPlaying)) != 0;
  // Output 0 counts as shown; another output does so only with trimmerOwnDisplay set, and a
  // negative activeOutput does not.
  const bool shown = w->activeOutput == 0 || (w->activeOutput >= 0 && g_previewPrefs.trimmerOwnDisplay);
  const bool snapshots = mode == 1 ? false : mode == 2 ? true : shown && !playing;
  SendMessageW(tb, TB_ENABLEBUTTON, kPreviewCmdSnapshotClipboard, MAKELPARAM(snapshots, 0));
  SendMessageW(tb, TB_ENABLEBUTTON, kPreviewCmdSnapshotFile, MAKELPARAM(snapshots, 0));
}

// Returns 0 and changes nothing without a project, otherwise 1. With remember at 0 the change is
// temporary and PreviewToolbar_RestoreRemembered can take it back.
int32_t VideoPreview_SetQuality(QZPROJECT* project, int32_t quality, int32_t sizeMode, int32_t remember) {
  if (!project) return 0;
  PreviewPrefs& p = g_previewPrefs;
  // Before the first change the values in force are kept, so there is something to restore even if
  // no call asks to remember.
  if (!g_rememberedQuality && !g_rememberedSize) {
    g_rememberedQuality = p.previewQuality;
    g_rememberedSize = p.sizeMode;
  }
  p.previewQuality = quality;
  p.sizeMode = sizeMode;
  if (remember) {
    g_rememberedQuality = quality;
    g_rememberedSize = sizeMode;
  }
  // The project is changed only while its video context is locked. If the lock fails, the
  // preferences have changed already and the result is still 1.
  if (QZVIDEOCONTEXT* c = Project_LockVideoContext(project, 0, 1)) {
    // Both variants of the project's quality are set alike; CurrentQuality reads the one for TRUE.
    Project_SetPreviewQuality(project, 0, quality, TRUE);
    Project_SetPreviewQuality(project, 0, quality, FALSE);
    Project_UnlockVideoContext(project, c, 1, TRUE);
  }
  return 1;
}

// Chooses the divisor at which the preview is rendered: 1, 2 or 4. Returns 0 when there is nothing
// to scale, 1 when the scale is right already or has gone through the steps to set it.
int32_t VideoPreview_AutoScale(VideoPreviewWindow* w, int32_t force) {
  if (!w || w->activeOutput != 0 || !w->outputVisible) return 0;
  QZPROJECT* project = w->ownerRecords[0].project;
  if (!project) return 0;
  int32_t type = 0, frame[2] = {0, 0}, rotation = 0, stereo = 0;
  tQZVIDEOEXTENSION ext{};
  Project_GetVideoFormat(project, 0, &type, &ext, frame, &rotation, &stereo, nullptr);
  // A quarter turn swaps the sides, 1920x1080 to 1080x1920, so the frame can be compared with the
  // output area as it is seen.
  if (rotation == 1 || rotation == 3) std::swap(frame[0], frame[1]);
  // Also keeps an empty frame away from the fitting below.
  if (frame[0] <= 0 || frame[1] <= 0) return 0;
  int32_t d = 1;
  switch (g_previewPrefs.sizeMode) {
    case kPreviewSizeFull: d = 1; break;
    case kPreviewSizeHalf: d = 2; break;
    case kPreviewSizeQuarter: d = 4; break;
    default: {
      int32_t fitted[2] = {frame[0], frame[1]};
      const int32_t box[2] = {w->outputRect.right - w->outputRect.left, w->outputRect.bottom - w->outputRect.top};
      // A pixel aspect that is 0 or negative counts as square pixels.
      VideoPreview_FitByWholeFactor(fitted, box, ext.pixelAspect > 0 ? ext.pixelAspect : 1.0);
      // The divisor is the larger of the two rounded ratios: 1920x1080 fitted to 960x540 gives 2,
      // and fitted to 640x360 gives 3, which becomes 4 below.
      if (fitted[0] > 0 && fitted[1] > 0)
        d = std::max(int32_t(double(frame[0]) / fitted[0] + 0.5), int32_t(double(frame[1]) / fitted[1] + 0.5));
      // An enlarged picture can round to 0: 320 fitted to 960 is 0.33 + 0.5, cut to 0. The frame
      // is then rendered in full.
      if (d <= 0) d = 1;
      // Auto keeps to the divisors the fixed sizes offer, so 3 and everything above 4 become 4.
      if (d > 4 || d == 3) d = 4;
      break;
    }
  }
  int32_t current[2] = {1, 1}, quality = 0, usePlayback = 0;
  Project_GetPreviewScale(project, 0, current, &quality, &usePlayback);
  // When both axes have this divisor and playback uses it, the format is not applied again and no
  // frame is requested; force skips this test.
  if (d == current[0] && d == current[1] && usePlayback && !force) return 1;
  const int32_t divisors[2] = {d, d};
  if (QZVIDEOCONTEXT* c = Project_LockVideoContext(project, 0, 1)) {
    Project_SetPreviewScale(project, 0, divisors, CurrentQuality(w), 1);
    Project_UnlockVideoContext(project, c, 1, TRUE);
  }
  // Comes after the unlock, and the frame after it, so the new picture is made in the format that
  // goes with the new scale.
  VideoPreview_ApplyVideoFormat(project, 0, 0.0, nullptr);
  VideoPreview_ShowFrameAt(-1, -1, 0, 1);
  return 1;
}

// Sends each overlay to each existing output with its state, those turned off included, so that
// one chosen earlier is switched off there.
void VideoPreview_ApplyOverlays(VideoPreviewWindow* w) {
  if (!w) return;
  const bool on = w->overlaysOn != 0;
  // The lines are marked as on in the block itself; whether the grid shows is decided by the flag
  // passed to SetOverlay.
  GridOverlayBlock grid{kGridLinesOn, kGridLinesOn, g_appPrefs.video.gridColumns, g_appPrefs.video.gridRows, {}};
  std::copy(kPreviewToolbarGuideColour, kPreviewToolbarGuideColour + 4, grid.colour);
  SafeAreaOverlayBlock safe{g_appPrefs.general.titleSafe, g_appPrefs.general.actionSafe, kSafeAreaNotch, kSafeAreaNotch,
                            {}, {}};
  std::copy(kPreviewToolbarGuideColour, kPreviewToolbarGuideColour + 4, safe.outerColour);
  std::copy(kPreviewToolbarGuideColour, kPreviewToolbarGuideColour + 4, safe.innerColour);
  for (int i = 0; i < kPreviewOutputCount; ++i) {
    IQzAXVideoPreview* o = VideoPreview_GetOutputObject(i);
    if (!o) continue;
    // The multicamera tiles of the timeline output hide every other overlay there.
    const bool tiles = i == 0 && w->multicamCells > 0;
    const int32_t multicam[2] = {w->multicamCells, w->multicamActive};
    // The tiles do not depend on overlaysOn, so they show with the overlay button off.
    o->SetOverlay(kPreviewOverlayMulticam, tiles, PreviewOverlayData{multicam, sizeof(multicam)});
    const bool guides = on && !tiles;
    o->SetOverlay(kPreviewOverlaySafeAreas, guides && w->safeAreas, PreviewOverlayData{&safe, sizeof(safe)});
    o->SetOverlay(kPreviewOverlayGrid, guides && w->grid, PreviewOverlayData{&grid, sizeof(grid)});
    // Alpha has no colour of its own, so channel 3 is sent in grayscale mode even when the flag is
    // not set.
    const int32_t channel[2] = {w->channel, w->channel == 3 || w->grayscale ? kGrayscaleMode : 0};
    o->SetOverlay(kPreviewOverlayChannel, guides && w->channel >= 0, PreviewOverlayData{channel, sizeof(channel)});
    // This selects the channel alone; the text follows in a second call with a different first
    // word, from VideoPreview_UpdateCaptionAt.
    const int32_t caption[2] = {kPreviewCaptionSelectChannel, w->captionChannel};
    o->SetOverlay(kPreviewOverlayCaptions, guides && w->captionChannel >= 0, PreviewOverlayData{caption, sizeof(caption)});
    const int32_t histogram[2] = {0, w->histogram};
    o->SetOverlay(kPreviewOverlayWord, guides && w->histogram > 0, PreviewOverlayData{histogram, sizeof(histogram)});
  }
  // A channel just chosen shows the caption in effect at the shown frame at
  // once, not from the next frame on.
  VideoPreview_UpdateCaptionAt(w->shownCursor);
}

void VideoPreview_SetMulticamTiles(int32_t cells, int32_t active) {
  VideoPreviewWindow* w = VideoPreview_Get();
  // An unchanged grid sends nothing to the outputs. Going back to 0 cells removes the tiles and
  // lets the other overlays return.
  if (!w || (w->multicamCells == cells && w->multicamActive == active)) return;
  w->multicamCells = cells;
  w->multicamActive = active;
  VideoPreview_ApplyOverlays(w);
}

// Is there a device to show the preview on? No video device controller is
// built here (a stand-in: the controller's preview device replaces this
// answer), so there never is one.
namespace {
bool PreviewToolbarDeviceAvailable() { return false; }
}  // namespace

void VideoPreview_SetExternalMonitor(int32_t timelineOn, int32_t trimmerOn) {
  // Turning a monitor on with no device behind it opens the Preferences at
  // the preview device page, where the user would choose one; with still no
  // device both flags stay off, so the buttons never claim a monitor shows the video.
  const bool turningOn = (timelineOn && !g_timelineOnExternal) || (trimmerOn && !g_trimmerOnExternal);
  // Turning a flag off, or leaving one as it is, opens no dialog.
  if (turningOn && !PreviewToolbarDeviceAvailable()) {
    const VideoPreviewWindow* w = VideoPreview_Get();
    PreviewProgram_ShowPreferences(w ? w->window : nullptr, kPrefsPagePreviewDevice);
    RefreshFlags_Or(REFRESH_WORD_PROJECT, kRefreshPreferencesBit);
  }
  // Asked again after the dialog, so the answer used for the flags is the one that holds once it
  // has closed.
  if (!PreviewToolbarDeviceAvailable()) timelineOn = trimmerOn = 0;
  g_timelineOnExternal = timelineOn;
  g_trimmerOnExternal = trimmerOn;
}

int32_t VideoPreview_IsTimelineOnExternal() { return g_timelineOnExternal; }
int32_t VideoPreview_IsTrimmerOnExternal() { return g_trimmerOnExternal; }

int32_t VideoPreview_AreOverlaysOn() {
  VideoPreviewWindow* w = VideoPreview_Get();
  // Without a toolbar host the answer is 0, whatever the flag holds.
  return w && w->toolbarHost ? w->overlaysOn : 0;
}

void VideoPreview_OnRefresh(uint32_t projectMask, uint32_t uiMask) {
  // Includes 0x200, the bit raised after the Preferences have been shown.
  constexpr uint32_t kToolbarBits = 0x10200;
  constexpr uint32_t kQualityBits = 0xF;
  // A kept quality or size changed (by a script): taken as the Quality menu's
  // pick, which lays the picture out again and names it on the button.
  VideoPreviewWindow* w = VideoPreview_Get();
  // If the window or the project is missing, no command is sent, and the toolbar bits below are
  // still looked at.
  if ((uiMask & kRefreshPreviewQualityAndSize) && w && w->window && w->ownerRecords[0].project) {
    // The higher bits of the preference are not part of the quality, and with them QualityCommand
    // would find no match and pick Best.
    const auto quality = static_cast<int32_t>(static_cast<uint32_t>(g_previewPrefs.previewQuality) & kQualityBits);
    VideoPreview_ForwardCommand(QualityCommand(quality, NormalSize(g_previewPrefs.sizeMode)), 0);
    return;  // the command updates the toolbar
  }
  if (projectMask & kToolbarBits) VideoPreview_UpdateToolbar(0);
}

// Finds the latest caption of the channel at or before the time; the result is empty if there is
// none. The list need not be sorted, since each marker is compared with the best so far.
std::wstring VideoPreview_CaptionTextAt(QZPROJECT* project, int32_t channel, int64_t time) {
  const tQZLIST* list = project ? Project_GetCommandMarkerList(project) : nullptr;
  std::wstring text;
  int64_t best = INT64_MIN;
  for (int i = 0; list && i < list->count; ++i) {
    const _qzmarker* marker = *QzList_Item<_qzmarker*>(list, i);
    // With captions at 100, 300 and 500 and a time of 350, the one at 300 is taken. Two at the
    // same position are both let through, so the later in the list wins.
    if (!marker || marker->position > time || marker->position < best) continue;
    wchar_t command[260], parameter[4000];
    CommandMarker_SplitText(command, 260, parameter, 4000, marker->comment);
    int markerChannel = -1;
    // best moves only after this test, so a marker of another kind or channel cannot hide an
    // earlier caption.
    if (!CaptionCommand_GetChannel(command, &markerChannel) || markerChannel != channel) continue;
    best = marker->position;
    text = parameter;
  }
  return text;
}

void VideoPreview_UpdateCaptionAt(int64_t time) {
  VideoPreviewWindow* w = VideoPreview_Get();
  // Does nothing unless a caption channel is chosen and overlays are on.
  if (!w || w->captionChannel < 0 || !w->overlaysOn) return;
  IQzAXVideoPreview* o = VideoPreview_GetOutputObject(0);
  if (!o) return;
  const std::wstring text = VideoPreview_CaptionTextAt(w->ownerRecords[0].project, w->captionChannel, time);
  // Two words of header, then the text at two characters a word. For 5 characters (5 + 2) / 2 = 3
  // words hold 6, which leaves one zero as the terminator; for 4 they leave two.
  std::vector<int32_t> payload(2 + (text.size() + 2) / 2, 0);
  payload[0] = kPreviewCaptionText;
  payload[1] = w->captionChannel;
  // Copies the characters without their terminator, which the zero-filled payload supplies.
  std::memcpy(payload.data() + 2, text.c_str(), text.size() * sizeof(wchar_t));
  // Sent for an empty text as well, so that a position before the first caption replaces the text
  // of a later one.
  o->SetOverlay(kPreviewOverlayCaptions, 1,
                PreviewOverlayData{payload.data(), static_cast<uint32_t>(payload.size() * sizeof(int32_t))});
}
