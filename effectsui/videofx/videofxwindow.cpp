#include "effectsui/videofx/videofxwindow.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <iterator>

#include "kernel/base/qzservice.h"
#include "effectsui/chains/fxchainhelpers.h"
#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/controls/fxviewstrip.h"
#include "effectsui/controls/fxwindowframe.h"
#include "effectsui/videofx/generatorpanel.h"
#include "effectsui/videofx/videofxownerfind.h"
#include "effectsui/videofx/videofxrecord.h"
#include "effectsui/videofx/videofxshown.h"
#include "framework/appprefs.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/services/toolwindows.h"
#include "model/services/undorecorder.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr wchar_t kFrameClass[] = L"Tavro.Class.VideoFxView";
constexpr wchar_t kClientClass[] = L"Tavro.VFxViewParent";
constexpr wchar_t kVideoFxWindowPageClass[] = L"Tavro.VFxParamPage";
constexpr wchar_t kSplitterClass[] = L"Tavro.VFxSplitter";
constexpr int kMargin = 4;
constexpr int kToolbar = 28;
constexpr int kButton = 24;
constexpr int kSplitter = 5;
constexpr int kMinKeyframes = 40;
constexpr int kCollapsedKeyframes = 8;  // a folded keyframe area: its top edge alone shows
constexpr int kFitExtraWidth = 100;
constexpr int kChainButton = 64;
constexpr int kPresetBox = 170;
constexpr int kSaveButton = 48;
constexpr int kDeleteButton = 52;
constexpr int kMatchButton = 110;
constexpr int kPropertiesButton = 110;
constexpr int kGeneratorPanelHeight = 24;
// The toolbar row's width: its buttons and box left to right, the help button at the right.
constexpr int ToolbarWidth() {
  return kMargin + kChainButton + 2 + kButton + 10 + kPresetBox + 2 + kSaveButton + 2 + kDeleteButton + kMargin + kButton +
         kMargin;
}
constexpr int kFitExtraHeight = 500;
constexpr int kFitDefaultLines = 25;

VideoFxRecord* g_view = nullptr;
// The splitter's place and the folded keyframe area outlast the window for the program's run.
int g_keptKeyframeHeight = 120;
bool g_keptKeyframesCollapsed = false;
int g_splitterPressedAt = 0;  // the splitter's row the left button went down on
QzService<IVideoFxWindowHost> g_host;

void Bind(VideoFxRecord* v, const VideoFxOwner& owner, int index, int64_t time);
constexpr UINT_PTR kHostSubclass = 0x56465848;  // keeps the window filling its tool window

HFONT VideoFxWindowFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

LRESULT CALLBACK PageProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  VideoFxRecord* v = g_view && g_view->page == w ? g_view : nullptr;
  switch (message) {
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(w, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      if (v && v->rows.empty() && !VideoFxPage_ShowsOwnWindow(v)) {
        RECT r{};
        GetClientRect(w, &r);
        FxWindowFrame_DrawNote(dc, r,
                               v->current < 0 ? FxText(18130, L"No plug-in selected")
                                              : FxText(18131, L"This plug-in has no parameters to show"));
      }
      EndPaint(w, &ps);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default:
      break;
  }
  return DefWindowProcW(w, message, wp, lp);
}

// The keyframe area's height as laid out: the splitter's place, or folded.
int KeyframeAreaHeight(const VideoFxRecord* v) {
  if (!v->strip) return 0;
  return v->keyframesCollapsed ? kCollapsedKeyframes : v->keyframeHeight;
}

void KeepSplitter(VideoFxRecord* v, int height, bool collapsed) {
  v->keyframeHeight = g_keptKeyframeHeight = height;
  v->keyframesCollapsed = g_keptKeyframesCollapsed = collapsed;
  VideoFxView_Layout(v);
}

LRESULT CALLBACK SplitterProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  VideoFxRecord* v = g_view && g_view->splitter == w ? g_view : nullptr;
  switch (message) {
    case WM_LBUTTONDOWN:
      g_splitterPressedAt = GET_Y_LPARAM(lp);
      SetCapture(w);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (v) KeepSplitter(v, v->keyframeHeight, !v->keyframesCollapsed);
      return 0;
    case WM_MOUSEMOVE:
      // A press that has not moved (the first half of a double click) leaves the splitter where it is.
      if (v && GetCapture() == w && GET_Y_LPARAM(lp) != g_splitterPressedAt) {
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        MapWindowPoints(w, v->client, &p, 1);
        RECT r{};
        GetClientRect(v->client, &r);
        int height = r.bottom - p.y - kSplitter / 2;
        const int most = r.bottom - kToolbar - 2 * kMinKeyframes;
        if (height > most) height = most;
        if (height < kMinKeyframes) height = kMinKeyframes;
        if (height != v->keyframeHeight || v->keyframesCollapsed) KeepSplitter(v, height, false);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (GetCapture() == w) ReleaseCapture();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(w, message, wp, lp);
}

LRESULT CALLBACK ClientProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  VideoFxRecord* v = g_view && g_view->client == w ? g_view : nullptr;
  switch (message) {
    case WM_SIZE:
      if (v) VideoFxView_Layout(v);
      return 0;
    case WM_COMMAND:
      if (v && !v->closing) VideoFxView_CheckOwner(v, false);
      if (v && !v->closing) return VideoFxView_OnCommand(v, LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp));
      return 0;
    case WM_NOTIFY:
      if (v && VideoFxTips_OnNotify(v, reinterpret_cast<const NMHDR*>(lp))) return 0;
      if (v && !v->closing) VideoFxView_CheckOwner(v, false);
      if (v && !v->closing) return VideoFxView_OnNotify(v, reinterpret_cast<const NMHDR*>(lp));
      return 0;
    case WM_HELP:
      VideoFxView_ShowHelp(w, reinterpret_cast<const HELPINFO*>(lp));
      return TRUE;
    case WM_PAINT:
      if (v && !v->closing) VideoFxView_CheckOwner(v, true);
      break;
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(w, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    default:
      break;
  }
  return DefWindowProcW(w, message, wp, lp);
}

// The page and the strip at the keyframe cursor after changes made elsewhere.
void RefreshFromCursor(VideoFxRecord* v) {
  VideoFxView_SetPluginTime(VideoFxView_CursorTime());
  VideoFxPage_Refresh(v);
  if (v->generatorPanel) GeneratorPanel_Refresh(v->generatorPanel);
  if (v->strip) InvalidateRect(KeyframeStrip_Window(v->strip), nullptr, FALSE);
}

// The owner itself changed (its chain replaced, its length): shown again as it is now.
void Rebind(VideoFxRecord* v) {
  const VideoFxTarget target{v->owner.kind, v->owner.owner, v->current};
  VideoFxView_Open(&target, VideoFxView_CursorTime(), FALSE);
}

LRESULT ShowFromMessage(VideoFxRecord* v, UINT message, WPARAM wp, LPARAM lp) {
  VideoFxTarget target{0, reinterpret_cast<void*>(lp), -1};
  switch (message) {
    case kMsgVideoFxShowEvent: target.kind = kVideoFxEventChain; break;
    case kMsgVideoFxShowTrack: target.kind = wp ? static_cast<int32_t>(wp) : kVideoFxTrackChain; break;
    case kMsgVideoFxShowOutput:
      target.kind = kVideoFxOutputChain;
      target.owner = v ? VideoFxOwner_Project(v->owner) : nullptr;
      break;
    case kMsgVideoFxShowMedia: target.kind = kVideoFxMediaChain; break;
    case kMsgVideoFxTransitionIn: target.kind = kVideoFxTransitionIn; break;
    default: target.kind = kVideoFxTransitionOut; break;
  }
  if (!target.owner) return 0;
  const bool edge = target.kind == kVideoFxTransitionIn || target.kind == kVideoFxTransitionOut;
  if (edge && v && v->owner.kind == target.kind && v->owner.owner == target.owner) {
    // The edge shown has a new transition (or none now): shown again as it
    // is, without the chooser an empty edge would open and without taking
    // the activation from where the user works.
    Bind(v, v->owner, -1, VideoFxView_CursorTime());
    return S_OK;
  }
  return VideoFxView_Open(&target, 0, FALSE);
}

LRESULT InstanceChanged(VideoFxRecord* v, WPARAM wp, CVideoPluginInstance* instance) {
  if (!instance || instance != VideoFxView_Current(v)) return 1;
  VideoFxView_RefreshPresets(v, nullptr, (wp & 0x10) ? TRUE : FALSE);
  VideoFxPage_Refresh(v);
  if (v->strip) {
    InvalidateRect(KeyframeStrip_Window(v->strip), nullptr, FALSE);
  }
  return 1;
}

LRESULT CursorMoved(VideoFxRecord* v, int64_t time) {
  if (v->current < 0 || !v->strip) return 1;
  int64_t at = time - VideoFxOwner_Start(v->owner);
  if (at < 0) at = 0;
  TrackView_SetCursorAndCenter(v->strip->ctx, at, FALSE);
  RefreshFromCursor(v);
  return 1;
}

// The keyframe cursor put at a time of the owner, as a plug-in asks (the
// main timeline's with it while the strip follows that).
LRESULT KeyframeCursorTo(VideoFxRecord* v, int64_t at) {
  if (v->current < 0 || !v->strip) return 0;
  KeyframeStrip_MoveCursorTo(v->strip, at);
  RefreshFromCursor(v);
  return 1;
}

// The client size that shows the page at its own size: the room the page has
// beyond what it needs is taken off (or the room it lacks added), within a
// hundred pixels of width and five hundred of height above the page's size.
// Without a page: 25 lines of the UI font and the toolbar, half as wide again.
void FitToPage(VideoFxRecord* v) {
  RECT client{}, page{};
  GetClientRect(v->frame, &client);
  GetClientRect(v->page, &page);
  SIZE base{};
  int width = 0, height = 0;
  if (VideoFxPage_NaturalSize(v, &base)) {
    // The layout keeps the page no lower than the keyframe strip's least height.
    RECT pageWindow{};
    GetWindowRect(v->page, &pageWindow);
    base.cy = std::max<LONG>(base.cy, kMinKeyframes - (pageWindow.bottom - pageWindow.top - page.bottom));
    // A keyframe strip squeezed by a short window takes its own height back.
    int squeezed = 0;
    if (v->strip) {
      RECT strip{};
      GetClientRect(KeyframeStrip_Window(v->strip), &strip);
      squeezed = std::max<int>(0, KeyframeAreaHeight(v) - strip.bottom);
    }
    width = std::clamp<int>(client.right - (page.right - base.cx), base.cx, base.cx + kFitExtraWidth);
    width = std::max(width, ToolbarWidth());  // never so narrow that the buttons overlap
    height = std::clamp<int>(client.bottom - (page.bottom - base.cy) + squeezed, base.cy, base.cy + kFitExtraHeight);
  } else {
    TEXTMETRICW tm{};
    HDC dc = GetDC(v->frame);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(v->frame, dc);
    height = kFitDefaultLines * tm.tmHeight + kToolbar;
    width = height * 3 / 2;
  }
  if (v->host) {
    // A docked tool window keeps the size its dock area gives it.
    if (g_host && !g_host->IsDocked(v->host)) g_host->SetContentSize(v->host, width, height);
    return;
  }
  // The frame's own edges and caption as they are now.
  RECT outer{};
  GetWindowRect(v->frame, &outer);
  SetWindowPos(v->frame, nullptr, 0, 0, outer.right - outer.left + width - client.right,
               outer.bottom - outer.top + height - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK FrameProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  VideoFxRecord* v = g_view && g_view->frame == w ? g_view : nullptr;
  if (FxWindowFrame_OnSizing(w, v ? v->client : nullptr, message, lp, SIZE{320, 240})) return 0;
  switch (message) {
    case kMsgVideoFxOwnerDeleted:
      return VideoFxView_OwnerDeleted(reinterpret_cast<void*>(lp));
    case WM_NCLBUTTONDBLCLK:
      if (wp == HTCAPTION) {
        SendMessageW(w, kMsgVideoFxFitToPage, 0, 0);
        return 0;
      }
      break;
    case kMsgVideoFxFitToPage:
      if (v) FitToPage(v);
      return 0;
    case WM_HELP:
      VideoFxView_ShowHelp(w, reinterpret_cast<const HELPINFO*>(lp));
      return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) VideoFxView_ForgetMerge();
      break;
    case WM_TIMER:
      if (wp == kVideoFxRefreshTimer) {
        KillTimer(w, kVideoFxRefreshTimer);
        if (v && v->owner.owner) RefreshFromCursor(v);
        return 0;
      }
      break;
    case kMsgVideoFxShowEvent:
    case kMsgVideoFxShowTrack:
    case kMsgVideoFxShowOutput:
    case kMsgVideoFxShowMedia:
    case kMsgVideoFxTransitionIn:
    case kMsgVideoFxTransitionOut:
      return ShowFromMessage(v, message, wp, lp);
    case kMsgVideoFxOwnerChanged:
      if (v && v->owner.owner && reinterpret_cast<void*>(lp) == v->owner.owner) Rebind(v);
      return 1;
    case kMsgVideoFxInstanceChanged:
      return v ? InstanceChanged(v, wp, reinterpret_cast<CVideoPluginInstance*>(lp)) : 0;
    case kMsgVideoFxCursorMoved:
      return v && lp ? CursorMoved(v, *reinterpret_cast<const int64_t*>(lp)) : 0;
    case kMsgVideoFxKeyframeCursorTo:
      return v && lp ? KeyframeCursorTo(v, *reinterpret_cast<const int64_t*>(lp)) : 0;
    case WM_DESTROY:
      if (v) {
        if (v->undoOpen) VideoFxView_EndUndo(FALSE);
        v->closing = true;
        VideoFxView_RevokeDropTarget(v->client);
        VideoFxShown_Set(kVideoFxEventChain, nullptr);
        VideoFxShown_Set(v->owner.kind, nullptr);
        if (v->strip) KeyframeStrip_Destroy(v->strip);
        v->strip = nullptr;
        VideoFxPage_Clear(v);  // a plug-in's own window closes before the page goes
        // The tips are owned by the top-level window (the main frame when the
        // tool window is docked), which outlives this one.
        if (v->tips) DestroyWindow(v->tips);
        v->tips = nullptr;
      }
      return 0;
    case WM_NCDESTROY:
      if (v) {
        delete v;
        g_view = nullptr;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(w, message, wp, lp);
}

// The tool window keeps the window filling its content and takes it along
// when it goes; a double click of its caption while it floats fits it to the page.
LRESULT CALLBACK HostProc(HWND host, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  VideoFxRecord* v = g_view && g_view->host == host ? g_view : nullptr;
  switch (message) {
    case WM_SIZE:
      if (v && v->frame && g_host) {
        const RECT r = g_host->ContentRect(host);
        MoveWindow(v->frame, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      }
      break;
    case kMsgVideoFxFitToPage:
      if (v && !v->closing) {
        FitToPage(v);
        return 0;
      }
      break;
    case WM_ACTIVATE:
      if (v && LOWORD(wp) != WA_INACTIVE) VideoFxView_ForgetMerge();
      break;
    case WM_HELP:
      // What's This on the tool window, F1's help: the window's own topic.
      if (v) {
        VideoFxView_ShowHelp(host, reinterpret_cast<const HELPINFO*>(lp));
        return TRUE;
      }
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(host, &HostProc, kHostSubclass);
      break;
    default:
      break;
  }
  return DefSubclassProc(host, message, wp, lp);
}

void RegisterClasses() {
  static bool done = false;
  if (done) return;
  static const FxWindowClass kClasses[] = {
      {kFrameClass, FrameProc, 0, kFxNoBackground, IDC_ARROW},
      {kClientClass, ClientProc, 0, kFxNoBackground, IDC_ARROW},
      {kVideoFxWindowPageClass, PageProc, 0, kFxNoBackground, IDC_ARROW},
      {kSplitterClass, SplitterProc, CS_DBLCLKS, COLOR_3DSHADOW, IDC_SIZENS},
  };
  FxWindowFrame_RegisterClasses(kClasses, static_cast<int>(std::size(kClasses)));
  done = true;
}

HWND Child(VideoFxRecord* v, const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
  HWND w = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, v->client,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(VideoFxWindowFont()), FALSE);
  return w;
}

bool Create(VideoFxRecord* v) {
  RegisterClasses();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const RECT place{120, 120, 670, 570};
  v->host = g_host ? g_host->MakeHost(FxText(18135, L"Video FX"), place) : nullptr;
  if (v->host) {
    const RECT r = g_host->ContentRect(v->host);
    v->frame = CreateWindowExW(0, kFrameClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, v->host, nullptr, instance, nullptr);
    if (v->frame) SetWindowSubclass(v->host, &HostProc, kHostSubclass, 0);
  } else {
    v->frame = CreateWindowExW(WS_EX_TOOLWINDOW, kFrameClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, place.left,
                               place.top, place.right - place.left, place.bottom - place.top, ToolWindows_GetMainFrame(),
                               nullptr, instance, nullptr);
  }
  if (!v->frame) return false;
  v->client = CreateWindowExW(WS_EX_CONTROLPARENT, kClientClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                              550, 450, v->frame, nullptr, instance, nullptr);
  // The frame's first size came before its client: the client fills it from the start.
  RECT inside{};
  if (v->client && GetClientRect(v->frame, &inside)) MoveWindow(v->client, 0, 0, inside.right, inside.bottom, FALSE);
  VideoFxView_RegisterDropTarget(v->client);
  v->chainButton = Child(v, L"BUTTON", FxText(18132, L"Chain..."), BS_PUSHBUTTON, kVfxIdChain);
  v->removeButton = Child(v, L"BUTTON", L"\u00D7", BS_PUSHBUTTON, kVfxIdRemove);
  v->presets = Child(v, L"COMBOBOX", L"", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, kVfxIdPresets);
  v->savePreset = Child(v, L"BUTTON", FxText(18133, L"Save"), BS_PUSHBUTTON, kVfxIdSavePreset);
  v->deletePreset = Child(v, L"BUTTON", FxText(18134, L"Delete"), BS_PUSHBUTTON, kVfxIdDeletePreset);
  v->help = Child(v, L"BUTTON", L"?", BS_PUSHBUTTON, kVfxIdHelp);
  v->matchLength = Child(v, L"BUTTON", FxText(18136, L"Match Event Length"), BS_PUSHBUTTON, kVfxIdMatchLength);
  ShowWindow(v->matchLength, SW_HIDE);
  v->mediaProperties = Child(v, L"BUTTON", FxText(18137, L"Media Properties..."), BS_PUSHBUTTON, kVfxIdMediaProperties);
  ShowWindow(v->mediaProperties, SW_HIDE);
  v->tabs = FxStrip_Create(v->client, kVfxIdTabs, 0, 0, 10, 10);
  SendMessageW(v->tabs, kFxStripEnableChecks, TRUE, 0);
  v->page = CreateWindowExW(WS_EX_CONTROLPARENT, kVideoFxWindowPageClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER,
                            0, 0, 10, 10, v->client, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kVfxIdPage)), instance,
                            nullptr);
  v->splitter = CreateWindowExW(0, kSplitterClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, kSplitter, v->client,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kVfxIdSplitter)), instance, nullptr);
  if (FAILED(KeyframeStrip_Create(&v->strip, v->client, kVfxIdKeyframes))) v->strip = nullptr;
  v->keyframeHeight = g_keptKeyframeHeight;
  v->keyframesCollapsed = g_keptKeyframesCollapsed;
  VideoFxTips_Create(v);
  return v->client && v->tabs && v->page && v->presets;
}

void UpdateTitle(VideoFxRecord* v) {
  wchar_t title[400];
  wchar_t name[260] = {};
  if (QZMEDIA* media = VideoFxOwner_Media(v->owner)) media->GetDisplayName(name, 260);  // the media's own chain
  else if (CVideoPluginInstance* current = VideoFxView_Current(v)) current->GetName(name, 128);
  if (name[0])
    swprintf(title, 400, L"%ls: %ls", VideoFxOwner_Label(v->owner.kind), name);
  else
    swprintf(title, 400, L"%ls", VideoFxOwner_Label(v->owner.kind));
  SetWindowTextW(v->frame, title);
  if (v->host) SetWindowTextW(v->host, title);
}

// The window a close takes down: the tool window it lives in, or its own frame.
HWND Outer(const VideoFxRecord* v) { return v->host ? v->host : v->frame; }

// Generated media: the panel of the medium's frame size and length, made
// again for the medium shown (none for other owners).
void RemakeGeneratorPanel(VideoFxRecord* v) {
  if (v->generatorPanel) DestroyWindow(v->generatorPanel);
  v->generatorPanel = nullptr;
  QZMEDIA* media = VideoFxOwner_GeneratedMedia(v->owner);
  if (media && v->owner.generator)
    v->generatorPanel = GeneratorPanel_Create(v->client, VideoFxOwner_Project(v->owner), media->path,
                                              RECT{0, 0, 10, kGeneratorPanelHeight});
  ShowWindow(v->matchLength, v->generatorPanel ? SW_SHOW : SW_HIDE);
  ShowWindow(v->mediaProperties, v->generatorPanel ? SW_SHOW : SW_HIDE);
}

// Points the window at the owner: tabs, page, presets and the keyframe strip.
void Bind(VideoFxRecord* v, const VideoFxOwner& owner, int index, int64_t time) {
  if (v->undoOpen) VideoFxView_EndUndo(FALSE);
  if (v->owner.kind) VideoFxShown_Set(v->owner.kind, nullptr);
  v->owner = owner;
  VideoFxOwner_KeepIdentity(&v->owner);
  v->unbound = false;
  v->goneOwner = nullptr;
  CVideoEffectChain* chain = VideoFxOwner_GetChain(owner);
  const int count = chain ? chain->Count() : 0;
  if (index < 0) index = VideoFxOwner_GetCurrentIndex(owner);
  if (index >= count) index = count - 1;
  if (index < 0 && count > 0) index = 0;
  RemakeGeneratorPanel(v);
  VideoFxView_FillTabs(v);
  v->current = -1;
  VideoFxView_Select(v, index);
  if (v->strip) {
    VideoFxKeyframes_MakeSource(v, &v->source);
    KeyframeStrip_SetSource(v->strip, &v->source);
    KeyframeStrip_SetLength(v->strip, VideoFxOwner_Length(owner));
    if (v->current >= 0) KeyframeStrip_SetCurrentRow(v->strip, v->current, TRUE);
    TrackView_SetCursorAndCenter(v->strip->ctx, time > 0 ? time : 0, FALSE);
  }
  const VideoFxTarget shown{owner.kind, owner.owner, v->current};
  VideoFxShown_Set(owner.kind, &shown);
  UpdateTitle(v);
  VideoFxView_Layout(v);
}

bool ShiftHeld() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

}  // namespace

VideoFxRecord* VideoFxView_Record() { return g_view && !g_view->closing ? g_view : nullptr; }
VideoFxRecord* VideoFxView_RecordEvenClosing() { return g_view; }
HWND VideoFxView_Window() { return g_view ? g_view->frame : nullptr; }
HWND VideoFxView_Host() { return g_view ? g_view->host : nullptr; }
void VideoFxView_InstallHost(IVideoFxWindowHost* host) { g_host.Install(host); }
void VideoFxView_FitToPage() {
  if (g_view && g_view->frame) SendMessageW(g_view->frame, kMsgVideoFxFitToPage, 0, 0);
}
void VideoFxView_Close() {
  if (g_view && g_view->frame) DestroyWindow(Outer(g_view));
}

void VideoFxView_Layout(VideoFxRecord* v) {
  RECT r{};
  GetClientRect(v->client, &r);
  const int width = r.right;
  int x = kMargin;
  MoveWindow(v->chainButton, x, 2, kChainButton, kButton, TRUE);
  x += kChainButton + 2;
  MoveWindow(v->removeButton, x, 2, kButton, kButton, TRUE);
  x += kButton + 10;
  MoveWindow(v->presets, x, 3, kPresetBox, 200, TRUE);
  x += kPresetBox + 2;
  MoveWindow(v->savePreset, x, 2, kSaveButton, kButton, TRUE);
  x += kSaveButton + 2;
  MoveWindow(v->deletePreset, x, 2, kDeleteButton, kButton, TRUE);
  x += kDeleteButton + 2;
  MoveWindow(v->matchLength, x, 2, kMatchButton, kButton, TRUE);
  MoveWindow(v->help, width - kButton - kMargin, 2, kButton, kButton, TRUE);
  const int tabHeight = FxStrip_PreferredHeight(v->client);
  MoveWindow(v->tabs, 1, kToolbar + 2, width - 2, tabHeight, TRUE);
  int keyframes = KeyframeAreaHeight(v);
  int pageTop = kToolbar + 2 + tabHeight + 2;
  if (v->generatorPanel) {
    // The medium's properties button closes the panel's row at the right.
    const int panelWidth = std::max(0, width - 2 * kMargin - kPropertiesButton - 4);
    MoveWindow(v->generatorPanel, kMargin, pageTop, panelWidth, kGeneratorPanelHeight, TRUE);
    MoveWindow(v->mediaProperties, kMargin + panelWidth + 4, pageTop, kPropertiesButton, kGeneratorPanelHeight, TRUE);
    pageTop += kGeneratorPanelHeight + 2;
  }
  if (r.bottom - pageTop - keyframes - kSplitter < kMinKeyframes) keyframes = r.bottom - pageTop - kSplitter - kMinKeyframes;
  if (keyframes < 0) keyframes = 0;
  const int pageBottom = r.bottom - keyframes - (v->strip ? kSplitter : 0);
  MoveWindow(v->page, kMargin, pageTop, width - 2 * kMargin, pageBottom - pageTop > 0 ? pageBottom - pageTop : 0, TRUE);
  RECT page{0, 0, width - 2 * kMargin, pageBottom - pageTop};
  VideoFxPage_Layout(v, page);
  MoveWindow(v->splitter, 0, pageBottom, width, kSplitter, TRUE);
  if (v->strip) MoveWindow(KeyframeStrip_Window(v->strip), 0, pageBottom + kSplitter, width, keyframes, TRUE);
  const bool any = v->current >= 0;
  // A generated medium keeps its one generator: it is neither removed nor
  // swapped for another here (another generator makes a medium of its own).
  const bool generator = v->owner.kind == kVideoFxOwnerGenerator;
  EnableWindow(v->chainButton, !generator);
  EnableWindow(v->removeButton, any && !generator);
  EnableWindow(v->presets, any);
  EnableWindow(v->savePreset, any);
  EnableWindow(v->deletePreset, any);
  EnableWindow(v->help, any);
  InvalidateRect(v->client, nullptr, TRUE);
}

HRESULT VideoFxView_Open(const VideoFxTarget* target, int64_t time, BOOL openChooser) {
  if (!target) return E_POINTER;
  if (!VideoFxOwner_IsSupported(target->kind) || !target->owner) return E_INVALIDARG;
  VideoFxOwner owner{target->kind, target->owner};
  // Media: only a record of the current project's media list.
  if (owner.kind == kVideoFxOwnerMedia &&
      !VideoFxOwner_BindMedia(&owner, App_CurrentProject, static_cast<QZMEDIA*>(target->owner)))
    return E_INVALIDARG;
  // Generated media: only an event playing a generated medium with a generator's chain.
  if (owner.kind == kVideoFxOwnerGenerator && !VideoFxOwner_FindGenerator(&owner)) return E_INVALIDARG;
  const bool created = g_view == nullptr;
  if (created) {
    if (ShiftHeld()) return S_FALSE;  // Shift asks for no new window
    g_view = new VideoFxRecord();
    if (!Create(g_view)) {
      if (g_view->frame) DestroyWindow(g_view->frame);  // its tool window stays, empty, for the user to close
      delete g_view;
      g_view = nullptr;
      return E_FAIL;
    }
  }
  VideoFxRecord* v = g_view;
  Bind(v, owner, target->chainIndex, time);
  ShowWindow(v->frame, SW_SHOW);
  if (v->host && g_host) g_host->ActivateHost(v->host);
  CVideoEffectChain* chain = VideoFxOwner_GetChain(owner);
  if (openChooser || !chain || chain->Count() == 0) {
    VideoFxView_RunChooser(v);
    chain = VideoFxOwner_GetChain(owner);
    if (!chain || chain->Count() == 0) {
      // Nothing to show: the window closes.
      if (created) DestroyWindow(Outer(v));
      else PostMessageW(Outer(v), WM_CLOSE, 0, 0);
      return S_FALSE;
    }
  }
  return S_OK;
}

BOOL VideoFxView_GetState(VideoFxViewState* state) {
  VideoFxRecord* v = VideoFxView_Record();
  if (!v || !state) return FALSE;
  *state = VideoFxViewState{v->owner.kind, v->owner.owner, v->current, v->tabCount, static_cast<int32_t>(v->rows.size()),
                            v->frame, v->client, v->tabs, v->page, v->presets,
                            v->strip ? KeyframeStrip_Window(v->strip) : nullptr, v->strip};
  return TRUE;
}

namespace {

// Empties the window of the owner (1: of any owner). `findAgain`: the owner
// left the project and the window binds again to the owner of its identity
// when one is back; otherwise only a media record is found again.
BOOL ReleaseOwner(void* owner, bool findAgain) {
  VideoFxRecord* v = VideoFxView_Record();
  if (!v || !v->owner.owner) return FALSE;
  if (owner != reinterpret_cast<void*>(1) && owner != v->owner.owner) return FALSE;
  if (findAgain && v->frame && GetWindowThreadProcessId(v->frame, nullptr) != GetCurrentThreadId()) {
    // Deleted by a job's thread: the window lets go on its own thread.
    v->goneOwner = v->owner.owner;
    PostMessageW(v->frame, kMsgVideoFxOwnerDeleted, 0, reinterpret_cast<LPARAM>(v->owner.owner));
    return TRUE;
  }
  v->releasing = true;
  if (v->undoOpen) VideoFxView_EndUndo(FALSE);
  VideoFxShown_Set(v->owner.kind, nullptr);
  // A media record is found again by its id, an event or a track by its identity (kept with its project).
  v->unbound = v->owner.kind == kVideoFxOwnerMedia || (findAgain && VideoFxOwner_HasIdentity(v->owner));
  v->goneOwner = nullptr;
  v->owner.owner = nullptr;
  v->owner.generator = nullptr;
  RemakeGeneratorPanel(v);
  v->current = -1;
  VideoFxView_FillTabs(v);
  VideoFxPage_Build(v);
  if (v->strip) {
    v->source.owner = nullptr;
    KeyframeStrip_SetSource(v->strip, &v->source);
    KeyframeStrip_SetLength(v->strip, 0);
  }
  UpdateTitle(v);  // the title names no plug-in of the gone owner
  VideoFxView_Layout(v);
  v->releasing = false;
  return TRUE;
}

}  // namespace

BOOL VideoFxView_OwnerDeleted(void* owner) { return ReleaseOwner(owner, true); }

BOOL VideoFxView_LetGo(void* owner) { return ReleaseOwner(owner, false); }

void VideoFxView_ReleaseForJob() {
  if (VideoFxRecord* v = VideoFxView_Record(); v && v->owner.owner) ReleaseOwner(v->owner.owner, true);
}

void VideoFxView_CheckOwner(VideoFxRecord* v, bool findAgain) {
  if (!v || v->releasing) return;
  if (void* gone = v->goneOwner.load(); gone && gone == v->owner.owner) VideoFxView_OwnerDeleted(gone);
  if (v->owner.kind != kVideoFxOwnerMedia) {
    // Nothing is taken up while an undo or redo puts the project back (from
    // the Edit command that let go of the owner to the refresh after the
    // job: until then the job's worker may change or free the owner's
    // chain, and a plug-in window opened on it could not be closed), nor
    // from a message the release itself sends (the deleted event is still
    // listed while it is freed).
    if (!findAgain || !v->unbound || Undo_ProgramState || Undo_RunPending()) return;
    if (v->owner.project != App_CurrentProject) {
      v->unbound = false;
      PostMessageW(Outer(v), WM_CLOSE, 0, 0);
      return;
    }
    VideoFxOwner found = v->owner;
    if (VideoFxOwner_FindAgain(&found)) Bind(v, found, -1, 0);
    return;  // still gone: the window stays empty
  }
  if (v->owner.owner && !v->unbound) {
    if (VideoFxOwner_Media(v->owner)) return;  // still listed
    VideoFxView_OwnerDeleted(v->owner.owner);
  }
  if (!v->unbound || Undo_RunPending()) return;  // a media record too waits for the undo's end
  if (v->owner.project != App_CurrentProject) {
    // Another project: nothing of this one is shown again.
    v->unbound = false;
    PostMessageW(Outer(v), WM_CLOSE, 0, 0);
    return;
  }
  QZMEDIA* media = nullptr;
  VideoFxOwner owner{};
  if (FAILED(v->owner.project->mediaList.FindById(v->owner.mediaId, &media)) ||
      !VideoFxOwner_BindMedia(&owner, v->owner.project, media))
    return;  // still gone: the window stays empty
  Bind(v, owner, -1, 0);
}

int64_t VideoFxView_CursorTime() {
  VideoFxRecord* v = VideoFxView_Record();
  return v && v->strip && v->strip->ctx ? v->strip->ctx->cursor : 0;
}

HRESULT VideoFxView_ShowTransitionEdgeAgain(int32_t kind, void* event) {
  if (kind != kVideoFxTransitionIn && kind != kVideoFxTransitionOut) return E_INVALIDARG;
  VideoFxViewState state{};
  HWND w = VideoFxView_Window();
  if (!w || !VideoFxView_GetState(&state) || state.kind != kind || state.owner != event) return S_FALSE;
  HWND focus = GetFocus();
  SendMessageW(w, kind == kVideoFxTransitionIn ? kMsgVideoFxTransitionIn : kMsgVideoFxTransitionOut, 0,
               reinterpret_cast<LPARAM>(event));
  if (focus && IsWindow(focus) && GetFocus() != focus) SetFocus(focus);
  return S_OK;
}

LRESULT VideoFxWindow_Notify(int32_t, WPARAM first, LPARAM owner) {
  HWND w = VideoFxView_Window();
  return w ? SendMessageW(w, kMsgVideoFxOwnerDeleted, first, owner) : 0;
}

LRESULT VideoFxPane_Notify(int32_t, WPARAM, LPARAM) { return 0; }

void VideoFxView_OnRefresh(uint32_t mask0, uint32_t, uint32_t mask2, uint32_t) {
  VideoFxRecord* v = VideoFxView_Record();
  if (!v || !v->frame) return;
  VideoFxView_CheckOwner(v, true);
  if (!VideoFxView_Record()) return;
  const int32_t kind = v->owner.kind;
  const bool trackOrOutput = kind == kVideoFxTrackChain || kind == kVideoFxMaskChain || kind == kVideoFxOutputChain ||
                             kind == kVideoFxCompositorChain || kind == kVideoFxParentCompositorChain;
  if ((trackOrOutput && ((mask2 & 0x200000) || (mask0 & 0x800))) || (mask2 & 0x8) || (mask2 & 0x80))
    SetTimer(v->frame, kVideoFxRefreshTimer, kVideoFxRefreshTimerMs, nullptr);
  if ((mask0 & 0x80) && v->strip) {
    // The time format changed: the strip's ruler and panes again.
    TrackView_RelayoutPanes(v->strip->ctx);
    InvalidateRect(KeyframeStrip_Window(v->strip), nullptr, FALSE);
    VideoFxView_TellDuration();
  }
}

void VideoFxView_TellDuration() {
  VideoFxRecord* v = VideoFxView_Record();
  CVideoPluginInstance* instance = v ? VideoFxView_Current(v) : nullptr;
  if (instance) instance->SetTimeContext(VideoFxOwner_Length(v->owner), nullptr);
}

void VideoFxView_TellRenderFormat(const MediaStream* stream) {
  VideoFxRecord* v = VideoFxView_Record();
  CVideoPluginInstance* instance = v ? VideoFxView_Current(v) : nullptr;
  if (!instance) return;
  if (!stream) {
    instance->SetVideoFormat(nullptr);
    return;
  }
  const VideoFxFormat format{stream->width, stream->height, stream->frameRate, stream->pixelAspect};
  instance->SetVideoFormat(&format);
}

HRESULT VideoFxView_MoveCursorTo(int64_t time) {
  HWND window = VideoFxView_Window();
  if (!window) return S_FALSE;
  return SendMessageW(window, kMsgVideoFxKeyframeCursorTo, 0, reinterpret_cast<LPARAM>(&time)) ? S_OK : S_FALSE;
}

void VideoFxView_SetPluginTime(int64_t time) {
  VideoFxRecord* v = VideoFxView_Record();
  CVideoPluginInstance* instance = v ? VideoFxView_Current(v) : nullptr;
  if (instance) instance->SetParamsFromTime(time);
}
