// Stabilize Media from the Project Media window keeps what it analyses and
// names what it could not stabilize:
// - while the analysis runs (started from the media menu or from the
//   timeline's event), the user takes the media menu's Remove: a box names
//   the clip as being stabilized, the clip stays, and once the analysis ends
//   the saved project's event plays the stabilized sub-clip;
// - a still picture, or a clip too small to analyse, chosen with a clip:
//   the clip is stabilized, the box at the end names the other and why it
//   was left, and no sub-clip of it stays in Project Media.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "mediapool/mediapoolwindow.h"
#include "model/core/track.h"
#include "shell/tests/journeys/harness/listviewlines.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

constexpr wchar_t kHoldDialogTitle[] = L"Stabilize Media";
constexpr wchar_t kHoldProgressTitle[] = L"Stabilizing media";
constexpr int kHoldProfileList = 2204;  // the settings dialog's profile list
constexpr DWORD kHoldAnalysisMs = 3 * kStepTimeoutMs;  // a wait for the analysis's end, not a measure


std::wstring HoldFileName(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

// A clip of the test pattern, `seconds` long, made by ffmpeg.
testing::AssertionResult HoldMakeClip(const std::wstring& work, const std::wstring& clip, int seconds,
                                      const char* size = "320x240") {
  const std::string source = std::string("testsrc=size=") + size + ":rate=25:duration=" + std::to_string(seconds);
  if (RunHostProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", source, "-c:v", "libx264", "-preset",
                                "ultrafast", "-pix_fmt", "yuv420p", UnixPath(clip)},
                     work) != 0)
    return testing::AssertionFailure() << "ffmpeg made no clip " << Narrow(clip);
  return testing::AssertionSuccess();
}

HWND HoldDialog(RunningProgram& program) {
  HWND dialog = program.FindOwnWindow(kHoldDialogTitle);
  return dialog && GetDlgItem(dialog, kHoldProfileList) ? dialog : nullptr;
}

// The program started on the project, Project Media showing `items` media.
testing::AssertionResult HoldStart(RunningProgram& program, const std::wstring& project, int items, HWND* list) {
  if (!program.Start(Quoted(project))) return testing::AssertionFailure() << program.Failure();
  if (!program.WaitForStatus(L"Idle")) return testing::AssertionFailure() << program.Failure();
  if (!program.WaitUntil([&] { return (*list = PoolList(program)) && ListView_GetItemCount(*list) == items; }))
    return testing::AssertionFailure() << "Project Media never showed " << items << " media; " << program.Failure();
  return testing::AssertionSuccess();
}

// The row of the list whose label is the file's name, -1 when none is.
int HoldRowOf(const RunningProgram& program, HWND list, const std::wstring& file) {
  const std::vector<std::wstring> lines = ListViewLines(program, list);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(HoldFileName(file)) != std::wstring::npos) return static_cast<int>(i);
  return -1;
}

// The media menu's Stabilize (Z) on the row, then the settings dialog's
// Apply; the progress window of the analysis, or null.
HWND HoldApply(RunningProgram& program, HWND list, POINT row) {
  HWND dialog = OpenFromMediaMenu(program, list, row, 'Z', [&] { return HoldDialog(program); });
  if (!dialog) return nullptr;
  program.ClickBoxButton(dialog, IDOK);
  HWND progress = nullptr;
  program.WaitUntil([&] { return (progress = program.FindOwnWindow(kHoldProgressTitle)) != nullptr; });
  return progress;
}

// The program's box whose text holds the words, or null (the analysis's
// progress window is a box of the program's too).
HWND HoldBoxSaying(const RunningProgram& program, const wchar_t* words) {
  HWND box = program.OpenBox();
  return box && program.BoxText(box).find(words) != std::wstring::npos ? box : nullptr;
}

// The saved project's video event that plays a file of this name, or null.
const EventSeen* HoldVideoEvent(const ProjectSeen& seen, const std::wstring& file) {
  for (const EventSeen& e : seen.events)
    if (e.trackType == QZTRACK_VIDEO && e.mediaPath.find(HoldFileName(file)) != std::wstring::npos) return &e;
  return nullptr;
}

// The timeline's Stabilize of the clip's event, as its command comes to the
// frame, after the pool's Select Timeline Events chose the event (both are
// posted to windows of the GUI thread, so they run in this order); then the
// dialog's Apply. The progress window of the analysis, or null.
HWND HoldApplyFromTimeline(RunningProgram& program, HWND list) {
  PostMessageW(PoolWindowOf(list), WM_COMMAND, MAKEWPARAM(CMD_MEDIAPOOL_SELECT_TIMELINE_EVENTS, 0), 0);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EVENT_STABILIZE, 0), 0);
  HWND dialog = nullptr;
  if (!program.WaitUntil([&] { return (dialog = HoldDialog(program)) != nullptr; })) return nullptr;
  program.ClickBoxButton(dialog, IDOK);
  HWND progress = nullptr;
  program.WaitUntil([&] { return (progress = program.FindOwnWindow(kHoldProgressTitle)) != nullptr; });
  return progress;
}

// Where the user stabilizes the clip from.
struct HoldStartCase {
  const char* name;
  bool fromTimeline;
};
constexpr HoldStartCase kHoldStartCases[] = {{"media menu", false}, {"timeline event", true}};

TEST(PoolStabilizeHoldJourney, MediaRemovedWhileItIsAnalysedStaysAndTheBoxSaysWhy) {
  for (const HoldStartCase& c : kHoldStartCases) {
    SCOPED_TRACE(c.name);
    const std::wstring work = WorkFolder(L"PoolStabilizeHold");
    const std::wstring clip = work + L"held clip.mp4", saved = work + L"held.tav";
    // Long enough that the menu is up before the analysis ends (checked below).
    ASSERT_TRUE(HoldMakeClip(work, clip, 60, "640x480"));
    ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(clip), saved));

    RunningProgram program;
    HWND list = nullptr;
    ASSERT_TRUE(HoldStart(program, saved, 1, &list));
    POINT item{};
    ASSERT_TRUE(program.WaitUntil([&] { return ShownItemPoint(program, list, 0, &item); }));
    program.Click(list, item);
    ASSERT_TRUE(program.WaitUntil([&] { return ListView_GetSelectedCount(list) == 1; })) << program.Failure();
    program.AllowBoxes(true);
    HWND progress = c.fromTimeline ? HoldApplyFromTimeline(program, list) : HoldApply(program, list, item);
    ASSERT_NE(progress, nullptr) << "Apply showed no progress of the analysis; " << program.Failure();

    // The media menu's Remove, as its command comes to Project Media, while
    // the analysis runs (the clip is still selected); its box comes up inside
    // the analysis's wait, so the progress window still shows while it does.
    PostMessageW(PoolWindowOf(list), WM_COMMAND, MAKEWPARAM(kPoolCmdRemoveSelected, 0), 0);
    HWND box = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return (box = HoldBoxSaying(program, L"being stabilized")) != nullptr; }))
        << "Remove showed no box during the analysis; " << program.Failure();
    ASSERT_TRUE(IsWindow(progress)) << "the analysis ended before the Remove: the clip is too short here";
    const std::wstring text = program.BoxText(box);
    EXPECT_NE(text.find(HoldFileName(clip)), std::wstring::npos) << "the box names no clip: " << Narrow(text);
    program.ClickBoxButton(box, IDOK);

    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(progress); }, kHoldAnalysisMs))
        << "the analysis never ended; " << program.Failure();
    ASSERT_TRUE(program.WaitUntil([&] { return !program.OpenBox() && ListView_GetItemCount(list) == 2; },
                                  kHoldAnalysisMs))
        << "Project Media does not show the clip and its stabilized sub-clip (" << ListView_GetItemCount(list)
        << " media); " << Narrow(program.OpenBox() ? program.BoxText(program.OpenBox()) : L"") << program.Failure();
    EXPECT_GE(HoldRowOf(program, list, clip), 0) << "the clip left Project Media";
    program.AllowBoxes(false);

    const ProjectSeen seen = SavedWithKeys(program, saved);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << std::hex << seen.opened;
    const EventSeen* event = HoldVideoEvent(seen, clip);
    ASSERT_NE(event, nullptr) << "the clip's event was removed";
    EXPECT_TRUE(event->stabilized) << "the event plays " << Narrow(event->mediaPath);
    EXPECT_NE(event->mediaPath, clip) << "the event still plays the clip itself";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

// A media chosen beside a clip that cannot be stabilized: how it is made
// and the words the box gives as its reason.
struct HoldLeftCase {
  const char* name;
  const wchar_t* file;  // listed before the clip by its name
  const char* ffmpegSource;
  const char* frames;
  const char* codec;
  const char* pixelFormat;
  const wchar_t* reason;
};

// A still has no motion; a clip under 8 pixels a side gives the analysis
// no frame it can measure, so its analysis fails after its sub-clip was made.
constexpr HoldLeftCase kHoldLeftCases[] = {
    {"still", L"still picture.png", "testsrc=size=320x240", "1", "png", "rgb24", L"no moving video"},
    {"tiny clip", L"tiny clip.avi", "testsrc=size=6x6:rate=25:duration=2", "50", "rawvideo", "bgr24", L": Call failed."},
};

TEST(PoolStabilizeHoldJourney, AMediaThatCannotBeStabilizedIsNamedInTheBoxLeavesNoSubclipAndTheClipIsStabilized) {
  for (const HoldLeftCase& c : kHoldLeftCases) {
    SCOPED_TRACE(c.name);
    const std::wstring work = WorkFolder(L"PoolStabilizeLeft");
    const std::wstring clip = work + L"zoomed clip.mp4", left = work + c.file;
    const std::wstring saved = work + L"both.tav";
    ASSERT_TRUE(HoldMakeClip(work, clip, 4));
    ASSERT_EQ(RunHostProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", c.ffmpegSource, "-frames:v",
                                        c.frames, "-c:v", c.codec, "-pix_fmt", c.pixelFormat, UnixPath(left)},
                             work),
              0u);
    ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(left) + L" " + Quoted(clip), saved));

    RunningProgram program;
    HWND list = nullptr;
    ASSERT_TRUE(HoldStart(program, saved, 2, &list));
    const int clipRow = HoldRowOf(program, list, clip), leftRow = HoldRowOf(program, list, left);
    ASSERT_TRUE(clipRow >= 0 && leftRow >= 0) << "rows " << clipRow << ", " << leftRow;
    // Both chosen: a click on the first row, then Shift+End; the media
    // menu's Stabilize comes to Project Media as its command (the pane may
    // be too small to show the second row for a click).
    ASSERT_LT(leftRow, clipRow);
    POINT leftPoint{};
    ASSERT_TRUE(program.WaitUntil([&] { return ShownItemPoint(program, list, leftRow, &leftPoint); }));
    program.Click(list, leftPoint);
    ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == list; })) << program.Failure();
    program.PressKeys({VK_SHIFT, VK_END});
    ASSERT_TRUE(program.WaitUntil([&] { return ListView_GetSelectedCount(list) == 2; }))
        << "Shift+End did not choose both media: " << ListView_GetSelectedCount(list) << "; " << program.Failure();

    program.AllowBoxes(true);
    PostMessageW(PoolWindowOf(list), WM_COMMAND, MAKEWPARAM(CMD_MEDIAPOOL_STABILIZE, 0), 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return (dialog = HoldDialog(program)) != nullptr; }))
        << "Stabilize opened no Stabilize Media dialog; " << program.Failure();
    program.ClickBoxButton(dialog, IDOK);
    HWND box = nullptr;
    ASSERT_TRUE(program.WaitUntil(
        [&] { return (box = HoldBoxSaying(program, L"could not be stabilized")) != nullptr; }, kHoldAnalysisMs))
        << "no box named the media left; " << program.Failure();
    const std::wstring text = program.BoxText(box);
    const size_t named = text.find(HoldFileName(left));
    EXPECT_NE(named, std::wstring::npos) << "the box names no " << c.name << ": " << Narrow(text);
    EXPECT_NE(text.find(c.reason, named == std::wstring::npos ? 0 : named), std::wstring::npos)
        << "the box gives no reason: " << Narrow(text);
    EXPECT_EQ(text.find(HoldFileName(clip)), std::wstring::npos) << "the box names the clip: " << Narrow(text);
    program.ClickBoxButton(box, IDOK);
    ASSERT_TRUE(program.WaitUntil([&] { return !program.OpenBox() && !program.FindOwnWindow(kHoldProgressTitle); }))
        << program.Failure();
    program.AllowBoxes(false);
    // The two media and the clip's stabilized sub-clip: no sub-clip is left of the media that failed.
    EXPECT_TRUE(program.WaitUntil([&] { return ListView_GetItemCount(list) == 3; }))
        << "Project Media shows " << ListView_GetItemCount(list) << " media: "
        << Narrow(ListViewLines(program, list).empty() ? L"" : ListViewLines(program, list).back());

    const ProjectSeen seen = SavedWithKeys(program, saved);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << std::hex << seen.opened;
    const EventSeen* moving = HoldVideoEvent(seen, clip);
    const EventSeen* kept = HoldVideoEvent(seen, left);
    ASSERT_TRUE(moving && kept) << "an event went missing";
    EXPECT_TRUE(moving->stabilized) << "the clip's event plays " << Narrow(moving->mediaPath);
    EXPECT_FALSE(kept->stabilized);
    EXPECT_EQ(kept->mediaPath, left) << "the " << c.name << "'s event plays another media";
    program.AnswerBoxes([](const std::wstring& t) { return t.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
