// Tabbed and wizard dialogs: system property sheets whose pages are toolkit
// objects. A sheet is built from a table of page rows (a factory, a dialog id
// of the language resources and a user value), runs modally and deletes its
// pages afterwards; every page message goes to the page object.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <memory>
#include <vector>

#include "framework/skinservice.h"

#include "ui/wnd.h"

class CQzPropertySheet;

class CQzPropertyPage : public CQzWnd {
 public:
  ~CQzPropertyPage() override = default;
  // flags: PSP_DLGINDIRECT when the page has a template.
  virtual HPROPSHEETPAGE CreatePage(DWORD flags, UINT userData);
  // The page's own dialog procedure (the base answers 0 to everything).
  virtual INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  virtual HRESULT GetDialogId(UINT* dialogId);

  void SetInfo(UINT dialogId, const DLGTEMPLATE* dialogTemplate, UINT userData, CQzPropertySheet* sheet);
  UINT DialogId() const { return dialogId_; }
  const DLGTEMPLATE* Template() const { return template_; }
  UINT UserData() const { return userData_; }
  CQzPropertySheet* Sheet() const { return sheet_; }
  HWND PageWindow() const { return pageWindow_; }

  static INT_PTR CALLBACK SharedPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  UINT dialogId_ = 0;
  const DLGTEMPLATE* template_ = nullptr;
  UINT userData_ = 0;
  CQzPropertySheet* sheet_ = nullptr;
  HWND pageWindow_ = nullptr;
  // The skin engine's look of the page (none without a dialog skin service).
  std::unique_ptr<IQzDialogSkin> skin_;
};

// A page row: a factory taking the row's user value (null when it cannot make a page).
struct QzPropertyPageRow {
  UINT dialogId;  // the low 16 bits name the dialog resource
  CQzPropertyPage* (*factory)(UINT userData);
  UINT userData;
};

class CQzPropertySheet {
 public:
  CQzPropertySheet() = default;
  virtual ~CQzPropertySheet();
  CQzPropertySheet(const CQzPropertySheet&) = delete;
  CQzPropertySheet& operator=(const CQzPropertySheet&) = delete;

  // Adds a page per row (templates from the language resources) and runs the
  // sheet; 0 however it ended, E_OUTOFMEMORY when a page could not be made or
  // the sheet could not run. The pages are deleted afterwards.
  HRESULT DoModal(HWND parent, const wchar_t* caption, const QzPropertyPageRow* rows, int rowCount, DWORD flags,
                  UINT startPage);
  // The same with the pages loaded by resource id from the toolkit's module.
  HRESULT DoModalFromModule(HWND parent, const wchar_t* caption, const QzPropertyPageRow* rows, int rowCount,
                            DWORD flags, UINT startPage);
  HRESULT AddPages(const QzPropertyPageRow* rows, int rowCount);
  // Lets a derived sheet change the header just before the sheet runs.
  virtual HRESULT PrepareHeader(PROPSHEETHEADERW* header);

  const DLGTEMPLATE* GetPageTemplate(UINT dialogId) const;
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  int IndexOfPage(UINT dialogId) const;
  CQzPropertyPage* FindPage(UINT dialogId, int* index) const;
  BOOL IsPageVisible(HWND sheetWindow, UINT dialogId) const;
  // The rectangle of a page's tab in sheet coordinates.
  HRESULT GetTabRect(int pageIndex, RECT* rect) const;
  // OK (type 3) or Cancel (type 5) of a dialog, in dialog coordinates.
  static HRESULT GetButtonRect(HWND dialog, int type, RECT* rect);
  HWND Window() const { return hwnd_; }

  static int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM parameter);

 private:
  HRESULT AddPagesWithTemplates(const QzPropertyPageRow* rows, int rowCount, bool loadTemplates);
  HRESULT Run(HWND parent, const wchar_t* caption, DWORD flags, UINT startPage);
  void DeletePages();
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  std::vector<CQzPropertyPage*> pages_;
  HWND hwnd_ = nullptr;
  WNDPROC previousProc_ = nullptr;
  std::unique_ptr<IQzDialogSkin> skin_;
};
