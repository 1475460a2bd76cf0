// Dialog objects bound to dialogs made from templates of the language
// resources (or in memory): plain dialogs, modal dialogs and modeless dialogs
// with their own message loop.
#pragma once

#include <memory>

#include <windows.h>

#include "ui/wnd.h"

#include "framework/skinservice.h"

class CQzApp;

enum : int { QZDLG_PLAIN = 0, QZDLG_MODAL = 1, QZDLG_MODELESS = 2 };
// Posted to a modeless dialog to end its loop.
constexpr UINT QZWM_END_MODELESS = 1563;
// Dialog creation failed.
HRESULT Dialog_CreationFailed();

class CQzDialog : public CQzWnd {
 public:
  HRESULT Create(UINT templateId, HWND parent, int controlId);
  HRESULT CreateIndirect(const DLGTEMPLATE* dialogTemplate, HWND parent, int controlId);
  // The value the dialog ended with, or -1 when it could not run.
  INT_PTR DoModal(UINT templateId, HWND owner);
  INT_PTR DoModalIndirect(const DLGTEMPLATE* dialogTemplate, HWND owner);
  // Runs the dialog with its own loop until End; the owner is disabled meanwhile.
  // Without an application object the toolkit's own loop runs.
  HRESULT RunModeless(UINT templateId, HWND owner, CQzApp* application);
  HRESULT RunModelessIndirect(const DLGTEMPLATE* dialogTemplate, HWND owner, CQzApp* application);
  // 1 when the end was carried out or requested, else 0.
  BOOL End(HWND dialogWindow, INT_PTR result);
  // Width and height of the dialog made from the template (0, 0 when it fails).
  HRESULT GetTemplateSize(UINT templateId, HWND parent, SIZE* size);

  virtual INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // Non-zero keeps a modeless dialog's loop running.
  virtual BOOL LoopFilter(MSG* message, int phase);

  int Mode() const { return mode_; }
  int TemplateId() const { return templateId_; }
  bool EndRequested() const { return (state_ & kEndRequested) != 0; }

  static INT_PTR CALLBACK SharedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // The skin engine's look of the dialog (none without a dialog skin service).
  std::unique_ptr<IQzDialogSkin> skin_;
  static constexpr LONG kEndRequested = 1;
  HRESULT CreateWithMode(int mode, UINT templateId, const DLGTEMPLATE* dialogTemplate, HWND parent, int controlId);
  HRESULT RunModelessLoop(HWND owner, CQzApp* application);
  static int LoopCallback(MSG* message, int phase, void* dialog);

  int mode_ = QZDLG_PLAIN;
  int templateId_ = -1;
  LONG state_ = 0;
};

// Whether any modal dialog runs, and whether a (language module, id) pair is among them.
bool ModalDialogStack_IsAnyRunning();
bool ModalDialogStack_Contains(HMODULE module, UINT templateId);
