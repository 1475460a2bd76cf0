// The plain value handler: a text shown in the value cell, in the row's
// colour, shortened at its end or in its middle. The numeric, list and
// colour handlers build on it.
#pragma once

#include "ui/propgrid/propgridhandler.h"

enum : DWORD {
  QZPCCH_MIXED = 0x1,         // the selected objects disagree: nothing is shown
  QZPCCH_CLICKED = 0x8,       // the value cell was clicked
  QZPCCH_PATHELLIPSIS = 0x10, // shorten an overlong text in the middle
};
constexpr int kQzPcchNormalColour = 0xFFFF;

class CQzPCCH_Default : public CQzPropertyCtlControlHandler {
 public:
  void Layout(tQZPROPERTYLAYOUT* layout) override;
  void Paint(HDC dc, int scrollX, int scrollY) override;
  int MeasureValueOverflow(HDC dc) override;
  std::wstring GetText() const override { return text_; }
  BOOL OnMouse(UINT message, int x, int y) override;
  BOOL IsPopupOpen() const override { return FALSE; }
  BOOL HasPendingPopupChange() const override { return FALSE; }
  virtual BOOL IsEditorFocused() const { return FALSE; }

  void SetTextColorIndex(int index, const wchar_t* text);
  void SetText(const wchar_t* text) { text_ = text ? text : L""; }
  void SetPathEllipsis(BOOL on);
  BOOL IsPathEllipsis() const { return (flags_ & QZPCCH_PATHELLIPSIS) != 0; }
  BOOL IsMixed() const { return (flags_ & QZPCCH_MIXED) != 0; }
  void SetMixed(BOOL mixed);
  const RECT& TextRect() const { return rcText_; }

  static CQzPropertyCtlControlHandler* Create();

 protected:
  RECT rcText_{};
  RECT rcButton_{};
  std::wstring text_;
  int colorIndex_ = kQzPcchNormalColour;
  DWORD flags_ = 0;
};
