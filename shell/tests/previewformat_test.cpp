// The format dialog of Preview in Player and Prerender Video, and the render
// progress window, through real messages: the format and template chosen
// with the keyboard are what the file is rendered in and are offered again
// next time, Cancel renders nothing, a format without a fitting template
// asks for another; the progress window shows the job's and all jobs' bars,
// Help asks for the render topic, and Open Folder starts Explorer on the
// file as "Open Folder After Render Options" says.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "model/services/timelineview.h"
#include "render/rendertemplates.h"
#include "shell/files/render/previewformatdialog.h"
#include "shell/files/render/prerendercleanup.h"
#include "shell/files/render/previewinplayer.h"
#include "shell/files/render/renderjob.h"
#include "shell/files/render/templateeditor.h"
#include "shell/frame/contexthelp.h"
#include "shell/jobs/donebar.h"
#include "shell/jobs/jobmanager.h"
#include "shell/tests/frametransportfixture.h"
#include "shell/transport/realtimerenderdialog.h"
#include "shell/tests/recordinglauncher.h"
#include "timeline/modelservices/timelineviewmodelservice.h"
#include "timeline/timequantize.h"
#include "ui/tests/dialogdriver.h"

namespace {

using framefixture::FrameTransportFixture;
using D = DialogDriver;


// Bits per sample of a wave file.
int WaveBits(const std::wstring& path) {
  // A file that can't be opened gives 0, and so does one shorter than the 36 bytes read, so a
  // missing or cut-off render fails a comparison with 24 instead of matching by chance.
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return 0;
  uint8_t head[36] = {};
  const size_t got = fread(head, 1, sizeof(head), f);
  fclose(f);
  uint16_t bits = 0;
  // The bit depth lies at offset 34 when the fmt chunk comes first: 12 bytes of RIFF header, 8 of
  // chunk header, then 14 into the format fields.
  if (got == sizeof(head)) std::memcpy(&bits, head + 34, 2);
  return bits;
}

// Runs each test with a started job manager tied to the fixture's frame, a 16-bit PCM project and
// a launcher that records what would be opened or started. A test sends a command, pumps messages
// until the jobs are idle, then looks at launcher_.
class PreviewFormatTest : public FrameTransportFixture {
 protected:
  void SetUp() override {
    // The base comes first, because the frame and project used below belong to it.
    FrameTransportFixture::SetUp();
    files.Install();
    // A failed ASSERT leaves SetUp before launcher_ is filled, and gtest still runs TearDown; that
    // is why TearDown tests launcher_ before using it.
    ASSERT_TRUE(JobManager_IsStarted() || JobManager_Start());
    JobManager_SetFrameWindow(frame);
    project->audioProps->formatTag = WAVE_FORMAT_PCM;
    // 16 bits differs from the 24-bit template chosen in the first test, so the depth of the
    // rendered file tells which of the two was used.
    project->audioProps->bitDepth = 16;
    ModelServices_SetTimelineView(TimelineView_ModelService());
    launcher_.emplace();
  }
  void TearDown() override {
    // The files are deleted while the launcher still exists, since its list is the only record
    // here of their paths.
    if (launcher_)
      for (const std::wstring& path : launcher_->opened) DeleteFileW(path.c_str());
    launcher_.reset();
    ModelServices_SetTimelineView(nullptr);
    // The jobs finish before their progress window is destroyed and before the manager loses its
    // frame and stops.
    JobManager_WaitIdle(FALSE);
    if (HWND progress = RenderJob_ProgressWindow()) DestroyWindow(progress);
    JobManager_SetFrameWindow(nullptr);
    JobManager_Stop();
    // The dialog remembers its last choices within the process; without this the next test would
    // open on this one's format and template.
    PreviewFormatDlg_ForgetChoices();
    RenderTemplateMRU_SaveAndFree(false);
    files.Restore();
    FrameTransportFixture::TearDown();
  }
  bool PumpUntilIdle(DWORD ms = 60000) {
    // The unsigned difference stays right even when the tick count wraps to 0 during the wait.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      // Tested only after the queue is drained, so a call made when nothing is busy still delivers
      // the waiting messages once. False means the time ran out with jobs still busy.
      if (!JobManager_IsBusy()) return true;
      Sleep(5);
    }
    return false;
  }
  // Moves a drop-down list's choice to the item whose text starts with `prefix`, by arrow keys.
  static void Choose(HWND dialog, int id, const std::wstring& prefix) {
    HWND combo = GetDlgItem(dialog, id);
    SetFocus(combo);
    const int count = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    // The search starts at the current item and only moves down, with at most one try per item. An
    // item above the current one is not found, and a miss is not reported: the list is left on the
    // item last reached, and the caller's expectations must catch it.
    for (int i = 0; i < count; ++i) {
      wchar_t text[128] = {};
      SendMessageW(combo, CB_GETLBTEXT, WPARAM(SendMessageW(combo, CB_GETCURSEL, 0, 0)), LPARAM(text));
      // rfind from position 0 can match only at the very start, so this is a prefix test.
      if (std::wstring(text).rfind(prefix, 0) == 0) return;
      // An arrow key makes the list notify its dialog as a user's choice does; CB_SETCURSEL would
      // change the item without any notification.
      SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 1);
      SendMessageW(combo, WM_KEYUP, VK_DOWN, 0xC0000001);
    }
  }
  framefixture::FileIOManagerScope files;
  std::optional<RecordingLauncher> launcher_;  // installed after the program's services
};

TEST_F(PreviewFormatTest, TheChosenTemplateIsRenderedAndOfferedAgain) {
  ASSERT_NE(nullptr, ToneTrack(kRate));
  Timeline_SetTimeSelection(0, kSecond / 2);
  {
    // The driver must exist before Send, which returns only once the dialog has closed. The format
    // is chosen before the template, because the template list depends on it.
    D driver({[](HWND d) { Choose(d, IDC_PREVIEW_FORMAT_CLASS, L"Wave"); },
              [](HWND d) { Choose(d, IDC_PREVIEW_FORMAT_TEMPLATE, L"48,000 Hz, 24 Bit"); },
              [](HWND d) { D::Click(d, IDOK); }});
    EXPECT_EQ(S_OK, Send(CMD_TOOLS_PREVIEW_IN_PLAYER).result);
    EXPECT_TRUE(driver.finished());
  }
  ASSERT_TRUE(PumpUntilIdle());
  if (HWND progress = RenderJob_ProgressWindow()) D::Click(progress, IDCANCEL);  // closed, as a user would
  // Delivers whatever closing the window left in the queue, so that the check below sees the final
  // state.
  PumpUntilIdle();
  ASSERT_EQ(nullptr, RenderJob_ProgressWindow());
  ASSERT_EQ(1u, launcher_->opened.size());
  EXPECT_EQ(24, WaveBits(launcher_->opened[0])) << "the template chosen";
  std::wstring offered;
  {
    // The text is read in a step of its own before Cancel, while the control still exists.
    D driver({[&](HWND d) { offered = D::TextOf(d, IDC_PREVIEW_FORMAT_TEMPLATE); },
              [](HWND d) { D::Click(d, IDCANCEL); }});
    EXPECT_EQ(1, Send(CMD_TOOLS_PREVIEW_IN_PLAYER).result) << "cancelled";
  }
  EXPECT_EQ(0u, offered.find(L"48,000 Hz, 24 Bit")) << "remembered: " << std::string(offered.begin(), offered.end());
  EXPECT_EQ(1u, launcher_->opened.size()) << "nothing more rendered";
  // The test expects no message box, so each one recorded becomes a failure that shows its text.
  for (const std::wstring& box : boxes) ADD_FAILURE() << std::string(box.begin(), box.end());
}

TEST_F(PreviewFormatTest, AFormatWithoutAFittingTemplateAsksForAnother) {
  ASSERT_NE(nullptr, ToneTrack(kRate));
  Timeline_SetTimeSelection(0, kSecond / 2);
  bool disabled = false;
  std::wstring description;
  D driver({[](HWND d) { Choose(d, IDC_PREVIEW_FORMAT_CLASS, L"Video for Windows"); },
            [&](HWND d) {
              // The state and the description are taken before OK, which brings up the question.
              disabled = !IsWindowEnabled(GetDlgItem(d, IDC_PREVIEW_FORMAT_TEMPLATE));
              wchar_t text[128] = {};
              GetDlgItemTextW(d, IDC_PREVIEW_FORMAT_DESCRIPTION, text, 128);
              description = text;
              D::Click(d, IDOK);
            },
            // The question: OK tries another format; then Cancel leaves.
            [](HWND box) { D::Click(box, IDOK); }, [](HWND d) { D::Click(d, IDCANCEL); }});
  // Giving up after the question returns 1, the same result as a plain Cancel.
  EXPECT_EQ(1, Send(CMD_TOOLS_PREVIEW_IN_PLAYER).result);
  EXPECT_TRUE(driver.finished());
  EXPECT_TRUE(disabled) << "an audio project's preview lists no video template";
  EXPECT_FALSE(description.empty()) << "the description says why";
  EXPECT_TRUE(launcher_->opened.empty());
}

// The template editor a dialog opened, shown or not yet.
HWND TemplateEditorOver(HWND dialog) {
  // The callback is a lambda without captures, as a Windows callback has to be, so the owner and
  // the result travel through the LPARAM.
  struct Search {
    HWND owner, found;
  } search{dialog, nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        Search* s = reinterpret_cast<Search*>(data);
        // Both tests are needed: the dialog may own other windows, and only the editor has the
        // name field. Returning TRUE goes on to the next window; if none fits, found stays null.
        if (GetWindow(window, GW_OWNER) != s->owner || !GetDlgItem(window, IDC_TEMPLATE_NAME)) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The Preview in Player dialog open now (another test's window may be open beside it).
HWND PreviewDialogNow() {
  struct Search {
    HWND found;
  } search{nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        // Unlike the editor search, this one requires a visible window, so a hidden dialog with
        // the same button is passed over.
        if (!IsWindowVisible(window) || !GetDlgItem(window, IDC_PREVIEW_FORMAT_CUSTOM)) return TRUE;
        reinterpret_cast<Search*>(data)->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Custom where the format lists no template that fits starts the editor
// from the project's settings, its sound at most 192,000 Hz and 24 bits;
// the template made there is listed and chosen.
TEST_F(PreviewFormatTest, CustomWithoutAFittingTemplateStartsFromTheProjectWithinTheSoundLimits) {
  struct Case {
    int32_t projectRate;
    uint32_t projectBits;
    std::wstring rate;  // the editor's
    int sampleFormat;
  };
  // The first project is within the limits and comes through unchanged; the second is lowered on
  // both counts, 384,000 Hz to 192,000 and 32 bits to 24.
  const Case cases[] = {
      {48000, 16, L"48000", kTemplateSamplePcm16},
      {384000, 32, L"192000", kTemplateSamplePcm24},
  };
  ASSERT_NE(nullptr, ToneTrack(kRate));
  Timeline_SetTimeSelection(0, kSecond / 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.projectRate);
    project->audioProps->sampleRate = c.projectRate;
    project->audioProps->bitDepth = c.projectBits;
    // The rate makes the name differ per case, so a template of the first case can't pass for the
    // second's.
    const std::wstring name = L"Sound in AVI " + std::to_wstring(c.projectRate);
    std::wstring rate, chosen;
    int sampleFormat = -1;
    bool listed = false;
    HWND dialog = nullptr;
    D driver({[&](HWND) {
                // Kept for the later steps, which ignore the window the driver hands them and work
                // on this dialog or the editor over it.
                dialog = PreviewDialogNow();
                ASSERT_NE(nullptr, dialog) << "no Preview in Player dialog";
                Choose(dialog, IDC_PREVIEW_FORMAT_CLASS, L"Video for Windows");
              },
              // The editor runs inside the click; the next step is on it.
              [&](HWND) { SendDlgItemMessageW(dialog, IDC_PREVIEW_FORMAT_CUSTOM, BM_CLICK, 0, 0); },
              [&](HWND) {
                // The editor may not show yet; it is there, over the dialog.
                HWND editor = TemplateEditorOver(dialog);
                ASSERT_NE(nullptr, editor) << "Custom opened no template editor";
                // The proposed values are read before OK closes the editor.
                rate = D::TextOf(editor, IDC_TEMPLATE_SAMPLE_RATE);
                sampleFormat = int(SendDlgItemMessageW(editor, IDC_TEMPLATE_SAMPLE_FORMAT, CB_GETCURSEL, 0, 0));
                D::Type(editor, IDC_TEMPLATE_NAME, name);
                D::Click(editor, IDOK);
              },
              [&](HWND) {
                listed = IsWindowEnabled(GetDlgItem(dialog, IDC_PREVIEW_FORMAT_TEMPLATE)) != FALSE;
                chosen = D::TextOf(dialog, IDC_PREVIEW_FORMAT_TEMPLATE);
                D::Click(dialog, IDCANCEL);
              }});
    EXPECT_EQ(1, Send(CMD_TOOLS_PREVIEW_IN_PLAYER).result);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(c.rate, rate);
    EXPECT_EQ(c.sampleFormat, sampleFormat);
    EXPECT_TRUE(listed) << "the template made is listed";
    EXPECT_EQ(name, chosen);
    // The next case again needs a format with no fitting template; one left here would be listed
    // and chosen instead.
    Render_DeleteCustomTemplate(CLSID_QzAviFileClass, name.c_str());
  }
  EXPECT_TRUE(launcher_->opened.empty());
  for (const std::wstring& box : boxes) ADD_FAILURE() << std::string(box.begin(), box.end());
}

TEST_F(PreviewFormatTest, TheProgressWindowShowsBothBarsHelpAndOpensTheFolder) {
  ASSERT_NE(nullptr, ToneTrack(kRate));
  // Keeps the window open after the job ends, so its completed state can be examined below.
  g_appPrefs.render.closeRenderDialogOnComplete = 0;
  g_appPrefs.render.openFolderAfterRenderOptions = 7;
  const std::wstring path = TempPath(L"progress.wav");
  RenderTarget target;
  RenderTarget_Init(&target);
  ASSERT_EQ(S_OK, RenderTarget_ForPath(&target, project, path.c_str(), nullptr));
  ASSERT_EQ(S_OK, RenderJob_Start(project, &target, FALSE));
  // Freed while the job may still be running: the test relies on the job not needing the caller's
  // target after the start.
  RenderTarget_Free(&target);
  HWND progress = RenderJob_ProgressWindow();
  ASSERT_NE(nullptr, progress);
  EXPECT_NE(nullptr, GetDlgItem(progress, kRenderDialogOverallBar)) << "the bar of all jobs";
  ASSERT_TRUE(PumpUntilIdle());
  progress = RenderJob_ProgressWindow();
  ASSERT_NE(nullptr, progress) << "the completed state";
  // With a single job, the overall bar and the job's own bar must both end at 100.
  EXPECT_EQ(100, SendDlgItemMessageW(progress, kRenderDialogOverallBar, DONEBAR_GETPOS, 0, 0));
  EXPECT_EQ(100, SendDlgItemMessageW(progress, kRenderDialogDoneBar, DONEBAR_GETPOS, 0, 0));
  // The count is compared with its earlier value, so help requests made before this point don't
  // matter.
  const int before = QzHelp_LastRequest().count;
  D::Click(progress, IDHELP);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(before + 1, QzHelp_LastRequest().count);
  EXPECT_EQ(99045, QzHelp_LastRequest().topic);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(progress, kRenderDialogOpen))) << "one file: Open";
  D::Click(progress, kRenderDialogOpenFolder);
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  ASSERT_EQ(1u, launcher_->started.size());
  const std::wstring& line = launcher_->started[0];
  EXPECT_NE(std::wstring::npos, line.find(L"explorer.exe")) << std::string(line.begin(), line.end());
  // The path must stand in quotes right after /select, so that a folder name with spaces stays one
  // argument.
  EXPECT_NE(std::wstring::npos, line.find(L"/e,/select,\"" + path + L"\"")) << std::string(line.begin(), line.end());
  EXPECT_EQ(std::wstring::npos, line.find(L"/n"));
  EXPECT_EQ(nullptr, RenderJob_ProgressWindow()) << "the window closes once the folder opens";
  for (const std::wstring& box : boxes) ADD_FAILURE() << std::string(box.begin(), box.end());
}

// The clean-up dialog answers by the user's clicks: Cancel deletes nothing,
// a choice and OK carry it out.
TEST_F(PreviewFormatTest, ThePrerenderCleanUpDialogAnswersByItsButtons) {
  // With no prepared answer installed, the dialog itself has to appear for the driver to click.
  PrerenderedVideo_InstallDeleteAnswer(nullptr);
  {
    D driver({[](HWND d) { D::Click(d, IDCANCEL); }});
    EXPECT_EQ(QZ_E_CANCELLED, PrerenderedVideo_ShowDeleteDialog(frame, project));
    EXPECT_TRUE(driver.finished());
  }
  {
    D driver({[](HWND d) {
                // The default is checked before the click on the other choice changes it.
                EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, IDC_CLEANUP_INACTIVE)) << "the inactive files by default";
                D::Click(d, IDC_CLEANUP_ALL);
              },
              [](HWND d) { D::Click(d, IDOK); }});
    EXPECT_EQ(S_OK, PrerenderedVideo_ShowDeleteDialog(frame, project));
    EXPECT_TRUE(driver.finished());
  }
  // The frame owned both dialogs and must outlive them.
  EXPECT_TRUE(IsWindow(frame));
}

}  // namespace
