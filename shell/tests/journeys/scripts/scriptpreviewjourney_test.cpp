// A script sets the Video Preview's quality and size, as a user meets it:
// an NTSC DV clip opened on the command line, a script handed to the program
// picks Good at half size (and is refused size 2 with E_INVALIDARG, what it
// set kept); once its run is over the preview has taken both, as from its
// Quality menu (the next script reads the preview's half height and the
// context's Good), and that script's Full size is the snapshot the user
// copies to the clipboard: the whole frame, ffmpeg's decode of the clip's
// first frame.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/clipboardpicture.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kScriptPreviewFrameHeight = 480;  // the NTSC project a DV clip opens in
constexpr int kScriptPreviewFrameWidth = 720;
constexpr double kScriptPreviewPixelAspect = 0.9091;
constexpr double kScriptPreviewMinPsnr = 35.0;
constexpr DWORD kScriptPreviewKeyTakenMs = 2000;
// How long a snapshot's click waits for the clipboard before it clicks again
// (each click empties the clipboard first; a frame at the new size can take
// seconds to come).
constexpr DWORD kScriptPreviewSnapshotMs = 12000;

// Good at half size through the project object; size 2 is no size of
// the preview's and is refused, the size set before it kept. A failed check
// throws, which the program shows in its error box.
constexpr const char* kScriptPreviewHalfScript =
    "var p = Tavro.Project;\r\n"
    "p.PreviewQuality(2) = 3;\r\n"
    "p.PreviewSize = 3;\r\n"
    "var refused = 0;\r\n"
    "try { p.PreviewSize = 2; } catch (e) { refused = e.number; }\r\n"
    "if (refused != -2147024809) throw new Error('size 2 answered ' + refused);\r\n"
    "if (p.PreviewSize != 3) throw new Error('size ' + p.PreviewSize);\r\n"
    "if (p.PreviewQuality(2) != 3) throw new Error('window quality ' + p.PreviewQuality(2));\r\n";
// The preview took the size and quality once the first run was over: the
// next reads them.
constexpr const char* kScriptPreviewFullScript =
    "var p = Tavro.Project;\r\n"
    "if (p.PreviewHeight != 240) throw new Error('preview height ' + p.PreviewHeight);\r\n"
    "if (p.PreviewQuality(1) != 3) throw new Error('context quality ' + p.PreviewQuality(1));\r\n"
    "p.PreviewSize = 0;\r\n";

// ffmpeg's decode of frame `frame` scaled to width x height by its area average, as R, G, B bytes.
std::vector<uint8_t> ScriptPreviewScaledDecode(const std::wstring& file, int frame, int width, int height,
                                               const std::wstring& work) {
  const std::wstring raw = work + L"scaled.rgb";
  DeleteFileW(raw.c_str());
  RunHostProgram("ffmpeg",
                 {"-hide_banner", "-nostdin", "-v", "error", "-i", UnixPath(file), "-vf",
                  "select='eq(n," + std::to_string(frame) + ")',scale=" + std::to_string(width) + ":" +
                      std::to_string(height) + ":flags=area+accurate_rnd",
                  "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", UnixPath(raw)},
                 work);
  std::ifstream in(raw.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The toolbar inside the preview's toolbar host (a descendant, not a child).
HWND ScriptPreviewToolbar(RunningProgram& program) {
  HWND host = program.FindChild(kPreviewToolbarHostClass);
  HWND found = nullptr;
  if (!host) return nullptr;
  EnumChildWindows(
      host,
      [](HWND window, LPARAM data) -> BOOL {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (lstrcmpiW(name, TOOLBARCLASSNAMEW) != 0) return TRUE;
        *reinterpret_cast<HWND*>(data) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The preview's record says the cursor is at the start and the preview shows its frame.
bool ScriptPreviewShowsTheStart(RunningProgram& program) {
  const std::vector<uint8_t> record = program.AskPreviewPicture();
  PreviewPictureHeader head{};
  if (record.size() < sizeof head) return false;
  std::memcpy(&head, record.data(), sizeof head);
  return head.cursor == 0 && head.shownPosition == 0;
}

// Copy Snapshot to Clipboard clicked until the clipboard holds a snapshot
// `height` rows high (the script's size may still be on its way to the preview).
::testing::AssertionResult ScriptPreviewSnapshot(RunningProgram& program, HWND toolbar, int height, int* width,
                                                 std::vector<uint8_t>* rgb) {
  if (!OpenClipboard(nullptr)) return ::testing::AssertionFailure() << "the clipboard does not open";
  EmptyClipboard();
  CloseClipboard();
  int shownHeight = 0;
  const auto copied = [&] { return ClipboardRgb(width, &shownHeight, rgb) && shownHeight == height; };
  const bool ok = program.WaitUntil([&] {
    if (copied()) return true;
    RECT r{};
    program.AskRect(toolbar, TB_GETRECT, kPreviewCmdSnapshotClipboard, &r);
    program.Click(toolbar, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    return program.WaitUntil(copied, kScriptPreviewSnapshotMs);
  });
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the clipboard holds a " << *width << "x" << shownHeight << " snapshot, not "
                                       << height << " rows: " << program.Failure();
}

TEST(ScriptPreviewJourney, ThePreviewTakesTheQualityAndSizeAScriptSetsOnceItsRunIsOver) {
  const KeyTreeSnapshot settings(L"");  // the preview's size and quality the scripts keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"script preview");
  const std::wstring clip = MediaFolder() + L"render_ntsc.dv";
  const std::wstring half = work + L"half.js", full = work + L"full.js";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(half, kScriptPreviewHalfScript));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(full, kScriptPreviewFullScript));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) {
    return text.find(L"audio proxy") != std::wstring::npos ? IDOK : text.find(L"Save") != std::wstring::npos ? IDNO : 0;
  });
  ASSERT_TRUE(program.StartIdle(Quoted(clip))) << program.Failure();
  // Home until the preview shows the start (the opened clip can still move the cursor).
  ASSERT_STEP(program.WaitUntil([&] {
    if (ScriptPreviewShowsTheStart(program)) return true;
    program.PressKeys({VK_HOME});
    return program.WaitUntil([&] { return ScriptPreviewShowsTheStart(program); }, kScriptPreviewKeyTakenMs);
  }),
              program)
      << "the cursor at the start";
  HWND toolbar = ScriptPreviewToolbar(program);
  ASSERT_NE(toolbar, nullptr) << "the preview's toolbar";

  ASSERT_STEP(program.HandOverAndWait(L"-SCRIPT:" + Quoted(half)), program)
      << Narrow(program.BoxText(program.OpenBox()));
  ASSERT_EQ(program.OpenBox(), nullptr) << Narrow(program.BoxText(program.OpenBox()));
  ASSERT_STEP(program.HandOverAndWait(L"-SCRIPT:" + Quoted(full)), program)
      << Narrow(program.BoxText(program.OpenBox()));
  ASSERT_EQ(program.OpenBox(), nullptr) << Narrow(program.BoxText(program.OpenBox()));
  int width = 0;
  std::vector<uint8_t> copied;
  ASSERT_TRUE(ScriptPreviewSnapshot(program, toolbar, kScriptPreviewFrameHeight, &width, &copied));
  // The snapshot keeps the picture's shape: its width made square pixels.
  EXPECT_NEAR(width, kScriptPreviewFrameWidth * kScriptPreviewPixelAspect, 1.0);
  const double here =
      RgbPsnr(copied, ScriptPreviewScaledDecode(clip, 0, width, kScriptPreviewFrameHeight, work));
  std::printf("full size, frame 0: %.2f dB against ffmpeg's decode\n", here);
  EXPECT_GE(here, kScriptPreviewMinPsnr) << "the full-size picture is not the clip's first frame";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
