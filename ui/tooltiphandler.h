// A pop-up tooltip for a window whose tools are registered by rectangle or by
// dialog item, with texts, titles, icons and positions supplied through
// virtual operations.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "framework/strings.h"

class CQzToolTipHandler {
 public:
  static constexpr DWORD kTitleStyles = 0x80;  // a style bit from here up asks for titles and icons
  static constexpr UINT kSubclassTransparent = TTF_SUBCLASS | TTF_TRANSPARENT;

  CQzToolTipHandler() = default;
  virtual ~CQzToolTipHandler();
  CQzToolTipHandler(const CQzToolTipHandler&) = delete;
  CQzToolTipHandler& operator=(const CQzToolTipHandler&) = delete;

  // maxWidth -1 leaves the width alone.
  virtual void GetText(UINT_PTR toolId, CQzString* text, int* maxWidth);
  virtual void GetTitle(UINT_PTR toolId, CQzString* title);
  virtual BOOL GetPosition(UINT_PTR toolId, POINT* point);
  virtual HICON GetIcon(UINT_PTR toolId);

  HRESULT Create(HWND owner, DWORD style);
  // E_INVALIDARG for an empty rectangle, E_FAIL for one as wide or as high as the owner's client area.
  HRESULT AddToolRect(int left, int top, int right, int bottom, UINT_PTR toolId, const wchar_t* text);
  HRESULT AddToolRect(int left, int top, int right, int bottom, UINT_PTR toolId, UINT stringId);
  HRESULT AddToolCallback(UINT_PTR toolId, const RECT& rect);
  // QZ_E_NOTFOUND when the item does not exist.
  HRESULT AddToolForItem(HWND dialog, int itemId, UINT stringId);
  void MoveTool(UINT_PTR toolId, const RECT& rect);
  void DeleteTool(UINT_PTR toolId);
  int ToolCount() const;
  std::vector<UINT_PTR> ToolIds() const;
  void SetDelays(WORD initial, WORD autoPop, WORD reshow);
  void Update();
  void RemoveAllTools();
  void DestroyToolTip();
  // 1 when it handled the notification.
  BOOL OnNotify(UINT message, WPARAM wParam, NMHDR* notification, LRESULT* result);

  HWND ToolTip() const { return tooltip_; }
  const CQzString& LastText() const { return text_; }

 private:
  HWND owner_ = nullptr;
  DWORD style_ = 0;
  HWND tooltip_ = nullptr;
  CQzString text_;
  CQzString title_;
};
