// The error log dialog: a modal dialog embedding the log control, with a
// title, a message and OK/Cancel buttons; the skin manager shows it after a
// skin loaded with problems.
#pragma once

#include <windows.h>

#include "ui/errorlog/logctl.h"

struct ErrorLogDlgConfig {
  UINT titleId;
  UINT messageWhenEmptyId;
  UINT messageWithEntriesId;
  int buttonMode;  // 0 OK only, 1 OK and Cancel (OK disabled while errors are listed), 2 a single close button
  UINT flags;      // QZERRLOGDLG_*
  UINT logControlFlags;
};
enum : UINT { QZERRLOGDLG_HIDE_MESSAGE = 1, QZERRLOGDLG_LOG_ORDER = 2 };
// The toolkit's presets; the second is the skin manager's.
extern const ErrorLogDlgConfig kErrorLogDlgProblems;
extern const ErrorLogDlgConfig kErrorLogDlgSkin;
extern const ErrorLogDlgConfig kErrorLogDlgPlain;

enum : int { IDC_ERRLOG_CONTROL = 17012, IDC_ERRLOG_MESSAGE = 17014 };

class CQzErrorLogDlg : public CQzDialog {
 public:
  CQzErrorLogDlg(CQzErrorLog* log, const ErrorLogDlgConfig& config);
  ~CQzErrorLogDlg() override;

  INT_PTR DoModal(HWND owner, const LogCtlToolbarConfig* toolbarConfig);
  HRESULT Create(HWND parent, const LogCtlToolbarConfig* toolbarConfig);
  CQzLogCtl* LogControl() const { return logControl_; }

  INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnInitDialog();
  void OnDestroy();
  void Layout();
  bool HasErrors() const { return log_ && log_->Count(QZERRORLOG_ERROR) > 0; }

  CQzLogCtl* logControl_ = nullptr;
  CQzErrorLog* log_;
  LogCtlToolbarConfig toolbarConfig_;
  ErrorLogDlgConfig config_;
  UINT logControlOptions_;
};
