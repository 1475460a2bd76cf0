// The keyboard customisation dialog: pick a key map, browse the commands of
// every binding context, assign, replace and remove shortcuts, see every
// context in which a key is used, save the bindings as a named key map or
// delete one. It edits private copies and installs them only on OK.
//
// The command list is a report list view standing in for the property grid
// (ui/propgrid), which replaces it once the grid is in the toolkit.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/keymap/keymapeditor.h"

enum : int {
  IDC_KEYS_MAP = 108,
  IDC_KEYS_DELETE = 109,
  IDC_KEYS_SAVE_AS = 110,
  IDC_KEYS_FILTER = 111,
  IDC_KEYS_COMMANDS = 112,
  IDC_KEYS_ADD = 113,
  IDC_KEYS_REMOVE = 114,
  IDC_KEYS_CAPTURE = 115,
  IDC_KEYS_REPLACE = 116,
  IDC_KEYS_USAGE = 117,
  IDC_KEYS_FIND = 118,
  IDC_KEYS_NAME = 123,
};

class CQzKeysDlg : public CQzDialog {
 public:
  CQzKeysDlg(const KeyMapDialogContext* contexts, int count);
  ~CQzKeysDlg() override;

  // 1 OK, 2 Cancel.
  INT_PTR DoModal(HWND owner);
  HRESULT Create(HWND parent);

  // A row of the command list: a context's heading or one command (with one of its bindings).
  struct Row {
    int page;
    const KeyCommandDesc* command;  // null for the heading
    bool hasBinding;
    KeyBinding binding;
  };
  const std::vector<Row>& Rows() const { return rows_; }
  // The row shown on a line of the command list, or null.
  const Row* RowOnLine(int line) const;
  int LineOfRow(int page, const KeyCommandDesc* command, const KeyBinding* binding) const;
  const Row* SelectedRow() const { return selected_ >= 0 ? &rows_[static_cast<size_t>(selected_)] : nullptr; }
  KeyBinding CapturedKey() const;
  const KeyMapEditor& Editor() const { return editor_; }
  // The balloon's text while it shows, else empty.
  std::wstring BalloonText() const;

  INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  // Questions and messages (OK/Cancel with an exclamation icon); tests answer them.
  virtual bool Confirm(const std::wstring& text);
  virtual void ShowMessage(const std::wstring& text);
  // The naming dialog; false when cancelled.
  virtual bool AskMapName(std::wstring* name);

 private:
  static bool ConfirmThunk(void* self, UINT textId, const std::wstring& text);
  void OnInitDialog();
  void Layout(int width, int height);
  void FitUsageColumns();
  void FillMapCombo();
  void RebuildRows();
  void SelectLine(int line);
  void OnRowSelected(int rowIndex);
  void OnCommand(int id, int code);
  LRESULT OnNotify(NMHDR* header);
  void RefreshUsage();
  void RefreshButtons();
  void ApplyEdit(int id);
  void FindUsage();
  void SaveAs();
  void ShowBalloon(const std::wstring& text);
  void HideBalloon();
  bool PlainKeyRefused(int page, const KeyBinding& key);
  HWND Item(int id) const { return GetDlgItem(Window(), id); }

  std::vector<KeyMapDialogContext> contexts_;
  KeyMapEditor editor_;
  std::vector<Row> rows_;
  std::vector<int> lines_;  // row index of each line of the command list
  int selected_ = -1;
  int previousPage_ = -1;
  bool rebuilding_ = false;
  std::wstring filter_;
  HWND balloon_ = nullptr;
  bool balloonShown_ = false;
  std::wstring balloonText_;
  SIZE minimumSize_{};
  RECT initialClient_{};
  std::vector<std::pair<int, RECT>> initialRects_;
};

// Opens the dialog with the dialog contexts; 1 when the user pressed OK.
INT_PTR KeyMap_ShowCustomizeDialog(HWND owner);
