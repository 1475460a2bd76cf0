#include "scripting/editor/outputsplitter.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kOutputLines = 3;
constexpr int kOutputMargin = 6;  // the output pane's border and inner margin
constexpr int kPressSlop = 2;     // a press this near the bar takes it
constexpr int kFramesFromEdges = 2;

// The height the user left the output pane for the rest of the run; 0 until then.
int g_keptHeight = 0;

// The press and drag of the bar (one editor at a time takes the mouse).
struct Drag {
  bool pressed = false, moving = false;
  POINT from{};
  int fromHeight = 0;  // put back when the capture is lost
  int grip = 0;        // where in the bar the press was
};
Drag g_drag;

int Frame() {
  const int frame = GetSystemMetrics(SM_CYFRAME);
  return frame > 0 ? frame : 4;
}

// The heights the bar's limits allow: from two frames above the status line
// to two frames below the code pane's top.
int Smallest() { return kFramesFromEdges * Frame(); }
int Largest(const OutputSplitterSpan& span) {
  return std::max(Smallest(), span.statusTop - span.codeTop - kFramesFromEdges * Frame() - OutputSplitter_BarThickness());
}
int Limited(const OutputSplitterSpan& span, int height) { return std::clamp(height, Smallest(), Largest(span)); }

int BarTop(const OutputSplitterSpan& span) {
  return span.statusTop - OutputSplitter_Height(span) - OutputSplitter_BarThickness();
}
bool NearBar(const OutputSplitterSpan& span, int y) {
  const int top = BarTop(span);
  return y >= top - kPressSlop && y < top + OutputSplitter_BarThickness() + kPressSlop;
}

void EndDrag(HWND editor) {
  const bool held = g_drag.pressed;
  g_drag = Drag();
  if (held && GetCapture() == editor) ReleaseCapture();
}

}  // namespace

int OutputSplitter_LeastHeight(const OutputSplitterSpan& span) { return kOutputLines * span.line + kOutputMargin; }

int OutputSplitter_BarThickness() { return Frame(); }

int OutputSplitter_Height(const OutputSplitterSpan& span) {
  return Limited(span, g_keptHeight > 0 ? g_keptHeight : OutputSplitter_LeastHeight(span));
}

void OutputSplitter_Reset() { g_keptHeight = 0; }

bool OutputSplitter_OnMessage(HWND editor, UINT message, WPARAM wParam, LPARAM lParam, const OutputSplitterSpan& span,
                              LRESULT* result, bool* relayout) {
  *result = 0;
  *relayout = false;
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_SETCURSOR: {
      if (reinterpret_cast<HWND>(wParam) != editor || LOWORD(lParam) != HTCLIENT) return false;
      POINT cursor{};
      GetCursorPos(&cursor);
      ScreenToClient(editor, &cursor);
      if (!g_drag.pressed && !NearBar(span, cursor.y)) return false;
      SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
      *result = TRUE;
      return true;
    }
    case WM_LBUTTONDOWN:
      if (!NearBar(span, at.y)) return false;
      g_drag.pressed = true;
      g_drag.moving = false;
      g_drag.from = at;
      g_drag.fromHeight = OutputSplitter_Height(span);
      g_drag.grip = at.y - BarTop(span);
      SetCapture(editor);
      return true;
    case WM_MOUSEMOVE: {
      if (!g_drag.pressed) return false;
      if (!g_drag.moving) {
        // The drag starts once the mouse leaves the system's drag rectangle around the press.
        const int dx = std::abs(at.x - g_drag.from.x), dy = std::abs(at.y - g_drag.from.y);
        if (dx <= GetSystemMetrics(SM_CXDRAG) / 2 && dy <= GetSystemMetrics(SM_CYDRAG) / 2) return true;
        g_drag.moving = true;
      }
      const int barTop = at.y - g_drag.grip;
      g_keptHeight = Limited(span, span.statusTop - barTop - OutputSplitter_BarThickness());
      *relayout = true;
      return true;
    }
    case WM_LBUTTONUP:
      if (!g_drag.pressed) return false;
      EndDrag(editor);
      return true;
    case WM_CAPTURECHANGED:
      // Taken away mid-drag: the height from before the press.
      if (!g_drag.pressed || reinterpret_cast<HWND>(lParam) == editor) return false;
      if (g_drag.moving) {
        g_keptHeight = g_drag.fromHeight;
        *relayout = true;
      }
      g_drag = Drag();
      return true;
    case WM_LBUTTONDBLCLK: {
      if (!NearBar(span, at.y)) return false;
      const int least = Limited(span, OutputSplitter_LeastHeight(span));
      g_keptHeight = OutputSplitter_Height(span) == least ? Largest(span) : least;
      *relayout = true;
      return true;
    }
    default:
      return false;
  }
}
