// What the Video Preview shows of an interlaced portrait project in a
// window shorter than its frames: the still of one-pixel columns, red and
// blue by turns (make_levels_media.sh, 240 x 720), in a project of its own
// size, opened in tavro.exe with the cursor at the still and the preview's
// quality menu set to Best (Full). Portrait video is shot on its side, so its fields
// are the picture's columns: an interlaced project's preview is resampled
// from one of them and shows only the red columns; a progressive project's
// preview resamples every column and shows red and blue mixed.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"

namespace journey {
namespace {

constexpr int32_t kPreviewFieldWidth = 240, kPreviewFieldHeight = 720;
// The quality menu's "Best" at full size (its rows Best, Good, Preview, Draft;
// the sizes Auto, Full, Half, Quarter in each).
constexpr UINT kPreviewFieldBestFullCommand = kPreviewCmdQualityFirst + 1;
constexpr int32_t kPreviewFieldProgressive = 0, kPreviewFieldUpperFirst = 1;
constexpr int kPreviewFieldTolerance = 3;   // the still made studio RGB and back
constexpr int kPreviewFieldMixedBlue = 60;  // blue of red and blue columns resampled together, at least


// The saved project of the still at its own size and square pixels, with the
// field order.
bool PreviewFieldPrepare(const std::wstring& made, const std::wstring& path, int32_t fieldOrder) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(made.c_str(), &project, FALSE)) || !project) return false;
  const int context = Project_GetActiveVideoContext(project, FALSE);
  tQZVIDEOEXTENSION format{};
  Project_GetVideoFormat(project, context, nullptr, &format, nullptr, nullptr, nullptr, nullptr);
  format.fieldWord = fieldOrder;
  format.pixelAspect = 1.0;
  const int32_t size[2] = {kPreviewFieldWidth, kPreviewFieldHeight};
  const bool ok =
      Project_SetVideoFormat(project, context, 0, &format, size, nullptr, nullptr, nullptr, 0.0) == S_OK &&
      Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE) == S_OK;
  Project_Destroy(project, TRUE, FALSE);
  return ok;
}

struct PreviewFieldShown {
  PreviewPictureHeader head{};
  std::vector<uint32_t> px;
  int redOnly = 0;      // pixels shown pure red, within the tolerance
  int meanBlue = 0;
};

// The preview's picture of the cursor's frame, once the engine made it.
bool PreviewFieldRead(const std::vector<uint8_t>& record, PreviewFieldShown* out, std::string* state) {
  std::vector<uint32_t> engine;
  *state = "a record of " + std::to_string(record.size()) + " bytes";
  if (!SplitPreviewPicture(record, &out->head, &out->px, &engine)) return false;
  const PreviewPictureHeader& h = out->head;
  *state = std::to_string(h.width) + "x" + std::to_string(h.height) + ", engine result " +
           std::to_string(h.engineResult) + ", shown position " + std::to_string(h.shownPosition) + ", cursor " +
           std::to_string(h.cursor);
  if (h.engineResult != S_OK || h.shownPosition != h.cursor || out->px.empty()) return false;
  out->redOnly = 0;
  long long blue = 0;
  for (uint32_t p : out->px) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    out->redOnly += r >= 255 - kPreviewFieldTolerance && g <= kPreviewFieldTolerance && b <= kPreviewFieldTolerance;
    blue += b;
  }
  out->meanBlue = static_cast<int>(blue / static_cast<long long>(out->px.size()));
  *state += ", " + std::to_string(out->redOnly) + " pure red pixels, mean blue " + std::to_string(out->meanBlue);
  return true;
}

struct PreviewFieldCase {
  const char* name;
  int32_t fieldOrder;
  bool oneField;  // only the red columns shown
};

TEST(PreviewFieldJourney, AnInterlacedPortraitPreviewShowsOneFieldOfColumns) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot store;  // the preview's quality and size are kept between runs
  const std::wstring work = WorkFolder(L"PreviewField");
  const std::wstring made = work + L"made.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(MediaFolder() + L"columns.png") + L" -SAVEAS:" +
                            Quoted(made) + L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  const PreviewFieldCase cases[] = {
      {"upper field first", kPreviewFieldUpperFirst, true},
      {"progressive", kPreviewFieldProgressive, false},
  };
  for (const PreviewFieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring path = work + L"field" + std::to_wstring(c.fieldOrder) + L".tav";
    ASSERT_TRUE(PreviewFieldPrepare(made, path, c.fieldOrder));
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(path))) << program.Failure();
    program.PressKeys({VK_HOME});
    HWND output = program.FindChild(kPreviewOutputClass);
    ASSERT_NE(output, nullptr) << program.Failure();
    PostMessageW(GetParent(output), WM_COMMAND, MAKEWPARAM(kPreviewFieldBestFullCommand, 0), 0);
    PreviewFieldShown shown;
    std::string state;
    const bool seen = program.WaitUntil([&] {
      if (!PreviewFieldRead(program.AskPreviewPicture(), &shown, &state)) return false;
      return c.oneField ? shown.redOnly == static_cast<int>(shown.px.size())
                        : shown.meanBlue >= kPreviewFieldMixedBlue;
    });
    std::printf("%s: %s\n", c.name, state.c_str());
    EXPECT_TRUE(seen) << program.Failure() << "; the preview showed " << state;
    EXPECT_LT(shown.head.height, kPreviewFieldHeight) << "the picture is shown shorter than the frame";
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
