// What a recording leaves where the user looks: the Explorer (Alt+1) shows
// the project's recorded-files folder while a track records the test signal
// (Ctrl+R, then Esc). Once the take is in, the Explorer lists its file at
// once, without F5. The Recorded Files dialog comes between the take and the
// list (F1 there names its help topic in the status bar); while the
// transport listens for outside gear (Options > Timecode > Trigger from MIDI
// Timecode, the stored time code input the test prefix's loopback device) no
// dialog holds it up, and the file is listed all the same. Under a skin the
// dialog wears it: its push buttons in the skin's colour, its read-only
// folder field on the skin's read-only paper; without one, none of those.
// With or without a skin, the take's item shows the recorded file's icon
// (a page with a blue waveform) once a click below it lets go of its
// selection.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "kernel/audio/qzaudioinput.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/core/tracklist.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "audio/recordedfilesdialog.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/armbutton.h"
#include "shell/tests/journeys/harness/explorerfolder.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/recordedtake.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/testsignalproject.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/midicapture.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kRecordedFolderLoopback[] = L"Tavro Loopback 1";
constexpr wchar_t kRecordedFolderTimeCodeInput[] = L"10316";  // "MTC Input Device Name"
constexpr DWORD kRecordedFolderTakeBytes = 200000;             // the take recorded at least this long
constexpr wchar_t kRecordedFolderHelpShown[] = L"Help topic 90029";
constexpr DWORD kRecordedFolderNoDialogMs = 1500;              // how long a dialog that should not come is looked for


// The Explorer's row of a file, shown with its extension or without it.
int RecordedFolderRowOf(RunningProgram& program, HWND list, const std::wstring& name) {
  const int whole = FindListItem(program, list, name);
  const size_t dot = name.find_last_of(L'.');
  return whole >= 0 || dot == std::wstring::npos ? whole : FindListItem(program, list, name.substr(0, dot));
}

TEST(RecordedFolderJourney, TheTakesFileIsListedInTheExplorerAtOnceAndNoDialogHoldsUpASyncedTransport) {
  const struct {
    const char* name;
    bool listening;  // Trigger from MIDI Timecode switched on before the take
    bool dialog;     // the Recorded Files dialog comes after the take
  } cases[] = {
      {"the transport on its own", false, true},
      {"listening for MIDI time code", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.listening)
      ASSERT_TRUE(HasMidiOutDevice(kRecordedFolderLoopback))
          << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
    const std::string caseName = c.name;
    const std::wstring work = WorkFolder(L"recorded folder " + std::wstring(caseName.begin(), caseName.end()));
    StoreSnapshot snapshot;
    StoreNumber(L"10480", 1);  // the silent clocked output
    StoreText(L"10481", L"Silent output (clocked)");
    StoreNumber(L"10604", 1);  // "Do not prompt for Record Files Path"
    if (c.listening) StoreText(kRecordedFolderTimeCodeInput, kRecordedFolderLoopback);
    const std::wstring armed = work + L"input.tav";
    ASSERT_TRUE(MakeTestSignalProject(work, work + L"empty.tav", armed));

    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(armed))) << program.Failure();
    HWND list = ExploreTypedFolder(program, work);
    ASSERT_NE(list, nullptr) << "Alt+1 showed no Explorer with its path box and list; " << program.Failure();
    ASSERT_STEP(program.WaitUntil([&] { return RecordedFolderRowOf(program, list, L"input.tav") >= 0; }), program)
        << "the Explorer does not list the recorded-files folder";
    if (c.listening) {
      DWORD_PTR answer = 0;
      ASSERT_TRUE(SendMessageTimeoutW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_LISTEN_TO_MTC, 0), 0,
                                      SMTO_NORMAL, kStepTimeoutMs, &answer));
    }
    TrackViewArm track;
    ASSERT_TRUE(WaitForArmButton(program, &track)) << program.Failure();
    program.Click(track.view, track.arm);
    ASSERT_TRUE(RecordUntilTheTakeHolds(program, work, kRecordedFolderTakeBytes));
    HWND dialog = nullptr;
    ASSERT_TRUE(EndTheTake(program, c.dialog ? &dialog : nullptr));
    if (c.dialog) {
      // F1 there names the dialog's help topic in the status bar; the dialog stays.
      HWND bar = program.FindChild(L"QzStatusBar");
      ASSERT_NE(bar, nullptr);
      ASSERT_TRUE(program.WaitUntil([&] { return GetForegroundWindow() == dialog; })) << "the dialog is not in front";
      TapKeys({VK_F1});
      EXPECT_TRUE(program.WaitUntil([&] { return WindowText(bar).rfind(kRecordedFolderHelpShown, 0) == 0; }))
          << "the status bar shows \"" << Narrow(WindowText(bar)) << "\"";
      EXPECT_TRUE(IsWindow(dialog)) << "F1 closed the dialog";
      ASSERT_TRUE(CloseRecordedFiles(program, dialog));
    }
    // The take's file is the largest: the armed track opens the file of its next take at once.
    const TakeFileSeen largest = LargestTakeFile(work);
    ASSERT_GT(largest.bytes, kRecordedFolderTakeBytes) << "the take made no file of its own";
    const std::wstring take = largest.path.substr(work.size());
    // Listed without F5: the Explorer was told.
    EXPECT_TRUE(program.WaitUntil([&] { return RecordedFolderRowOf(program, list, take) >= 0; }, 3000))
        << "the Explorer does not list the take's file " << std::string(take.begin(), take.end());
    if (!c.dialog) {
      const DWORD since = GetTickCount();
      bool shown = false;
      while (!shown && GetTickCount() - since < kRecordedFolderNoDialogMs) {
        shown = program.FindOwnWindow(L"Recorded Files") != nullptr;
        Sleep(50);
      }
      EXPECT_FALSE(shown) << "a Recorded Files dialog while the transport listens for outside gear";
    }
    EXPECT_TRUE(SaveWithKeys(program, armed)) << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

// A skin of push buttons in one colour and read-only edit fields on another.
constexpr uint32_t kRecordedFolderSkinPush = 0x204060, kRecordedFolderSkinReadOnly = 0x604020;

std::string RecordedFolderSkin() {
  std::string push, texts;
  for (int state = 1; state <= 5; ++state) {
    char one[128];
    snprintf(one, sizeof one, "<FILL-STATE id=\"%d\" mode=\"Color\"><COLOR>#%06X</COLOR></FILL-STATE>", state,
             kRecordedFolderSkinPush);
    push += one;
    texts += "<TEXT-STATE id=\"" + std::to_string(state) + "\"/>";
  }
  char readOnly[128];
  snprintf(readOnly, sizeof readOnly,
           "<SKYN type=\"Color\" name=\"System.Edit.Background.ReadOnly.Color\"><COLOR>#%06X</COLOR></SKYN>\n",
           kRecordedFolderSkinReadOnly);
  return "<?xml version=\"1.0\"?>\n<Skyns version=\"1.0\"><SKYN-LIST>\n"
         "<SKYN type=\"Metric\" name=\"System.Dialog.Controls.Skynned.Metric\" value=\"1\"/>\n"
         "<SKYN type=\"Control\" name=\"System.PushButton.Control\"><FILL-STATE-LIST>" + push +
         "</FILL-STATE-LIST><TEXT-STATE-LIST><DEFAULT><COLOR>#FFFFFF</COLOR></DEFAULT>" + texts +
         "</TEXT-STATE-LIST></SKYN>\n" + readOnly + "</SKYN-LIST></Skyns>\n";
}

// The dialog as it shows after a take, and where its Delete button and folder field are.
struct RecordedFolderLook {
  Picture dialog;
  RECT deleteButton{}, folder{}, list{};
  Picture unselected;  // the dialog once a click in the list's empty part let go of the take's item
};

// The waveform's blue of the recorded file's icon that each item of the
// dialog's list shows, and how many of the icon's pixels it takes (as drawn
// for an item that is not selected: a selected one blends it with the
// selection's colour).
constexpr uint32_t kRecordedFileIconBlue = 0x2A7FD4;
constexpr size_t kRecordedFileIconBluePixels = 40;

RECT RecordedFolderPlaceOf(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void RecordAndLookAtTheDialog(bool skinned, RecordedFolderLook* look) {
  const std::wstring work = WorkFolder(skinned ? L"recorded folder skinned" : L"recorded folder plain");
  StoreSnapshot snapshot;
  StoreNumber(L"10480", 1);  // the silent clocked output
  StoreText(L"10481", L"Silent output (clocked)");
  StoreNumber(L"10604", 1);  // "Do not prompt for Record Files Path"
  const std::wstring armed = work + L"input.tav";
  ASSERT_TRUE(MakeTestSignalProject(work, work + L"empty.tav", armed));
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(armed))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  TrackViewArm track;
  ASSERT_TRUE(WaitForArmButton(program, &track)) << program.Failure();
  program.Click(track.view, track.arm);
  ASSERT_TRUE(RecordUntilTheTakeHolds(program, work, kRecordedFolderTakeBytes));
  HWND dialog = nullptr;
  ASSERT_TRUE(EndTheTake(program, &dialog));
  look->deleteButton = RecordedFolderPlaceOf(dialog, kRecordedFilesDelete);
  look->folder = RecordedFolderPlaceOf(dialog, kRecordedFilesFolder);
  look->list = RecordedFolderPlaceOf(dialog, kRecordedFilesList);
  const long buttonArea = Area(look->deleteButton);
  EXPECT_TRUE(SettledWindowPicture(program, dialog, skinned, [&](const Picture& p) {
    return CountIn(p, look->deleteButton, kRecordedFolderSkinPush) > size_t(buttonArea / 2) &&
           CountIn(p, look->folder, kRecordedFolderSkinReadOnly) > size_t(Area(look->folder) / 2);
  }, &look->dialog)) << "the dialog does not show the skin";
  HWND list = GetDlgItem(dialog, kRecordedFilesList);
  RECT inList{};
  GetClientRect(list, &inList);
  program.Click(list, POINT{inList.right / 2, inList.bottom - 4});  // below the one item
  EXPECT_TRUE(ReadWindowUntil(program, dialog, [&](const Picture& p) {
    return CountIn(p, look->list, kRecordedFileIconBlue) == kRecordedFileIconBluePixels;
  }, &look->unselected)) << "the item without its selection shows no recorded file's icon";
  ASSERT_TRUE(CloseRecordedFiles(program, dialog));
  EXPECT_TRUE(SaveWithKeys(program, armed)) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(RecordedFolderJourney, TheRecordedFilesDialogWearsTheSkin) {
  RecordedFolderLook plain, skinned;
  ASSERT_NO_FATAL_FAILURE(DriveWithoutAndWithSkin(L"Journey Recorded Files", RecordedFolderSkin(), [&](bool skin) {
    RecordAndLookAtTheDialog(skin, skin ? &skinned : &plain);
  }));
  for (uint32_t colour : {kRecordedFolderSkinPush, kRecordedFolderSkinReadOnly})
    EXPECT_EQ(0u, plain.dialog.Count(colour)) << "a skin's colour without the skin: " << std::hex << colour;
  // With or without the skin the take's item shows the recorded file's icon.
  for (const RecordedFolderLook* look : {&plain, &skinned})
    EXPECT_EQ(CountIn(look->unselected, look->list, kRecordedFileIconBlue), kRecordedFileIconBluePixels)
        << (look == &plain ? "plain" : "skinned");
  EXPECT_GT(CountIn(skinned.dialog, skinned.deleteButton, kRecordedFolderSkinPush),
            size_t(Area(skinned.deleteButton) / 2)) << "Delete in the skin's push button colour";
  EXPECT_GT(CountIn(skinned.dialog, skinned.folder, kRecordedFolderSkinReadOnly), size_t(Area(skinned.folder) / 2))
      << "the folder field on the skin's read-only paper";
}

}  // namespace
}  // namespace journey
