// The main toolbar pane (toolbar 101): a docked or floating pane holding the
// toolbar wrapper with the buttons of the stored layout. It hands commands
// and help to the main frame, shows tooltips with their shortcuts, runs the
// system's customise dialog (the layout saved after every change, a reset
// deleting the stored layout) and reports press-and-hold of the frame-step
// and wind buttons as notification codes 2 (held) and 3 (released).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "kernel/base/qzlist.h"
#include "kernel/base/qzmetric.h"
#include "ui/toolbars/toolbarlayouts.h"
#include "ui/wnd.h"

constexpr wchar_t kMainToolbarPaneClass[] = L"TAVRO.MainToolbarPane";
// The frame's refresh bit: the toolbar changed.
constexpr DWORD kRefreshToolbarChanged = 0x200;
// WM_COMMAND notification codes of press-and-hold buttons.
constexpr WORD kToolbarHoldPressed = 2;
constexpr WORD kToolbarHoldReleased = 3;
constexpr int kToolbarHelpTopic = 1010;

// What the pane needs of the program.
struct QZMAINTOOLBARHOST {
  HWND frame;                      // receives commands and help
  HQZMETRIC settings;              // where layouts are kept
  const tQZLIST* const* keyLists;  // key maps for shortcut texts (may be null)
  int keyListCount;
  void (*setRefreshBits)(DWORD bits);                 // may be null
  void (*openDropDown)(int command, const RECT& screen);  // undo/redo history, auto ripple menu; may be null
  void (*contextHelp)(int topic);                     // may be null
  // Asked at every tooltip for the key maps of keyListCount lists, so that
  // lists loaded or edited later show; when set it stands for keyLists.
  const tQZLIST* const* (*currentKeyLists)();
};

class CQzMainToolbarPane : public CQzWnd {
 public:
  CQzMainToolbarPane(int toolbarId, const QZMAINTOOLBARHOST& host);
  ~CQzMainToolbarPane() override;

  // Makes the pane as a child of parent (WS_CHILD) or floating (parent null).
  HRESULT Create(HWND parent, const RECT& rect, DWORD style);
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // After the pane was re-parented: wraps its buttons when floating and
  // re-makes the toolbar under the wrapper's new parent.
  void OnAttach(BOOL floating);
  // Runs the system's customise dialog; sets the refresh bit and repaints.
  void Customize();
  void Invalidate();
  // Loads the stored layout again and shows it.
  void Reload();
  // Reads the buttons back and saves them as the layout.
  void SaveFromButtons();
  // 5 plus the widths of all buttons, by 21.
  SIZE CalcSize() const;
  // Sizes the pane to its buttons (a docked pane keeps its height).
  void FitPane();

  HWND Wrapper() const { return wrapper_; }
  HWND Toolbar() const;
  int ToolbarId() const { return toolbarId_; }
  bool IsCustomizing() const { return customizing_; }
  int HeldCommand() const { return heldCommand_; }

 private:
  LRESULT OnCreate();
  LRESULT OnNotify(NMHDR* header);
  void SetButtonsFromLayout(const QZTOOLBARLAYOUTENTRY* entries, int count);
  void SetTexts();
  void SetRefresh();
  void SaveLayoutOf(HWND toolbar);

  int toolbarId_;
  QZMAINTOOLBARHOST host_;
  HWND wrapper_ = nullptr;
  HWND tooltip_ = nullptr;
  bool customizing_ = false;
  int heldCommand_ = 0;
  bool registeredClass_ = false;
};

// The pane of toolbar 101 while it exists, else null.
CQzMainToolbarPane* MainToolbar_Get();
