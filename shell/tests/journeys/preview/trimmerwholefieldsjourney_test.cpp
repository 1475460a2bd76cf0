// The Video Preview's Isolate Field (its Debug choice, kept between runs) is
// the preview's own: with Field 0 kept, the program started on a DV clip
// whose fields differ shows the clip's upper field alone in the Video
// Preview, while a still of alternating dark and light rows dropped on the
// Trimmer shows whole in the Trimmer's own monitor: its dark and light rows
// both, round the middle of ffmpeg's levels of them (one field alone would
// show the dark rows only), and the preview still shows its one field beside it.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"

namespace journey {
namespace trimmer_whole_fields {

#define WHOLE_FIELDS_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

// The clip of make_compositing_media.sh whose upper field's rows ramp up
// from black at the left (bluish) and whose lower field's ramp down (reddish).
constexpr wchar_t kWholeFieldsClip[] = L"fields.dv";
constexpr wchar_t kWholeFieldsIsolateValue[] = L"3926";  // the isolated field: 0 none, 1 upper, 2 lower
constexpr wchar_t kWholeFieldsMonitorValue[] = L"11013";  // the Trimmer's "Show Video Monitor"
constexpr DWORD kWholeFieldsUpper = 1;
constexpr int kWholeFieldsMinRise = 60;  // codes between the picture's left and right eighths
// The still: small, so that the Trimmer reads it whole for its monitor;
// even rows dark, odd rows light.
constexpr int kWholeFieldsStillWidth = 160, kWholeFieldsStillHeight = 120;
constexpr char kWholeFieldsRows[] =
    "format=rgb24,geq=r='40+160*mod(Y,2)':g='40+160*mod(Y,2)':b='40+160*mod(Y,2)'";
// The monitor's mean level within this of the middle of ffmpeg's two row
// levels, and at least this share of its pixels on each side of it.
constexpr int kWholeFieldsLevelSlack = 24;
constexpr double kWholeFieldsLeastShare = 0.2;
constexpr int kWholeFieldsMonitorId = 100;  // the Trimmer's video monitor, above its strip

int WholeFieldsChannel(uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFFu); }
int WholeFieldsLevel(uint32_t pixel) {
  return (WholeFieldsChannel(pixel, 16) + WholeFieldsChannel(pixel, 8) + WholeFieldsChannel(pixel, 0)) / 3;
}

// Rows of the preview's picture that are not the upper field's (darker at
// the left than at the right and bluer than red); -1 without a picture.
int WholeFieldsRowsNotUpper(RunningProgram& program) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  if (!SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine) || head.width <= 0 ||
      head.height <= 0 || head.shownPosition != head.cursor)
    return -1;
  int wrong = 0;
  const int left = head.width / 8, right = head.width - 1 - head.width / 8;
  for (int y = 0; y < head.height; ++y) {
    const uint32_t a = shown[size_t(y) * head.width + left], b = shown[size_t(y) * head.width + right];
    const int rise = WholeFieldsLevel(b) - WholeFieldsLevel(a);
    const int blueOverRed = WholeFieldsChannel(a, 0) + WholeFieldsChannel(b, 0) - WholeFieldsChannel(a, 16) -
                            WholeFieldsChannel(b, 16);
    wrong += !(rise >= kWholeFieldsMinRise && blueOverRed > 0);
  }
  return wrong;
}

// The preview's quality menu set to Best (Full) with its keys (Best is its
// last row, Full the second of each row's sizes): the engine's frames reach
// the preview at their size, both fields whole.
bool WholeFieldsBestFull(RunningProgram& program) {
  HWND host = program.FindChild(kPreviewToolbarHostClass);
  HWND toolbar = host ? FindDescendant(host, TOOLBARCLASSNAMEW) : nullptr;
  RECT button{};
  if (!toolbar || !program.AskRect(toolbar, TB_GETRECT, kPreviewCmdQuality, &button) || button.right <= button.left)
    return false;
  SetForegroundWindow(program.Frame());
  const bool up = program.WaitUntil([&] {
    if (PopupMenuUp()) return true;
    program.Click(toolbar, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    return program.WaitUntil(PopupMenuUp, 3000);
  });
  if (!up) return false;
  TapKeys({VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN});
  return program.WaitUntil([] { return !PopupMenuUp(); });
}

// The middle quarter of the Trimmer's monitor (the picture is fitted there
// keeping its aspect, so its middle is picture, a little smaller than the
// still: each pixel shown is filtered from the rows round it): its mean
// level and the shares of its pixels darker and lighter than the middle of
// ffmpeg's two row levels. The whole still's mean is the middle, with the
// pixels on both sides of it; one field alone is the dark rows throughout.
struct WholeFieldsSeen {
  bool ok = false;
  double mean = 0.0, darker = 0.0, lighter = 0.0;
  bool Whole(int middle) const {
    return ok && std::abs(mean - middle) <= kWholeFieldsLevelSlack && darker >= kWholeFieldsLeastShare &&
           lighter >= kWholeFieldsLeastShare;
  }
  std::string Describe() const {
    if (!ok) return "no picture";
    return "mean level " + std::to_string(mean) + ", " + std::to_string(darker) + " of the pixels darker than the middle, " +
           std::to_string(lighter) + " lighter";
  }
};
WholeFieldsSeen WholeFieldsMonitor(RunningProgram& program, HWND monitor, int middle) {
  WholeFieldsSeen seen;
  RECT r{};
  if (!monitor || !GetClientRect(monitor, &r)) return seen;
  const int w = r.right / 4, h = r.bottom / 4;
  if (w <= 0 || h <= 0) return seen;
  RECT part{r.right / 2 - w / 2, r.bottom / 2 - h / 2, r.right / 2 - w / 2 + w, r.bottom / 2 - h / 2 + h};
  MapWindowPoints(monitor, program.Frame(), reinterpret_cast<POINT*>(&part), 2);
  const std::vector<uint32_t> pixels = program.AskFramePart(part);
  if (pixels.size() != size_t(w) * h) return seen;
  double sum = 0.0;
  int darker = 0, lighter = 0;
  for (uint32_t pixel : pixels) {
    const int level = WholeFieldsLevel(pixel);
    sum += level;
    darker += level < middle;
    lighter += level > middle;
  }
  seen.ok = true;
  seen.mean = sum / pixels.size();
  seen.darker = double(darker) / pixels.size();
  seen.lighter = double(lighter) / pixels.size();
  return seen;
}

TEST(TrimmerWholeFieldsJourney, ThePreviewsIsolatedFieldLeavesTheTrimmersPictureWhole) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  if (!FileExists(MediaFolder() + kWholeFieldsClip)) GTEST_SKIP() << "no clip of two fields";
  const std::wstring work = WorkFolder(L"trimmerwholefields");
  const std::wstring still = work + L"\\rows.png";
  DeleteFileW(still.c_str());
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                      "color=c=black:s=160x120:d=1", "-vf", kWholeFieldsRows, "-frames:v", "1",
                                      UnixPath(still)},
                           work),
            0u);
  // ffmpeg's decode of the still: the levels of its first (dark) and second (light) rows.
  const std::vector<uint8_t> rgb = DecodedRgbFrame(still, 0, work);
  ASSERT_EQ(rgb.size(), size_t(kWholeFieldsStillWidth) * kWholeFieldsStillHeight * 3)
      << "ffmpeg did not decode the still";
  const auto rowLevel = [&](int y) {
    const uint8_t* p = &rgb[(size_t(y) * kWholeFieldsStillWidth + kWholeFieldsStillWidth / 2) * 3];
    return (p[0] + p[1] + p[2]) / 3;
  };
  const int darkLevel = rowLevel(0), lightLevel = rowLevel(1);
  ASSERT_GT(lightLevel - darkLevel, 2 * kWholeFieldsLevelSlack) << "the still's rows do not differ";

  const StoreSnapshot kept;
  StoreNumber(kWholeFieldsIsolateValue, kWholeFieldsUpper);
  StoreNumber(kWholeFieldsMonitorValue, 1);
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  WHOLE_FIELDS_STEP(program.Start(L"\"" + MediaFolder() + kWholeFieldsClip + L"\""), program);
  WHOLE_FIELDS_STEP(program.WaitForStatus(L"Init Complete") && program.WaitForStatus(L"Idle"), program);
  program.PressKeys({VK_HOME});
  WHOLE_FIELDS_STEP(WholeFieldsBestFull(program), program) << "no quality menu on the preview's toolbar";
  int wrong = -1;
  EXPECT_TRUE(program.WaitUntil([&] { return (wrong = WholeFieldsRowsNotUpper(program)) == 0; }))
      << "the preview: " << wrong << " rows not the upper field's; " << program.Failure();

  HWND strip = ShowTrimmerWithFile(program, still);
  ASSERT_NE(strip, nullptr) << "the still is not in the Trimmer; " << program.Failure();
  HWND monitor = GetDlgItem(GetParent(strip), kWholeFieldsMonitorId);
  ASSERT_TRUE(monitor && IsWindowVisible(monitor)) << "no Trimmer monitor";
  const int middle = (darkLevel + lightLevel) / 2;
  WholeFieldsSeen seen;
  EXPECT_TRUE(program.WaitUntil([&] { return (seen = WholeFieldsMonitor(program, monitor, middle)).Whole(middle); }))
      << "the Trimmer's monitor shows not both of the still's rows (ffmpeg's " << darkLevel << " and " << lightLevel
      << "): " << seen.Describe() << "; " << program.Failure();
  EXPECT_TRUE(program.WaitUntil([&] { return (wrong = WholeFieldsRowsNotUpper(program)) == 0; }))
      << "the preview beside the Trimmer: " << wrong << " rows not the upper field's; " << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace trimmer_whole_fields
}  // namespace journey
