// The Video Preview at half size, end to end: an NTSC DV clip opened on the
// command line, the preview's quality and size chosen from the toolbar's
// Quality button with the mouse and the menu's keys (Half), and Copy Snapshot
// to Clipboard clicked: the clipboard holds the frame the engine composited
// at half the project's size (made square pixels), and it is ffmpeg's decode
// of the clip scaled to that size by its area average (and not a later frame's).
// A 1080p H.264 clip in the same project at half and at quarter size is read
// reduced (the system decoder's picture converted straight at a quarter or
// an eighth of its size) and shows the same: ffmpeg's decode scaled into the
// frame between its bars. Copy Snapshot right after a change of size from
// half to full is on the clipboard at once, the clip's full frame.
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
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kProjectWidth = 720, kProjectHeight = 480;  // the NTSC project a DV clip opens in
constexpr double kNtscPixelAspect = 0.9091;
constexpr double kPreviewSizeJourneyMinPsnr = 35.0;
constexpr double kMinHalfHdPsnr = 38.0, kMinQuarterHdPsnr = 23.0;


// ffmpeg's decode of frame `frame` scaled to width x height by its area
// average, as R, G, B bytes.
// A picture of another shape is fitted inside, centred between black bars.
std::vector<uint8_t> ScaledDecode(const std::wstring& file, int frame, int width, int height,
                                  const std::wstring& work, bool fitted = false) {
  const std::wstring raw = work + L"scaled.rgb";
  DeleteFileW(raw.c_str());
  const std::string size = std::to_string(width) + ":" + std::to_string(height);
  RunHostProgram("ffmpeg",
                 {"-hide_banner", "-nostdin", "-v", "error", "-i", UnixPath(file), "-vf",
                  "select='eq(n," + std::to_string(frame) + ")',scale=" + size +
                      (fitted ? ":force_original_aspect_ratio=decrease" : "") + ":flags=area+accurate_rnd" +
                      (fitted ? ",pad=" + size + ":-1:-1:black" : ""),
                  "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", UnixPath(raw)},
                 work);
  std::ifstream in(raw.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Rows [first, last) of an R, G, B picture `width` pixels wide.
std::vector<uint8_t> Rows(const std::vector<uint8_t>& rgb, int width, int first, int last) {
  const size_t row = size_t(width) * 3;
  if (rgb.size() < row * size_t(last)) return {};
  return std::vector<uint8_t>(rgb.begin() + ptrdiff_t(row * first), rgb.begin() + ptrdiff_t(row * last));
}

HWND FindDescendant(HWND parent, const wchar_t* className) {
  struct Search {
    const wchar_t* name;
    HWND found;
  } search{className, nullptr};
  EnumChildWindows(
      parent,
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (lstrcmpiW(name, s->name) != 0) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

POINT ButtonCentre(RunningProgram& program, HWND toolbar, int command) {
  RECT r{};
  program.AskRect(toolbar, TB_GETRECT, command, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A clip opened on the command line, the preview's quality and size chosen
// from the toolbar's Quality button (its third quality, Good, then `sizeDowns`
// steps down its sizes: 2 Half, 3 Quarter), and the snapshot the preview
// copies compared with ffmpeg's decode scaled to its size: frame 0 and not
// frame 5. A `fitted` clip of another shape is compared on the middle half
// of its rows, inside the bars.
struct SizeCase {
  const char* name;
  const wchar_t* clip;
  int sizeDowns;
  int divisor;
  bool fitted;
  double minPsnr;
};

// How long a key waits to be taken before it is pressed again.
constexpr DWORD kKeyTakenMs = 2000;

// The preview's record says the cursor is at the start and the preview shows its frame.
bool ShowsTheStart(RunningProgram& program) {
  const std::vector<uint8_t> record = program.AskPreviewPicture();
  PreviewPictureHeader head{};
  if (record.size() < sizeof head) return false;
  std::memcpy(&head, record.data(), sizeof head);
  return head.cursor == 0 && head.shownPosition == 0;
}

// Quality: the button clicked, then down the menu to its third quality,
// into its sizes and `sizeDowns` down them (1 Full, 2 Half, 3 Quarter), as
// the preview's own test types it. The keys go to the menu once it is up:
// clicked again while it is not (a click taken while the program is still
// busy with the opened clip is lost). False when the menu did not come up
// or did not go.
bool PreviewSizeChoose(RunningProgram& program, HWND toolbar, int sizeDowns) {
  const auto menuUp = [] { return FindWindowW(L"#32768", nullptr) != nullptr; };
  if (!program.WaitUntil([&] {
        if (menuUp()) return true;
        program.Click(toolbar, ButtonCentre(program, toolbar, kPreviewCmdQuality));
        return program.WaitUntil(menuUp, 3000);
      }))
    return false;
  program.PressKeysHere({VK_DOWN});
  program.PressKeysHere({VK_DOWN});
  program.PressKeysHere({VK_RIGHT});
  for (int i = 0; i < sizeDowns; ++i) program.PressKeysHere({VK_DOWN});
  program.PressKeysHere({VK_RETURN});
  return program.WaitUntil([&] { return !menuUp(); });
}

// The program started on a clip, the cursor at its start and the preview
// showing it (Home pressed again while it is not: the opened clip can still
// move the cursor to its end).
bool PreviewSizeStartAtTheClip(RunningProgram& program, const std::wstring& clip) {
  // The clip's compressed sound gets its audio proxy built: its notice is answered.
  program.AnswerBoxes([](const std::wstring& text) {
    return text.find(L"audio proxy") != std::wstring::npos ? IDOK : text.find(L"Save") != std::wstring::npos ? IDNO : 0;
  });
  return program.StartIdle(Quoted(clip)) && program.WaitUntil([&] {
           if (ShowsTheStart(program)) return true;
           program.PressKeys({VK_HOME});
           return program.WaitUntil([&] { return ShowsTheStart(program); }, kKeyTakenMs);
         });
}

void CheckPreviewSize(const SizeCase& c) {
  const std::wstring work = WorkFolder(L"PreviewSize");
  const std::wstring clip = MediaFolder() + c.clip;
  RunningProgram program;
  ASSERT_STEP(PreviewSizeStartAtTheClip(program, clip), program) << c.name << ": the cursor at the start";

  HWND host = program.FindChild(kPreviewToolbarHostClass);
  ASSERT_NE(host, nullptr) << "the preview's toolbar";
  HWND toolbar = FindDescendant(host, TOOLBARCLASSNAMEW);
  ASSERT_NE(toolbar, nullptr);
  ASSERT_STEP(PreviewSizeChoose(program, toolbar, c.sizeDowns), program) << c.name << ": the Quality menu";

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  const int wantedHeight = kProjectHeight / c.divisor;
  int width = 0, height = 0;
  std::vector<uint8_t> copied;
  // The snapshot of the frame the preview shows: clicked again until the
  // chosen size has reached the preview (the menu's command may still be on its way).
  ASSERT_STEP(program.WaitUntil([&] {
    if (ClipboardRgb(&width, &height, &copied) && height == wantedHeight) return true;
    program.Click(toolbar, ButtonCentre(program, toolbar, kPreviewCmdSnapshotClipboard));
    return program.WaitUntil([&] { return ClipboardRgb(&width, &height, &copied) && height == wantedHeight; },
                             2000);
  }),
              program)
      << c.name << ": the clipboard holds a " << width << "x" << height << " snapshot";
  // The snapshot keeps the picture's shape: its width made square pixels
  // (NTSC's pixels are 0.9091 as wide as high).
  EXPECT_NEAR(width, kProjectWidth / c.divisor * kNtscPixelAspect, 1.0) << c.name;
  const int first = c.fitted ? height / 4 : 0, last = c.fitted ? height - height / 4 : height;
  const auto band = [&](const std::vector<uint8_t>& rgb) { return Rows(rgb, width, first, last); };
  const double here = RgbPsnr(band(copied), band(ScaledDecode(clip, 0, width, height, work, c.fitted)));
  const double next = RgbPsnr(band(copied), band(ScaledDecode(clip, 5, width, height, work, c.fitted)));
  std::printf("%s, frame 0: %.2f dB against ffmpeg's scaled decode (frame 5: %.2f dB)\n", c.name, here, next);
  EXPECT_GE(here, c.minPsnr) << c.name << ": the picture is not the clip's frame scaled down";
  EXPECT_GT(here, next + 3.0) << c.name << ": the picture is not the cursor's frame";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(PreviewSizeJourney, AHalfSizePreviewIsCompositedAtHalfSizeAndIsFfmpegsScaledDecode) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  CheckPreviewSize({"NTSC DV at half size", L"render_ntsc.dv", 2, 2, false, kPreviewSizeJourneyMinPsnr});
}

TEST(PreviewSizeJourney, AReducedPreviewOfHdH264ShowsItsPictureReadReduced) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  // Read at a quarter (half size: 42 dB) and an eighth (quarter size: 25 dB,
  // a 180 x 120 frame of a detailed picture), then fitted by the bilinear
  // copy into the bars and made square pixels for the snapshot: two
  // resamplings after ffmpeg's one. A later frame scores 20 dB at both.
  for (const SizeCase& c : {SizeCase{"1080p H.264 at half size", L"render_hd.mp4", 2, 2, true, kMinHalfHdPsnr},
                            SizeCase{"1080p H.264 at quarter size", L"render_hd.mp4", 3, 4, true, kMinQuarterHdPsnr}})
    CheckPreviewSize(c);
}

// The snapshot's settings: "Correct the snapshot's pixel aspect" (off: the
// copy keeps the project's 720 pixels a row, as ffmpeg decodes them).
constexpr wchar_t kPreviewSizeCorrectAspectMetric[] = L"3928";
constexpr int kPreviewSizeFullDowns = 1, kPreviewSizeHalfDowns = 2;
// A paste made at once finds the copy: well within the 5 s after which the
// system gives up handing the clipboard over to a window that does not answer.
constexpr DWORD kPreviewSizeCopyAtOnceMs = 2500;
// The full frame of NTSC DV (4:1:1) against ffmpeg's decode: 35.9 dB (a later
// frame's: 17 dB).
constexpr double kPreviewSizeFullCopyMinPsnr = 34.0;

// Copy Snapshot to Clipboard clicked right after the preview's size went
// from half to full with the Quality menu (the frame the change asked for
// still on its way): the copy is on the clipboard for a paste at once, and
// it is the clip's frame at full size, ffmpeg's decode of it (and not a later
// frame's).
TEST(SnapshotAfterSizeJourney, CopySnapshotRightAfterHalfToFullIsOnTheClipboardAtOnce) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  StoreNumber(kPreviewSizeCorrectAspectMetric, 0);
  const std::wstring work = WorkFolder(L"SnapshotAfterSize");
  const std::wstring clip = MediaFolder() + L"render_ntsc.dv";
  RunningProgram program;
  ASSERT_STEP(PreviewSizeStartAtTheClip(program, clip), program) << "the cursor at the start";
  HWND host = program.FindChild(kPreviewToolbarHostClass);
  ASSERT_NE(host, nullptr) << "the preview's toolbar";
  HWND toolbar = FindDescendant(host, TOOLBARCLASSNAMEW);
  ASSERT_NE(toolbar, nullptr);
  const auto emptyClipboard = [] {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    return CloseClipboard() != FALSE;
  };
  int width = 0, height = 0;
  std::vector<uint8_t> copied;
  // At half size first: copied again until the half-size picture is there
  // (a click taken while the program is still busy with the opened clip is lost).
  ASSERT_STEP(PreviewSizeChoose(program, toolbar, kPreviewSizeHalfDowns), program) << "the Quality menu";
  ASSERT_TRUE(emptyClipboard());
  ASSERT_STEP(program.WaitUntil([&] {
    if (ClipboardRgb(&width, &height, &copied) && height == kProjectHeight / 2) return true;
    program.Click(toolbar, ButtonCentre(program, toolbar, kPreviewCmdSnapshotClipboard));
    return program.WaitUntil([&] { return ClipboardRgb(&width, &height, &copied) && height == kProjectHeight / 2; },
                             kKeyTakenMs);
  }),
              program)
      << "the half-size copy; the clipboard holds a " << width << "x" << height << " picture";
  // Full size, and Copy clicked once at once.
  ASSERT_STEP(PreviewSizeChoose(program, toolbar, kPreviewSizeFullDowns), program) << "the Quality menu";
  ASSERT_TRUE(emptyClipboard());
  program.Click(toolbar, ButtonCentre(program, toolbar, kPreviewCmdSnapshotClipboard));
  ASSERT_STEP(program.WaitUntil([&] { return ClipboardRgb(&width, &height, &copied); }, kPreviewSizeCopyAtOnceMs),
              program)
      << "Copy Snapshot put no picture on the clipboard in " << kPreviewSizeCopyAtOnceMs << " ms";
  ASSERT_EQ(height, kProjectHeight) << "the copy is not of the full-size preview";
  ASSERT_EQ(width, kProjectWidth);
  const double here = RgbPsnr(copied, DecodedRgbFrame(clip, 0, work));
  const double next = RgbPsnr(copied, DecodedRgbFrame(clip, 5, work));
  std::printf("the copy at full size, frame 0: %.2f dB against ffmpeg's decode (frame 5: %.2f dB)\n", here, next);
  EXPECT_GE(here, kPreviewSizeFullCopyMinPsnr) << "the copy is not the clip's frame";
  EXPECT_GT(here, next + 3.0) << "the copy is not the cursor's frame";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
