// The name side of a property-grid row: lays out the row, its expander box
// and name, and paints them with the row's separators. Subclasses may
// replace the text drawing.
#pragma once

#include <windows.h>

#include <string>

#include "ui/propgrid/propgridtypes.h"

class CQzPropertyCtlStyleHandler {
 public:
  virtual ~CQzPropertyCtlStyleHandler() = default;
  virtual void Init(CQzPropertyCtl* grid, tQZPROPERTYITEM* item);
  virtual void Detach() {}
  virtual void Layout(tQZPROPERTYLAYOUT* layout);
  virtual void Paint(HDC dc, int scrollX, int scrollY);
  virtual int DrawText(HDC dc, const wchar_t* text, int count, RECT* rect, UINT format);
  virtual void SetMarker(int marker) { marker_ = marker; }
  virtual BOOL IsNameTruncated(HDC dc);

  // The row's text: the override when set, else the descriptor's name; up to its first line feed.
  std::wstring Name() const;
  // The full text, description included.
  std::wstring FullText() const;
  void SetText(const wchar_t* text) { text_ = text ? text : L""; }
  int Marker() const { return marker_; }

  static CQzPropertyCtlStyleHandler* CreateDefault();

 protected:
  bool IsGroupRow() const;
  std::wstring text_;
  CQzPropertyCtl* grid_ = nullptr;
  tQZPROPERTYITEM* item_ = nullptr;
  int marker_ = 0;
  BOOL useKernelColors_ = FALSE;
};

// The larger text height of the normal and bold UI fonts, which every row uses.
int PropGrid_TextHeight();
// Each 8-bit channel of a mixed towards b by weight w of 255.
COLORREF PropGrid_Blend(COLORREF a, COLORREF b, int weight);
