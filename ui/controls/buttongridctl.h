// A grid of up to 100 buttons, each a text line (what comes before the first
// line feed) and an optional image, laid out in up to three columns; one
// button is the selection. A click or the arrow keys choose a button; the
// parent hears of it by WM_COMMAND (the control's id, BN_CLICKED).
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/refbase.h"
#include "framework/strings.h"
#include "ui/images/dib.h"
#include "ui/controls/hotspotctl.h"

struct QZBUTTONGRIDITEM {
  static constexpr UINT kDefaultFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  CQzString text;
  int64_t value = 0;  // the owner's
  int32_t enabled = 1;
  CQzConstPtr<CQzDib> image;
  UINT format = kDefaultFormat;
};

// Where each button lies: columns, rows and the row height for a client rectangle.
struct QZBUTTONGRIDLAYOUT {
  int columns;
  int rows;
  int rowHeight;
  int room;  // width inside the margins
};

class CQzButtonGridSelectionCtl : public CQzHotspotCtl {
 public:
  static constexpr int kMaxButtons = 100;
  static constexpr int kTextFont = 100;
  static constexpr int kWidthPadding = 16;
  static constexpr int kMinPaintSize = 8;
  static constexpr int kMeasureHeight = 4000;
  static constexpr DWORD kMouseOptions = QZMOUSE_CAPTURE | QZMOUSE_ESCAPECANCELS | QZMOUSE_TAKEFOCUS |
                                         QZMOUSE_DBLCLKASPRESS;
  static constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  static constexpr DWORD kHeaderStyle = WS_CHILD;

  CQzButtonGridSelectionCtl();
  ~CQzButtonGridSelectionCtl() override;

  // A child of parent with the control's id: S_OK, E_INVALIDARG without a
  // parent, E_OUTOFMEMORY when the window class cannot be registered, else Create's error.
  HRESULT Create(HWND parent, int id, DWORD exStyle);
  // The same window made hidden as a holder's header, a control parent for dialog keys.
  HRESULT CreateHeader(HWND parent, int id, DWORD exStyle);

  // index −1 appends; a full grid or an index of 100 or more changes nothing
  // (S_FALSE); an index past the count extends it. The record is copied.
  HRESULT SetButton(int64_t index, const QZBUTTONGRIDITEM& item);
  // null outside the count or for no selection.
  const QZBUTTONGRIDITEM* GetButton(int64_t index) const;
  const QZBUTTONGRIDITEM* GetSelectedButton() const;
  void ClearButtons();
  int ButtonCount() const { return count_; }
  void RelayoutParent();
  // The height showing every button at this window width; 0 without buttons.
  int GetPreferredHeight(int width);
  // Measures the widest button and the row height in the window's fonts.
  void Measure();

  QZBUTTONGRIDLAYOUT Layout(const RECT& client) const;
  int WidestButton() const { return widest_; }
  int RowHeight() const { return rowHeight_; }
  // For owners and tests that know their sizes without measuring.
  void SetMeasures(int widest, int rowHeight);

  void GetNextItem(int64_t* iterator, RECT* item, const RECT* client) override;
  int64_t GetSelection() override { return selection_; }
  void SetSelection(int64_t item) override { selection_ = item; }
  void PaintBackground(HDC dc, const RECT& rect) override;
  void PaintItem(HDC dc, const RECT& client, int64_t item, const RECT& itemRect, DWORD state) override;
  int HitTest(HWND window, int x, int y) override;
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // The colours of a state; FALSE when no face is drawn.
  virtual BOOL GetItemColors(DWORD state, COLORREF* background, COLORREF* border, COLORREF* text);
  virtual void DrawItemImage(CQzDib* target, const CQzDib* source);

 private:
  HRESULT CreateWindowAs(HWND parent, int id, DWORD style, DWORD exStyle);
  bool IsChoosable(int64_t index) const;
  // The next choosable button from `from` by `step`, or kNoItem.
  int64_t NextChoosable(int64_t from, int64_t step) const;
  BOOL OnKey(WPARAM key);
  void DrawImage(HDC dc, const QZBUTTONGRIDITEM& item, const RECT& itemRect, BOOL face, COLORREF faceColour);

  int leftMargin_ = 3, topMargin_ = 2, rightMargin_ = 3, bottomMargin_ = 2;
  int columnGap_ = 6, rowGap_ = 4;
  int minColumnWidth_ = 100;
  int rowHeight_ = -1;
  int widest_ = 0;
  int rowPadding_ = 6;
  int maxColumns_ = 3;
  int count_ = 0;
  int imageMargin_ = 3;
  int textMargin_ = 0;
  int64_t selection_ = kNoItem;
  QZBUTTONGRIDITEM buttons_[kMaxButtons];
  bool classHeld_ = false;
};

// The part of a button's text before its first line feed.
CQzString QzButtonGrid_FirstLine(const CQzString& text);
