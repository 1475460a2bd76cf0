// The Trimmer's markers over its rows: a WAV file dropped on the Trimmer, a
// click in the strip and M put a marker there, and once the cursor has moved
// away the screen shows the marker's line across the media's rows, drawn as
// the marker bar draws its lines, while snapping to markers is on. Shift+F8
// (Options > Snap to Markers) typed in the strip takes the line off the rows
// and typed again brings it back. A region made there (a selection dragged
// in the strip, then R) and right-clicked gives its menu, whose Create
// Subclip puts a subclip of the region in Project Media at once, a step that
// Edit > Undo takes back. Create Subclip of the Trimmer's own menu and
// toolbar asks for the subclip's name first: the dialog shows its label,
// name box, Reverse box and buttons, drawn on the screen, and OK with a typed
// name puts the subclip in Project Media. A region renamed there, before its
// marker is saved into the file, gives Create Subclip its new name.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/rightclickmenu.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"
#include "shell/tests/journeys/skins/skinfiles.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kSnapToMarkersValue[] = L"10193";
constexpr int kIntoLabelsRow = 3;                 // pixels below the flag's top
constexpr int kSubclipNameBox = 1283;
constexpr int kSubclipReverseBox = 1386;
constexpr uint32_t kEditFieldWhite = 0xFFFFFF;

// The menu of a region's flag, opened on the flag's labels row: under it the
// bar's loop strip takes the clicks within the loop region.
testing::AssertionResult OpenRegionMenu(RunningProgram& program, HWND strip, const RECT& flag) {
  return OpenRightClickMenu(program, strip, POINT{flag.left + 2, flag.top + kIntoLabelsRow});
}

// Create Subclip as the Trimmer's menu item and toolbar button give it to the
// Trimmer window (boxes allowed: the dialog is one); its dialog in `dialog`.
bool AskCreateSubclip(RunningProgram& program, HWND trimmer, HWND* dialog) {
  program.AllowBoxes(true);
  PostMessageW(trimmer, WM_COMMAND, MAKEWPARAM(CMD_TRIMMER_CREATE_SUBCLIP, 0), 0);
  return program.WaitUntil([&] {
    *dialog = program.OpenBox();
    return *dialog && GetDlgItem(*dialog, kSubclipNameBox) && IsWindowVisible(*dialog);
  });
}

// Snapping to markers as a new user has it (on), before and after.
struct SnapToMarkersForgotten {
  SnapToMarkersForgotten() { DeleteStored(kSnapToMarkersValue); }
  ~SnapToMarkersForgotten() { DeleteStored(kSnapToMarkersValue); }
};

TEST(TrimmerMarkersJourney, TheMarkersLineLiesOverTheRowsWhileSnappingToMarkersIsOn) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const SnapToMarkersForgotten forgotten;
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_TRUE(StartWithMediaCopyInTrimmer(program, WorkFolder(L"TrimmerMarkers"), L"tone.wav", &strip));

  RECT r{};
  GetClientRect(strip, &r);
  const POINT marker{r.right / 2, r.bottom / 2};
  program.Click(strip, marker);
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeysHere({'M'});
  // The cursor moves away, so that its line does not cover the marker's.
  program.Click(strip, POINT{r.right / 4, marker.y});
  ASSERT_STEP(program.WaitUntil(
                  [&] { return TrimmerMarkerPixelsAt(program, strip, marker) >= kTrimmerMarkerLinePixels; }),
              program)
      << "no marker line over the rows where M put the marker: " << TrimmerMarkerPixelsAt(program, strip, marker)
      << " pixels of its colour";

  program.PressKeysHere({VK_SHIFT, VK_F8});  // Options > Snap to Markers, off
  ASSERT_STEP(program.WaitUntil([&] { return TrimmerMarkerPixelsAt(program, strip, marker) == 0; }), program)
      << "the marker's line stayed over the rows with snapping to markers off";
  program.PressKeysHere({VK_SHIFT, VK_F8});  // and on again
  ASSERT_STEP(program.WaitUntil(
                  [&] { return TrimmerMarkerPixelsAt(program, strip, marker) >= kTrimmerMarkerLinePixels; }),
              program)
      << "the marker's line did not come back with snapping to markers on";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(TrimmerMarkersJourney, CreateSubclipOfARegionsMenuPutsTheSubclipInProjectMediaAsAStep) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_TRUE(StartWithMediaCopyInTrimmer(program, WorkFolder(L"TrimmerSubclip"), L"tone.wav", &strip));
  HWND pool = PoolList(program);
  ASSERT_NE(pool, nullptr) << "no Project Media window";

  // A selection dragged over the middle of the strip, then R: a region.
  RECT r{};
  GetClientRect(strip, &r);
  RECT flag{};
  ASSERT_TRUE(MakeTrimmerRegion(program, strip, r.right / 3, r.right / 2, &flag))
      << "R made no region in the Trimmer's marker bar";
  // (A file shown in the Trimmer is not the project's until a subclip or an add takes it there.)
  const LRESULT before = SendMessageW(pool, LVM_GETITEMCOUNT, 0, 0);
  ASSERT_TRUE(OpenRegionMenu(program, strip, flag));
  TapKeys({'C'});  // Create Sub&clip
  ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(pool, LVM_GETITEMCOUNT, 0, 0) > before; }), program)
      << "no subclip in Project Media: " << SendMessageW(pool, LVM_GETITEMCOUNT, 0, 0) << " items, " << before
      << " before";
  // Undo takes the subclip out again (the file it was cut from stays with the project).
  const LRESULT made = SendMessageW(pool, LVM_GETITEMCOUNT, 0, 0);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(pool, LVM_GETITEMCOUNT, 0, 0) == made - 1; }), program)
      << "Undo left the subclip in Project Media: " << SendMessageW(pool, LVM_GETITEMCOUNT, 0, 0) << " items, "
      << made << " with it";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(TrimmerMarkersJourney, CreateSubclipAsksForTheNameInADialogWhoseControlsShow) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_TRUE(StartWithMediaCopyInTrimmer(program, WorkFolder(L"TrimmerSubclipDialog"), L"tone.wav", &strip));
  HWND pool = PoolList(program);
  ASSERT_NE(pool, nullptr) << "no Project Media window";
  RECT r{};
  GetClientRect(strip, &r);
  program.Drag(strip, POINT{r.right / 3, r.bottom / 2}, POINT{r.right / 2, r.bottom / 2});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  const LRESULT before = SendMessageW(pool, LVM_GETITEMCOUNT, 0, 0);

  // The command as the Trimmer's menu item and toolbar button give it to the Trimmer.
  HWND trimmer = GetAncestor(strip, GA_PARENT);
  while (trimmer) {
    wchar_t name[64] = {};
    GetClassNameW(trimmer, name, 64);
    if (std::wstring(name) == kTrimmerPaneClass) break;
    trimmer = GetAncestor(trimmer, GA_PARENT);
  }
  ASSERT_NE(trimmer, nullptr) << "the strip lies in no Trimmer window";
  HWND dialog = nullptr;
  ASSERT_STEP(AskCreateSubclip(program, trimmer, &dialog), program) << "no Create Subclip dialog";
  struct Control {
    int id;
    const char* what;
  };
  for (const Control& c : {Control{kSubclipNameBox, "the name box"}, Control{kSubclipReverseBox, "the Reverse box"},
                           Control{IDOK, "OK"}, Control{IDCANCEL, "Cancel"}}) {
    HWND control = GetDlgItem(dialog, c.id);
    ASSERT_NE(control, nullptr) << c.what;
    EXPECT_TRUE(IsWindowVisible(control)) << c.what << " does not show";
  }
  // On the screen: the name box's white field is drawn where the box lies
  // (an empty dialog is its face colour all over).
  Picture look;
  ASSERT_TRUE(program.WaitUntil([&] { return AskWindowPicture(program, dialog, &look) && !look.pixels.empty(); }))
      << program.Failure();
  RECT box{};
  GetWindowRect(GetDlgItem(dialog, kSubclipNameBox), &box);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
  int white = 0, inside = 0;
  for (int y = std::max(0L, box.top); y < std::min<long>(look.height, box.bottom); ++y)
    for (int x = std::max(0L, box.left); x < std::min<long>(look.width, box.right); ++x, ++inside)
      white += look.pixels[static_cast<size_t>(y) * look.width + x] == kEditFieldWhite;
  ASSERT_GT(inside, 0) << "the name box lies outside the dialog's picture";
  EXPECT_GT(white, inside / 2) << "the name box is not drawn: " << white << " white pixels of " << inside;

  // A name typed over the offered one and OK: the subclip in Project Media.
  program.Click(GetDlgItem(dialog, kSubclipNameBox), POINT{4, 4});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == GetDlgItem(dialog, kSubclipNameBox); }), program);
  TypeOverField(L"Intro");
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }), program);
  program.AllowBoxes(false);
  ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(pool, LVM_GETITEMCOUNT, 0, 0) > before; }), program)
      << "no subclip in Project Media after OK";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A region renamed in the Trimmer names what is made of it before its marker
// is saved into the file: Create Subclip offers the region's new name.
TEST(TrimmerMarkersJourney, CreateSubclipOffersTheNameOfARegionRenamedAndNotYetSaved) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_TRUE(StartWithMediaCopyInTrimmer(program, WorkFolder(L"TrimmerRegionName"), L"tone.wav", &strip));
  RECT r{};
  GetClientRect(strip, &r);
  RECT flag{};
  ASSERT_TRUE(MakeTrimmerRegion(program, strip, r.right / 3, r.right / 2, &flag))
      << "R made no region in the Trimmer's marker bar";
  // The region's menu, Rename, a name typed into the bar and Enter.
  ASSERT_TRUE(OpenRegionMenu(program, strip, flag));
  // (The entry is a dialog of its own over the bar.)
  program.AllowBoxes(true);
  TapKeys({'R'});  // &Rename
  HWND entry = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (entry = program.OpenBox()) != nullptr; }), program)
      << "Rename opened no entry";
  TypeOverField(L"Chorus");
  TapKeys({VK_RETURN});
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(entry) || !IsWindowVisible(entry); }), program)
      << "Enter left the entry open";
  // The region is still the selection: Create Subclip asks with its name.
  HWND trimmer = GetParent(strip);
  HWND dialog = nullptr;
  ASSERT_STEP(AskCreateSubclip(program, trimmer, &dialog), program) << "no Create Subclip dialog";
  EXPECT_EQ(WindowText(GetDlgItem(dialog, kSubclipNameBox)), L"Chorus");
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
