// The buttons along the bottom of the Trimmer's strip, as a user meets them
// in tavro.exe with a DV clip in the Trimmer: the Overwrite button shows
// pressed once the context menu's Overwrite has turned the switch on, and a
// click on it turns the switch off again (the button shows as it did); the
// cursor at the clip's end (E) greys the add button (nothing is left after
// it) and at its start (W) brings it back; a click on Add from Cursor then
// puts the whole clip on the timeline, as the project saved from the command
// line shows.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/track.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kStripToolbarClip[] = L"clip.dv";

// The strip's button of the command, in the strip's client coordinates.
RECT StripButton(RunningProgram& program, HWND strip, UINT command) {
  RECT r{};
  program.WaitUntil([&] {
    r = RECT{static_cast<LONG>(command), 0, 0, 0};
    return program.AskRect(strip, kMsgPaneItemRect, kPaneBottomToolbar, &r) && r.right > r.left;
  });
  return r.right > r.left ? r : RECT{};
}

// What the frame shows of the button.
std::vector<uint32_t> ButtonPicture(RunningProgram& program, HWND strip, RECT button) {
  MapWindowPoints(strip, program.Frame(), reinterpret_cast<POINT*>(&button), 2);
  return program.AskFramePart(button);
}

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST(TrimmerStripToolbarJourney, ItsButtonsShowTheTrimmersStatesAndActOnTheClip) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"TrimmerStripToolbar");
  const std::wstring saved = work + L"added.tav";
  const std::wstring clip = work + kStripToolbarClip;
  {
    RunningProgram program;
    HWND strip = nullptr;
    ASSERT_TRUE(StartWithMediaCopyInTrimmer(program, work, kStripToolbarClip, &strip));
    HWND pane = GetParent(strip);

    const RECT overwrite = StripButton(program, strip, CMD_EDIT_TRIMMER_OVERWRITE);
    ASSERT_GT(overwrite.right, overwrite.left) << "no Overwrite button; " << program.Failure();
    std::vector<uint32_t> off;
    ASSERT_STEP(program.WaitUntil([&] { return !(off = ButtonPicture(program, strip, overwrite)).empty(); }), program);
    PostMessageW(pane, WM_COMMAND, MAKEWPARAM(CMD_EDIT_TRIMMER_OVERWRITE, 0), 0);  // the menu's Overwrite
    ASSERT_STEP(program.WaitUntil([&] { return ButtonPicture(program, strip, overwrite) != off; }), program)
        << "the button does not show the switch on";
    program.Click(strip, Centre(overwrite));
    ASSERT_STEP(program.WaitUntil([&] { return ButtonPicture(program, strip, overwrite) == off; }), program)
        << "a click on the button did not turn the switch off";

    const RECT add = StripButton(program, strip, CMD_EDIT_TRIMMER_CUT_FROM_CURSOR);
    ASSERT_GT(add.right, add.left) << "no Add from Cursor button; " << program.Failure();
    const std::vector<uint32_t> addable = ButtonPicture(program, strip, add);
    ASSERT_FALSE(addable.empty());
    RECT area{};
    GetClientRect(strip, &area);
    program.Click(strip, {area.right / 2, area.bottom / 3});
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program) << "the strip has no focus";
    program.PressKeysHere({'E'});  // the clip's end
    ASSERT_STEP(program.WaitUntil([&] { return ButtonPicture(program, strip, add) != addable; }), program)
        << "at the clip's end the add button is not greyed";
    program.PressKeysHere({'W'});  // the clip's start
    ASSERT_STEP(program.WaitUntil([&] { return ButtonPicture(program, strip, add) == addable; }), program)
        << "at the clip's start the add button is not as it was";
    program.Click(strip, Centre(add));
    program.AllowBoxes(false);
    EXPECT_EQ(program.HandOver(L"-SAVEAS:\"" + saved + L"\" -EXIT"), 0u);
    EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  }
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << seen.opened;
  ASSERT_EQ(seen.CountEvents(QZTRACK_VIDEO, clip), 1) << "the add button put no event of the clip on the timeline";
  for (const EventSeen& e : seen.events) {
    if (e.trackType != QZTRACK_VIDEO) continue;
    EXPECT_EQ(e.start, 0);
    EXPECT_EQ(e.mediaOffset, 0) << "the whole clip from its start";
    EXPECT_GT(e.length, 0);
  }
}

}  // namespace
}  // namespace journey
