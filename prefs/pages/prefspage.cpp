/*
 * Carries one PrefsSheetContext through the pages of the sheet: a page stores the pointer at
 * WM_INITDIALOG and fetches it again for later messages. Edits go into the shared working copy and
 * set one changed mark, which decides whether OK or Apply commits anything. Commit and reset also
 * move the preview window's and the frame's choices, which lie outside the block. What the pages
 * need from the program goes through an installable host whose fallback does nothing.
 */
#include "prefs/pages/prefspage.h"

#include "framework/appprefs.h"
#include "kernel/base/qzservice.h"
#include "kernel/ui/qzerrorbox.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/previewview.h"
#include "prefs/validate/appprefsvalidate.h"

namespace {

// An owner from x 100 to 900 and a sheet 400 wide give x = 100 + (800 - 400) / 2 = 300. A sheet
// larger than its owner can come out negative; such a coordinate becomes 0.
void CentreOverOwner(HWND sheet) {
  HWND owner = GetWindow(sheet, GW_OWNER);
  RECT area{}, own{};
  GetWindowRect(sheet, &own);
  if (owner) GetWindowRect(owner, &area);
  else SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int x = area.left + ((area.right - area.left) - (own.right - own.left)) / 2;
  const int y = area.top + ((area.bottom - area.top) - (own.bottom - own.top)) / 2;
  SetWindowPos(sheet, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

PrefsSheetContext* PrefsPage_InitCommon(HWND page, const PROPSHEETPAGEW* descriptor) {
  auto* context = descriptor ? reinterpret_cast<PrefsSheetContext*>(descriptor->lParam) : nullptr;
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  if (context && context->centre) {
    CentreOverOwner(GetParent(page));
    context->centre = 0;
  }
  return context;
}

PrefsSheetContext* PrefsPage_Context(HWND page) {
  return reinterpret_cast<PrefsSheetContext*>(GetWindowLongPtrW(page, DWLP_USER));
}

void PrefsPage_MarkChanged(HWND page, PrefsSheetContext* context) {
  // Filling a control sends the same notifications as a user's edit, so they must not light Apply
  // while initialising is set.
  if (!context || context->initialising) return;
  context->changed = 1;
  PropSheet_Changed(GetParent(page), page);
}

void PrefsPage_Commit(PrefsSheetContext* context) {
  // Each page hears PSN_APPLY, but the first commit clears the changed mark and the later ones end
  // here. The two view marks are looked at only past this test, so whoever sets them must set
  // changed too.
  if (!context || !context->changed) return;
  if (context->commit) context->commit(context->work, context->live);
  if (context->previewViewMark) {
    PreviewView_GiveToWindow(*context);
    context->previewViewMark = 0;
  }
  if (context->frameLayoutMark) {
    PrefsPage_SetFrameLayout(context->frameLayout);
    context->frameLayoutMark = 0;
  }
  context->applied = 1;
  context->changed = 0;
}

void PrefsPage_Reset(PrefsSheetContext* context) {
  if (!context) return;
  *context->work = *context->live;
  // Validation touches the working copy alone; the live block stays as it was.
  AppPrefs_Validate(context->work);
  PreviewView_TakeFromWindow(context);
  context->frameLayout = PrefsPage_FrameLayout();
  context->frameLayoutMark = 0;
  context->changed = 0;
}

UINT PrefsPage_SheetNotification(LPARAM lParam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  return header ? header->code : 0;
}

INT_PTR PrefsPage_OnSheetNotify(HWND page, PrefsSheetContext* context, LPARAM lParam,
                                void (*fill)(HWND page, PrefsSheetContext* context),
                                void (*apply)(HWND page, PrefsSheetContext* context)) {
  switch (PrefsPage_SheetNotification(lParam)) {
    case PSN_SETACTIVE:
      // A page is activated at once after it is made: one that filled its
      // controls then need not fill them again (every control set twice
      // costs its messages and repaints on the page's first showing).
      if (fill && context->filledAtInit != page) fill(page, context);
      // Cleared on the first activation, so coming back to the page later fills it again and shows
      // what other pages wrote meanwhile.
      context->filledAtInit = nullptr;
      SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
      return TRUE;
    case PSN_KILLACTIVE:
      // The sheet reads its answer from DWLP_MSGRESULT; the TRUE returned only says the message
      // was handled. FALSE here lets the page be left.
      SetWindowLongPtrW(page, DWLP_MSGRESULT, FALSE);
      return TRUE;
    case PSN_APPLY:
      if (apply) apply(page, context);
      else PrefsPage_Commit(context);
      SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
      return TRUE;
    case PSN_RESET:
      PrefsPage_Reset(context);
      return TRUE;
  }
  return FALSE;
}

namespace {
// No program: no skin image reloaded, no help shown.
class NoPageHost final : public IPrefsPageHost {
 public:
  // The layout calls are not overridden: the interface's own bodies return the defaults and drop a
  // new layout.
  void ReloadSkinImages(HWND) override {}
  void ShowHelp(HWND, int) override {}
};
QzService<IPrefsPageHost, NoPageHost> g_pageHost;
}  // namespace

IPrefsPageHost* PrefsPage_InstallHost(IPrefsPageHost* host) { return g_pageHost.Install(host); }

PrefsFrameLayout PrefsPage_FrameLayout() { return g_pageHost->FrameLayout(); }

void PrefsPage_SetFrameLayout(const PrefsFrameLayout& layout) {
  // An equal layout is not handed over, which spares the frame laying itself out again.
  if (!(layout == g_pageHost->FrameLayout())) g_pageHost->SetFrameLayout(layout);
}

void PrefsPage_ShowHelp(HWND page, int topic) {
  if (topic) g_pageHost->ShowHelp(page, topic);
}

void PrefsPage_ShowNotice(UINT text, HWND owner) {
  HINSTANCE module = GetModuleHandleW(nullptr);
  wchar_t caption[128] = {}, message[1024] = {};
  LoadStringW(module, IDS_PREFS_NOTICE_CAPTION, caption, 128);
  LoadStringW(module, text, message, 1024);
  // With the sheet active, the message box is owned by it and not by the window behind it.
  HWND active = GetActiveWindow();
  QzErrorHandler_ShowText(active ? active : owner, caption, message, MB_OK | MB_ICONINFORMATION);
}

void PrefsPage_ReloadSkin(HWND owner) {
  g_pageHost->ReloadSkinImages(owner);
  if (owner && IsWindow(owner)) RedrawWindow(owner, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}
