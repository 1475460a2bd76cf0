// The editors of a list row: the in-place list (a one-line list box and a
// drop-down button over the value cell) and the drop-down list below the
// cell that it opens. The in-place list steps through the choices with the
// keys or a double click; a click on its current line or on the button opens
// the drop-down, where a click picks a choice and closes it.
#pragma once

#include <string>
#include <vector>

#include "ui/propgrid/propgrideditor.h"

// The choices of a line-feed separated text: every line feed ends a line and
// a non-empty tail counts too; an empty text has none.
std::vector<std::wstring> PropGrid_SplitChoices(const std::wstring& text);
// Longest choice text the lists show.
constexpr size_t kQzPropChoiceLimit = 259;

class CQzPCCHDlg_List : public CQzPropPopupEditor {
 public:
  HRESULT RunPopup(const RECT& cell, HWND parent, CQzPropertyCtlControlHandler* valueHandler, int what);
  void SetChoices(const std::wstring& choices) { choices_ = choices; }
  void SetSelection(int selection, bool mixed);
  int Selection() const { return selection_; }
  bool IsMixed() const { return (listFlags_ & kMixed) != 0; }
  HWND List() const { return window_ ? GetDlgItem(window_, kQzPropEditorControl) : nullptr; }
  // Lines the drop-down shows at most before it scrolls.
  static constexpr int kMaxVisibleLines = 20;

 protected:
  INT_PTR EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr DWORD kMixed = 0x1, kChanged = 0x4;
  void Place(HWND dialog);
  std::wstring choices_;
  int selection_ = 0;
  int startSelection_ = 0;
  DWORD listFlags_ = 0;
};

class CQzPCCHDlg_ListInPlace : public CQzPropPopupEditor {
 public:
  HRESULT RunPopup(const RECT& cell, HWND parent, CQzPropertyCtlControlHandler* valueHandler, int what,
                   BOOL openDropDown);
  void SetChoices(const std::wstring& choices) { choices_ = choices; }
  void SetSelection(int selection, bool mixed);
  int Selection() const { return selection_; }
  bool IsMixed() const { return (listFlags_ & kMixed) != 0; }
  bool IsDropDownOpen() const { return (listFlags_ & kDropDownOpen) != 0; }
  bool HasPendingChange() const { return (listFlags_ & kPending) != 0; }
  HWND List() const { return window_ ? GetDlgItem(window_, kQzPropEditorControl) : nullptr; }
  CQzPCCHDlg_List& DropDown() { return dropDown_; }

  void OnPopupChange(CQzPCH_CallbackInterface* source, int what, int code) override;

 protected:
  INT_PTR EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr DWORD kMixed = 0x1, kDropDownOpen = 0x2, kPending = 0x4;
  void Arrange(HWND dialog);
  void RemoveBlankLine();
  void ShowCurrentLine();
  void Choose(int selection);
  void OpenDropDown();
  std::wstring choices_;
  int selection_ = 0;
  int startSelection_ = 0;
  int blankLines_ = 0;
  int count_ = 0;
  DWORD listFlags_ = 0;
  bool openAtOnce_ = false;
  CQzPCCHDlg_List dropDown_;
};
