// For tests that narrow a window as a user does (a real WM_SIZE): where the
// buttons of its toolbars and its child windows lie, in the window's client
// coordinates, and the expectations that each lies whole inside what shows
// it and that no two overlap.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace layout_check {

struct Placed {
  std::string what;
  RECT rect;   // in the window's client coordinates
  RECT within; // what must hold it whole (the toolbar's visible part for a button)
};

inline RECT InWindow(HWND child, HWND window, RECT r) {
  MapWindowPoints(child, window, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

inline RECT Client(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r;
}

// The visible buttons of the toolbar (separators left out), each to lie in
// the part of the toolbar that the window's client shows.
inline std::vector<Placed> ToolbarButtons(HWND toolbar, HWND window, const std::string& name) {
  std::vector<Placed> placed;
  RECT shown{};
  const RECT bar = InWindow(toolbar, window, Client(toolbar)), client = Client(window);
  IntersectRect(&shown, &bar, &client);
  const int count = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    TBBUTTON b{};
    SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
    if ((b.fsStyle & BTNS_SEP) || (b.fsState & TBSTATE_HIDDEN)) continue;
    RECT r{};
    SendMessageW(toolbar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    placed.push_back(Placed{name + " button " + std::to_string(b.idCommand), InWindow(toolbar, window, r), shown});
  }
  return placed;
}

// A child window (its whole window rectangle), to lie in the client.
inline Placed Child(HWND child, HWND window, const std::string& name) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  return Placed{name, r, Client(window)};
}

inline bool Inside(const RECT& r, const RECT& outer) {
  return r.left >= outer.left && r.top >= outer.top && r.right <= outer.right && r.bottom <= outer.bottom;
}

inline std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// Every item lies whole inside what holds it, and no two overlap (empty
// rectangles, as of a window squeezed to nothing, overlap nothing).
inline void ExpectInsideAndApart(const std::vector<Placed>& placed) {
  for (size_t i = 0; i < placed.size(); ++i) {
    EXPECT_TRUE(Inside(placed[i].rect, placed[i].within))
        << placed[i].what << " " << Text(placed[i].rect) << " is not whole inside " << Text(placed[i].within);
    for (size_t j = i + 1; j < placed.size(); ++j) {
      RECT meet{};
      EXPECT_FALSE(IntersectRect(&meet, &placed[i].rect, &placed[j].rect))
          << placed[i].what << " " << Text(placed[i].rect) << " overlaps " << placed[j].what << " "
          << Text(placed[j].rect);
    }
  }
}

}  // namespace layout_check
