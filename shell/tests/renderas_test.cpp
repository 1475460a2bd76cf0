// File > Render As through the frame as a user uses it: the menu item is
// enabled for a project with a track, the dialog comes up, the path is typed
// into its edit box with key messages, the Render button is clicked with the
// mouse, the render runs as a job with the progress window, and the wave file
// holds the engine's mixdown sample for sample. Cancel in the progress window
// leaves an existing file under the name as it was and no temporary beside
// it; an unwritable target shows the error box with the path.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <commctrl.h>

#include "framework/appprefs.h"
#include "shell/app/programstate.h"
#include "kernel/audio/qzaudiosamples.h"
#include "kernel/mixer/qzmixer.h"
#include "model/edit/buses.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "model/services/audioengine.h"
#include "kernel/base/qzmetric.h"
#include "kernel/fileio/writers/renderformat.h"
#include "render/rendertemplates.h"
#include "shell/files/projectfiles.h"
#include "shell/files/render/multichannelbusdialog.h"
#include "shell/files/render/renderasdialog.h"
#include "shell/files/render/templateeditor.h"
#include "shell/frame/commandline.h"
#include "shell/app/framemessages.h"
#include "shell/files/render/renderjob.h"
#include "shell/files/render/renderprogressdialog.h"
#include "shell/jobs/helptopic.h"
#include "shell/jobs/jobmanager.h"
#include "shell/tests/frametransportfixture.h"
#include "shell/tests/recordinglauncher.h"

namespace {

using framefixture::FrameTransportFixture;

// What the test's user does in the dialog once it is up.
struct DialogScript {
  std::wstring path;  // typed into the path box
  bool cancel = false;
  bool seen = false;
  std::wstring seededPath;
};
DialogScript* g_script = nullptr;

void Click(HWND button) {
  RECT r{};
  GetClientRect(button, &r);
  const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(button, WM_LBUTTONUP, 0, at);
}

void Type(HWND edit, const std::wstring& text) {
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 1);
  SendMessageW(edit, WM_KEYUP, VK_DELETE, 0xC0000001);
  for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
}

BOOL CALLBACK FindRenderAs(HWND window, LPARAM found) {
  if (GetDlgItem(window, IDC_RENDER_AS_FORMAT) && GetDlgItem(window, IDC_RENDER_AS_TEMPLATE)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK ActInDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindRenderAs, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog || !g_script) return;
  KillTimer(nullptr, timer);
  g_script->seen = true;
  wchar_t seeded[MAX_PATH] = L"";
  GetDlgItemTextW(dialog, IDC_RENDER_AS_PATH, seeded, MAX_PATH);
  g_script->seededPath = seeded;
  if (g_script->cancel) {
    Click(GetDlgItem(dialog, IDCANCEL));
    return;
  }
  Type(GetDlgItem(dialog, IDC_RENDER_AS_PATH), g_script->path);
  Click(GetDlgItem(dialog, IDOK));
}

// The user makes a template of their own: the wave format, Custom on its
// project settings, OK with no name (the editor stays and says why), then a
// name and 24-bit samples, OK; back in Render As, the path typed and Render.
struct CustomScript {
  std::wstring path, name;
  int step = 0;
  std::wstring statusAfterEmptyName, statusAfterBuiltInName;
  bool editorStayedOpen = false, stayedForBuiltInName = false;
  std::wstring chosenTemplate;
  HWND renderAs = nullptr;
};
CustomScript* g_custom = nullptr;

// The editor the Render As dialog opened (not another window of the same control ids).
BOOL CALLBACK FindEditor(HWND window, LPARAM found) {
  if (g_custom && GetWindow(window, GW_OWNER) == g_custom->renderAs && IsWindowVisible(window) &&
      GetDlgItem(window, IDC_TEMPLATE_NAME) && GetDlgItem(window, IDC_TEMPLATE_SAMPLE_FORMAT)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

std::wstring ComboText(HWND combo) {
  const LRESULT i = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  wchar_t text[256] = L"";
  if (i != CB_ERR) SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
  return text;
}

// A choice in a drop-down list as the user's click makes it: the selection, then its notice to the dialog.
void Choose(HWND dialog, int id, int index) {
  HWND combo = GetDlgItem(dialog, id);
  SendMessageW(combo, CB_SETCURSEL, WPARAM(index), 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

void CALLBACK ActWithCustom(HWND, UINT, UINT_PTR timer, DWORD) {
  if (!g_custom) return;
  CustomScript& c = *g_custom;
  if (c.step == 0) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindRenderAs, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;
    c.step = 1;
    c.renderAs = dialog;
    HWND formats = GetDlgItem(dialog, IDC_RENDER_AS_FORMAT);
    for (int i = 0; i < SendMessageW(formats, CB_GETCOUNT, 0, 0); ++i) {
      wchar_t text[256] = L"";
      SendMessageW(formats, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      if (std::wstring(text).find(L".wav") != std::wstring::npos) Choose(dialog, IDC_RENDER_AS_FORMAT, i);
    }
    Choose(dialog, IDC_RENDER_AS_TEMPLATE, 0);  // the project's settings
    Click(GetDlgItem(dialog, IDC_RENDER_AS_CUSTOM));  // the editor runs here
    KillTimer(nullptr, timer);
    c.chosenTemplate = ComboText(GetDlgItem(dialog, IDC_RENDER_AS_TEMPLATE));
    Type(GetDlgItem(dialog, IDC_RENDER_AS_PATH), c.path);
    Click(GetDlgItem(dialog, IDOK));
    return;
  }
  if (c.step != 1) return;
  HWND editor = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindEditor, reinterpret_cast<LPARAM>(&editor));
  if (!editor) return;
  c.step = 2;
  Type(GetDlgItem(editor, IDC_TEMPLATE_NAME), L"");
  Click(GetDlgItem(editor, IDOK));
  c.editorStayedOpen = IsWindow(editor) && IsWindowVisible(editor);
  wchar_t status[256] = L"";
  GetDlgItemTextW(editor, IDC_TEMPLATE_STATUS, status, 256);
  c.statusAfterEmptyName = status;
  SetDlgItemTextW(editor, IDC_TEMPLATE_STATUS, L"");
  Type(GetDlgItem(editor, IDC_TEMPLATE_NAME), L"48,000 Hz, 16 Bit, Stereo, PCM");  // a built-in template's
  Click(GetDlgItem(editor, IDOK));
  c.stayedForBuiltInName = IsWindow(editor) && IsWindowVisible(editor);
  GetDlgItemTextW(editor, IDC_TEMPLATE_STATUS, status, 256);
  c.statusAfterBuiltInName = status;
  Type(GetDlgItem(editor, IDC_TEMPLATE_NAME), c.name);
  Choose(editor, IDC_TEMPLATE_SAMPLE_FORMAT, kTemplateSamplePcm24);
  Click(GetDlgItem(editor, IDOK));
}

std::wstring ItemText(HWND dialog, int id) {
  wchar_t text[512] = L"";
  GetDlgItemTextW(dialog, id, text, 512);
  return text;
}

bool Shown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

class RenderAsTest : public FrameTransportFixture {
 protected:
  void SetUp() override {
    FrameTransportFixture::SetUp();
    files.Install();  // the writers are registered in it
    ASSERT_TRUE(JobManager_IsStarted() || JobManager_Start());
    JobManager_SetFrameWindow(frame);
    project->audioProps->formatTag = WAVE_FORMAT_PCM;
    project->audioProps->bitDepth = 16;
  }
  void TearDown() override {
    JobManager_WaitIdle(FALSE);
    if (HWND progress = RenderJob_ProgressWindow()) DestroyWindow(progress);
    JobManager_SetFrameWindow(nullptr);
    JobManager_Stop();
    g_script = nullptr;
    files.Restore();
    FrameTransportFixture::TearDown();
  }
  framefixture::FileIOManagerScope files;
  HMENU OpenFile() {
    HMENU bar = GetMenu(frame);
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
      HMENU popup = GetSubMenu(bar, i);
      if (GetMenuState(popup, CMD_FILE_RENDER_AS, MF_BYCOMMAND) != UINT(-1)) {
        SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(i, FALSE));
        return popup;
      }
    }
    return nullptr;
  }
  // The command as the menu sends it, with the script acting in the dialog.
  HRESULT RenderAs(DialogScript* script) {
    g_script = script;
    SetTimer(nullptr, 0, 50, &ActInDialog);
    return Send(CMD_FILE_RENDER_AS).result;
  }
  // Pumps the frame's messages until the job manager is idle.
  bool PumpUntilIdle(DWORD ms = 60000) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (!JobManager_IsBusy()) return true;
      Sleep(5);
    }
    return false;
  }
  static std::vector<uint8_t> ReadAll(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return bytes;
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
  }
  // The data chunk of a RIFF/WAVE file.
  static std::vector<uint8_t> WaveData(const std::vector<uint8_t>& bytes) {
    for (size_t at = 12; at + 8 <= bytes.size();) {
      uint32_t size = 0;
      memcpy(&size, bytes.data() + at + 4, 4);
      if (!memcmp(bytes.data() + at, "data", 4))
        return std::vector<uint8_t>(bytes.begin() + long(at + 8), bytes.begin() + long(std::min(bytes.size(), at + 8 + size)));
      at += 8 + size + (size & 1);
    }
    return {};
  }
  std::vector<uint8_t> Mixdown(int64_t frames, int64_t first = 0, QzSampleType type = QZSAMPLE_PCM16) {
    const AudioEngine_RenderCallbacks* engine = AudioEngine_GetRenderCallbacks();
    EXPECT_TRUE(engine && engine->render);
    if (!engine || !engine->render) return {};
    std::vector<float> mix(size_t(frames) * 2, 0.0f);
    for (int64_t at = 0; at < frames; at += 4096) {
      const int32_t n = int32_t(std::min<int64_t>(4096, frames - at));
      EXPECT_EQ(S_OK, engine->render(nullptr, project, -1, first + at, &mix[size_t(at) * 2], n, 2));
    }
    if (engine->finished) engine->finished(project);
    std::vector<uint8_t> out(size_t(frames) * 2 * QzSampleType_Bytes(type));
    EXPECT_EQ(S_OK, QzAudio_Copy(out.data(), type, mix.data(), QZSAMPLE_FLOAT32, uint32_t(frames), 2, 1.0f));
    return out;
  }
};

TEST_F(RenderAsTest, TheTypedPathIsRenderedWithTheMixdownAndTheProgressWindowShowsItDone) {
  constexpr int64_t kFrames = kRate;
  ASSERT_NE(nullptr, ToneTrack(kFrames));
  HMENU file = OpenFile();
  ASSERT_NE(nullptr, file);
  EXPECT_FALSE(GetMenuState(file, CMD_FILE_RENDER_AS, MF_BYCOMMAND) & MF_GRAYED) << "ungreyed with a track";
  DialogScript script;
  script.path = TempPath(L"typed.wav");
  EXPECT_EQ(S_OK, RenderAs(&script));
  EXPECT_TRUE(script.seen) << "the dialog came up";
  EXPECT_NE(std::wstring::npos, script.seededPath.find(L".wav")) << "seeded with the wave format's extension";
  HWND progress = RenderJob_ProgressWindow();
  EXPECT_NE(nullptr, progress) << "the progress window over the frame";
  ASSERT_TRUE(PumpUntilIdle());
  const std::vector<uint8_t> data = WaveData(ReadAll(script.path));
  const std::vector<uint8_t> expected = Mixdown(kFrames);
  ASSERT_EQ(expected.size(), data.size());
  EXPECT_TRUE(expected == data) << "sample for sample the mixdown";
  EXPECT_NE(std::vector<uint8_t>(expected.size(), 0), expected);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((script.path + L".rendering~").c_str()));
  progress = RenderJob_ProgressWindow();
  if (progress) {
    // Done: the Cancel button became Close and closes it.
    Click(GetDlgItem(progress, IDCANCEL));
    EXPECT_FALSE(IsWindow(progress));
  }
  for (const std::wstring& box : boxes) ADD_FAILURE() << std::string(box.begin(), box.end());
}

// Two renders in a row through File > Render As, the second asked for after
// the first is done or while it still runs: each render has its own progress
// window, which starts fresh (running, its own file in the title, no Open)
// whatever the one before reached, ends naming its own file, and opens that
// file; each file holds the mixdown.
TEST_F(RenderAsTest, TwoRendersInARowEachHaveTheirOwnProgressWindowAndResult) {
  constexpr int64_t kFrames = kRate;
  ASSERT_NE(nullptr, ToneTrack(kFrames));
  const std::vector<uint8_t> expected = Mixdown(kFrames);
  RecordingLauncher launcher;
  std::vector<std::wstring>& opened = launcher.opened;
  for (const bool firstDone : {true, false}) {
    SCOPED_TRACE(firstDone ? "the first done before the second" : "the second queued behind the first");
    opened.clear();
    DialogScript first, second;
    first.path = TempPath(firstDone ? L"first after.wav" : L"first behind.wav");
    second.path = TempPath(firstDone ? L"second after.wav" : L"second behind.wav");
    EXPECT_EQ(S_OK, RenderAs(&first));
    HWND firstWindow = RenderJob_ProgressWindow();
    ASSERT_NE(nullptr, firstWindow);
    EXPECT_NE(std::wstring::npos, ItemText(firstWindow, kRenderDialogTitle).find(L"first")) << "its own file";
    if (firstDone) {
      ASSERT_TRUE(PumpUntilIdle());
      ASSERT_EQ(firstWindow, RenderJob_ProgressWindow()) << "it stays, completed";
      EXPECT_NE(std::wstring::npos, ItemText(firstWindow, kRenderDialogTitle).find(L"first after.wav"));
      EXPECT_TRUE(Shown(firstWindow, kRenderDialogOpen));
    }
    EXPECT_EQ(S_OK, RenderAs(&second));
    HWND secondWindow = RenderJob_ProgressWindow();
    if (firstDone) {
      // A new window for the new render, the completed one closed (one at a time).
      ASSERT_NE(nullptr, secondWindow);
      EXPECT_NE(firstWindow, secondWindow);
      EXPECT_FALSE(IsWindow(firstWindow));
      const std::wstring title = ItemText(secondWindow, kRenderDialogTitle);
      EXPECT_NE(std::wstring::npos, title.find(L"second after.wav")) << std::string(title.begin(), title.end());
      // Not in the completed state of the one before: Open and Open Folder wait greyed.
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(secondWindow, kRenderDialogOpen)));
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(secondWindow, kRenderDialogOpenFolder)));
    }
    ASSERT_TRUE(PumpUntilIdle());
    secondWindow = RenderJob_ProgressWindow();
    ASSERT_NE(nullptr, secondWindow) << "the second render's window, completed";
    EXPECT_NE(firstWindow, secondWindow);
    const std::wstring done = ItemText(secondWindow, kRenderDialogTitle);
    EXPECT_NE(std::wstring::npos, done.find(second.path.substr(second.path.rfind(L'\\') + 1)))
        << std::string(done.begin(), done.end());
    EXPECT_EQ(std::wstring::npos, done.find(L"first"));
    ASSERT_TRUE(Shown(secondWindow, kRenderDialogOpen));
    Click(GetDlgItem(secondWindow, kRenderDialogOpen));
    EXPECT_EQ(std::vector<std::wstring>{second.path}, opened) << "Open opens the second render's file";
    EXPECT_FALSE(IsWindow(secondWindow));
    EXPECT_EQ(nullptr, RenderJob_ProgressWindow());
    for (const DialogScript* script : {&first, &second}) {
      const std::vector<uint8_t> data = WaveData(ReadAll(script->path));
      EXPECT_TRUE(expected == data) << "the mixdown in " << std::string(script->path.begin(), script->path.end());
    }
  }
  for (const std::wstring& box : boxes) ADD_FAILURE() << std::string(box.begin(), box.end());
}

// While a render runs its window offers "close this dialog when rendering
// completes" with the stored choice, Open (one file) and Open Folder shown
// greyed, its keys through the dialog manager; the box ticked then stores
// the choice and the window goes with the render instead of waiting in its
// completed state, the keys given back.
TEST_F(RenderAsTest, TheCloseWhenDoneBoxIsOfferedWhileTheRenderRuns) {
  constexpr int64_t kFrames = kRate;
  ASSERT_NE(nullptr, ToneTrack(kFrames));
  const bool saved = g_appPrefs.render.closeRenderDialogOnComplete;
  g_appPrefs.render.closeRenderDialogOnComplete = false;
  DialogScript script;
  script.path = TempPath(L"closes when done.wav");
  EXPECT_EQ(S_OK, RenderAs(&script));
  HWND window = RenderJob_ProgressWindow();
  ASSERT_NE(nullptr, window);
  HWND box = GetDlgItem(window, kRenderDialogCloseWhenDone);
  EXPECT_TRUE(Shown(window, kRenderDialogCloseWhenDone));
  EXPECT_TRUE(IsWindowEnabled(box));
  EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(window, kRenderDialogCloseWhenDone));
  for (int id : {kRenderDialogOpen, kRenderDialogOpenFolder}) {
    EXPECT_TRUE(Shown(window, id)) << id;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, id))) << id;
  }
  EXPECT_EQ(App_GetModelessDialog(), window) << "its keys go through the dialog manager";
  Click(box);
  EXPECT_TRUE(g_appPrefs.render.closeRenderDialogOnComplete) << "the box stores the choice";
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_FALSE(IsWindow(window)) << "the window went with the render";
  EXPECT_EQ(nullptr, RenderJob_ProgressWindow());
  EXPECT_EQ(App_GetModelessDialog(), nullptr) << "the keys given back";
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(script.path.c_str())) << "the file was rendered";
  g_appPrefs.render.closeRenderDialogOnComplete = saved;
  for (const std::wstring& shown : boxes) ADD_FAILURE() << std::string(shown.begin(), shown.end());
}

TEST_F(RenderAsTest, CustomMakesATemplateOfTheUsersThatRendersAndIsKeptInTheSettingsStore) {
  constexpr wchar_t kProduct[] = L"Tavro Render As Tests";
  constexpr DWORD kVersion = 0x01000000;
  QzMetric_DeleteUserMetrics(kProduct, kVersion);
  HQZMETRIC store = nullptr;
  ASSERT_EQ(S_OK, QzMetric_Open(kProduct, kVersion, L"Application", &store));
  ASSERT_EQ(S_OK, RenderTemplateMRU_Init(store, 20));
  constexpr int64_t kFrames = kRate;
  ASSERT_NE(nullptr, ToneTrack(kFrames));
  CustomScript script;
  script.path = TempPath(L"custom.wav");
  script.name = L"Voice 24-bit";
  g_custom = &script;
  SetTimer(nullptr, 0, 50, &ActWithCustom);
  EXPECT_EQ(S_OK, Send(CMD_FILE_RENDER_AS).result);
  g_custom = nullptr;
  EXPECT_EQ(2, script.step) << "the editor came up";
  EXPECT_TRUE(script.editorStayedOpen) << "OK without a name";
  EXPECT_FALSE(script.statusAfterEmptyName.empty()) << "the editor says why it stays";
  EXPECT_TRUE(script.stayedForBuiltInName) << "OK with a built-in template's name";
  EXPECT_FALSE(script.statusAfterBuiltInName.empty());
  EXPECT_EQ(script.name, script.chosenTemplate) << "the new template is listed and chosen";
  ASSERT_TRUE(PumpUntilIdle());
  const std::vector<uint8_t> file = ReadAll(script.path);
  ASSERT_GT(file.size(), 44u);
  uint16_t bits = 0;
  memcpy(&bits, file.data() + 34, 2);  // the format chunk right after the RIFF header
  EXPECT_EQ(24, bits);
  EXPECT_TRUE(WaveData(file) == Mixdown(kFrames, 0, QZSAMPLE_PCM24)) << "the mixdown in the template's samples";

  // The next session finds the template and the choice in the store.
  RenderTemplateMRU_SaveAndFree(true);
  ASSERT_EQ(S_OK, RenderTemplateMRU_Init(store, 20));
  int32_t count = 0;
  const QzRenderFormat* const* formats = QzRenderFormat_BuiltIn(&count);
  IQzRenderFileClass* wave = nullptr;
  ASSERT_EQ(S_OK, QzRenderFormat_CreateClass(formats[0], &wave));
  GUID waveId{};
  wave->GetClassId(&waveId);
  QZTEMPLATE* kept = QzFio_GetTemplateByName(wave, script.name.c_str());
  ASSERT_NE(nullptr, kept);
  EXPECT_EQ(24, QzFio_TemplateWaveFormat(kept)->wBitsPerSample);
  QzFio_FreeTemplate(kept);
  wave->Release();
  EXPECT_EQ(script.name, Render_GetMRUTemplateName(kTemplateSlotRenderAs, waveId));
  RenderTemplateMRU_SaveAndFree(false);
  QzMetric_Close(store);
  QzMetric_DeleteUserMetrics(kProduct, kVersion);
  for (const std::wstring& box : boxes) ADD_FAILURE() << std::string(box.begin(), box.end());
}

TEST_F(RenderAsTest, CancellingTheDialogRendersNothing) {
  ASSERT_NE(nullptr, ToneTrack(kRate));
  DialogScript script;
  script.cancel = true;
  EXPECT_EQ(1, RenderAs(&script));
  EXPECT_TRUE(script.seen);
  EXPECT_EQ(nullptr, RenderJob_ProgressWindow());
}

TEST_F(RenderAsTest, CancelInTheProgressWindowLeavesTheExistingFileAsItWas) {
  ASSERT_NE(nullptr, ToneTrack(10 * int64_t(kRate)));
  // Long enough that Cancel comes first: ten minutes of the tone.
  project->length = 600 * int64_t(10000000);
  const std::wstring path = TempPath(L"existing.wav");
  const char kOld[] = "the file that was there";
  FILE* f = _wfopen(path.c_str(), L"wb");
  ASSERT_NE(nullptr, f);
  fwrite(kOld, 1, sizeof(kOld), f);
  fclose(f);
  RenderTarget target;
  RenderTarget_Init(&target);
  ASSERT_EQ(S_OK, RenderTarget_ForPath(&target, project, path.c_str(), nullptr));
  target.loopRegionOnly = TRUE;
  target.start = 0;
  target.length = 600 * int64_t(10000000);
  ASSERT_EQ(S_OK, RenderJob_Start(project, &target, FALSE));
  RenderTarget_Free(&target);
  HWND progress = RenderJob_ProgressWindow();
  ASSERT_NE(nullptr, progress);
  Click(GetDlgItem(progress, IDCANCEL));
  ASSERT_TRUE(PumpUntilIdle());
  const std::vector<uint8_t> now = ReadAll(path);
  EXPECT_EQ(std::vector<uint8_t>(kOld, kOld + sizeof(kOld)), now) << "unchanged";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((path + L".rendering~").c_str())) << "no temporary left";
  EXPECT_TRUE(boxes.empty()) << "a cancel is no error";
}

// A job that holds the worker until it is let go, and keeps whether it was cancelled.
struct HeldJob {
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  volatile LONG cancelled = -1;
  ~HeldJob() {
    CloseHandle(started);
    CloseHandle(release);
  }
};
HeldJob* g_held = nullptr;
HRESULT HeldJobProc(Job*, int phase) {
  if (phase != JOB_PHASE_RUN || !g_held) return S_OK;
  SetEvent(g_held->started);
  WaitForSingleObject(g_held->release, 60000);
  InterlockedExchange(&g_held->cancelled, JobManager_IsCancelled() ? 1 : 0);
  return S_OK;
}

TEST_F(RenderAsTest, ClosingARendersWindowWhileAnotherJobRunsLeavesThatJobRunning) {
  ASSERT_NE(nullptr, ToneTrack(kRate / 10));
  const std::wstring path = TempPath(L"endingcancel.wav");
  RenderTarget target;
  RenderTarget_Init(&target);
  ASSERT_EQ(S_OK, RenderTarget_ForPath(&target, project, path.c_str(), nullptr));
  ASSERT_EQ(S_OK, RenderJob_Start(project, &target, FALSE));
  RenderTarget_Free(&target);
  HWND progress = RenderJob_ProgressWindow();
  ASSERT_NE(nullptr, progress);
  HeldJob held;
  g_held = &held;
  Job* job = Job_Alloc(sizeof(Job));
  ASSERT_NE(nullptr, job);
  job->procedure = &HeldJobProc;
  job->flags = JOB_F_QUIET;
  ASSERT_EQ(S_OK, JobManager_Queue(job));
  // The render's work is over and the next job runs (its "job done" notice
  // is held back; the render may complete by another road meanwhile).
  const DWORD until = GetTickCount() + 60000;
  while (WaitForSingleObject(held.started, 0) != WAIT_OBJECT_0 && GetTickCount() < until) {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, FRAME_MSG_JOB_DONE - 1, PM_REMOVE) ||
        PeekMessageW(&msg, nullptr, FRAME_MSG_JOB_DONE + 1, 0xFFFFFFFF, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    } else {
      MsgWaitForMultipleObjects(1, &held.started, FALSE, 10, QS_ALLINPUT);
    }
  }
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held.started, 0));
  ASSERT_TRUE(IsWindow(progress));
  Click(GetDlgItem(progress, IDCANCEL));
  EXPECT_FALSE(IsWindow(progress)) << "the window of a render that ended closes at its Cancel or Close";
  SetEvent(held.release);
  ASSERT_TRUE(PumpUntilIdle());
  g_held = nullptr;
  EXPECT_EQ(0, held.cancelled) << "the click cancelled another job";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((path + L".rendering~").c_str()));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str())) << "the render is kept";
  EXPECT_TRUE(boxes.empty());
}

TEST_F(RenderAsTest, AnUnwritableTargetShowsTheErrorBoxWithThePath) {
  ASSERT_NE(nullptr, ToneTrack(kRate));
  DialogScript script;
  script.path = tempFolder + L"no such folder\\out.wav";
  EXPECT_EQ(S_OK, RenderAs(&script));
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_FALSE(boxes.empty()) << "the error box";
  EXPECT_NE(std::wstring::npos, boxes.back().find(L"out.wav")) << std::string(boxes.back().begin(), boxes.back().end());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(script.path.c_str()));
}

TEST_F(RenderAsTest, TheCommandLineRendersTheTimeSelectionInItsTimeFormat) {
  ASSERT_NE(nullptr, ToneTrack(2 * int64_t(kRate)));
  struct Case {
    const wchar_t* options;
    int64_t first, frames;
  };
  const Case cases[] = {
      {L"-TIMESELECT 0.5;0.25", kRate / 2, kRate / 4},                       // seconds, the default
      {L"-TIMEFORMAT:Samples -TIMESELECT 12000;6000", 12000, 6000},
      {L"-TIMEFORMAT:HMS -TIMESELECT 0:00:01.0;0:00:00.5", kRate, kRate / 2},
      {L"", 0, 2 * int64_t(kRate)},                                          // the whole project
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    const std::wstring path = TempPath(L"command line.wav");
    DeleteFileW(path.c_str());
    const std::wstring line = L"\"C:\\tavro.exe\" " + std::wstring(c.options) + L" -RENDERAS \"" + path + L"\"";
    EXPECT_EQ(S_OK, CommandLine_Execute(line.c_str(), TRUE));
    const std::vector<uint8_t> data = WaveData(ReadAll(path));
    const std::vector<uint8_t> expected = Mixdown(c.frames, c.first);
    ASSERT_EQ(expected.size(), data.size());
    EXPECT_TRUE(expected == data);
  }
  // A target that cannot be written fails the line.
  const std::wstring bad = tempFolder + L"missing folder\\x.wav";
  EXPECT_TRUE(FAILED(CommandLine_Execute((L"\"C:\\tavro.exe\" -RENDERAS \"" + bad + L"\"").c_str(), TRUE)));
  EXPECT_EQ(E_INVALIDARG, CommandLine_Execute(L"\"C:\\tavro.exe\" -TIMEFORMAT:Fortnights -RENDERAS x.wav", TRUE));
}

// Channel Mapping in Render As as a user works it: the wave format chosen,
// the button clicked; the mapping dialog lists a stereo and a mono row for
// the master and each bus; the space key checks the first row (the master's
// stereo mix, channels 1 and 2), F1 names the dialog's help topic and Down
// moves the row below the next; End and space check the last row (the
// second bus's mono fold, channel 3); OK keeps it in the buses' rows. A
// second visit whose check is cancelled keeps nothing. The render then
// holds three channels: the master's mix first.
struct MappingScript {
  int step = 0;
  HWND renderAs = nullptr;
  std::wstring path;
  int rows = -1;
  std::vector<std::wstring> names, channelsAfterCheck, channelsAfterMove, channelsAtEnd;
  bool downEnabledAtFirst = false, upEnabledAtFirst = true, cancelVisit = false;
  int helpTopic = 0;
};
MappingScript* g_mapping = nullptr;

BOOL CALLBACK FindMapping(HWND window, LPARAM found) {
  if (IsWindowVisible(window) && GetDlgItem(window, IDC_MULTICHANNEL_LIST) && GetDlgItem(window, IDC_MULTICHANNEL_DOWN)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

std::vector<std::wstring> ListColumn(HWND list, int column) {
  std::vector<std::wstring> out;
  for (int i = 0; i < ListView_GetItemCount(list); ++i) {
    wchar_t text[128] = L"";
    ListView_GetItemText(list, i, column, text, 128);
    out.push_back(text);
  }
  return out;
}

void Key(HWND window, UINT key) {
  SendMessageW(window, WM_KEYDOWN, key, 1);
  if (key == VK_SPACE) SendMessageW(window, WM_CHAR, L' ', 1);
  SendMessageW(window, WM_KEYUP, key, 0xC0000001);
}

void CALLBACK ActWithMapping(HWND, UINT, UINT_PTR timer, DWORD) {
  if (!g_mapping) return;
  MappingScript& m = *g_mapping;
  if (m.step == 0) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindRenderAs, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;
    m.step = 1;
    m.renderAs = dialog;
    HWND formats = GetDlgItem(dialog, IDC_RENDER_AS_FORMAT);
    for (int i = 0; i < SendMessageW(formats, CB_GETCOUNT, 0, 0); ++i) {
      wchar_t text[256] = L"";
      SendMessageW(formats, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      if (std::wstring(text).find(L".wav") != std::wstring::npos) Choose(dialog, IDC_RENDER_AS_FORMAT, i);
    }
    Choose(dialog, IDC_RENDER_AS_TEMPLATE, 0);  // the project's settings
    Click(GetDlgItem(dialog, IDC_RENDER_AS_CHANNELS));  // the mapping runs here
    m.step = 10;
    m.cancelVisit = true;
    Click(GetDlgItem(dialog, IDC_RENDER_AS_CHANNELS));  // a visit that is cancelled
    KillTimer(nullptr, timer);
    Type(GetDlgItem(dialog, IDC_RENDER_AS_PATH), m.path);
    Click(GetDlgItem(dialog, IDOK));
    return;
  }
  HWND mapping = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindMapping, reinterpret_cast<LPARAM>(&mapping));
  if (!mapping) return;
  HWND list = GetDlgItem(mapping, IDC_MULTICHANNEL_LIST);
  switch (m.step++) {
    case 1:
      m.rows = ListView_GetItemCount(list);
      m.names = ListColumn(list, 0);
      m.upEnabledAtFirst = IsWindowEnabled(GetDlgItem(mapping, IDC_MULTICHANNEL_UP)) != FALSE;
      m.downEnabledAtFirst = IsWindowEnabled(GetDlgItem(mapping, IDC_MULTICHANNEL_DOWN)) != FALSE;
      SetFocus(list);
      Key(list, VK_SPACE);
      {
        // F1 as the keyboard gives it, through the dialog's own loop.
        SetForegroundWindow(mapping);
        INPUT keys[2] = {};
        keys[0].type = keys[1].type = INPUT_KEYBOARD;
        keys[0].ki.wVk = keys[1].ki.wVk = VK_F1;
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, keys, sizeof(INPUT));
      }
      break;
    case 2:
      m.helpTopic = QzHelp_LastRequest().topic;
      m.channelsAfterCheck = ListColumn(list, 1);
      Click(GetDlgItem(mapping, IDC_MULTICHANNEL_DOWN));
      break;
    case 3:
      m.channelsAfterMove = ListColumn(list, 1);
      SetFocus(list);
      Key(list, VK_END);
      Key(list, VK_SPACE);
      break;
    case 4:
      m.channelsAtEnd = ListColumn(list, 1);
      Click(GetDlgItem(mapping, IDOK));
      break;
    case 10:
      SetFocus(list);
      Key(list, VK_HOME);
      Key(list, VK_SPACE);
      break;
    case 11:
      Click(GetDlgItem(mapping, IDCANCEL));
      break;
    default:
      break;
  }
}

TEST_F(RenderAsTest, ChannelMappingChoosesTheBusesOfAMultichannelRenderAndTheRenderHoldsThem) {
  constexpr int64_t kFrames = kRate / 2;
  ASSERT_NE(nullptr, ToneTrack(kFrames));
  for (int i = 0; i < 2; ++i) ASSERT_EQ(S_OK, Project_AddBus(project, kMixerBus, nullptr, FALSE));
  const ChannelComponentFindArgs masterRow{project, Project_GetMasterBus(project), kContextBusTrack, FALSE};
  ASSERT_EQ(nullptr, Channel_FindComponent(&masterRow)) << "the master has no row on the timeline yet";
  // As if just saved: what follows alone leaves the project to be saved.
  App_MarkProjectClean(project);
  const BOOL dirtyBefore = Project_IsDirty(project);
  MappingScript script;
  script.path = TempPath(L"mapped.wav");
  g_mapping = &script;
  SetTimer(nullptr, 0, 50, &ActWithMapping);
  EXPECT_EQ(S_OK, Send(CMD_FILE_RENDER_AS).result);
  g_mapping = nullptr;
  ASSERT_EQ(script.rows, 6) << "a stereo and a mono row for the master and each bus";
  EXPECT_NE(std::wstring::npos, script.names[1].find(L"mono downmix")) << std::string(script.names[1].begin(), script.names[1].end());
  EXPECT_FALSE(script.upEnabledAtFirst) << "the first row is selected: no Up";
  EXPECT_TRUE(script.downEnabledAtFirst);
  EXPECT_EQ(script.helpTopic, 99043) << "F1 names the dialog's topic";
  const std::vector<std::wstring> none(5, L"");
  ASSERT_EQ(script.channelsAfterCheck.size(), 6u);
  EXPECT_EQ(script.channelsAfterCheck[0], L"1, 2");
  EXPECT_EQ(std::vector<std::wstring>(script.channelsAfterCheck.begin() + 1, script.channelsAfterCheck.end()), none);
  ASSERT_EQ(script.channelsAfterMove.size(), 6u);
  EXPECT_EQ(script.channelsAfterMove[0], L"");
  EXPECT_EQ(script.channelsAfterMove[1], L"1, 2") << "moved down a row";
  ASSERT_EQ(script.channelsAtEnd.size(), 6u);
  EXPECT_EQ(script.channelsAtEnd[5], L"3");

  auto row = [&](MixerChannel* channel) {
    const ChannelComponentFindArgs find{project, channel, kContextBusTrack, FALSE};
    return static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
  };
  STrackViewBusContext* master = row(Project_GetMasterBus(project));
  STrackViewBusContext* second = row(Project_GetBus(project, 1));
  ASSERT_TRUE(master && second);
  EXPECT_TRUE(master->IsRenderChannelSet(2));
  EXPECT_FALSE(master->IsRenderChannelSet(1)) << "the cancelled visit kept nothing";
  EXPECT_GT(master->GetRenderChannelOrder(2), master->GetRenderChannelOrder(1));
  EXPECT_TRUE(second->IsRenderChannelSet(1));
  EXPECT_FALSE(second->IsRenderChannelSet(2));
  EXPECT_FALSE(dirtyBefore);
  EXPECT_TRUE(Project_IsDirty(project)) << "the choice kept with the project is to be saved";

  ASSERT_TRUE(PumpUntilIdle());
  const std::vector<uint8_t> bytes = ReadAll(script.path);
  ASSERT_GT(bytes.size(), 44u);
  uint16_t channels = 0;
  std::memcpy(&channels, bytes.data() + 22, sizeof channels);
  EXPECT_EQ(channels, 3) << "the master's pair and the second bus's fold";
  const std::vector<uint8_t> data = WaveData(bytes);
  const std::vector<uint8_t> mix = Mixdown(kFrames);
  ASSERT_EQ(data.size(), size_t(kFrames) * 3 * 2);
  size_t wrong = 0;
  for (int64_t f = 0; f < kFrames; ++f) {
    wrong += std::memcmp(data.data() + f * 6, mix.data() + f * 4, 4) != 0;
    wrong += data[size_t(f) * 6 + 4] != 0 || data[size_t(f) * 6 + 5] != 0;  // the bus hears nothing
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_NE(std::vector<uint8_t>(mix.size(), 0), mix);
  if (HWND progress = RenderJob_ProgressWindow()) Click(GetDlgItem(progress, IDCANCEL));
  for (const std::wstring& box : boxes) ADD_FAILURE() << std::string(box.begin(), box.end());
}

}  // namespace
