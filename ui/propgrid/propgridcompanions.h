// The companions a property grid may have inside its holder: the info pane
// that shows the selected row's title and description, the category bar
// whose buttons pick which category of rows the grid shows, and a header
// line. The grid reaches each through a pointer that may be null.
//
// The category bar is a plain row of flat buttons until the toolkit's button
// grid control takes it over.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/wnd.h"

class CQzPropertyCtl;

class CQzPropertyCtlInfo : public CQzWnd {
 public:
  HRESULT CreateIn(HWND parent, int id, DWORD exStyle);
  ~CQzPropertyCtlInfo() override;
  void SetTexts(const std::wstring& title, const std::wstring& body);
  const std::wstring& Title() const { return title_; }
  const std::wstring& Body() const { return body_; }
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint(HDC dc, const RECT& client);
  std::wstring title_, body_;
  bool classHeld_ = false;
};

struct QzCategoryButton {
  std::wstring text;
  long long rowIndex;
  bool enabled;
};

class CQzCategoryCtl : public CQzWnd {
 public:
  explicit CQzCategoryCtl(CQzPropertyCtl* grid = nullptr) : grid_(grid) {}
  ~CQzCategoryCtl() override;
  HRESULT CreateIn(HWND parent, int id);
  void SetGrid(CQzPropertyCtl* grid) { grid_ = grid; }

  void Clear() { buttons_.clear(); }
  void AddButton(const std::wstring& text, long long rowIndex, bool enabled);
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  const QzCategoryButton& Button(int index) const { return buttons_[static_cast<size_t>(index)]; }
  int Selection() const { return selection_; }
  // Stores the selection without telling the grid (the grid's own layout uses it).
  void StoreSelection(int index) { selection_ = index; }
  // The user's pick: stores it, makes the grid reselect and lay out again.
  virtual void SetSelection(int index);
  // The height the buttons need at that width.
  int HeightFor(int width) const;
  // The button under a client point, -1 when none.
  int ButtonAt(int x, int y) const;
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  RECT ButtonRect(int index, int width) const;
  void Paint(HDC dc, const RECT& client);
  CQzPropertyCtl* grid_;
  std::vector<QzCategoryButton> buttons_;
  int selection_ = -1;
  bool classHeld_ = false;
};

// A header line above the grid; owners may derive their own.
class CQzPropertyHeaderCtl : public CQzWnd {
 public:
  ~CQzPropertyHeaderCtl() override;
  virtual HRESULT CreateIn(HWND parent, int id);
  virtual int QueryHeight() const;
  virtual void SetHeaderText(const std::wstring& text);
  const std::wstring& HeaderText() const { return text_; }
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::wstring text_;
  bool classHeld_ = false;
};
