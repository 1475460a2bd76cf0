/*
 * Keeps one plug-in chain window at a time, described by a heap record that the window procedures
 * find by comparing their own handle with the one stored in it. FxView_Open takes a context and
 * its graph as the target, runs the chooser where needed, then sets the title, fills the strip,
 * selects a plug-in and lays the window out. Layout and fitting share one calculation of where the
 * page area begins. Pending edits are committed before the target changes, because releasing a
 * target clears the snapshot. Destroying the frame ends the record in two steps: page and drop
 * target first, references and memory last.
 */
#include <windowsx.h>

#include <algorithm>
#include <vector>
#include <cwchar>
#include <iterator>

#include "effectsui/chainwindow/fxview.h"
#include "effectsui/chainwindow/fxviewrecord.h"
#include "effectsui/controls/fxviewstrip.h"
#include "effectsui/controls/fxwindowframe.h"
#include "effectsui/chains/fxchainhelpers.h"
#include "effectsui/plugintree/pluginnames.h"
#include "effectsui/chains/fxviewcontext.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/base/qzservice.h"
#include "kernel/mixer/qzmixer.h"
#include "model/services/toolwindows.h"

namespace {

constexpr wchar_t kFrameClass[] = L"Tavro.Class.FxView";
constexpr wchar_t kClientClass[] = L"Tavro.FxViewParent";
constexpr wchar_t kPageClass[] = L"QZ.PropPageSite";
constexpr UINT IDS_FX_WINDOW_TITLE = 16898;
constexpr UINT IDS_FX_NO_CONTEXT = 16902;
constexpr UINT IDS_FX_NONE_SELECTED = 16059;
constexpr UINT IDS_FX_BYPASSED = 16477;
constexpr UINT IDS_FX_NO_PAGES = 18120;
constexpr UINT IDS_FX_PRESET_LABEL = 16100;
constexpr UINT IDS_FX_SAVE_PRESET = 16096;

// The VST row's buttons, in their order on the row (their tooltips say
// what each opens or saves; the texts are short so that the row keeps
// room for the preset box).
struct VstButton {
  int id;
  const wchar_t* text;
};
constexpr int kVstButtonPadding = 10;
// The position here is also the index into the record's vstButtons: CreateWindows makes the
// buttons in this order and FxView_Layout measures the same texts again for their widths. Both
// loops count to 4, so a new entry needs them and the record's array changed too.
constexpr VstButton kVstButtons[4] = {
    {kFxIdOpenVstProgram, L"Open"},
    {kFxIdSaveVstProgram, L"Save"},
    {kFxIdOpenVstBank, L"Open Bank"},
    {kFxIdSaveVstBank, L"Save Bank"},
};
constexpr UINT IDS_FX_DELETE_PRESET = 16097;
constexpr UINT IDS_FX_AUTOMATION = 18041;
constexpr UINT IDS_FX_AUTOMATION_BYPASS = 1776;
constexpr int kPresetTop = 9;      // the preset row, below the strip
constexpr int kRowGap = 2;
constexpr int kComboItems = 20;    // the drop-down's height in items
constexpr int kPresetChars = 260;  // the longest name the combo takes
constexpr int kMargin = 7;
constexpr int kButton = 24;
constexpr int kHeader = 28;

// Owned here: FxView_Open allocates it and the frame's WM_NCDESTROY deletes it. It is still set
// while the window is closing, which is why callers go through FxView_Record.
FxViewRecord* g_view = nullptr;
// Indexed by target kind and kept after the window closes, so that a chain of the same kind opens
// again at the same position. -1 means nothing is remembered, and FxView_Open then takes plug-in
// 0.
int32_t g_remembered[6] = {-1, -1, 0, 0, 0, 0};

// A stock object belongs to the system, so the font is shared by all controls and is not deleted.
HFONT FxViewWindowFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Lets go of the page before the graph, then drops the record's own references and clears
// everything derived from them. While closing it leaves the combo box alone: this then runs from
// WM_NCDESTROY, when the child windows are already gone.
void ReleaseTarget(FxViewRecord* v) {
  FxView_ReleasePage(v);
  v->pages.clear();
  v->pageIndex = -1;
  // A zero size makes FxView_FitToPages return at once until a page has given a new one.
  v->pageSize = SIZE{};
  if (v->presets && !v->closing) SendMessageW(v->presets, CB_RESETCONTENT, 0, 0);
  if (v->graph) v->graph->Release();
  v->graph = nullptr;
  if (v->context) v->context->Release();
  v->context = nullptr;
  if (v->kept) v->kept->Release();
  v->kept = nullptr;
  v->snapshot = FxChainSnapshot{};
  v->current = -1;
}

// Any context that is neither a track nor an event counts as a bus, and the bus kind then tells an
// FX send from the rest.
int32_t KindOf(FxViewContext* context) {
  if (!context) return kFxTargetNone;
  switch (context->GetKind()) {
    case kFxContextTrack: return kFxTargetTrack;
    case kFxContextEvent: return kFxTargetEvent;
    default: return context->GetBusKind() == kMixerFxSend ? kFxTargetFxSend : kFxTargetBus;
  }
}

// Fills typeName as well as the caption. PaintClient draws the header from that field, so this has
// to run after each change of target.
void UpdateTitle(FxViewRecord* v) {
  v->typeName[0] = 0;
  if (v->context) v->context->GetTypeName(v->typeName, 64);
  SetWindowTextW(v->frame, v->context ? v->typeName : FxText(IDS_FX_WINDOW_TITLE, L"Plug-In Chain"));
}

// A failed query counts as not bypassed, so the header then shows the plain name.
BOOL ShownBypassed(FxViewRecord* v) {
  BOOL bypassed = FALSE;
  if (v->context && SUCCEEDED(v->context->IsBypassed(&bypassed))) return bypassed;
  return FALSE;
}

void PaintClient(HWND w, FxViewRecord* v) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  RECT client{};
  GetClientRect(w, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, FxViewWindowFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  // Without the automation button the text stops short of the two buttons at the right: in a
  // client 520 wide it ends at 520 - 48 - 14 = 458, and the add button starts at 465.
  RECT header{kMargin, 0, client.right - 2 * kButton - 2 * kMargin, kHeader};
  // The name sits between the send's switches and the automation button when they show.
  auto placeOf = [w](HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  if (v && v->sendSolo && IsWindowVisible(v->sendSolo)) header.left = placeOf(v->sendSolo).right + kRowGap;
  if (v && v->automation && IsWindowVisible(v->automation)) header.right = placeOf(v->automation).left - kRowGap;
  if (v && v->kind != kFxTargetNone) {
    wchar_t text[400];
    if (ShownBypassed(v))
      swprintf(text, 400, L"%ls: %ls (%ls)", v->typeName, v->name, FxText(IDS_FX_BYPASSED, L"Bypassed"));
    else
      swprintf(text, 400, L"%ls: %ls", v->typeName, v->name);
    DrawTextW(dc, text, -1, &header, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  } else {
    RECT all = client;
    DrawTextW(dc, FxText(IDS_FX_NONE_SELECTED, L"No FX selected"), -1, &all,
              DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  }
  SelectObject(dc, old);
  EndPaint(w, &ps);
}

// The page area: the current plug-in's property page goes here; a plug-in
// without one is named with the text that says so.
LRESULT CALLBACK PageProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  FxViewRecord* v = g_view && g_view->pageHost == w ? g_view : nullptr;
  // -1 stands for "not handled", so any other value, 0 included, ends the message here.
  const LRESULT handled = FxView_PageHostMessage(v, w, message, wp, lp);
  if (handled != -1) return handled;
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT r{};
    GetClientRect(w, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // The note is the host's own window text, set by FxView_UpdateButtons. With a page in place
    // the text stays empty and just the background is drawn.
    wchar_t text[260] = {};
    if (!v || !v->page) GetWindowTextW(w, text, 260);
    FxWindowFrame_DrawNote(dc, r, text);
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProcW(w, message, wp, lp);
}

LRESULT CALLBACK ClientProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  // The handle is stored once CreateWindowExW has returned, so messages sent during creation find
  // no record. Each case therefore has to cope with a null v.
  FxViewRecord* v = g_view && g_view->client == w ? g_view : nullptr;
  switch (message) {
    case WM_SIZE:
      if (v) FxView_Layout(v);
      return 0;
    case WM_PAINT:
      PaintClient(w, v);
      return 0;
    // PaintClient fills the whole client area itself; erasing first would only add flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_MENUSELECT:
      // The entry menu's help goes to the frame's status bar.
      if (HWND frame = ToolWindows_GetMainFrame()) SendMessageW(frame, message, wp, lp);
      return 0;
    // A click is about to land, perhaps in a child, since the default handling passes this message
    // up to the parent. The values are recorded before the click can change them. A snapshot
    // already pending is kept, so that its starting values are not overwritten.
    case WM_MOUSEACTIVATE:
      if (v && !v->snapshot.pending) FxView_SnapshotAt(v, v->current);
      break;
    case WM_COMMAND:
      if (v && !v->closing) return FxView_OnClientCommand(v, LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_NOTIFY:
      // Tooltip requests are tried first; what they do not take goes to the strip handler, unless
      // the window is closing.
      if (v && FxView_OnTooltip(v, reinterpret_cast<const NMHDR*>(lp))) return 0;
      if (v && !v->closing) return FxView_OnStripNotify(v, reinterpret_cast<const NMHDR*>(lp));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(w, message, wp, lp);
}

LRESULT CALLBACK FrameProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  FxViewRecord* v = g_view && g_view->frame == w ? g_view : nullptr;
  if (FxWindowFrame_OnSizing(w, v ? v->client : nullptr, message, lp, SIZE{240, 160})) return 0;
  switch (message) {
    case kMsgFxPageResized:
      // A page asked for more room: the window takes the page area's size exactly.
      if (v && !v->closing) {
        FxView_FitToPages(v, true);
        FxView_Layout(v);
        if (v->page) {
          const RECT at{0, 0, v->pageSize.cx, v->pageSize.cy};
          v->page->Move(&at);
        }
      }
      return 0;
    // The frame gets this message before its children are destroyed, so the page and the client
    // window can still be used. Edits are committed while the target is still held, and closing
    // then turns away the commands and notifications that arrive during the teardown.
    case WM_DESTROY:
      if (v) {
        FxView_CommitPending(v);
        FxView_ReleasePage(v);
        v->closing = true;
        FxView_RevokeDropTarget(v->client);
      }
      return 0;
    // This is the last message for the frame. The record is freed here, and v must not be used
    // after the break.
    case WM_NCDESTROY:
      if (v) {
        ReleaseTarget(v);
        delete v;
        g_view = nullptr;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(w, message, wp, lp);
}

void RegisterClasses() {
  // Window classes stay registered for the whole process, while the window may be opened many
  // times.
  static bool done = false;
  if (done) return;
  // The header and the page draw against the right edge: a new size paints them whole.
  static const FxWindowClass kClasses[] = {
      {kFrameClass, FrameProc, 0, COLOR_BTNFACE, IDC_ARROW},
      {kClientClass, ClientProc, CS_HREDRAW | CS_VREDRAW, COLOR_BTNFACE, IDC_ARROW},
      {kPageClass, PageProc, CS_HREDRAW | CS_VREDRAW, COLOR_BTNFACE, IDC_ARROW},
  };
  FxWindowFrame_RegisterClasses(kClasses, static_cast<int>(std::size(kClasses)));
  done = true;
}

// The id travels in the menu argument, as for any child window, and comes back in the low word of
// WM_COMMAND. Position and size are provisional until FxView_Layout runs.
HWND Button(HWND parent, int id, const wchar_t* text) {
  return CreateWindowExW(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, kButton, kButton, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

// On false some windows may already exist. The caller destroys the frame, which takes its children
// along. The frame is created without WS_VISIBLE, so nothing shows until FxView_Open has accepted
// a chain.
bool CreateWindows(FxViewRecord* v) {
  RegisterClasses();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HWND owner = ToolWindows_GetMainFrame();
  v->frame = CreateWindowExW(WS_EX_TOOLWINDOW, kFrameClass, FxText(IDS_FX_WINDOW_TITLE, L"Plug-In Chain"),
                             WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 100, 100, 520, 320, owner, nullptr, instance,
                             nullptr);
  if (!v->frame) return false;
  v->client = CreateWindowExW(WS_EX_CONTROLPARENT, kClientClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                              520, 320, v->frame, nullptr, instance, nullptr);
  v->strip = FxStrip_Create(v->client, kFxIdStrip, 0, 0, 10, 10);
  v->addButton = Button(v->client, kFxIdChooser, L"+");
  v->removeButton = Button(v->client, kFxIdRemove, L"\u00D7");
  SendMessageW(v->addButton, WM_SETFONT, reinterpret_cast<WPARAM>(FxViewWindowFont()), FALSE);
  SendMessageW(v->removeButton, WM_SETFONT, reinterpret_cast<WPARAM>(FxViewWindowFont()), FALSE);
  FxView_RegisterDropTarget(v->client);
  // The edge is the host's frame, outside the client area the page and its scroll bars use.
  v->pageHost = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_STATICEDGE, kPageClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL, 0, 0, 10, 10, v->client,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFxIdPageHost)), instance, nullptr);
  v->pageTabs = FxStrip_Create(v->client, kFxIdPageTabs, 0, 0, 10, 10);
  if (v->pageTabs) ShowWindow(v->pageTabs, SW_HIDE);
  // The preset row: its label, the combo box (a name to save is typed in it) and its buttons.
  v->presetLabel = CreateWindowExW(0, L"STATIC", FxText(IDS_FX_PRESET_LABEL, L"Preset:"),
                                   WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE, 0, 0, 10, 10, v->client, nullptr,
                                   instance, nullptr);
  v->presets = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                               0, 0, 10, 200, v->client, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFxIdPresets)),
                               instance, nullptr);
  v->savePreset = Button(v->client, kFxIdSavePreset, FxText(IDS_FX_SAVE_PRESET, L"Save Preset"));
  v->deletePreset = Button(v->client, kFxIdDeletePreset, FxText(IDS_FX_DELETE_PRESET, L"Delete Preset"));
  v->help = Button(v->client, kFxIdHelp, L"?");
  // These stay hidden until FxView_Layout finds vstRow set; save and delete then give up their
  // places to them.
  for (int i = 0; i < 4; ++i) {
    v->vstButtons[i] = Button(v->client, kVstButtons[i].id, kVstButtons[i].text);
    if (!v->vstButtons[i]) return false;
    ShowWindow(v->vstButtons[i], SW_HIDE);
    SendMessageW(v->vstButtons[i], WM_SETFONT, reinterpret_cast<WPARAM>(FxViewWindowFont()), FALSE);
  }
  for (HWND w : {v->presetLabel, v->presets, v->savePreset, v->deletePreset, v->help})
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(FxViewWindowFont()), FALSE);
  SendMessageW(v->presets, CB_LIMITTEXT, kPresetChars, 0);
  if (v->client && !FxView_CreateAutomationAndTips(v)) return false;
  return v->client && v->strip && v->addButton && v->removeButton && v->pageHost && v->pageTabs && v->presets &&
         v->savePreset && v->deletePreset && v->help;
}

// Takes the context and its graph as the window's target.
void TakeTarget(FxViewRecord* v, FxViewContext* context, CQzAudioGraph* graph) {
  // The references passed in are taken over without an AddRef, and the old ones are released
  // first. A caller that wants the old target back must hold references of its own before calling.
  ReleaseTarget(v);
  v->context = context;
  v->graph = graph;
  v->kind = KindOf(context);
  v->name[0] = 0;
  if (context) context->GetName(v->name, 260);
  v->changeCount = context ? context->GetChangeCount() : 0;
  // The strip's check boxes are enabled for tracks and events, and disabled for buses, FX sends
  // and an empty target.
  SendMessageW(v->strip, kFxStripEnableChecks, v->kind == kFxTargetTrack || v->kind == kFxTargetEvent, 0);
}

// Shift on its own asks for the chooser; Shift with Ctrl does not. The high bit of GetKeyState
// means the key is down, while the low bit is just its toggle state.
bool ShiftAsksForChooser(const FxViewOpenFlags& flags) {
  if (flags.ignoreShift) return false;
  return (GetKeyState(VK_SHIFT) & 0x8000) && !(GetKeyState(VK_CONTROL) & 0x8000);
}

}  // namespace

// Gives null from WM_DESTROY on, so that callers do not start work on a window being torn down.
// FxView_Window still returns the frame during that time.
FxViewRecord* FxView_Record() { return g_view && !g_view->closing ? g_view : nullptr; }

HWND FxView_Window() { return g_view ? g_view->frame : nullptr; }

// DestroyWindow sends its messages before it returns, so the record is already deleted and g_view
// null afterwards. Pointers from FxView_Record must not be kept across this call.
void FxView_Close() {
  if (g_view && g_view->frame) DestroyWindow(g_view->frame);
}

// Kinds outside 0 to 5 give -1, the same answer as nothing remembered.
int32_t FxView_RememberedIndex(int32_t kind) {
  if (kind == kFxTargetNone || kind < 0 || kind > 5) return -1;
  return g_remembered[kind];
}

// Returns the previous index, or -1 for a kind that has no slot. The index is stored unchecked;
// FxView_Open limits it to the chain's length when it is used.
int32_t FxView_RememberIndex(int32_t kind, int32_t index) {
  if (kind == kFxTargetNone || kind < 0 || kind > 5) return -1;
  const int32_t old = g_remembered[kind];
  g_remembered[kind] = index;
  return old;
}

BOOL FxView_GetState(FxViewState* state) {
  FxViewRecord* v = FxView_Record();
  if (!v || !state) return FALSE;
  // Done before the copy, so that the state describes the target as it is after the check. The
  // page index is reported as -1 when no page is shown, even if pageIndex holds a value.
  FxView_Revalidate(v);
  *state = FxViewState{v->kind, v->current, v->entries, v->context, v->strip, v->client,
                       static_cast<int32_t>(v->pages.size()), v->page ? v->pageIndex : -1, v->pageTabs, v->presets};
  return TRUE;
}

namespace {

// Measures with the font the controls use; a fresh device context would have the system font
// selected and give other widths.
int TextWidth(HWND w, const wchar_t* text) {
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, FxViewWindowFont());
  SIZE size{};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  return size.cx;
}

// Where the page area begins in the client window.
struct PageAreaTop {
  int top;       // the page tabs, or the page host without them
  int hostTop;
  int tabs;      // the tabs' height, 0 without them
};

// Repeats the row arithmetic of FxView_Layout, so a change to the row's height or gaps belongs in
// both. With a strip 40 high and a combo no taller than 24, top is 28 + 40 + 2 + 9 + 24 + 7 = 110.
// Two or more pages with one shown add tabs of 40, and the host starts at 150.
PageAreaTop PageTop(FxViewRecord* v) {
  const bool strip = v->kind != kFxTargetNone;
  const int stripHeight = strip ? FxStrip_PreferredHeight(v->client) : 0;
  RECT combo{};
  GetWindowRect(v->presets, &combo);
  const int row = std::max<int>(kButton, combo.bottom - combo.top);
  const int top = kHeader + stripHeight + 2 + kPresetTop + row + kMargin;
  const int tabs = v->page && v->pages.size() > 1 ? FxStrip_PreferredHeight(v->client) : 0;
  return PageAreaTop{top, top + tabs, tabs};
}

}  // namespace

void FxView_Layout(FxViewRecord* v) {
  RECT r{};
  GetClientRect(v->client, &r);
  const int width = r.right;
  // At a width of 520 the add button covers 465 to 489 and the remove button 491 to 515, which
  // leaves a gap of 2.
  MoveWindow(v->addButton, width - 2 * kButton - kMargin, 2, kButton, kButton, TRUE);
  MoveWindow(v->removeButton, width - kButton - kMargin + 2, 2, kButton, kButton, TRUE);
  const int automationWidth = TextWidth(v->client, FxText(IDS_FX_AUTOMATION, L"FX Automation")) + 16;
  const int automationLeft = width - 2 * kButton - kMargin - kRowGap - automationWidth;
  MoveWindow(v->automation, automationLeft, 2, automationWidth, kButton, TRUE);
  MoveWindow(v->sendMute, kMargin, 2, kButton, kButton, TRUE);
  MoveWindow(v->sendSolo, kMargin + kButton + kRowGap, 2, kButton, kButton, TRUE);
  const bool strip = v->kind != kFxTargetNone;
  const int stripHeight = strip ? FxStrip_PreferredHeight(v->client) : 0;
  ShowWindow(v->strip, strip ? SW_SHOWNA : SW_HIDE);
  ShowWindow(v->pageHost, strip ? SW_SHOWNA : SW_HIDE);
  MoveWindow(v->strip, 1, kHeader, width - 2, stripHeight, TRUE);

  // The preset row: label, combo, then the buttons 2 pixels apart.
  const int rowTop = kHeader + stripHeight + 2 + kPresetTop;
  RECT comboRect{};
  // For a drop-down combo this is the height of the closed box, without its list.
  GetWindowRect(v->presets, &comboRect);
  const int rowHeight = std::max<int>(kButton, comboRect.bottom - comboRect.top);
  const int edit = comboRect.bottom - comboRect.top;
  const int label = TextWidth(v->client, FxText(IDS_FX_PRESET_LABEL, L"Preset:")) + 6;
  // The row's own buttons: save and delete, or the VST row's four.
  struct RowButton {
    HWND window;
    int width;
  };
  std::vector<RowButton> rowButtons;
  if (v->vstRow) {
    for (int i = 0; i < 4; ++i)
      rowButtons.push_back({v->vstButtons[i], TextWidth(v->client, kVstButtons[i].text) + kVstButtonPadding});
  } else {
    rowButtons.push_back({v->savePreset, TextWidth(v->client, FxText(IDS_FX_SAVE_PRESET, L"Save Preset")) + 16});
    rowButtons.push_back({v->deletePreset, TextWidth(v->client, FxText(IDS_FX_DELETE_PRESET, L"Delete Preset")) + 16});
  }
  const bool bypassShown = v->automationBypass && IsWindowVisible(v->automationBypass);
  const int bypassWidth =
      bypassShown ? TextWidth(v->client, FxText(IDS_FX_AUTOMATION_BYPASS, L"Bypass FX Automation")) + 16 + kRowGap : 0;
  // Each button brings one gap with it, so the row ends exactly at the right margin. With width
  // 520, label 46, buttons of 82 and 90 and no bypass button, the sum is 26 + 84 + 92 = 202 and
  // the combo gets 520 - 14 - 46 - 202 = 258. The help button then covers 489 to 513. Below 60 the
  // combo stops shrinking and the buttons run past the edge.
  int buttons = bypassWidth + kButton + kRowGap;
  for (const RowButton& b : rowButtons) buttons += b.width + kRowGap;
  const int comboWidth = std::max(60, width - 2 * kMargin - label - buttons);
  int x = kMargin;
  for (HWND w : {v->presetLabel, v->presets, v->help}) ShowWindow(w, strip ? SW_SHOWNA : SW_HIDE);
  for (HWND w : {v->savePreset, v->deletePreset}) ShowWindow(w, strip && !v->vstRow ? SW_SHOWNA : SW_HIDE);
  for (HWND w : v->vstButtons) ShowWindow(w, strip && v->vstRow ? SW_SHOWNA : SW_HIDE);
  MoveWindow(v->presetLabel, x, rowTop, label, rowHeight, TRUE);
  x += label;
  // The height given to a drop-down combo includes its list: a box of 21 with items of 13 is set
  // to 21 + 20 * 13 = 281 and still looks 21 high when closed.
  MoveWindow(v->presets, x, rowTop, comboWidth, edit + kComboItems * SendMessageW(v->presets, CB_GETITEMHEIGHT, 0, 0), TRUE);
  x += comboWidth + kRowGap;
  for (const RowButton& b : rowButtons) {
    MoveWindow(b.window, x, rowTop, b.width, rowHeight, TRUE);
    x += b.width + kRowGap;
  }
  if (bypassShown) {
    // bypassWidth already contains its gap, so the gap is taken off for the button and left in for
    // the step to the next one.
    MoveWindow(v->automationBypass, x, rowTop, bypassWidth - kRowGap, rowHeight, TRUE);
    x += bypassWidth;
  }
  MoveWindow(v->help, x, rowTop, kButton, rowHeight, TRUE);

  // The page tabs, then the page host sized to the largest page, clipped to the window.
  const PageAreaTop area = PageTop(v);
  ShowWindow(v->pageTabs, strip && area.tabs ? SW_SHOWNA : SW_HIDE);
  MoveWindow(v->pageTabs, kMargin, area.top, width - 2 * kMargin, area.tabs ? area.tabs : 1, TRUE);
  MoveWindow(v->pageHost, kMargin, area.hostTop, width - 2 * kMargin,
             r.bottom - area.hostTop - kMargin > 20 ? r.bottom - area.hostTop - kMargin : 20, TRUE);
  InvalidateRect(v->client, nullptr, TRUE);
}

// Sizes the frame so that the largest page fits without scroll bars. With exact false the window
// can grow but not shrink; with exact true it takes the wanted size either way. Without a page
// size nothing happens.
void FxView_FitToPages(FxViewRecord* v, bool exact) {
  if (!v || !v->frame || v->pageSize.cx <= 0 || v->pageSize.cy <= 0) return;
  // The host's edge around the page (its scroll bars go once the page fits).
  RECT edge{};
  AdjustWindowRectEx(&edge, static_cast<DWORD>(GetWindowLongW(v->pageHost, GWL_STYLE)) & ~(WS_HSCROLL | WS_VSCROLL), FALSE,
                     static_cast<DWORD>(GetWindowLongW(v->pageHost, GWL_EXSTYLE)));
  const int edgeX = edge.right - edge.left, edgeY = edge.bottom - edge.top;
  const PageAreaTop area = PageTop(v);
  // This is a client size. For a page of 400 by 300, an edge of 2 in all and hostTop 110, it is
  // 400 + 2 + 14 = 416 wide and 110 + 300 + 2 + 7 = 419 high.
  RECT want{0, 0, v->pageSize.cx + edgeX + 2 * kMargin, area.hostTop + v->pageSize.cy + edgeY + kMargin};
  RECT now{};
  GetClientRect(v->frame, &now);
  if (!exact) {
    want.right = std::max(want.right, now.right);
    want.bottom = std::max(want.bottom, now.bottom);
  }
  if (want.right == now.right && want.bottom == now.bottom) return;
  // SetWindowPos takes outer sizes, so the caption and borders are added to the client size here.
  AdjustWindowRectEx(&want, static_cast<DWORD>(GetWindowLongW(v->frame, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(v->frame, GWL_EXSTYLE)));
  SetWindowPos(v->frame, nullptr, 0, 0, want.right - want.left, want.bottom - want.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The caption stays on the desktop.
  RECT frame{}, desk{};
  GetWindowRect(v->frame, &frame);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &desk, 0);
  // A frame 500 wide at 1700 on a desktop ending at 1920 moves to 1420. If the frame is wider than
  // the desktop, the outer max wins and its left edge stays in view.
  if (frame.top < desk.top || frame.right > desk.right)
    SetWindowPos(v->frame, nullptr, std::max(desk.left, std::min<LONG>(frame.left, desk.right - (frame.right - frame.left))),
                 std::max(desk.top, frame.top), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Besides enabling the buttons, this sets the note that PageProc draws. The text names the plug-in
// and is emptied again when a page exists. The host paints the text itself, so it has to be
// invalidated after the change.
void FxView_UpdateButtons(FxViewRecord* v) {
  FxView_UpdateAutomationButton(v);
  EnableWindow(v->addButton, v->kind != kFxTargetNone);
  EnableWindow(v->removeButton, v->kind != kFxTargetNone && v->entries > 0);
  wchar_t page[260] = {};
  if (v->kind != kFxTargetNone && v->current >= 0) {
    wchar_t name[64];
    FxChain_PlugInDisplayName(v->graph, v->current, name, 64);
    swprintf(page, 260, L"%ls: %ls", name, FxText(IDS_FX_NO_PAGES, L"no property page"));
    if (v->page) page[0] = 0;
  }
  SetWindowTextW(v->pageHost, page);
  InvalidateRect(v->pageHost, nullptr, TRUE);
}

void FxView_ShowNoContext(FxViewRecord* v) {
  // Has to come before TakeTarget, which drops the old context and graph along with the snapshot.
  FxView_CommitPending(v);
  TakeTarget(v, nullptr, nullptr);
  v->kind = kFxTargetNone;
  wcscpy(v->name, FxText(IDS_FX_NO_CONTEXT, L"(none)"));
  v->entries = 0;
  FxStripEntries none{};
  none.size = sizeof none;
  SendMessageW(v->strip, kFxStripSetEntries, 0, reinterpret_cast<LPARAM>(&none));
  UpdateTitle(v);
  FxView_UpdateButtons(v);
  FxView_Layout(v);
}

// Takes over the caller's reference to the context, on failure as well. S_FALSE means the new
// chain was not shown: an earlier target is back in place, or a window made for this call is gone
// again.
HRESULT FxView_Open(FxViewContext* context, const FxViewOpenFlags& flags) {
  if (!context) return E_POINTER;
  CQzAudioGraph* graph = context->GetGraph();
  if (!graph) {
    context->Release();
    return E_UNEXPECTED;
  }
  const bool created = g_view == nullptr;
  if (created) {
    g_view = new FxViewRecord();
    if (!CreateWindows(g_view)) {
      graph->Release();
      context->Release();
      // Destroying the frame runs WM_NCDESTROY, which deletes the record and clears g_view, so the
      // delete below then acts on null. It does its work when the frame itself could not be
      // created.
      if (g_view->frame) DestroyWindow(g_view->frame);
      delete g_view;
      g_view = nullptr;
      return E_FAIL;
    }
  }
  FxViewRecord* v = g_view;
  FxView_CommitPending(v);
  // The old target stays until the new chain is known to hold plug-ins.
  FxViewContext* oldContext = v->context;
  CQzAudioGraph* oldGraph = v->graph;
  const int32_t oldKind = v->kind;
  const int32_t oldCurrent = v->current;
  // TakeTarget releases the record's own references; these extra ones keep the old target alive in
  // case it has to come back.
  if (oldContext) oldContext->AddRef();
  if (oldGraph) oldGraph->AddRef();
  TakeTarget(v, context, graph);

  int32_t chosen = -1;
  const bool chooser = flags.forceChooser || graph->Count() == 0 || ShiftAsksForChooser(flags);
  bool accepted = false;
  if (chooser) accepted = FxView_RunChooser(v, &chosen) != FALSE;
  // An FX send the chooser left without effects is gone, and the window let go of it.
  const bool sendRemoved = v->graph != graph;
  // sendRemoved is tested first, so that graph is not called once the window has let go of it.
  // Cancelling the chooser on a chain that holds plug-ins does not end here: that chain is shown
  // as usual.
  if (sendRemoved || (graph->Count() == 0 && chooser && !accepted)) {
    // Cancelled on an empty chain: nothing new to show.
    if (created) {
      if (oldContext) oldContext->Release();
      if (oldGraph) oldGraph->Release();
      // This deletes the record, so v is not to be touched after it.
      DestroyWindow(v->frame);
      return S_FALSE;
    }
    // The extra references pass to the record here, which is why this path does not release them.
    TakeTarget(v, oldContext, oldGraph);
    v->kind = oldKind;
    UpdateTitle(v);
    FxView_FillStrip(v);
    FxView_SelectPlugIn(v, oldCurrent);
    FxView_Layout(v);
    return S_FALSE;
  }
  if (oldContext) oldContext->Release();
  if (oldGraph) oldGraph->Release();

  // The order is the plug-in just chosen, then the caller's index, then the remembered one, then
  // 0. A remembered 5 on a chain of 3 becomes 2.
  int32_t index = flags.initialIndex;
  if (accepted && chosen >= 0) index = chosen;
  if (index < 0) index = FxView_RememberedIndex(v->kind);
  if (index >= graph->Count()) index = graph->Count() - 1;
  if (index < 0) index = 0;
  // An index that came from memory or the default is not written back, so limiting it to a short
  // chain does not lose the remembered position.
  if (flags.initialIndex >= 0 || accepted) FxView_RememberIndex(v->kind, index);
  UpdateTitle(v);
  FxView_FillStrip(v);
  v->current = -1;
  FxView_SelectPlugIn(v, graph->Count() > 0 ? index : -1);
  FxView_Layout(v);
  // A new window is shown even without activate, but does not take the focus. An existing one is
  // left as it is unless activate is set.
  if (created || flags.activate) ShowWindow(v->frame, flags.activate ? SW_SHOW : SW_SHOWNOACTIVATE);
  if (flags.activate) SetForegroundWindow(v->frame);
  return S_OK;
}
