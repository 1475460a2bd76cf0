/*
 * Runs the movie wizard as a modal property sheet. Each entry point builds a sheet on the stack,
 * and Run stops the transport, fills the target from the project and shows that command's table of
 * pages. The pages share one state and one target through the sheet, so a later page sees what an
 * earlier one wrote. The page base class handles painting, help and opening layout, passes other
 * messages to the page's OnMessage, and gives wizard notifications their answers through
 * DWLP_MSGRESULT.
 */
#include "render/makemovie/renderwizsheet.h"

#include <cwchar>

#include "audio/transportoperations.h"
#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/results.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/services/timelineview.h"
#include "model/video/videocontext.h"
#include "render/makemovie/makemovieanswers.h"
#include "render/makemovie/makemoviehost.h"
#include "ui/wnd.h"

namespace {

constexpr UINT kBannerResource = 515;
constexpr UINT kTitleMakeMovie = 1904;
constexpr UINT kTitleCreateCd = 1905;
constexpr UINT kTitleEmail = 1906;
constexpr UINT kTitleWebPage = 1909;
constexpr DWORD kWizardFlags = PSH_WIZARD | PSH_WIZARDCONTEXTHELP;
constexpr int kTitleFont = 104;
constexpr int kDialogFont = 100;
constexpr int kTitleTextChars = 100;

// Falls back to the program's own resources when the current language has no module.
HMODULE LanguageModule() {
  HMODULE module = QzLang_GetModule(QzLang_GetCurrent());
  return module ? module : Toolkit_Instance();
}

// A null project or track list counts as holding nothing, and null entries in the list are
// skipped.
bool HasTrackOfType(QZPROJECT* project, int type) {
  const tQZLIST* tracks = project ? Project_GetTrackList(project) : nullptr;
  for (int i = 0; tracks && i < tracks->count; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(tracks, i);
    if (track && track->type == type) return true;
  }
  return false;
}

// Rows stand in sheet order, which is the order Next follows when a page answers 0; a jump past a
// row goes through GoTo. The burn page appears here and in the CD table under different dialogs
// but with the same factory.
const QzPropertyPageRow kMakeMovieRows[] = {
    {IDD_RENDERWIZ_DEST, &RenderWizDest_Create, 0},
    {IDD_RENDERWIZ_BURNDISC, &RenderWizBurnDisc_Create, 0},
    {IDD_RENDERWIZ_INFO, &RenderWizInfo_Create, 0},
    {IDD_RENDERWIZ_RENDER, &RenderWizRender_Create, 0},
    {IDD_RENDERWIZ_DVD, &RenderWizRenderDVD_Create, 0},
    {IDD_RENDERWIZ_KINTO, &RenderWizRenderKINTO_Create, 0},
    {IDD_RENDERWIZ_PUBLISH, &RenderWizPublish_Create, 0},
    {IDD_RENDERWIZ_DEVICE, &RenderWizSaveToDevice_Create, 0},
    {IDD_RENDERWIZ_FINISH, &RenderWizFinish_Create, 0},
};
const QzPropertyPageRow kCreateCdRows[] = {
    {IDD_RENDERWIZ_CREATECD, &RenderWizBurnDisc_Create, 0},
    {IDD_RENDERWIZ_INFO, &RenderWizInfo_Create, 0},
    {IDD_RENDERWIZ_RENDER, &RenderWizRender_Create, 0},
    {IDD_RENDERWIZ_FINISH, &RenderWizFinish_Create, 0},
};
const QzPropertyPageRow kEmailRows[] = {
    {IDD_RENDERWIZ_RENDER, &RenderWizRender_Create, 0},
    {IDD_RENDERWIZ_FINISH, &RenderWizFinish_Create, 0},
};
const QzPropertyPageRow kWebPageRows[] = {
    {IDD_RENDERWIZ_INFO, &RenderWizInfo_Create, 0},
    {IDD_RENDERWIZ_RENDER, &RenderWizRender_Create, 0},
    {IDD_RENDERWIZ_FINISH, &RenderWizFinish_Create, 0},
};

// Set only while DoModal runs. Run keeps the previous value and puts it back, so a nested wizard
// returns the pointer to the outer one.
CRenderWizSheet* g_running = nullptr;

template <size_t N>
constexpr int Count(const QzPropertyPageRow (&)[N]) {
  return static_cast<int>(N);
}

}  // namespace

// The target must already be initialized, because its old class and template are released before
// the fields are overwritten; clearing first would lose them. The sheet's constructor prepares the
// target for this first release.
void RenderWizTarget_Init(QZPROJECT* project, RenderWizTarget* target) {
  if (!target) return;
  RenderWizTarget_Release(target);
  *target = RenderWizTarget{};
  RenderTarget_Init(&target->render);
  target->hasAudio = HasTrackOfType(project, QZTRACK_AUDIO) ? 1 : 0;
  target->videoStreams = HasTrackOfType(project, QZTRACK_VIDEO) ? 1 : 0;
  target->contentFlags = (target->hasAudio ? QZRENDER_KIND_AUDIO : 0) | (target->videoStreams ? QZRENDER_KIND_VIDEO : 0);
  target->render.kinds = target->contentFlags;
  target->projectSaved = project && !Project_IsUntitled(project) ? 1 : 0;
  // Index 0 would name a class, so -1 marks that none is chosen yet.
  target->classIndex = -1;
  int64_t start = 0, length = 0;
  Timeline_GetTimeSelection(&start, &length);
  // A selection made backwards is turned round so the length is never negative: start 500 with
  // length -200 becomes start 300 with length 200.
  if (length < 0) {
    start += length;
    length = -length;
  }
  target->render.start = start;
  target->render.length = length;
}

void RenderWizTarget_Release(RenderWizTarget* target) {
  if (target) RenderTarget_Free(&target->render);
}

// ---- the sheet ----

CRenderWizSheet::CRenderWizSheet(QZPROJECT* project) : project_(project) {
  // A missing banner does not stop the wizard: the pointer stays null and RenderWiz_PaintHeader
  // draws nothing.
  if (FAILED(QzDib_LoadFromResource(LanguageModule(), kBannerResource, QZIMAGE_PNG, &banner_))) banner_ = nullptr;
  state_.noTemplates = 1;
  state_.kind = g_appPrefs.makeMovie.lastTarget;
  if (project_) {
    state_.previewQuality =
        Project_GetPreviewQuality(project_, Project_GetActiveVideoContext(project_, FALSE), TRUE);
  }
  RenderTarget_Init(&target_.render);
}

CRenderWizSheet::~CRenderWizSheet() {
  QzDib_Destroy(banner_);
  RenderWizTarget_Release(&target_);
  QzFio_ReleaseTemplateList(&state_.templates);
}

// The modal flag set on the host is cleared on every path, including a failed stop. QZ_S_NOTRUN
// passes SUCCEEDED, so it needs its own test to keep the sheet from opening, and it is returned to
// the caller unchanged.
HRESULT CRenderWizSheet::Run(UINT titleId, const QzPropertyPageRow* rows, int count, int32_t kind,
                             BOOL singleTarget) {
  IMakeMovieHost* host = MakeMovie_Host();
  host->SetModalDialog(1);
  HRESULT hr = TransportClient_StopAll(FALSE, TRUE, TRUE);
  if (SUCCEEDED(hr)) RenderWizTarget_Init(project_, &target_);
  if (SUCCEEDED(hr) && hr != QZ_S_NOTRUN) {
    state_.projectLength = Project_GetLength(project_);
    state_.kind = kind;
    state_.singleTarget = singleTarget ? 1 : 0;
    // When an answers object is installed, its result replaces DoModal's, and Running does not
    // name this sheet.
    if (IMakeMovieAnswers* answers = MakeMovie_Answers()) {
      hr = answers->AnswerWizard(titleId);
    } else {
      CRenderWizSheet* outer = g_running;
      g_running = this;
      hr = DoModal(host->FrameWindow(), RenderWiz_String(titleId), rows, count, kWizardFlags, 0);
      g_running = outer;
    }
  }
  host->SetModalDialog(0);
  return hr;
}

CRenderWizSheet* CRenderWizSheet::Running() { return g_running; }

HRESULT CRenderWizSheet::RunMakeMovie(QZPROJECT* project) {
  CRenderWizSheet sheet(project);
  return sheet.Run(kTitleMakeMovie, kMakeMovieRows, Count(kMakeMovieRows), sheet.state_.kind, FALSE);
}

HRESULT CRenderWizSheet::RunCreateCd(QZPROJECT* project) {
  CRenderWizSheet sheet(project);
  return sheet.Run(kTitleCreateCd, kCreateCdRows, Count(kCreateCdRows), kRenderWizVideoCd, TRUE);
}

HRESULT CRenderWizSheet::RunEmail(QZPROJECT* project) {
  CRenderWizSheet sheet(project);
  return sheet.Run(kTitleEmail, kEmailRows, Count(kEmailRows), kRenderWizEmail, TRUE);
}

HRESULT CRenderWizSheet::RunWebPage(QZPROJECT* project) {
  CRenderWizSheet sheet(project);
  return sheet.Run(kTitleWebPage, kWebPageRows, Count(kWebPageRows), kRenderWizWebPage, TRUE);
}

// ---- what the pages share ----

INT_PTR CRenderWizPage::DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      if (HFONT font = QzGetUIFont(kDialogFont)) SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      if (CentresOnOpen()) CentreSheet();
      // The fit happens before the page's OnMessage, so it measures the text the label has at that
      // moment, not text the page sets while it initializes.
      if (FitsTitleFont())
        RenderWiz_FitTitleFont(dialog, DialogId() == IDD_RENDERWIZ_FINISH ? IDC_RENDERWIZ_FINISH_TITLE : IDC_RENDERWIZ_TITLE);
      return OnMessage(dialog, message, wParam, lParam);
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      // BeginPaint validates the update region even when there is no banner to draw; without it
      // Windows would keep sending WM_PAINT.
      HDC dc = BeginPaint(dialog, &paint);
      RenderWiz_PaintHeader(dialog, dc, WizSheet() ? WizSheet()->Banner() : nullptr);
      EndPaint(dialog, &paint);
      return TRUE;
    }
    case WM_HELP:
      MakeMovie_Host()->ShowHelp(dialog, HelpTopic());
      return TRUE;
    case WM_SYSCOMMAND:
      // The low four bits of wParam are used by the system and must be masked off before
      // comparing. Returning TRUE keeps the default context-help mode from starting.
      if ((wParam & 0xFFF0) == SC_CONTEXTHELP) {
        MakeMovie_Host()->ShowHelp(dialog, HelpTopic());
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      break;
  }
  return OnMessage(dialog, message, wParam, lParam);
}

void CRenderWizPage::SetButtons(DWORD buttons) const {
  // Posted rather than sent, so the buttons change after the notification being handled has
  // returned.
  PostMessageW(SheetWindow(), PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(buttons));
}

void CRenderWizPage::CentreSheet() const {
  HWND sheet = SheetWindow();
  HWND frame = MakeMovie_Host()->FrameWindow();
  RECT outer{}, inner{};
  if (!sheet) return;
  // A hidden or absent frame gives no useful position, so the sheet is centred in the work area
  // instead.
  if (frame && IsWindowVisible(frame)) GetWindowRect(frame, &outer);
  else SystemParametersInfoW(SPI_GETWORKAREA, 0, &outer, 0);
  GetWindowRect(sheet, &inner);
  const int width = inner.right - inner.left, height = inner.bottom - inner.top;
  const int x = outer.left + ((outer.right - outer.left) - width) / 2;
  const int y = outer.top + ((outer.bottom - outer.top) - height) / 2;
  SetWindowPos(sheet, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A dialog procedure's return value only says that the message was handled; the notification's
// real answer travels in DWLP_MSGRESULT.
INT_PTR CRenderWizPage::Answer(LRESULT value) const {
  SetWindowLongPtrW(PageWindow(), DWLP_MSGRESULT, value);
  return TRUE;
}

INT_PTR CRenderWizPage::GoTo(UINT dialogId) const {
  // The destination is named by its template when the sheet knows the page, otherwise by the
  // dialog identifier itself.
  const DLGTEMPLATE* page = WizSheet()->GetPageTemplate(dialogId);
  return Answer(page ? reinterpret_cast<LRESULT>(page) : static_cast<LRESULT>(dialogId));
}

INT_PTR CRenderWizPage::BackUnlessRendering(UINT backPage) const {
  // Answering -1 keeps the current page.
  if (MakeMovie_Host()->IsBusy() || State().singleTarget) return Answer(-1);
  return GoTo(backPage);
}

INT_PTR CRenderWizPage::CancelRendering() const {
  if (MakeMovie_Host()->IsBusy()) MakeMovie_Host()->CancelCurrent();
  return Answer(0);
}

void CRenderWizPage::HandOff(UINT command) const {
  // Both messages are posted, the cancel first, so that on one thread the sheet takes its button
  // press from the queue before the frame takes the command.
  PostMessageW(SheetWindow(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  if (HWND frame = MakeMovie_Host()->FrameWindow()) PostMessageW(frame, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

void RenderWiz_PaintHeader(HWND page, HDC dc, const QZDIB* banner) {
  HWND frame = GetDlgItem(page, IDC_RENDERWIZ_BANNER);
  if (!frame || !banner || !banner->bits) return;
  RECT r{};
  GetWindowRect(frame, &r);
  // Converts the rectangle's two corners from screen to page coordinates, which the paint DC uses.
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  const int width = QzDib_Width(banner), height = QzDib_Height(banner);
  const int x = r.left + ((r.right - r.left) - width) / 2;
  // The image is not scaled. One larger than the frame gets an offset outside it and is cut
  // evenly: a frame from 10 to 110 with an image 120 wide gives x = 0, and the clip removes 10
  // pixels on each side.
  const int y = r.top + ((r.bottom - r.top) - height) / 2;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  SetStretchBltMode(dc, HALFTONE);
  BITMAPINFO info{};
  info.bmiHeader = banner->header;
  StretchDIBits(dc, x, y, width, height, 0, 0, width, height, banner->bits, &info, DIB_RGB_COLORS, SRCCOPY);
  RestoreDC(dc, saved);
}

void RenderWiz_FitTitleFont(HWND page, int labelId) {
  HWND label = GetDlgItem(page, labelId);
  if (!label) return;
  wchar_t text[kTitleTextChars + 1] = L"";
  GetWindowTextW(label, text, kTitleTextChars + 1);
  HFONT font = QzGetUIFont(kTitleFont);
  RECT client{};
  GetClientRect(label, &client);
  HDC dc = GetDC(label);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, font);
  RECT measured = client;
  // With word breaking, the measured height grows with the lines, while the width grows only when
  // a single word is wider than the label. The test below therefore needs both dimensions; if
  // either is too large, the label keeps its font.
  DrawTextW(dc, text, -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  if (measured.right - measured.left <= client.right - client.left &&
      measured.bottom - measured.top <= client.bottom - client.top)
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

const wchar_t* RenderWiz_String(UINT id) { return QzGetString(nullptr, id); }

int RenderWiz_Box(HWND owner, const wchar_t* text, UINT style) {
  return QzErrorHandler_ShowText(owner, nullptr, text, style);
}

int RenderWiz_StringBox(HWND owner, UINT id, UINT style) { return RenderWiz_Box(owner, RenderWiz_String(id), style); }
