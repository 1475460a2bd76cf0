// What the property grid's pop-up editors share: a pop-up over (or below) a
// row's value cell that reports its edits to its creator, offers every
// message of its dialog to the row's value handler first, allows one running
// editor per class, and draws the drop-down button at the right of the cell.
#pragma once

#include <windows.h>

#include "ui/popupdialog.h"
#include "ui/propgrid/propgridtypes.h"

class CQzPropertyCtlControlHandler;
class DialogTemplateBuilder;

// The options every editor runs with: Enter, Escape and Tab close it, button
// releases never do.
constexpr DWORD kQzPropEditorOptions = 0x2F;
// Control ids inside the editors.
constexpr int kQzPropEditorControl = 1001;
constexpr int kQzPropEditorSpinner = 1002;
// Posted to an editor: close when the focus has left it (wParam 1: close anyway).
constexpr UINT QZWM_PROPEDITOR_FOCUSCHECK = WM_USER + 12;
// Posted to the in-place list: open the drop-down.
constexpr UINT QZWM_PROPEDITOR_OPENDROPDOWN = WM_USER + 13;

class CQzPropPopupEditor : public CQzHidingDialog, public CQzPCH_CallbackInterface {
 public:
  CQzPropPopupEditor();
  void OnPopupChange(CQzPCH_CallbackInterface*, int, int) override {}
  // Offers the message to the row's value handler, then to EditorProc.
  INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) final;
  const RECT& Cell() const { return cell_; }

 protected:
  // Creates the dialog from the template and runs it until it has ended.
  // E_FAIL while another editor of the class runs, E_OUTOFMEMORY without a template.
  HRESULT RunEditor(int& runningCount, const DialogTemplateBuilder& builder, const RECT& cell, HWND parent,
                    CQzPropertyCtlControlHandler* valueHandler, int what);
  // Hook after creation and before the loop: a failure ends the editor unseen.
  virtual HRESULT AfterCreate() { return S_OK; }
  // The editor's own handling; ends by passing what it left to the pop-up.
  virtual INT_PTR EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // Reports to the creator.
  void Report(int code);
  // The square button at the right of the client rectangle.
  RECT ButtonRect() const;
  // Answers the dialog's WM_PAINT: the button, pressed or not, is all it draws.
  void PaintButton(HWND dialog, bool pressed) const;
  // Whether the focus is the editor or a window inside it.
  bool HoldsFocus() const;
  // The cell in this editor's client coordinates: the parent of what it drops down.
  RECT CellInEditor() const;
  // The cell in screen coordinates.
  RECT ScreenCell() const;
  // Moves the editor onto its rectangle (in its parent's coordinates) without activation.
  void PlaceOn(const RECT& rect);

  CQzPropertyCtlControlHandler* valueHandler_ = nullptr;
  int what_ = 0;
  RECT cell_{};  // in the parent's client coordinates
  DWORD flags_ = 0;
};
