// A wrapper window that owns one system toolbar control: it sizes the control,
// forwards its commands to a target, gives its tooltips the command strings,
// and re-creates the control (buttons, states and images kept) when the
// system colours or settings change. The button faces come from the skin only
// when the eight required skin element ids are all set.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "ui/wnd.h"

constexpr wchar_t kToolBarWindowClass[] = L"TAVRO.ToolBar";

class CQzToolBar : public CQzWnd {
 public:
  static constexpr int kRequiredSkinIds = 8;
  static constexpr int kSkinIds = 11;
  static constexpr int kMaxButtonText = 258;
  static constexpr int kTooltipCapacity = 80;

  enum Options : DWORD {
    kOwnHeight = 0x1,      // the control keeps its own height, centred vertically
    kKeyboard = 0x2,       // a tab stop: the focus goes to the control
    kSkinBackground = 0x4,
  };

  explicit CQzToolBar(DWORD options = 0);
  ~CQzToolBar() override;

  // Buttons whose text field is a string id (below 0x10000) show that string;
  // 0 and -1 show none. 0x8004E00F when the wrapper cannot be made, 0x8004E003
  // when the control cannot.
  HRESULT Create(HWND parent, DWORD styleBits, DWORD extendedStyle, UINT id, const TBBUTTON* buttons, int count,
                 HIMAGELIST imageList, HIMAGELIST hotImageList, HIMAGELIST disabledImageList);
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  // Base: the command's string; of a two-line string its second line.
  virtual BOOL GetToolTipText(wchar_t* buffer, int size, int commandId);
  // Base: 1, not handled.
  virtual LRESULT OnDropDown(const RECT& buttonScreenRect, int commandId);
  virtual void Recreate();

  HWND Control() const { return control_; }
  void SetCommandTarget(HWND target) { commandTarget_ = target; }
  int OpenDropDown() const { return openDropDown_; }

  int ButtonCount() const;
  int CommandAt(int index) const;
  int IndexOf(int command) const;
  BOOL HasCommand(int command) const { return IndexOf(command) >= 0; }
  // 0 when the button cannot be read.
  BYTE GetState(int command) const;
  BOOL SetState(int command, BYTE state);
  BOOL EnableButton(int command, BOOL on);
  void EnableAll(BOOL on);
  // E_INVALIDARG for an empty rectangle (a command the control does not hold).
  HRESULT GetButtonRect(int command, RECT* rect) const;
  // The sum of the button widths and the largest button height.
  SIZE ButtonsExtent() const;
  // E_INVALIDARG without a list, E_UNEXPECTED without a control.
  HRESULT RemoveCommands(const int* commands, int count, BOOL tidy);
  // Drops separators at the start, after another separator and at the end.
  void TidySeparators();

  // 1 when the eight required ids are all set (not -1), else 0.
  int HasSkinElements() const;
  void SetSkinElementId(int slot, int32_t id);
  int32_t SkinElementId(int slot) const;

 private:
  HRESULT CreateControl();
  void SetUp(DWORD styleBits, DWORD extendedStyle, const TBBUTTON* buttons, int count, HIMAGELIST imageList,
             HIMAGELIST hotImageList, HIMAGELIST disabledImageList);
  void LayoutControl();
  void DetachImageLists(HWND control);
  LRESULT OnNotify(HWND window, NMHDR* header, bool* handled);

  HWND control_ = nullptr;
  BOOL transparent_ = FALSE;
  DWORD options_;
  HWND commandTarget_ = nullptr;
  int openDropDown_ = -1;
  int32_t skinIds_[kSkinIds];
  bool registeredClass_ = false;
  DWORD pendingStyle_ = 0;  // the caller's control styles, for the next control made
};
