/*
 * Keeps the modeless progress dialog of one render in step with its job until the user or the
 * job's end closes it. Open creates the dialog, then its timer and the job's ticks both drive
 * Update, which turns the job manager's counts into bars, times and a title. The window owns its
 * object: destroying the window frees the object and clears the job's slot and the shared pointer
 * to the window shown. ShowCompleted has to come before JobEnded if the window is to stay up,
 * since JobEnded destroys a window that is not completed.
 */
#include "shell/files/render/renderjobwindow.h"

#include <algorithm>
#include <cwchar>
#include <new>
#include <string>

#include "kernel/text/qzlang.h"
#include "render/renderestimate.h"
#include "shell/app/appservices.h"
#include "shell/app/programstate.h"
#include "shell/app/shellstrings.h"
#include "shell/docking/dockplacement.h"
#include "shell/files/render/renderdialogdone.h"
#include "shell/files/render/renderprogressdialog.h"
#include "shell/jobs/donebar.h"
#include "shell/jobs/helptopic.h"
#include "shell/jobs/job.h"
#include "shell/jobs/jobmanager.h"

namespace {

constexpr UINT kRenderJobWindowProgressDialog = 166;
constexpr UINT kRenderAsTitle = 17407;
constexpr UINT kRenderCancelled = 1895;
constexpr int kRenderHelpTopic = 99045;
constexpr UINT_PTR kRenderJobWindowUpdateTimer = 1;

// The one window shown (the frame keeps one render progress window).
RenderJobWindow* g_shown = nullptr;

std::wstring FileName(const wchar_t* path) {
  const wchar_t* slash = wcsrchr(path, L'\\');
  return slash ? slash + 1 : path;
}

// Hours, minutes and seconds of a time in 100-ns units.
std::wstring RenderJobWindowTimeText(int64_t time) {
  // 10,000,000 units make a second and the fraction is dropped: 37,259,000,000 is 3725 seconds,
  // shown as 1:02:05. Hours are not wrapped at 24.
  const int64_t seconds = time / 10000000;
  wchar_t text[32];
  swprintf(text, 32, L"%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

// Puts the text in by a plain replace of the first %s, so a percent sign in a file name is never
// read as a format. A string without %s comes back unchanged.
std::wstring Formatted(UINT id, const std::wstring& a) {
  std::wstring text = QzGetString(nullptr, id);
  const size_t at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, a);
  return text;
}

}  // namespace

RenderJobWindow* RenderJobWindow::Open(Job* job, SubjectOf subjectOf, RenderJobWindow** slot, bool showsCompleted,
                                       uint32_t passes) {
  HWND frame = JobManager_GetFrameWindow();
  // Null is a normal answer here: the job renders on without a window, and its callbacks test the
  // slot before each use.
  if (!frame || App_HasFlag(APPF_NO_WINDOW)) return nullptr;
  HINSTANCE instance = g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr);
  DoneBar_Register(instance);
  auto* made = new (std::nothrow) RenderJobWindow(job, subjectOf, slot, showsCompleted, passes);
  if (!made) return nullptr;
  // The window owns the object from WM_INITDIALOG on (a window that fails
  // after it has freed the object as it went); one never made frees it here.
  bool adopted = false;
  made->adopted_ = &adopted;
  if (!CreateDialogParamW(instance, MAKEINTRESOURCEW(kRenderJobWindowProgressDialog), frame, &Proc, reinterpret_cast<LPARAM>(made))) {
    if (!adopted) delete made;
    return nullptr;
  }
  // The flag is a local of this call, so the object must not keep its address past here.
  made->adopted_ = nullptr;
  if (slot) *slot = made;
  g_shown = made;
  Window_PlaceAtFreePosition(made->window_);
  // Shown without being activated, so the window the user is working in keeps the focus.
  ShowWindow(made->window_, SW_SHOWNA);
  return made;
}

RenderJobWindow* RenderJobWindow::Shown() { return g_shown; }

// Each pointer is cleared only while it still names this object, so a window that goes late cannot
// wipe out its successor. The cleared slot also tells a job still running that its window is gone.
RenderJobWindow::~RenderJobWindow() {
  if (slot_ && *slot_ == this) *slot_ = nullptr;
  if (g_shown == this) g_shown = nullptr;
}

INT_PTR CALLBACK RenderJobWindow::Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<RenderJobWindow*>(lParam);
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    self->window_ = dialog;
    if (self->adopted_) *self->adopted_ = true;
    self->skin_.Route(dialog, message, wParam, lParam, nullptr);
    self->Init();
    return TRUE;
  }
  auto* self = reinterpret_cast<RenderJobWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Messages that arrive before WM_INITDIALOG find no object stored yet and get the default
  // handling.
  if (!self) return FALSE;
  // The last message a window gets, so the object is freed here. It is tested ahead of the skin
  // because the skin is a member of the object being deleted.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(dialog, DWLP_USER, 0);
    delete self;
    return FALSE;
  }
  INT_PTR skinned = 0;
  if (self->skin_.Route(dialog, message, wParam, lParam, &skinned)) return skinned;
  return self->Handle(message, wParam, lParam);
}

void RenderJobWindow::Init() {
  const wchar_t* path = job_ ? Job_SubjectPath(job_) : L"";
  SetWindowTextW(window_, QzGetString(nullptr, kRenderAsTitle));
  SetDlgItemTextW(window_, kRenderDialogTitle, Formatted(IDS_JOB_RENDERING, FileName(path)).c_str());
  for (int id : {kRenderDialogDoneBar, kRenderDialogOverallBar}) {
    HWND bar = GetDlgItem(window_, id);
    SendMessageW(bar, DONEBAR_SETRANGE, 0, 100);
    SendMessageW(bar, DONEBAR_SETPOS, 0, 0);
  }
  // A render that ends in the completed state offers its "close when done"
  // box while it runs; Open (one file) and Open Folder wait greyed for the end.
  const bool open = showsCompleted_ && passes_ == 1;
  ShowWindow(GetDlgItem(window_, kRenderDialogOpen), open ? SW_SHOW : SW_HIDE);
  for (int id : {kRenderDialogOpenFolder, kRenderDialogCloseWhenDone})
    ShowWindow(GetDlgItem(window_, id), showsCompleted_ ? SW_SHOW : SW_HIDE);
  for (int id : {kRenderDialogOpen, kRenderDialogOpenFolder}) EnableWindow(GetDlgItem(window_, id), FALSE);
  RenderDialog_InitCloseWhenDone(window_);
  // The program's modeless dialog while it is up: its keys (Tab, a button's
  // letter, Esc for Cancel) go through the dialog manager.
  previousModeless_ = App_GetModelessDialog();
  App_SetModelessDialog(window_);
  SetTimer(window_, kRenderJobWindowUpdateTimer, kRenderDialogUpdateMs, nullptr);
}

INT_PTR RenderJobWindow::Handle(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kRenderJobWindowUpdateTimer) Update();
      return TRUE;
    case WM_HELP:
      QzHelp_ContextHelp(kHelpContextTopic, window_, kRenderHelpTopic, 0, 0);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDCANCEL:
          // Cancel stops this window's render only. A render whose work has
          // just ended (its completion not shown yet) cannot be cancelled:
          // the window closes, and whatever job runs now goes on.
          if (completed_ || !job_ || !JobManager_CancelJob(job_)) DestroyWindow(window_);
          return TRUE;
        case IDHELP:
          QzHelp_ContextHelp(kHelpContextTopic, window_, kRenderHelpTopic, 0, 0);
          return TRUE;
        case kRenderDialogCloseWhenDone:
          RenderDialog_OnCloseWhenDone(window_);
          return TRUE;
        case kRenderDialogOpen:
        case kRenderDialogOpenFolder:
          return RenderDialog_OnOpen(window_, LOWORD(wParam), outputPath_);
      }
      return FALSE;
    case WM_DESTROY:
      KillTimer(window_, kRenderJobWindowUpdateTimer);
      // Another dialog may have taken the modeless place since, and then it keeps it. The one
      // remembered at Init may have been destroyed meanwhile, hence the IsWindow test.
      if (App_GetModelessDialog() == window_)
        App_SetModelessDialog(previousModeless_ && IsWindow(previousModeless_) ? previousModeless_ : nullptr);
      return TRUE;
    default:
      return FALSE;
  }
}

void RenderJobWindow::UseCosts(const RenderCostProfile* costs) {
  // The first profile with points is copied and later calls change nothing, so it can be offered
  // on every tick. The copy also outlives the job's own profile, which the job's clean-up deletes.
  if (costs && costs_.points.empty()) costs_ = *costs;
}

void RenderJobWindow::Update() {
  if (!job_) return;
  if (job_->flags & JOB_F_CANCELLED) {
    SetDlgItemTextW(window_, kRenderDialogTitle, QzGetString(nullptr, kRenderCancelled));
    if (completed_) DestroyWindow(window_);  // this object goes with it
    return;
  }
  if (completed_) return;
  const DWORD now = GetTickCount();
  // The timer and the job's ticks both come here, so this limits the redraws. The unsigned
  // difference stays right when the tick count wraps around.
  if (updatedOnce_ && now - lastUpdate_ < kRenderDialogUpdateMs) return;
  updatedOnce_ = true;
  lastUpdate_ = now;
  int percent = 0;
  DWORD started = now;
  UINT jobs = 0, jobsDone = 0, doneTime = 0;
  const int busy = JobManager_GetStatus(nullptr, &percent, &started, &jobs, &jobsDone, &doneTime, nullptr);
  percent = std::clamp(percent, 0, 100);
  const double all = std::max<double>(1.0, double(jobs));
  // Finished jobs count 100 each and the running one its percent: 1 of 4 done and the next at 50
  // gives 150 / 400 = 0.375. The floor of one job above avoids a division by zero.
  const double overall = std::min(1.0, (double(jobsDone) * 100.0 + percent) / (all * 100.0));
  // Milliseconds become 100-ns units: 2000 from doneTime plus 500 since the start make 25,000,000,
  // or 2.5 seconds. With nothing running only doneTime counts.
  const int64_t elapsed = int64_t(doneTime) * 10000 + (busy ? int64_t(now - started) * 10000 : 0);
  // Other jobs' frames are not in this job's profile.
  const RenderCostProfile* costs = jobs <= 1 && !costs_.points.empty() ? &costs_ : nullptr;
  const int64_t total = RenderEstimate_Total(&estimate_, elapsed, overall, costs);
  SetDlgItemTextW(window_, kRenderDialogElapsed, RenderJobWindowTimeText(elapsed).c_str());
  SetDlgItemTextW(window_, kRenderDialogRemaining, RenderJobWindowTimeText(std::max<int64_t>(0, total - elapsed)).c_str());
  SendMessageW(GetDlgItem(window_, kRenderDialogDoneBar), DONEBAR_SETPOS, WPARAM(percent), 0);
  // The 0.1 makes up for floating-point results just under a whole number, which the cast would
  // otherwise cut to one percent less.
  SendMessageW(GetDlgItem(window_, kRenderDialogOverallBar), DONEBAR_SETPOS, WPARAM(int(overall * 100.0 + 0.1)), 0);
  // Asked anew at each update, because a render of several passes moves on to another output file.
  const wchar_t* subject = subjectOf_ ? subjectOf_(job_) : L"";
  SetDlgItemTextW(window_, kRenderDialogTitle, Formatted(IDS_JOB_RENDERING, FileName(subject)).c_str());
}

void RenderJobWindow::ShowCompleted(const wchar_t* path, uint32_t passes) {
  // Set first: from here on JobEnded leaves the window up, Update stops refreshing it and the
  // Cancel button closes it.
  completed_ = true;
  // Copied because Open and Open Folder need the path after the caller's string has gone.
  lstrcpynW(outputPath_, path, MAX_PATH);
  KillTimer(window_, kRenderJobWindowUpdateTimer);
  RenderDialog_ShowCompleted(window_, path, passes);
}

void RenderJobWindow::JobEnded() {
  // The job may be freed after this call, so both links between it and the window are cut before
  // anything else. A completed window stays on without a job.
  job_ = nullptr;
  if (slot_ && *slot_ == this) *slot_ = nullptr;
  slot_ = nullptr;
  if (!completed_) DestroyWindow(window_);  // this object goes with it
}
