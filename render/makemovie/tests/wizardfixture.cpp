/*
 * Plays a scripted user against the wizard while the command that opened it is still running: a
 * timer tick, dispatched by the message loop, finds the running sheet and tries the current step.
 * A step returning false is tried again on a later tick, so scripts wait for pages and buttons
 * without sleeping. The fixture around it points the output folders at a temporary one and swaps
 * in a recording host, then puts the earlier services back. A script must exist before its command
 * is sent, since the tests read its result once the command returns.
 */
#include "render/makemovie/tests/wizardfixture.h"

#include <shellapi.h>

#include "disc/wizarddiscstreams.h"
#include "dv/filecodecservice.h"
#include "framework/appprefs.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/tracklifecycle.h"
#include "render/makemovie/discstreamformats.h"
#include "kernel/fileio/dvcodecservice.h"
#include "render/rendertemplates.h"
#include "shell/files/render/renderjob.h"
#include "shell/frame/makemoviehost.h"
#include "shell/jobs/jobmanager.h"
#include "video/compositing/framescenebuilder.h"
#include "video/frames/renderservices.h"

namespace wizardtest {

namespace {

// Counts ticks at the timer's 10 ms period (1500 x 10 ms = 15 s), and every finished step starts
// the count again.
constexpr int kSheetTicksBeforeGivingUp = 1500;  // 15 s without a step done: the sheet is cancelled
// A timer callback carries no user pointer, so Tick finds its script here. The script built last
// receives the ticks.
WizardScript* g_script = nullptr;

// CurrentPage knows just these pages and reports 0 for one that is not listed, so OnPage could
// never match it.
constexpr UINT kPages[] = {IDD_RENDERWIZ_RENDER, IDD_RENDERWIZ_CREATECD, IDD_RENDERWIZ_FINISH, IDD_RENDERWIZ_INFO,
                           IDD_RENDERWIZ_DVD,    IDD_RENDERWIZ_DEST,     IDD_RENDERWIZ_KINTO,  IDD_RENDERWIZ_BURNDISC,
                           IDD_RENDERWIZ_DEVICE, IDD_RENDERWIZ_PUBLISH};

}  // namespace

// False for a missing, hidden or disabled control makes the calling step wait. The messages are
// sent, not posted, so the control's handlers have run before this returns true.
bool Click(HWND control) {
  if (!control || !IsWindowVisible(control) || !IsWindowEnabled(control)) return false;
  RECT r{};
  GetClientRect(control, &r);
  // The release must fall inside the button to count as a click, hence the centre: a client area
  // of 80 by 24 is hit at (40, 12).
  const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(control, WM_LBUTTONUP, 0, at);
  return true;
}

void Type(HWND edit, const std::wstring& text) {
  wchar_t name[16] = L"";
  GetClassNameW(edit, name, 16);
  // A combo box keeps its text in a child edit control, which is the window that must receive the
  // keys.
  if (_wcsicmp(name, L"ComboBox") == 0) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(edit, &info);
    edit = info.hwndItem;
  }
  SetFocus(edit);
  // Selecting everything and deleting it first makes the typed text replace the old one; an empty
  // text just clears the field.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 1);
  SendMessageW(edit, WM_KEYUP, VK_DELETE, 0xC0000001);
  for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
}

// Takes the first entry containing the text, so a partial name will do. With no match it returns
// false, which lets a step retry while the list is still being filled.
bool ChooseEntry(HWND page, int combo, const std::wstring& text) {
  HWND box = GetDlgItem(page, combo);
  const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t item[256] = L"";
    SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
    if (std::wstring(item).find(text) == std::wstring::npos) continue;
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    // CB_SETCURSEL sends no notification, so the page is told of the change by hand.
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
    return true;
  }
  return false;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

std::wstring TextOf(HWND window) {
  wchar_t text[1024] = L"";
  if (window) GetWindowTextW(window, text, 1024);
  return text;
}

UINT CurrentPage(CRenderWizSheet* sheet, HWND window) {
  HWND page = PropSheet_GetCurrentPageHwnd(window);
  for (UINT id : kPages) {
    CQzPropertyPage* p = sheet->FindPage(id, nullptr);
    if (p && p->PageWindow() == page) return id;
  }
  return 0;
}

HWND PageWindow(CRenderWizSheet* sheet, UINT dialogId) {
  CQzPropertyPage* page = sheet ? sheet->FindPage(dialogId, nullptr) : nullptr;
  return page ? page->PageWindow() : nullptr;
}

// Without a window the timer gets a fresh id, kept for KillTimer, and its ticks arrive on this
// thread's queue: the wizard must run on the same thread.
WizardScript::WizardScript(std::vector<Step> steps) : steps_(std::move(steps)) {
  g_script = this;
  timer_ = SetTimer(nullptr, 0, 10, &Tick);
}

WizardScript::~WizardScript() {
  KillTimer(nullptr, timer_);
  g_script = nullptr;
}

void CALLBACK WizardScript::Tick(HWND, UINT, UINT_PTR, DWORD) {
  WizardScript* self = g_script;
  CRenderWizSheet* sheet = CRenderWizSheet::Running();
  // A step can pump messages itself, or open a box that does; running_ keeps ticks arriving
  // meanwhile from starting the step again. Ticks before the sheet is visible don't count as
  // waiting.
  if (!self || self->running_ || !sheet || !sheet->Window() || !IsWindowVisible(sheet->Window())) return;
  self->running_ = true;
  if (self->next_ < self->steps_.size()) {
    // At most one step runs per tick. A step may be called many times before it returns true, so
    // it must have no effect until it succeeds.
    if (self->steps_[self->next_](sheet, sheet->Window())) {
      ++self->next_;
      self->idle_ = 0;
    } else if (++self->idle_ > kSheetTicksBeforeGivingUp) {
      self->gaveUp_ = true;
      ADD_FAILURE() << "the wizard script waited in vain at step " << self->next_ << " on page "
                    << CurrentPage(sheet, sheet->Window());
      PostMessageW(sheet->Window(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    }
  } else if (++self->idle_ > kSheetTicksBeforeGivingUp) {
    // The script is done and the sheet still up: close it so the test ends.
    self->gaveUp_ = true;
    PostMessageW(sheet->Window(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  }
  self->running_ = false;
}

WizardScript::Step OnPage(UINT dialogId) {
  return [dialogId](CRenderWizSheet* sheet, HWND window) { return CurrentPage(sheet, window) == dialogId; };
}

WizardScript::Step ClickOnPage(int control) {
  return [control](CRenderWizSheet*, HWND window) {
    return Click(GetDlgItem(PropSheet_GetCurrentPageHwnd(window), control));
  };
}

WizardScript::Step SheetButton(int button) {
  return [button](CRenderWizSheet*, HWND window) { return Click(GetDlgItem(window, button)); };
}

// Reports success whatever the action did, so the action runs exactly once.
WizardScript::Step Do(std::function<void(CRenderWizSheet*, HWND)> action) {
  return [action](CRenderWizSheet* sheet, HWND window) {
    action(sheet, window);
    return true;
  };
}

void WizardTest::SetUp() {
  FrameTransportFixture::SetUp();
  files.Install();
  ASSERT_TRUE(JobManager_IsStarted() || JobManager_Start());
  JobManager_SetFrameWindow(frame);
  project->audioProps->formatTag = WAVE_FORMAT_PCM;
  project->audioProps->bitDepth = 16;
  outFolder = tempFolder + L"movies";
  CreateDirectoryW(outFolder.c_str(), nullptr);
  for (wchar_t* folder : {g_appPrefs.folders.renderPath, g_appPrefs.folders.discImagesPath,
                          g_appPrefs.folders.bdBurnImagePath, g_appPrefs.folders.kintoRenderImagePath,
                          g_appPrefs.folders.multimediaBurnImagePath})
    lstrcpynW(folder, outFolder.c_str(), MAX_PATH);
  g_appPrefs.makeMovie = AppMakeMoviePrefs{};
  RenderTemplateMRU_Init(nullptr, 20);
  // The recording host is given the service in place before it, so it must be built before the
  // install on the next line.
  host = new RecordingHost(MakeMovieHost_Service());
  previousHost_ = MakeMovie_InstallHost(host);
  previousAnswers_ = MakeMovie_InstallAnswers(nullptr);  // the real wizard, not the frame tests' answers
  previousDiscFormats_ = MakeMovie_InstallDiscFormats(Disc_WizardStreamFormats());
}

void WizardTest::TearDown() {
  MakeMovie_InstallDiscFormats(previousDiscFormats_);
  MakeMovie_InstallAnswers(previousAnswers_);
  // The earlier host goes back before the recording one is deleted, so the installed pointer never
  // dangles.
  MakeMovie_InstallHost(previousHost_);
  delete host;
  host = nullptr;
  // Jobs must be idle before their progress window and the manager go away.
  JobManager_WaitIdle(FALSE);
  if (HWND progress = RenderJob_ProgressWindow()) DestroyWindow(progress);
  JobManager_SetFrameWindow(nullptr);
  JobManager_Stop();
  RenderTemplateMRU_SaveAndFree(false);
  if (videoStarted) {
    VideoServices_Stop();
    FrameSceneBuilder_Install(false);
  }
  files.Restore();
  // Whatever the renders left in the test's folder goes with it.
  SHFILEOPSTRUCTW op{};
  // The shell expects a list of names ended by two nulls; c_str() supplies one and this adds the
  // other.
  const std::wstring from = outFolder + std::wstring(1, L'\0');
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NO_UI;
  SHFileOperationW(&op);
  FrameTransportFixture::TearDown();
}

void WizardTest::Content(double seconds, bool video) {
  ASSERT_NE(ToneTrack(static_cast<int64_t>(seconds * kRate)), nullptr);
  if (!video) return;
  QzFio_InstallDVCodec(DV_FileCodecService());
  FrameSceneBuilder_Install(true);
  ASSERT_EQ(VideoServices_Start(), S_OK);
  // Set before the track is added, so TearDown stops the services even if that fails.
  videoStarted = true;
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, L"Pictures", FALSE)));
}

int WizardTest::Show(HWND owner, const wchar_t* caption, const wchar_t* text, UINT style) {
  // The base class's answer is dropped; the queue or the default below decides.
  FrameTest::Show(owner, caption, text, style);
  if (!boxAnswers.empty()) {
    const int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
  }
  // Masking drops icon and default-button flags, so MB_YESNO | MB_ICONQUESTION still counts as a
  // question.
  const UINT buttons = style & MB_TYPEMASK;
  return buttons == MB_YESNO ? IDYES : IDOK;
}

bool WizardTest::Saw(const std::wstring& part) const {
  for (const std::wstring& box : boxes)
    if (box.find(part) != std::wstring::npos) return true;
  return false;
}

// Empty when the variable is not set, which callers take as no peer check wanted.
std::wstring PeerFolder() {
  wchar_t folder[MAX_PATH] = L"";
  if (!GetEnvironmentVariableW(L"TAVRO_MAKEMOVIE_PEER_DIR", folder, MAX_PATH)) return L"";
  return folder;
}

}  // namespace wizardtest
