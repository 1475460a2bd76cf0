#include "motion/trackmotionwindow/trackmotionwindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <new>

#include <commctrl.h>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/toolwindows.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "motion/modelview/modelview.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotion/trackmotioneval.h"

const wchar_t kTrackMotionWindowClass[] = L"Tavro.Class.TrackMotion";

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kRefreshMotion = 0x40000;
constexpr uint32_t kRefreshMotionKeyframes = 0x800;
constexpr uint32_t kViewStyle = 0x27B;
constexpr int kGap = 4;
constexpr int kButtonW = 34, kBarH = 24;
constexpr int kPaneWidth = 220, kRowH = 22, kLabelW = 92;
constexpr int kCmdRowFirst = 2000;

TrackMotionWindow* g_window = nullptr;
TrackMotionMenuChooser g_chooser = nullptr;

const wchar_t* Text(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

struct ButtonDef {
  uint32_t bit;
  const wchar_t* label;
};
constexpr ButtonDef kButtons[11] = {{kTmRotate, L"Rot"},        {kTmSnap, L"Snap"},        {kTmObjectSpace, L"Obj"},
                                    {kTmNoMoveX, L"-X"},        {kTmNoMoveY, L"-Y"},       {kTmNoMoveZ, L"-Z"},
                                    {kTmLockAspect, L"Asp"},    {kTmScaleCentre, L"Ctr"},  {kTmNoScaleX, L"sX"},
                                    {kTmNoScaleY, L"sY"},       {kTmNoScaleZ, L"sZ"}};

enum Field : int { kPosX, kPosY, kPosZ, kSizeW, kSizeH, kSizeD, kRotX, kRotY, kRotZ, kPivX, kPivY, kPivZ, kFields };
const wchar_t* const kFieldNames[kFields] = {L"Position X", L"Position Y", L"Position Z", L"Width",  L"Height",  L"Depth",
                                             L"Rotation X", L"Rotation Y", L"Rotation Z", L"Pivot X", L"Pivot Y", L"Pivot Z"};

// Layouts: view types and their places (per mille of the view area).
struct LayoutView {
  int32_t type;
  RECT place;
};
const LayoutView kLayouts[7][4] = {
    {{5, {0, 0, 1000, 1000}}},
    {{7, {0, 0, 1000, 1000}}},
    {{2, {0, 0, 500, 1000}}, {7, {500, 0, 1000, 1000}}},
    {{2, {0, 0, 1000, 500}}, {7, {0, 500, 1000, 1000}}},
    {{2, {0, 0, 500, 500}}, {1, {500, 0, 1000, 500}}, {7, {0, 500, 1000, 1000}}},
    {{2, {0, 0, 500, 500}}, {5, {500, 0, 1000, 500}}, {3, {0, 500, 500, 1000}}, {7, {500, 500, 1000, 1000}}},
    {{2, {0, 0, 333, 350}}, {1, {333, 0, 667, 350}}, {5, {667, 0, 1000, 350}}, {7, {0, 350, 1000, 1000}}},
};

QZPROJECT* ProjectOf(const TrackMotionWindow* w) { return w && w->track ? w->track->project : nullptr; }

double FrameAspect(const TrackMotionWindow* w) {
  return w->track && !w->parent ? TrackMotion_ProjectAspect(ProjectOf(w)) : 1.0;
}

void RefreshFlags() { RefreshFlags_Or(REFRESH_WORD_UI, kRefreshMotion | kRefreshMotionKeyframes); }

void CALLBACK BoxCallback(HWND view, const tBOUNDINGEDITBOX* box, uint32_t mask, void* cookie, int phase);

// The set lives in the track and is replaced when an undo step restores the
// track, so it is read from the track on every use.
TrackMotionData* Resolve(TrackMotionWindow* w) {
  if (!w->track) return w->set = nullptr;
  auto* set = static_cast<TrackMotionData*>(w->track->video.blocks[w->parent ? 1 : 0].motion);
  if (set && !TrackMotion_IsPresent(set)) set = nullptr;
  return w->set = set;
}

void PushBox(TrackMotionWindow* w, HWND except) {
  Resolve(w);
  w->shownSet = w->set;
  w->shownRevision = w->set ? w->set->revision : 0;
  tBOUNDINGEDITBOX box, parentBox;
  TrackMotionWindow_CurrentBox(w, &box);
  const bool fxRow = w->row != kTrackMotionRowPosition && w->set;
  if (fxRow)
    TrackMotion_GetBoxAt(&parentBox, ProjectOf(w), w->set, w->parent, kTrackMotionRowPosition, w->cursor, FALSE, 0.0);
  for (HWND v : w->views)
    if (v && v != except) ModelView_SetEditBox(v, &box, fxRow ? &parentBox : nullptr, BoxCallback, w);
}

void RefreshPane(TrackMotionWindow* w) {
  if (!w->pane || w->paneUpdating) return;
  Resolve(w);
  w->paneUpdating = true;
  tBOUNDINGEDITBOX b;
  TrackMotionWindow_CurrentBox(w, &b);
  const double v[kFields] = {b.position.x, b.position.y, b.position.z, 2 * b.size.x, 2 * b.size.y, 2 * b.size.z,
                             b.rotation.x * 180 / kPi, b.rotation.y * 180 / kPi, b.rotation.z * 180 / kPi,
                             b.centreOffset.x, b.centreOffset.y, b.centreOffset.z};
  for (int f = 0; f < kFields; ++f) {
    if (GetFocus() == w->paneEdits[f]) continue;
    wchar_t text[64];
    swprintf(text, 64, w->set ? L"%.6g" : L"", v[f]);
    SetWindowTextW(w->paneEdits[f], text);
  }
  w->paneUpdating = false;
}

// Stores the box at the cursor (shadow and glow relative to the position box).
bool StoreBox(TrackMotionWindow* w, const tBOUNDINGEDITBOX& box) {
  if (!Resolve(w)) return false;
  TrackMotion_SetKeyframeBox(w->set, w->row, w->cursor, &box, TRUE);
  w->set->revision = std::max(1, w->set->revision + 1);
  return true;
}

bool BeginStep(TrackMotionWindow* w) {
  if (!Resolve(w) || w->stepOpen) return false;
  if (FAILED(UndoBegin(ProjectOf(w), kTmUndoOp, Text(17199, L"Track Motion")))) return false;
  UndoRecordTrack(ProjectOf(w), w->track, kUndoKindVideoTrackData, 0);
  w->stepOpen = true;
  return true;
}

void EndStep(TrackMotionWindow* w, bool commit) {
  if (!w->stepOpen) return;
  if (commit) UndoMarkModified(ProjectOf(w));
  UndoEnd(ProjectOf(w), commit ? FALSE : TRUE);
  w->stepOpen = false;
}

// One complete edit of the box: one undo step.
HRESULT EditBox(TrackMotionWindow* w, const tBOUNDINGEDITBOX& box) {
  if (!BeginStep(w)) return E_FAIL;
  const bool ok = StoreBox(w, box);
  EndStep(w, ok);
  PushBox(w, nullptr);
  RefreshPane(w);
  RefreshFlags();
  return ok ? S_OK : E_FAIL;
}

void CALLBACK BoxCallback(HWND view, const tBOUNDINGEDITBOX* box, uint32_t /*mask*/, void* cookie, int phase) {
  auto* w = static_cast<TrackMotionWindow*>(cookie);
  if (!w || !Resolve(w)) return;
  switch (phase) {
    case kMvPhaseOnce:
      return;
    case kMvPhaseBegin:
      if (!BeginStep(w)) return;
      StoreBox(w, *box);
      return;
    case kMvPhaseStep:
      if (!w->stepOpen && !BeginStep(w)) return;
      StoreBox(w, *box);
      break;
    case kMvPhaseEnd: {
      StoreBox(w, *box);
      EndStep(w, true);
      break;
    }
    case kMvPhaseCancel:
      StoreBox(w, *box);
      EndStep(w, false);
      PushBox(w, nullptr);
      break;
    default: return;
  }
  PushBox(w, view);
  RefreshPane(w);
  RefreshFlags();
}

void InitView(TrackMotionWindow* w, int i) {
  HWND v = w->views[i];
  if (!v) return;
  ModelView_SetStyle(v, kViewStyle, 0xFFFF);
  ModelView_SetViewType(v, w->viewTypes[i], FrameAspect(w), nullptr, nullptr, nullptr);
  ModelView_SetConstraints(v, w->state, 0xFFFFFFFF);
  ModelView_SetViewValues(v, nullptr, &w->grid, nullptr, nullptr, nullptr, nullptr, &w->snapAngle);
}

void Layout(TrackMotionWindow* w) {
  RECT c;
  GetClientRect(w->window, &c);
  int x = kGap;
  for (HWND b : w->rowButtons) {
    MoveWindow(b, x, kGap, 70, kBarH - 2, TRUE);
    x += 72;
  }
  x += 8;
  for (int i = 0; i < 11; ++i) {
    if (!IsWindowVisible(w->buttons[i])) continue;
    MoveWindow(w->buttons[i], x, kGap, kButtonW, kBarH - 2, TRUE);
    x += kButtonW + 1;
  }
  const int top = kGap + kBarH + kGap;
  MoveWindow(w->pane, kGap, top, kPaneWidth, std::max(0L, c.bottom - top - kGap), TRUE);
  for (int f = 0; f < kFields; ++f) MoveWindow(w->paneEdits[f], kLabelW, 4 + f * kRowH, kPaneWidth - kLabelW - 6, kRowH - 3, TRUE);
  const RECT area{kGap + kPaneWidth + kGap, top, c.right - kGap, c.bottom - kGap};
  const double aw = area.right - area.left, ah = area.bottom - area.top;
  for (int i = 0; i < 4; ++i) {
    const RECT& f = w->viewFractions[i];
    if (!w->viewTypes[i] || f.right <= f.left || aw <= 0 || ah <= 0) {
      ShowWindow(w->views[i], SW_HIDE);
      continue;
    }
    auto edge = [&](int per, double size, int origin, bool low) {
      const double v = origin + size * per / 1000.0;
      if (per == 0 || per == 1000) return static_cast<int>(v);
      return static_cast<int>(low ? v + kGap / 2 : v - kGap / 2);
    };
    const int l = edge(f.left, aw, area.left, true), t = edge(f.top, ah, area.top, true);
    const int r = edge(f.right, aw, area.left, false), b = edge(f.bottom, ah, area.top, false);
    MoveWindow(w->views[i], l, t, std::max(1, r - l), std::max(1, b - t), TRUE);
    ShowWindow(w->views[i], SW_SHOWNA);
  }
}

void ApplyLayout(TrackMotionWindow* w, int layout) {
  w->layout = std::clamp(layout, 0, 6);
  for (int i = 0; i < 4; ++i) {
    w->viewTypes[i] = kLayouts[w->layout][i].type;
    w->viewFractions[i] = kLayouts[w->layout][i].place;
    InitView(w, i);
  }
  PushBox(w, nullptr);
  Layout(w);
}

void SyncButtons(TrackMotionWindow* w) {
  const bool threeD = TrackMotionWindow_Is3D(w);
  for (int i = 0; i < 11; ++i) {
    const bool zButton = kButtons[i].bit == kTmNoMoveZ || kButtons[i].bit == kTmNoScaleZ;
    ShowWindow(w->buttons[i], zButton && !threeD ? SW_HIDE : SW_SHOWNA);
    SendMessageW(w->buttons[i], BM_SETCHECK, (w->state & kButtons[i].bit) ? BST_CHECKED : BST_UNCHECKED, 0);
    EnableWindow(w->buttons[i], w->set != nullptr);
  }
  for (int r = 0; r < 3; ++r) {
    SendMessageW(w->rowButtons[r], BM_SETCHECK, r == w->row ? BST_CHECKED : BST_UNCHECKED, 0);
    ShowWindow(w->rowButtons[r], r == 0 || !threeD ? SW_SHOWNA : SW_HIDE);
  }
  for (HWND v : w->views) ModelView_SetConstraints(v, w->state, 0xFFFFFFFF);
  Layout(w);
}

void SwitchMode(TrackMotionWindow* w) {
  if (TrackMotionWindow_Is3D(w)) {
    w->state &= ~kTmNoRotateXY;
    SyncButtons(w);
    ApplyLayout(w, w->layout3D);
  } else {
    w->state |= kTmNoRotateXY;
    SyncButtons(w);
    ApplyLayout(w, 0);
  }
}

void SetSource(TrackMotionWindow* w, QZTRACK* track, bool parent) {
  if (w->stepOpen) EndStep(w, true);
  w->track = track;
  w->parent = parent;
  w->set = nullptr;
  if (track) {
    void*& motion = track->video.blocks[parent ? 1 : 0].motion;
    if (!motion) {
      auto* set = new (std::nothrow) TrackMotionData{};
      if (set && SUCCEEDED(TrackMotion_Init(set, track, parent ? 1.0 : TrackMotion_ProjectAspect(track->project),
                                            parent, TRUE))) {
        motion = set;
      } else {
        delete set;
      }
    }
    w->set = static_cast<TrackMotionData*>(motion);
    if (w->set && !TrackMotion_IsPresent(w->set)) w->set = nullptr;
    w->row = w->set ? std::clamp(w->set->selectedRow, 0, 2) : 0;
    wchar_t title[200];
    wchar_t name[120] = L"";
    if (track->name) lstrcpynW(name, track->name, 120);
    swprintf(title, 200, parent ? L"%ls: Parent Motion - %ls" : L"%ls: %ls", Text(17309, L"Track Motion"), name);
    SetWindowTextW(w->window, title);
  }
  SwitchMode(w);
  RefreshPane(w);
}

HWND MakeChild(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, DWORD ex = 0) {
  HWND h = CreateWindowExW(ex, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (h && QzGetUIFont(100)) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(QzGetUIFont(100)), FALSE);
  return h;
}

LRESULT CALLBACK PaneProc(HWND pane, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) return SendMessageW(GetParent(pane), message, wParam, lParam);
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(pane, &ps);
    RECT r;
    GetClientRect(pane, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (int f = 0; f < kFields; ++f) TextOutW(dc, 4, 6 + f * kRowH, kFieldNames[f], lstrlenW(kFieldNames[f]));
    SelectObject(dc, old);
    EndPaint(pane, &ps);
    return 0;
  }
  return DefWindowProcW(pane, message, wParam, lParam);
}

bool Create(TrackMotionWindow* w, HWND window) {
  w->window = window;
  SetTimer(window, 1, 200, nullptr);
  HINSTANCE inst = GetModuleHandleW(nullptr);
  if (!ModelViewClassInitialize(inst, kModelViewClass)) return false;
  for (int i = 0; i < 4; ++i)
    if (!(w->views[i] = CreateWindowExW(WS_EX_CLIENTEDGE, kModelViewClass, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP,
                                        0, 0, 10, 10, window,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTmViewFirstId + i)), inst, nullptr)))
      return false;
  static const wchar_t* kRows[3] = {L"Position", L"2D Shadow", L"2D Glow"};
  for (int r = 0; r < 3; ++r)
    if (!(w->rowButtons[r] = MakeChild(window, L"BUTTON", kRows[r], BS_CHECKBOX | BS_PUSHLIKE, kCmdRowFirst + r)))
      return false;
  for (int i = 0; i < 11; ++i)
    if (!(w->buttons[i] = MakeChild(window, L"BUTTON", kButtons[i].label, BS_CHECKBOX | BS_PUSHLIKE,
                                    static_cast<int>(1100 + i))))
      return false;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = PaneProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"Tavro.Class.TrackMotion.Pane";
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  w->pane = CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10, window,
                            nullptr, inst, nullptr);
  if (!w->pane) return false;
  for (int f = 0; f < kFields; ++f)
    if (!(w->paneEdits[f] = MakeChild(w->pane, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, kTmPaneFirstId + f,
                                      WS_EX_CLIENTEDGE)))
      return false;
  return true;
}

void ApplyPaneValue(TrackMotionWindow* w, int field) {
  if (w->paneUpdating || !Resolve(w)) return;
  wchar_t text[64] = L"";
  GetWindowTextW(w->paneEdits[field], text, 64);
  wchar_t* end = nullptr;
  const double v = std::wcstod(text, &end);
  if (end == text || !std::isfinite(v)) {
    RefreshPane(w);
    return;
  }
  tBOUNDINGEDITBOX b;
  TrackMotionWindow_CurrentBox(w, &b);
  double* target[kFields] = {&b.position.x, &b.position.y, &b.position.z, &b.size.x, &b.size.y, &b.size.z,
                             &b.rotation.x, &b.rotation.y, &b.rotation.z, &b.centreOffset.x, &b.centreOffset.y,
                             &b.centreOffset.z};
  double value = v;
  if (field >= kSizeW && field <= kSizeD) value = v / 2;
  if (field >= kRotX && field <= kRotZ) value = v * kPi / 180;
  if (*target[field] == value) return;
  *target[field] = value;
  EditBox(w, b);
}

void ViewMenu(TrackMotionWindow* w, int view, POINT screen) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  const struct {
    int id;
    UINT text;
    const wchar_t* fallback;
  } kItems[] = {{kTmCmdRestoreView, 1945, L"Restore View"},     {kTmCmdMatchCamera, 1946, L"Match Project Camera"},
                {0, 0, nullptr},                                {kTmCmdRestoreBox, 1947, L"Restore Box"},
                {kTmCmdRestoreRotation, 1948, L"Restore Rotation"}, {kTmCmdRestoreSize, 1949, L"Restore Size"},
                {kTmCmdRestoreCentre, 1950, L"Restore Center"},  {0, 0, nullptr},
                {kTmCmdFlipH, 1951, L"Flip Horizontal"},        {kTmCmdFlipV, 1952, L"Flip Vertical"},
                {kTmCmdMatchOutput, 1953, L"Match Output Aspect"}, {kTmCmdSquare, 1954, L"Make Square Aspect"}};
  for (const auto& item : kItems) {
    if (!item.id) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    if (item.id == kTmCmdMatchCamera && w->viewTypes[view] != kViewPerspective) continue;
    if ((item.id == kTmCmdMatchOutput || item.id == kTmCmdSquare) && w->row != kTrackMotionRowPosition) continue;
    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(item.id), Text(item.text, item.fallback));
  }
  const int id = g_chooser ? g_chooser(menu, w->window, screen)
                           : static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y, 0,
                                                             w->window, nullptr));
  DestroyMenu(menu);
  if (id > 0) TrackMotionWindow_RunCommand(w, id, view);
}

LRESULT OnNotify(TrackMotionWindow* w, const NMHDR* n) {
  const int view = static_cast<int>(n->idFrom) - kTmViewFirstId;
  if (view < 0 || view > 3) return 0;
  tBOUNDINGEDITBOX b, def;
  switch (static_cast<int>(n->code)) {
    case static_cast<int>(NM_SETFOCUS):
      w->activeView = view;
      return 0;
    case MVN_CONTEXTMENU:
    case MVN_CONTEXTMENU_BACKGROUND: {
      const auto* mv = reinterpret_cast<const ModelViewNotify*>(n);
      ViewMenu(w, view, {mv->words[0], mv->words[1]});
      return 0;
    }
    case MVN_DBLCLK_BOX:
      TrackMotionWindow_CurrentBox(w, &b);
      TrackMotion_DefaultBox(&def, w->row, w->parent, ProjectOf(w));
      b.position.x = def.position.x - b.centreOffset.x;
      b.position.y = def.position.y - b.centreOffset.y;
      b.position.z = def.position.z - b.centreOffset.z;
      EditBox(w, b);
      return 0;
    case MVN_DBLCLK_RING:
      TrackMotionWindow_CurrentBox(w, &b);
      TrackMotion_DefaultBox(&def, w->row, w->parent, ProjectOf(w));
      b.rotation = def.rotation, b.orientation = def.orientation;
      EditBox(w, b);
      return 0;
    case MVN_DBLCLK_PIVOT: {
      TrackMotionWindow_CurrentBox(w, &b);
      TrackMotion_DefaultBox(&def, w->row, w->parent, ProjectOf(w));
      // The box turns about its pivot into the same place, then the pivot resets.
      QZMATRIXDP m;
      QzMatrixDP_MakeIdentity(&m);
      const QZVECTORDP x{1, 0, 0, 0}, y{0, 1, 0, 0}, z{0, 0, 1, 0};
      QzMatrixDP_Rotate(&m, &x, b.rotation.x);
      QzMatrixDP_Rotate(&m, &y, b.rotation.y);
      QzMatrixDP_Rotate(&m, &z, b.rotation.z);
      QZVECTORDP off{-b.centreOffset.x, -b.centreOffset.y, -b.centreOffset.z, 0};
      QzMatrixDP_TransformInPlace(&off, &m);
      b.position.x += b.centreOffset.x + off.x;
      b.position.y += b.centreOffset.y + off.y;
      b.position.z += b.centreOffset.z + off.z;
      b.centreOffset = def.centreOffset;
      EditBox(w, b);
      return 0;
    }
    default: return 0;
  }
}

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* w = reinterpret_cast<TrackMotionWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE:
      w = static_cast<TrackMotionWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
      return Create(w, window) ? 0 : -1;
    case WM_SIZE:
      if (w) Layout(w);
      return 0;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(window, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_NOTIFY:
      if (w) return OnNotify(w, reinterpret_cast<const NMHDR*>(lParam));
      break;
    case WM_COMMAND: {
      if (!w) break;
      const int id = LOWORD(wParam);
      if (id >= kTmPaneFirstId && id < kTmPaneFirstId + kFields) {
        if (HIWORD(wParam) == EN_KILLFOCUS) ApplyPaneValue(w, id - kTmPaneFirstId);
        return 0;
      }
      if (id >= kCmdRowFirst && id < kCmdRowFirst + 3) {
        TrackMotionWindow_SetRow(w, id - kCmdRowFirst);
        return 0;
      }
      if (id >= 1100 && id < 1111) {
        w->state ^= kButtons[id - 1100].bit;
        // The pivot can be dragged while not editing in object space.
        if (kButtons[id - 1100].bit == kTmObjectSpace)
          w->state = (w->state & ~static_cast<uint32_t>(kTmPivot)) | ((w->state & kTmObjectSpace) ? 0u : static_cast<uint32_t>(kTmPivot));
        SyncButtons(w);
        return 0;
      }
      TrackMotionWindow_RunCommand(w, id, w->activeView);
      return 0;
    }
    case WM_KEYDOWN:
      if (w && (GetKeyState(VK_CONTROL) < 0) && (wParam == 'Z' || wParam == 'Y')) {
        const UINT cmd = (wParam == 'Y' || GetKeyState(VK_SHIFT) < 0) ? CMD_EDIT_REDO : CMD_EDIT_UNDO;
        if (HWND frame = ToolWindows_GetMainFrame()) PostMessageW(frame, WM_COMMAND, cmd, 0);
        return 0;
      }
      return 1;
    case WM_GETMINMAXINFO:
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {100, 200};
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_TIMER:
      // An undo step or a script may have replaced or changed the set.
      if (w && !w->stepOpen && w->track) {
        const TrackMotionData* before = w->shownSet;
        const int revision = w->shownRevision;
        if (Resolve(w) != before || (w->set && w->set->revision != revision)) {
          PushBox(w, nullptr);
          RefreshPane(w);
        }
      }
      return 0;
    case WM_DESTROY:
      KillTimer(window, 1);
      if (w) {
        if (w->stepOpen) EndStep(w, true);
        for (HWND& v : w->views)
          if (v) DestroyWindow(v), v = nullptr;
        ModelViewClassTerminate(GetModuleHandleW(nullptr), kModelViewClass);
        if (g_window == w) g_window = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete w;
      }
      return 0;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

TrackMotionWindow* TrackMotionWindow_Get() { return g_window; }

bool TrackMotionWindow_Is3D(const TrackMotionWindow* w) { return w && w->set && TrackMotion_Is3D(w->set); }

HRESULT TrackMotionWindow_Show(QZTRACK* track, BOOL parent, int64_t time) {
  if (!track) return E_POINTER;
  if (!g_window) {
    HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kTrackMotionWindowClass;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return E_FAIL;
    auto* w = new (std::nothrow) TrackMotionWindow;
    if (!w) return E_OUTOFMEMORY;
    g_window = w;
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const int width = std::max(640, (sw - 80) * 2 / 3), height = std::max(420, (sh - 128) * 2 / 3);
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kTrackMotionWindowClass, Text(17309, L"Track Motion"),
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, (sw - width) / 2, (sh - height) / 2, width,
                                  height, ToolWindows_GetMainFrame(), nullptr, inst, w);
    if (!window) {
      g_window = nullptr;
      delete w;
      return E_FAIL;
    }
    ShowWindow(window, SW_SHOWNORMAL);
  }
  TrackMotionWindow* w = g_window;
  w->cursor = std::max<int64_t>(0, time);
  SetSource(w, track, parent != FALSE);
  if (w->views[0]) SetFocus(w->views[0]);
  return w->set ? S_OK : E_FAIL;
}

void TrackMotionWindow_Close() {
  if (g_window) DestroyWindow(g_window->window);
}

void TrackMotionWindow_CloseForTrack(QZTRACK* track) {
  if (!g_window || !track || g_window->track != track) return;
  // The track is going: nothing may reach it before the window closes.
  if (g_window->stepOpen) EndStep(g_window, true);
  g_window->track = nullptr;
  g_window->set = nullptr;
  for (HWND v : g_window->views) ModelView_SetEditBox(v, nullptr, nullptr, nullptr, nullptr);
  PostMessageW(g_window->window, WM_CLOSE, 0, 0);
}

void TrackMotion_RefreshTrack(QZTRACK* track) {
  TrackMotionWindow* w = g_window;
  if (!w || !track || w->track != track) return;
  SwitchMode(w);
  RefreshPane(w);
}

void TrackMotionWindow_SetCursor(TrackMotionWindow* w, int64_t time) {
  if (!w) return;
  w->cursor = std::max<int64_t>(0, time);
  PushBox(w, nullptr);
  RefreshPane(w);
}

void TrackMotionWindow_SetRow(TrackMotionWindow* w, int row) {
  if (!w || !Resolve(w)) return;
  const int r = TrackMotion_GetRow(w->set, TrackMotion_GoverningMode(w->set), row);
  w->row = r >= 0 ? r : kTrackMotionRowPosition;
  w->set->selectedRow = w->row;
  SyncButtons(w);
  PushBox(w, nullptr);
  RefreshPane(w);
}

void TrackMotionWindow_CurrentBox(TrackMotionWindow* w, tBOUNDINGEDITBOX* box) {
  if (!Resolve(w)) {
    box->SetToDefault();
    return;
  }
  TrackMotionAnyKeyframe k;
  TrackMotion_GetKeyframeAt(w->set, w->row, w->cursor, &k);
  *box = k.head.box;
  if (w->row != kTrackMotionRowPosition) {
    tBOUNDINGEDITBOX base;
    TrackMotion_GetBoxAt(&base, ProjectOf(w), w->set, w->parent, kTrackMotionRowPosition, w->cursor, FALSE, 0.0);
    tBOUNDINGEDITBOX merged = base;
    merged.Merge(*box);
    *box = merged;
  }
}

HRESULT TrackMotionWindow_RunCommand(TrackMotionWindow* w, int command, int view) {
  if (!w || !Resolve(w)) return E_UNEXPECTED;
  tBOUNDINGEDITBOX b, d;
  TrackMotionWindow_CurrentBox(w, &b);
  TrackMotion_DefaultBox(&d, w->row, w->parent, ProjectOf(w));
  if (w->row != kTrackMotionRowPosition) {
    tBOUNDINGEDITBOX base;
    TrackMotion_GetBoxAt(&base, ProjectOf(w), w->set, w->parent, kTrackMotionRowPosition, w->cursor, FALSE, 0.0);
    base.Merge(d);
    d = base;
  }
  switch (command) {
    case kTmCmdRestoreBox: b = d; break;
    case kTmCmdRestoreCentre:
      b.position.x = d.position.x - b.centreOffset.x;
      b.position.y = d.position.y - b.centreOffset.y;
      b.position.z = d.position.z - b.centreOffset.z;
      break;
    case kTmCmdFlipH: b.size.x = -b.size.x; break;
    case kTmCmdFlipV: b.size.y = -b.size.y; break;
    case kTmCmdMatchOutput:
    case kTmCmdSquare: {
      const double e = command == kTmCmdSquare ? 1.0 : d.size.x / d.size.y;
      if (std::fabs(b.size.y) > std::fabs(b.size.x)) b.size.y = std::copysign(std::fabs(b.size.x) / e, b.size.y);
      else b.size.x = std::copysign(std::fabs(b.size.y) * e, b.size.x);
      break;
    }
    case kTmCmdRestoreSize: b.size = d.size; break;
    case kTmCmdRestoreRotation: b.rotation = d.rotation, b.orientation = d.orientation; break;
    case kTmCmdRestoreView:
      if (view >= 0 && view < 4) InitView(w, view), PushBox(w, nullptr);
      return S_OK;
    case kTmCmdMatchCamera: return S_FALSE;
    default: return E_INVALIDARG;
  }
  return EditBox(w, b);
}

void TrackMotionWindow_SetMenuChooser(TrackMotionMenuChooser chooser) { g_chooser = chooser; }
