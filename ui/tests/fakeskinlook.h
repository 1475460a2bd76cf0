// A skin look for tests: switches set by the test, one distinct colour per
// index, brushes of those colours, and a count of frame paints per frame kind.
#pragma once

#include <map>

#include "ui/skinlook.h"

class FakeSkinLook final : public IQzSkinLook {
 public:
  ~FakeSkinLook() {
    for (auto& [index, brush] : brushes_) DeleteObject(brush);
  }
  static COLORREF ColourOf(int index) { return RGB(10 + index * 9, 200 - index * 5, 30 + index * 3); }

  BOOL IsOn(QZSKINSWITCH which) override { return switches[which]; }
  // Skinning off: the system's colours, as the skin's table then holds them.
  COLORREF Color(int index) override { return switches[QZSKIN_ON] ? ColourOf(index) : GetSysColor(index); }
  HBRUSH Brush(int index) override {
    if (!switches[QZSKIN_ON]) return GetSysColorBrush(index);
    HBRUSH& brush = brushes_[index];
    if (!brush) brush = CreateSolidBrush(ColourOf(index));
    return brush;
  }
  HFONT CreateTooltipFont() override {
    ++fontsMade;
    return CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
  }
  BOOL PaintFrame(HWND, QZSKINFRAME frame, DWORD) override {
    ++framesPainted[frame];
    return TRUE;
  }
  HBRUSH ButtonColours(HDC, HWND) override { return Brush(QZSKINCOLOR_HIGHLIGHT); }
  HBRUSH ComboColours(HDC, HWND) override { return Brush(QZSKINCOLOR_WINDOW); }

  void SkinAll() {
    for (QZSKINSWITCH s : {QZSKIN_ON, QZSKIN_DIALOGS, QZSKIN_TOOLBARS, QZSKIN_TOOLTIPS, QZSKIN_CUSTOMDRAW})
      switches[s] = TRUE;
  }

  std::map<QZSKINSWITCH, BOOL> switches;
  std::map<QZSKINFRAME, int> framesPainted;
  int fontsMade = 0;

 private:
  std::map<int, HBRUSH> brushes_;
};
