// A wrapper window that owns one system toolbar control: it sizes the control,
// forwards its commands to a target, gives its tooltips the command strings,
// and re-creates the control (buttons, states and images kept) when the
// system colours or settings change. The button faces come from the skin only
// when the eight required skin element ids are all set.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <vector>

#include "kernel/base/qzmetric.h"
#include "ui/wnd.h"

constexpr wchar_t kToolBarWindowClass[] = L"TAVRO.ToolBar";

// One entry of a customisable toolbar's layout, also its stored form (8
// bytes): the row of the button table it shows (row 0 is a separator).
struct QZTOOLBARCUSTOMENTRY {
  int32_t tableIndex;
  int32_t reserved;  // 0
};
static_assert(sizeof(QZTOOLBARCUSTOMENTRY) == 8, "a stored toolbar layout entry is 8 bytes");
constexpr int kMaxCustomLayoutEntries = 255;
// Sent to the application's main window (wParam 1) when a customisable
// toolbar's buttons changed.
constexpr UINT kToolbarChangedMessage = 1539;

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
  // 0 and -1 show none. QZ_E_NOWINDOW when the wrapper cannot be made, QZ_E_SYSOBJECT
  // when the control cannot.
  HRESULT Create(HWND parent, DWORD styleBits, DWORD extendedStyle, UINT id, const TBBUTTON* buttons, int count,
                 HIMAGELIST imageList, HIMAGELIST hotImageList, HIMAGELIST disabledImageList);
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  // The same with the three image lists made by the skin engine from image
  // strip elements (kept in the image slots, drawn by the skin when set).
  HRESULT CreateSkinned(HWND parent, DWORD styleBits, DWORD extendedStyle, UINT id, const TBBUTTON* buttons, int count,
                        int32_t imageElement, int32_t hotImageElement, int32_t disabledImageElement);
  // The customisable form: the buttons are the rows of `table` (whose text
  // fields hold string ids, row 0 a separator) that the stored layout names,
  // or the default layout when nothing valid (1 to 255 entries) is stored
  // under metricId (0: not stored); made adjustable and transparent.
  HRESULT CreateCustomizable(HWND parent, DWORD styleBits, DWORD extendedStyle, UINT id, const TBBUTTON* table,
                             int tableCount, const QZTOOLBARCUSTOMENTRY* defaultLayout, int layoutCount,
                             HIMAGELIST imageList, HIMAGELIST hotImageList, HIMAGELIST disabledImageList, int metricId);
  HRESULT CreateCustomizableSkinned(HWND parent, DWORD styleBits, DWORD extendedStyle, UINT id, const TBBUTTON* table,
                                    int tableCount, const QZTOOLBARCUSTOMENTRY* defaultLayout, int layoutCount,
                                    int32_t imageElement, int32_t hotImageElement, int32_t disabledImageElement,
                                    int metricId);
  // Where customisable layouts are kept; the application's settings unless set.
  void SetSettings(HQZMETRIC settings) { settings_ = settings; }
  // Runs the system's customise dialog.
  void Customize();
  void SetImageLists(HIMAGELIST imageList, HIMAGELIST hotImageList, HIMAGELIST disabledImageList);
  BOOL IsCustomizing() const { return customizing_; }
  const std::vector<QZTOOLBARCUSTOMENTRY>& CustomLayout() const { return layout_; }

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
  LRESULT OnCustomizeNotify(NMHDR* header, bool* handled);
  HQZMETRIC Settings() const;
  std::vector<TBBUTTON> ButtonsOf(const std::vector<QZTOOLBARCUSTOMENTRY>& layout) const;
  void SetButtons(const std::vector<QZTOOLBARCUSTOMENTRY>& layout);
  void ReadLayoutFromControl();
  void SaveLayout();
  void NotifyMainWindow();

  HWND control_ = nullptr;
  BOOL transparent_ = FALSE;
  DWORD options_;
  HWND commandTarget_ = nullptr;
  int openDropDown_ = -1;
  int32_t skinIds_[kSkinIds];
  bool registeredClass_ = false;
  DWORD pendingStyle_ = 0;  // the caller's control styles, for the next control made
  // The customisable form.
  bool customizable_ = false;
  std::vector<TBBUTTON> table_;
  std::vector<QZTOOLBARCUSTOMENTRY> defaultLayout_;
  std::vector<QZTOOLBARCUSTOMENTRY> layout_;
  BOOL customizing_ = FALSE;
  HIMAGELIST savedImageList_ = nullptr;  // the disabled images, set aside while the dialog runs
  int metricId_ = 0;
  HQZMETRIC settings_ = nullptr;
};
