// The numeric pane beside the workspace: every value of the keyframe at the
// editing cursor (the crop's size, centre, pivot, rotation and smoothness,
// or the selected mask paths' mode, opacity and feather) and the workspace's
// zoom and grid, each typed into its box. A value goes in when its box loses
// the focus or Enter is pressed, as one undo step.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>

#include "kernel/ui/qzuifont.h"
#include "motion/pancrop/pancropeval.h"
#include "motion/pancropwindow/workspace.h"

namespace {

constexpr wchar_t kPaneClass[] = L"Tavro.Class.EventPanCrop.Pane";
constexpr double kPi = 3.14159265358979323846;
constexpr int kRowHeight = 22;
constexpr int kLabelWidth = 90;
constexpr double kPivotSnap = 0.1;  // a pivot typed this close to the centre goes onto it

enum Field : int {
  kWidth, kHeight, kCentreX, kCentreY, kPivotX, kPivotY, kRotation, kSmoothness,  // position
  kPathMode, kOpacity, kFeatherType, kFeather,                                   // mask
  kZoom, kGrid,                                                                  // workspace
  kFieldCount
};

const wchar_t* const kLabels[kFieldCount] = {L"Width",  L"Height",       L"Center X", L"Center Y", L"Pivot X",
                                             L"Pivot Y", L"Rotation (°)", L"Smoothness", L"Mode", L"Opacity (%)",
                                             L"Feather type", L"Feather (%)", L"Zoom (%)", L"Grid"};

bool IsPositionField(int f) { return f <= kSmoothness; }
bool IsMaskField(int f) { return f >= kPathMode && f <= kFeather; }

struct PaneState {
  EventPanCropWindow* window;
  HWND edits[kFieldCount];
  bool shown[kFieldCount];
};

PaneState* StateOf(HWND pane) { return reinterpret_cast<PaneState*>(GetWindowLongPtrW(pane, GWLP_USERDATA)); }

// The first selected path of the mask keyframe (or the first path).
const Path* PanePath(const Mask* mask) {
  if (!mask) return nullptr;
  for (int p = 0; p < mask->PathCount(); ++p)
    if (mask->PathAt(p)->SelectedAnchorCount() > 0) return mask->PathAt(p);
  return mask->PathCount() ? mask->PathAt(0) : nullptr;
}

void Layout(PaneState* s, HWND pane) {
  RECT c;
  GetClientRect(pane, &c);
  int y = 4;
  for (int f = 0; f < kFieldCount; ++f) {
    if (!s->shown[f]) {
      ShowWindow(s->edits[f], SW_HIDE);
      continue;
    }
    MoveWindow(s->edits[f], kLabelWidth, y, std::max(20L, c.right - kLabelWidth - 4), kRowHeight - 3, TRUE);
    ShowWindow(s->edits[f], SW_SHOWNA);
    y += kRowHeight;
  }
  InvalidateRect(pane, nullptr, TRUE);
}

void Paint(PaneState* s, HWND pane) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(pane, &ps);
  RECT c;
  GetClientRect(pane, &c);
  FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(100) ? static_cast<HGDIOBJ>(QzGetUIFont(100)) : GetStockObject(DEFAULT_GUI_FONT));
  int y = 4;
  for (int f = 0; f < kFieldCount; ++f) {
    if (!s->shown[f]) continue;
    TextOutW(dc, 4, y + 2, kLabels[f], static_cast<int>(wcslen(kLabels[f])));
    y += kRowHeight;
  }
  SelectObject(dc, old);
  EndPaint(pane, &ps);
}

// The keyframe's centre and pivot and the workspace extent in square form
// (x multiplied by the source's pixel aspect).
void SquareForm(const EventPanCropWindow* w, const PanCropPositionKeyframe& k, double c[2], double p[2],
                WorkspaceBounds* e) {
  const double aspect = w->data->sourcePixelAspect >= 0.001 ? w->data->sourcePixelAspect : 1.0;
  c[0] = k.centreX * aspect, c[1] = k.centreY;
  p[0] = k.pivotX * aspect, p[1] = k.pivotY;
  *e = Workspace_SquareExtent(w);
}

// Applies the typed value of a field; true when something was stored.
bool Apply(EventPanCropWindow* w, int field, double v) {
  PanCropData* data = w->data;
  if (!data) return false;
  const double aspect = data->sourcePixelAspect >= 0.001 ? data->sourcePixelAspect : 1.0;
  auto Scale = [aspect](int axis) { return axis == 0 ? aspect : 1.0; };
  if (field == kZoom || field == kGrid) {
    if (FAILED(EventPanCropWnd_BeginUndo(w, kUndoOpPanCropChange))) return false;
    EventPanCropWnd_RecordUndo(w);
    bool changed = false;
    if (field == kZoom) {
      double lo, hi;
      Workspace_ZoomLimits(data->sourceWidth, data->sourceHeight, &lo, &hi);
      const double z = std::clamp(v / 100.0, lo, hi);
      changed = z != data->zoom;
      data->zoom = z;
    } else {
      const int g = std::clamp(static_cast<int>(std::lround(v)), 1, 64);
      changed = g != data->gridDivisions;
      data->gridDivisions = g;
    }
    EventPanCropWnd_EndUndo(w, changed);
    Workspace_Invalidate(w, false);
    return changed;
  }
  if (IsPositionField(field)) {
    PanCropPositionKeyframe k;
    EventPanCropWnd_GetCurrentPositionKeyframe(w, &k);
    double* target[] = {&k.width, &k.height, &k.centreX, &k.centreY, &k.pivotX, &k.pivotY, &k.rotation, &k.smoothness};
    if (field == kRotation) v = v * kPi / 180.0;
    if (field == kSmoothness) v = std::clamp(v, 0.0, 1.0);
    if (*target[field] == v) return false;
    if (field == kRotation) {
      PanCropKeyframe_Rotate(&k, v - k.rotation);
      k.rotation = v;
    } else if (field == kCentreX || field == kCentreY) {
      // The centre moves with its pivot, the circle about the pivot through
      // the centre kept inside the workspace.
      const int axis = field == kCentreX ? 0 : 1;
      double d = (v - *target[field]) * Scale(axis);
      double c[2], p[2];
      WorkspaceBounds e;
      SquareForm(w, k, c, p, &e);
      if (axis == 0) Workspace_ClampMoveX(c, e, p, &d);
      else Workspace_ClampMoveY(c, e, p, &d);
      if (d == 0) return false;
      *target[field] += d / Scale(axis);
      *target[field + 2] += d / Scale(axis);
    } else if (field == kPivotX || field == kPivotY) {
      // The pivot moves with the circle about it through the centre kept
      // inside, and snaps onto the centre when typed close to it.
      const int axis = field == kPivotX ? 0 : 1;
      double c[2], p[2];
      WorkspaceBounds e;
      SquareForm(w, k, c, p, &e);
      const double want = v * Scale(axis) - p[axis];
      const double d = axis == 0 ? Workspace_ClampResizeX(c, want, e, p) : Workspace_ClampResizeY(c, want, e, p);
      if (d == 0) return false;
      double to = p[axis] + d;
      if (std::fabs(to - c[axis]) <= kPivotSnap) to = c[axis];
      *target[field] = to / Scale(axis);
    } else {
      *target[field] = v;
    }
    if (FAILED(EventPanCropWnd_BeginUndo(w, kUndoOpPositionKeyframe))) return false;
    EventPanCropWnd_RecordUndo(w);
    const bool ok = SUCCEEDED(Workspace_StorePositionKeyframe(w, k));
    EventPanCropWnd_EndUndo(w, ok);
    return ok;
  }
  PanCropMaskKeyframe mk;
  if (FAILED(Workspace_ReadMaskCopy(w, &mk)) || !mk.mask) return false;
  Path* path = const_cast<Path*>(PanePath(mk.mask));
  if (!path) {
    delete mk.mask;
    return false;
  }
  switch (field) {
    case kPathMode: path->SetMode(static_cast<int32_t>(std::lround(v))); break;
    case kOpacity: path->SetOpacity(std::clamp(v / 100.0, 0.0, 1.0)); break;
    case kFeatherType: path->SetFeatherType(static_cast<int32_t>(std::lround(v))); break;
    default: path->feather = std::clamp(v / 100.0, 0.0, 0.5); break;
  }
  if (FAILED(EventPanCropWnd_BeginUndo(w, kUndoOpMaskKeyframe))) {
    delete mk.mask;
    return false;
  }
  EventPanCropWnd_RecordUndo(w);
  const bool ok = SUCCEEDED(Workspace_StoreMaskKeyframe(w, &mk));
  EventPanCropWnd_EndUndo(w, ok);
  return ok;
}

LRESULT CALLBACK PaneProc(HWND pane, UINT message, WPARAM wParam, LPARAM lParam) {
  PaneState* s = StateOf(pane);
  switch (message) {
    case WM_CREATE: {
      auto* state = new PaneState{};
      state->window = static_cast<EventPanCropWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      SetWindowLongPtrW(pane, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
      HFONT font = QzGetUIFont(100);
      for (int f = 0; f < kFieldCount; ++f) {
        state->edits[f] = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0,
                                          10, 10, pane, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPaneFirstId + static_cast<int>(f))),
                                          GetModuleHandleW(nullptr), nullptr);
        if (!state->edits[f]) return -1;
        if (font) SendMessageW(state->edits[f], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      }
      return 0;
    }
    case WM_SIZE:
      if (s) Layout(s, pane);
      return 0;
    case WM_PAINT:
      if (s) {
        Paint(s, pane);
        return 0;
      }
      break;
    case WM_COMMAND:
      if (s && HIWORD(wParam) == EN_KILLFOCUS) PanCropPane_OnCommand(s->window, LOWORD(wParam), EN_KILLFOCUS);
      return 0;
    case WM_DESTROY:
      delete s;
      SetWindowLongPtrW(pane, GWLP_USERDATA, 0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(pane, message, wParam, lParam);
}

}  // namespace

HWND PanCropPane_Create(EventPanCropWindow* w, HWND parent) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = PaneProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kPaneClass;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  return CreateWindowExW(0, kPaneClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10, parent,
                         reinterpret_cast<HMENU>(1), GetModuleHandleW(nullptr), w);
}

void PanCropPane_Refresh(EventPanCropWindow* w) {
  if (!w || !w->pane || w->paneUpdating) return;
  PaneState* s = StateOf(w->pane);
  if (!s) return;
  w->paneUpdating = true;
  const bool mask = w->data && w->data->currentRow == kRowMask;
  double values[kFieldCount] = {};
  bool have[kFieldCount] = {};
  if (w->data) {
    if (!mask) {
      PanCropPositionKeyframe k;
      EventPanCropWnd_GetCurrentPositionKeyframe(w, &k);
      const double v[] = {k.width, k.height, k.centreX, k.centreY, k.pivotX, k.pivotY, k.rotation * 180 / kPi, k.smoothness};
      for (int f = 0; f <= kSmoothness; ++f) values[f] = v[f], have[f] = true;
    } else {
      PanCropMaskKeyframe mk;
      EventPanCropWnd_GetCurrentMaskKeyframe(w, &mk);
      if (const Path* path = PanePath(mk.mask)) {
        values[kPathMode] = path->mode, values[kOpacity] = path->opacity * 100;
        values[kFeatherType] = path->featherType, values[kFeather] = path->feather * 100;
        for (int f = kPathMode; f <= kFeather; ++f) have[f] = true;
      }
    }
    double lo, hi;
    Workspace_ZoomLimits(w->data->sourceWidth, w->data->sourceHeight, &lo, &hi);
    values[kZoom] = std::clamp(w->data->zoom, lo, hi) * 100, have[kZoom] = true;
    values[kGrid] = w->data->gridDivisions, have[kGrid] = true;
  }
  for (int f = 0; f < kFieldCount; ++f) {
    const bool shown = (IsPositionField(f) && !mask) || (IsMaskField(f) && mask) || f >= kZoom;
    s->shown[f] = shown;
    if (GetFocus() == s->edits[f]) continue;  // the user is typing there
    wchar_t text[64] = L"";
    if (have[f]) swprintf(text, 64, L"%.6g", values[f]);
    SetWindowTextW(s->edits[f], text);
  }
  Layout(s, w->pane);
  w->paneUpdating = false;
}

bool PanCropPane_OnCommand(EventPanCropWindow* w, int id, int code) {
  if (id < kPaneFirstId || id >= kPaneFirstId + static_cast<int>(kFieldCount)) return false;
  if (code != EN_KILLFOCUS || !w->pane || w->paneUpdating) return true;
  PaneState* s = StateOf(w->pane);
  if (!s) return true;
  wchar_t text[64] = L"";
  GetWindowTextW(s->edits[id - kPaneFirstId], text, 64);
  wchar_t* end = nullptr;
  const double v = std::wcstod(text, &end);
  if (end != text && std::isfinite(v) && Apply(w, id - kPaneFirstId, v)) Workspace_AfterEdit(w, true);
  PanCropPane_Refresh(w);
  return true;
}
