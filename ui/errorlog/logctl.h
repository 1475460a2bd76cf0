// The log control: a resizable child dialog listing an error log with
// severity icons, an optional severity filter and a small toolbar (copy,
// help, clear). Its template and texts are kept in code; the resizer lays
// out its controls from the template's margins.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "framework/errorlog.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "ui/dialog.h"
#include "ui/resizer.h"

// Image lists and image indexes for the toolbar; all 0 gives text buttons and
// the built-in severity icons.
struct LogCtlToolbarConfig {
  HIMAGELIST normal = nullptr;
  HIMAGELIST hot = nullptr;
  HIMAGELIST disabled = nullptr;
  int copyImage = 0;
  int helpImage = 0;
  int clearImage = 0;
  UINT severityBitmapId = 0;  // 0: the built-in icons
};

// Control ids.
enum : int {
  IDC_LOG_LIST = 17008,
  IDC_LOG_FILTER_LABEL = 17009,
  IDC_LOG_FILTER = 17010,
  IDC_LOG_TOOLBAR = 17011,
};
// Commands of the toolbar (clear is 32053, not 33053).
enum : int { IDM_LOG_COPY = CMD_LOG_COPY, IDM_LOG_HELP = CMD_LOG_HELP, IDM_LOG_CLEAR = CMD_LOG_CLEAR };
// logControlFlags.
enum : UINT {
  QZLOGCTL_FILTER = 1,
  QZLOGCTL_HELP_BUTTON = 2,
  QZLOGCTL_COPY_BUTTON = 4,
  QZLOGCTL_CLEAR_BUTTON = 8,
};
// Refresh options.
enum : UINT { QZLOGCTL_REFILL = 1, QZLOGCTL_UPDATE_HELP = 2, QZLOGCTL_GROUP = 4 };
// Severity icons in the list.
enum : int { kLogIconError = 0, kLogIconWarning = 1, kLogIconInfo = 2 };
// Filter values: every entry, errors and warnings, errors.
constexpr UINT kLogFilterAll = 0xFFFFFFFFu;
constexpr UINT kLogFilterProblems = QZERRORLOG_ERROR | QZERRORLOG_WARNING;
constexpr UINT kLogFilterErrors = QZERRORLOG_ERROR;

// The texts of the log control and the error log dialog, by id.
const wchar_t* LogText(UINT id);

class CQzLogToolBar;

class CQzLogCtl : public CQzDialog {
 public:
  CQzLogCtl(UINT options, UINT logControlFlags);
  ~CQzLogCtl() override;

  HRESULT Create(HWND parent, const LogCtlToolbarConfig* toolbarConfig, int controlId);
  HRESULT SetLog(CQzErrorLog* log);
  HRESULT CreateOwnLog(CQzErrorLog** log);
  HRESULT Refresh(UINT options);
  // Opens the context help for an entry's help id; the default asks the
  // owner window with WM_HELP-like notice QZWM_LOG_HELP (wParam the help id).
  virtual void ShowHelp(UINT helpId);

  CQzErrorLog* Log() const { return log_; }
  HWND List() const;
  // The toolbar control (its buttons), null when it could not be made.
  HWND Toolbar() const;
  UINT Options() const { return options_; }
  // The severity mask the filter selects (every entry without a filter).
  UINT FilterMask() const;

  INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnInitDialog();
  void CreateToolbar();
  void LayoutToolbar();
  void InstallLayout();
  void OnCommand(int id, int code);
  LRESULT OnNotify(NMHDR* header);
  bool SelectedLineHasHelp() const;
  void EnableToolbarButton(int command, bool enable);

  CQzErrorLog* log_ = nullptr;
  bool ownsLog_ = false;
  wchar_t textBuffer_[1039] = {};
  UINT logControlFlags_;
  UINT options_;
  std::unique_ptr<CQzLogToolBar> toolbar_;
  HIMAGELIST icons_ = nullptr;
  LogCtlToolbarConfig toolbarConfig_;
  CQzResizer resizer_;
};

// Sent to the log control's parent to open the help of an entry (wParam the help id).
constexpr UINT QZWM_LOG_HELP = WM_APP + 0x108;
// The display text of an entry: its string formatted with its text, or its text.
CQzString LogEntry_DisplayText(const CQzErrorLogEntry& entry);
