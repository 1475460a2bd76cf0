// File > Import > Broadcast Wave end to end: a file ffmpeg wrote with its
// bext chunk, chosen in the program's open dialog, lands on a new audio
// track at its time stamp (by ruler time: 10 s), as long as the file; a file
// without a bext chunk gets the box that says so and changes nothing; the
// dialog's arrangement puts two files one after another on one track and is
// kept for the next import; the dialog starts in the folder File > Open last
// chose from and cuts a long description to its field; relative to a cursor
// typed at 5 s the stamps add to it, and a four-channel file gives four events.
#include <windows.h>

#include <commctrl.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/dialogpage.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()


std::wstring BwfFixtures() {
  wchar_t folder[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"TAVRO_BWF_FIXTURES", folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return L"";
  // The dialog checks the typed path as it stands: its full form, without doubled separators.
  wchar_t full[MAX_PATH] = {};
  const DWORD length = GetFullPathNameW(folder, MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) return L"";
  std::wstring path = full;
  for (size_t at; (at = path.find(L"\\\\")) != std::wstring::npos;) path.erase(at, 1);
  return path + L"\\";
}

ULONGLONG BwfJourneysWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// The dialog's own controls.
constexpr int kArrange = 3751, kPlacement = 3761, kOrder = 3762, kRecentFolders = 1059, kOriginator = 46250,
              kDescription = 46251;
// The open dialog's recent-folder combo.
constexpr int kOpenRecentFolders = 46247;

HWND WaitForDialog(RunningProgram& program) {
  HWND dialog = nullptr;
  program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == L"Import Broadcast Wave" && (FindControl(dialog, cmb13) || FindControl(dialog, edt1)) &&
           FindControl(dialog, kArrange);
  });
  return dialog;
}

void TypeName(RunningProgram& program, HWND dialog, const std::wstring& text) {
  HWND name = FindControl(dialog, cmb13) ? FindControl(dialog, cmb13) : FindControl(dialog, edt1);
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  program.ClickBoxButton(dialog, IDOK);
}

// Chooses the file in the import dialog as a user types its path and presses Open.
void ChooseInDialog(RunningProgram& program, const std::wstring& path) {
  HWND dialog = WaitForDialog(program);
  ASSERT_NE(dialog, nullptr) << program.Failure();
  TypeName(program, dialog, path);
}

std::wstring ChosenText(HWND combo) {
  const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  return at < 0 ? L"" : ComboItem(combo, static_cast<int>(at));
}

class BwfJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    if (BwfFixtures().empty()) GTEST_SKIP() << "the broadcast-wave fixtures are missing";
  }
  // A saved empty project the program opens, so that Ctrl+S saves it in place.
  std::wstring EmptyProject(const std::wstring& work) {
    const std::wstring project = work + L"bwf.tav";
    RunningProgram maker;
    EXPECT_TRUE(maker.Start(L"-SAVEAS:" + Quoted(project) + L" -EXIT")) << maker.Failure();
    EXPECT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    EXPECT_EQ(maker.WaitForExit(), 0u);
    return project;
  }
  // The program started on the project, settled, with boxes allowed.
  static void StartOn(RunningProgram& program, const std::wstring& project) {
    ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
    program.AllowBoxes(true);
  }
};

TEST_F(BwfJourney, AFileLandsAtItsTimeStampOnANewTrack) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"BwfImport");
  const std::wstring project = EmptyProject(work);
  ASSERT_TRUE(FileExists(project));
  const std::wstring file = BwfFixtures() + L"ts10.wav";  // time reference 480000 at 48 kHz, 2 s long
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_IMPORT_BWF, 0);
  ASSERT_NO_FATAL_FAILURE(ChooseInDialog(program, file));
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  program.AllowBoxes(false);
  const ULONGLONG before = BwfJourneysWriteTime(project);
  for (int i = 0; i < 10 && BwfJourneysWriteTime(project) == before; ++i) {
    program.PressKeys({VK_CONTROL, 'S'});
    program.WaitUntil([&] { return BwfJourneysWriteTime(project) != before; }, 3000);
  }
  ProjectSeen seen;
  program.WaitUntil([&] {
    seen = ReadProject(project);
    return seen.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  });
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  ASSERT_EQ(seen.CountEvents(QZTRACK_AUDIO, file), 1) << seen.events.size() << " events";
  for (const EventSeen& e : seen.events) {
    if (_wcsicmp(e.mediaPath.c_str(), file.c_str()) != 0) continue;
    EXPECT_EQ(e.start, 10 * kSecond);  // ffprobe's time_reference 480000 / 48000
    EXPECT_EQ(e.length, 2 * kSecond);
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A timeline that starts at -11 s (the ruler's offset): the file stamped 10 s
// would begin a second before the timeline, so the program asks whether to
// go on with files cut or left out. No leaves the project as it was; yes
// places the file's last second at 0 s, one second into the file.
TEST_F(BwfJourney, AFileBeforeTheTimelineStartIsCutOnlyWhenTheUserSaysSo) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"BwfCut");
  const std::wstring project = EmptyProject(work);
  {
    QZPROJECT* opened = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(project.c_str(), &opened, FALSE)) && opened);
    opened->time.rulerOffset = -11 * kSecond;
    ASSERT_EQ(Project_SaveToPath(opened, project.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    Project_Destroy(opened, TRUE, FALSE);
  }
  const std::wstring file = BwfFixtures() + L"ts10.wav";  // 10 s, 2 s long
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  for (const int answer : {IDNO, IDYES}) {
    program.AllowBoxes(true);
    PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_IMPORT_BWF, 0);
    ASSERT_NO_FATAL_FAILURE(ChooseInDialog(program, file));
    HWND box = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      box = program.OpenBox();
      return box && program.BoxText(box).find(L"truncated or skipped") != std::wstring::npos;
    })) << program.Failure();
    program.ClickBoxButton(box, answer);
    ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
    program.AllowBoxes(false);
  }
  const ULONGLONG before = BwfJourneysWriteTime(project);
  for (int i = 0; i < 10 && BwfJourneysWriteTime(project) == before; ++i) {
    program.PressKeys({VK_CONTROL, 'S'});
    program.WaitUntil([&] { return BwfJourneysWriteTime(project) != before; }, 3000);
  }
  ProjectSeen seen;
  program.WaitUntil([&] {
    seen = ReadProject(project);
    return seen.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  });
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  ASSERT_EQ(seen.CountEvents(QZTRACK_AUDIO, file), 1) << "no imported nothing, yes one event";
  for (const EventSeen& e : seen.events) {
    if (_wcsicmp(e.mediaPath.c_str(), file.c_str()) != 0) continue;
    EXPECT_EQ(e.start, 0);
    EXPECT_EQ(e.length, kSecond);
    EXPECT_EQ(e.mediaOffset, kSecond);
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A project of a video and an audio track, the video one focused: the
// imported file's track goes right after it, and the cursor moves to the end
// of what came in (a marker inserted there lands at 12 s).
TEST_F(BwfJourney, TheNewTrackGoesAfterTheFocusedOneAndTheCursorToTheEndOfTheImport) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "the journey media are missing";
  const std::wstring work = WorkFolder(L"BwfPlacement");
  const std::wstring project = work + L"two tracks.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(MediaFolder() + L"render_ntsc.dv") + L" -SAVEAS:" + Quoted(project) + L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  const ProjectSeen before = ReadProject(project);
  ASSERT_EQ(before.trackCount, 2);
  ASSERT_EQ(before.events.size(), 2u);
  ASSERT_EQ(before.events[0].trackType, QZTRACK_VIDEO);
  const std::wstring file = BwfFixtures() + L"ts10.wav";  // at 10 s, 2 s long
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_IMPORT_BWF, 0);
  ASSERT_NO_FATAL_FAILURE(ChooseInDialog(program, file));
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  program.AllowBoxes(false);
  // M in the timeline: a marker at the cursor.
  HWND strip = program.FindChild(L"UlvoFerrantInc_TrackView");
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeys({'M'});
  // Saved (handed over as a second start would) until the marker is in the
  // file, read once the save is done (a read while the program writes it
  // would make the save fail).
  const std::wstring saved = work + L"imported.tav";
  ProjectSeen seen;
  ASSERT_STEP(program.WaitUntil([&] {
                if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) return false;
                seen = ReadProject(saved);
                return SUCCEEDED(seen.opened) && !seen.markers.empty();
              }),
              program);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.trackCount, 3);
  ASSERT_EQ(seen.events.size(), 3u);
  // Events come in track order: the clip's picture, the import, the clip's sound.
  EXPECT_EQ(seen.events[0].trackType, QZTRACK_VIDEO);
  EXPECT_EQ(_wcsicmp(seen.events[1].mediaPath.c_str(), file.c_str()), 0) << Narrow(seen.events[1].mediaPath);
  EXPECT_EQ(seen.events[1].start, 10 * kSecond);
  EXPECT_EQ(seen.events[2].trackType, QZTRACK_AUDIO);
  ASSERT_EQ(seen.markers.size(), 1u);
  // The marker goes on the frame at the cursor (NTSC frames of 1001/30000 s).
  constexpr int64_t kNtscFrame = 333667;
  EXPECT_LE(std::llabs(seen.markers[0] - 12 * kSecond), kNtscFrame) << seen.markers[0];
}

// ffprobe's time reference of each fixture (the fixtures' list), in samples.
std::map<std::wstring, std::pair<int64_t, int64_t>> FfprobeTimeReferences() {
  std::map<std::wstring, std::pair<int64_t, int64_t>> out;  // name -> reference, rate
  std::ifstream in((BwfFixtures() + L"ffprobe.txt").c_str());
  std::string name, reference;
  int64_t rate = 0, channels = 0, samples = 0;
  while (in >> name >> reference >> rate >> channels >> samples)
    if (reference != "none") out[std::wstring(name.begin(), name.end())] = {std::stoll(reference), rate};
  return out;
}

// Relative to the cursor, typed at 5 s: the file stamped 10 s lands at 15 s,
// and the four-channel file (stamped 2 s) gives four mono events at 7 s, one
// per channel on a track each; the stamps are ffprobe's.
TEST_F(BwfJourney, RelativeToTheCursorTheStampsAddToItAndAFourChannelFileGivesFourEvents) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "the journey media are missing";
  const std::wstring work = WorkFolder(L"BwfCursor");
  const std::wstring project = EmptyProject(work);
  constexpr int64_t kCursor = 5 * kSecond;
  const auto references = FfprobeTimeReferences();
  ASSERT_TRUE(references.count(L"ts10") && references.count(L"quad"));
  auto stamp = [&](const wchar_t* name) {
    const auto& r = references.at(name);
    return r.first * kSecond / r.second;
  };
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOn(program, project));
  // Ctrl+G and a typed "5.00" (5 s and no frames) put the cursor at 5 s; the
  // box opened again shows it there.
  HWND strip = program.FindChild(L"UlvoFerrantInc_TrackView");
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  auto timeBox = [&] {
    HWND edit = FindWindowExW(strip, nullptr, L"Edit", nullptr);
    return edit && IsWindowVisible(edit) ? edit : nullptr;
  };
  program.PressKeys({VK_CONTROL, 'G'});
  ASSERT_STEP(program.WaitUntil([&] { return timeBox() != nullptr; }), program);
  for (WORD key : {static_cast<WORD>('5'), static_cast<WORD>(VK_OEM_PERIOD), static_cast<WORD>('0'), static_cast<WORD>('0')})
    program.PressKeys({key});
  program.PressKeys({VK_RETURN});
  ASSERT_STEP(program.WaitUntil([&] { return timeBox() == nullptr && program.FocusWindow() == strip; }), program);
  program.PressKeys({VK_CONTROL, 'G'});
  ASSERT_STEP(program.WaitUntil([&] { return timeBox() != nullptr; }), program);
  EXPECT_EQ(WindowText(timeBox()), L"00:00:05:00");
  program.PressKeys({VK_ESCAPE});
  ASSERT_STEP(program.WaitUntil([&] { return timeBox() == nullptr && program.FocusWindow() == strip; }), program);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_IMPORT_BWF, 0);
  HWND dialog = WaitForDialog(program);
  ASSERT_NE(dialog, nullptr) << program.Failure();
  std::string seenItems;
  ASSERT_TRUE(ChooseItem(GetParent(FindControl(dialog, kPlacement)), kPlacement, L"cursor", &seenItems)) << seenItems;
  TypeName(program, dialog, BwfFixtures());
  ASSERT_TRUE(program.WaitUntil([&] {
    return IsWindow(dialog) && program.BoxText(dialog).find(L"| bwf_fixtures |") != std::wstring::npos;
  })) << program.Failure();
  TypeName(program, dialog, L"\"ts10.wav\" \"quad.wav\"");
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  program.AllowBoxes(false);
  const ULONGLONG before = BwfJourneysWriteTime(project);
  for (int i = 0; i < 10 && BwfJourneysWriteTime(project) == before; ++i) {
    program.PressKeys({VK_CONTROL, 'S'});
    program.WaitUntil([&] { return BwfJourneysWriteTime(project) != before; }, 3000);
  }
  ProjectSeen saved;
  program.WaitUntil([&] {
    saved = ReadProject(project);
    return saved.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  ASSERT_TRUE(SUCCEEDED(saved.opened));
  const std::wstring ts10 = BwfFixtures() + L"ts10.wav", quad = BwfFixtures() + L"quad.wav";
  ASSERT_EQ(saved.CountEvents(QZTRACK_AUDIO, ts10), 1);
  ASSERT_EQ(saved.CountEvents(QZTRACK_AUDIO, quad), 4);
  std::set<int> quadTracks;
  for (const EventSeen& e : saved.events) {
    if (_wcsicmp(e.mediaPath.c_str(), ts10.c_str()) == 0) {
      EXPECT_EQ(e.start, kCursor + stamp(L"ts10"));  // 15 s
      EXPECT_EQ(e.takeChannels, 2);
    } else if (_wcsicmp(e.mediaPath.c_str(), quad.c_str()) == 0) {
      EXPECT_EQ(e.start, kCursor + stamp(L"quad"));  // 7 s
      EXPECT_EQ(e.takeChannels, 1);
      quadTracks.insert(e.trackIndex);
    }
  }
  EXPECT_EQ(quadTracks.size(), 4u) << "a track for each channel";
}

TEST_F(BwfJourney, AFileWithoutABextChunkGetsTheBoxAndNothingIsImported) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_IMPORT_BWF, 0);
  ASSERT_NO_FATAL_FAILURE(ChooseInDialog(program, BwfFixtures() + L"plain.wav"));
  HWND box = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    box = program.OpenBox();
    return box && program.BoxText(box).find(L"None of the selected files is a Broadcast Wave file") != std::wstring::npos;
  })) << program.Failure() << (box ? Narrow(program.BoxText(box)) : std::string());
  program.ClickBoxButton(box, IDOK);
  // Nothing changed: the untitled project closes without the save question.
  EXPECT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// Arranged across time, two stereo files go onto one new track one after
// another in the order chosen (ts10 at 10 s, ts3 at 3 s), the track order
// greyed; the next time the dialog opens it starts from that arrangement.
TEST_F(BwfJourney, AcrossTimeTwoFilesShareOneTrackAndTheDialogKeepsTheChoice) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"BwfAcrossTime");
  const std::wstring project = EmptyProject(work);
  ASSERT_TRUE(FileExists(project));
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOn(program, project));
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_IMPORT_BWF, 0);
  HWND dialog = WaitForDialog(program);
  ASSERT_NE(dialog, nullptr) << program.Failure();
  HWND arrange = FindControl(dialog, kArrange);
  HWND page = GetParent(arrange);
  EXPECT_EQ(ChosenText(arrange), L"Add across tracks");
  EXPECT_EQ(ChosenText(FindControl(dialog, kOrder)), L"By time stamp");
  EXPECT_EQ(ChosenText(FindControl(dialog, kPlacement)), L"Use ruler time");
  EXPECT_TRUE(IsWindowEnabled(FindControl(dialog, kOrder)));
  std::string seen;
  ASSERT_TRUE(ChooseItem(page, kArrange, L"across time", &seen)) << seen;
  EXPECT_FALSE(IsWindowEnabled(FindControl(dialog, kOrder))) << "the track order means nothing across time";
  // The folder first (the dialog goes there), then both names.
  TypeName(program, dialog, BwfFixtures());
  ASSERT_TRUE(program.WaitUntil([&] {
    return IsWindow(dialog) && program.BoxText(dialog).find(L"| bwf_fixtures |") != std::wstring::npos;
  })) << program.Failure();
  TypeName(program, dialog, L"\"ts10.wav\" \"ts3.wav\"");
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  // Again: the dialog starts from the arrangement chosen; the user cancels.
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_IMPORT_BWF, 0);
  dialog = WaitForDialog(program);
  ASSERT_NE(dialog, nullptr) << program.Failure();
  EXPECT_EQ(ChosenText(FindControl(dialog, kArrange)), L"Add across time");
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  program.AllowBoxes(false);
  const ULONGLONG before = WriteTime(project);
  for (int i = 0; i < 10 && WriteTime(project) == before; ++i) {
    program.PressKeys({VK_CONTROL, 'S'});
    program.WaitUntil([&] { return WriteTime(project) != before; }, 3000);
  }
  ProjectSeen saved;
  program.WaitUntil([&] {
    saved = ReadProject(project);
    return saved.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  });
  ASSERT_TRUE(SUCCEEDED(saved.opened));
  EXPECT_EQ(saved.trackCount, 1);
  ASSERT_EQ(saved.events.size(), 2u);
  // ffprobe's time references: 480000 and 144000 at 48 kHz.
  const std::wstring ts10 = BwfFixtures() + L"ts10.wav", ts3 = BwfFixtures() + L"ts3.wav";
  for (const EventSeen& e : saved.events) {
    const bool first = _wcsicmp(e.mediaPath.c_str(), ts10.c_str()) == 0;
    EXPECT_TRUE(first || _wcsicmp(e.mediaPath.c_str(), ts3.c_str()) == 0) << Narrow(e.mediaPath);
    EXPECT_EQ(e.start, first ? 10 * kSecond : 3 * kSecond);
    EXPECT_EQ(e.length, first ? 2 * kSecond : kSecond);
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// File > Open chooses a file of the fixtures' folder, then Import Media one
// of another folder (the program's current folder goes there with it): the
// import dialog starts where File > Open chose, with its own recent-folder
// combo, and the first file's description, far wider than its field, is cut
// with "..." while the originator, which fits, stays whole.
// The dialog's own rows stand under its file-type label and combo and the
// information box spans it to the Cancel button, also after the user drags
// its corner out.
TEST_F(BwfJourney, TheDialogsOwnControlsLineUpWithItsFileTypesAndFollowItsSize) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring project = EmptyProject(WorkFolder(L"BwfLayout"));
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOn(program, project));
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_IMPORT_BWF, 0);
  HWND dialog = WaitForDialog(program);
  ASSERT_NE(dialog, nullptr) << program.Failure();
  constexpr int kRecentLabel = 3770, kArrangeLabel = 3771, kPlacementLabel = 3772, kInfoBox = 3773, kOrderLabel = 3763,
                kTimeStamp = 46253, kType = 46243, kStreams = 46244, kAudio = 46245;
  const DialogPagePlan plan{{{kRecentLabel, kRecentFolders},
                             {kArrangeLabel, kArrange},
                             {kOrderLabel, kOrder},
                             {kPlacementLabel, kPlacement}},
                            kInfoBox,
                            {kType, kStreams, kAudio, kOriginator, kDescription, kTimeStamp}};
  ::testing::AssertionResult lined = ::testing::AssertionFailure();
  EXPECT_TRUE(program.WaitUntil([&] { return static_cast<bool>(lined = PageLinedUp(dialog, plan)); })) << lined.message();
  ASSERT_TRUE(DragDialogCorner(program, dialog, 200, 40)) << program.Failure();
  EXPECT_TRUE(program.WaitUntil([&] { return static_cast<bool>(lined = PageLinedUp(dialog, plan)); })) << lined.message();
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST_F(BwfJourney, TheDialogStartsWhereFileOpenLastChoseAndCutsALongDescription) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"BwfSharedFolder");
  const std::wstring elsewhere = work + L"elsewhere.wav";
  ASSERT_TRUE(CopyFileW((BwfFixtures() + L"plain.wav").c_str(), elsewhere.c_str(), FALSE));
  const std::wstring project = EmptyProject(work);
  ASSERT_TRUE(FileExists(project));
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOn(program, project));
  ASSERT_NO_FATAL_FAILURE(OpenThroughTheFileMenu(program, BwfFixtures() + L"plain.wav"));
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_IMPORT_MEDIA, 0);
  HWND import = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
                import = program.OpenBox();
                return import && WindowText(import) == L"Import Media" && FileNameBox(import);
              }),
              program);
  ASSERT_TRUE(ChooseInOpenDialog(program, import, elsewhere));
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);

  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_IMPORT_BWF, 0);
  HWND dialog = WaitForDialog(program);
  ASSERT_NE(dialog, nullptr) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return program.BoxText(dialog).find(L"| bwf_fixtures |") != std::wstring::npos; }))
      << Narrow(program.BoxText(dialog));
  EXPECT_EQ(program.BoxText(dialog).find(L"| tavro journey BwfSharedFolder |"), std::wstring::npos);
  HWND recent = FindControl(dialog, kRecentFolders);
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(FindControl(dialog, kOpenRecentFolders), nullptr);
  std::wstring fixtures = BwfFixtures();
  fixtures.pop_back();
  // The combo fills as the dialog settles: wait for what the user would see.
  const bool listed = program.WaitUntil([&] {
    bool found = false;
    for (const std::wstring& folder : ComboItems(recent)) found |= _wcsicmp(folder.c_str(), fixtures.c_str()) == 0;
    return found;
  });
  EXPECT_TRUE(listed) << "File > Open's folder is among the recent ones";

  // The first file of the list ("longtext.wav") selected as a user does: a
  // click in the list's empty corner, then Home.
  HWND view = FindWindowExW(dialog, nullptr, L"SHELLDLL_DefView", nullptr);
  HWND list = view ? FindWindowExW(view, nullptr, L"SysListView32", nullptr) : nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
                view = FindWindowExW(dialog, nullptr, L"SHELLDLL_DefView", nullptr);
                list = view ? FindWindowExW(view, nullptr, L"SysListView32", nullptr) : nullptr;
                return list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 0;
              }),
              program);
  RECT corner{};
  GetClientRect(list, &corner);
  program.Click(list, POINT{corner.right - 8, corner.bottom - 8});
  SetForegroundWindow(dialog);
  TapKeys({VK_HOME});
  HWND description = FindControl(dialog, kDescription);
  ASSERT_NE(description, nullptr);
  EXPECT_TRUE(program.WaitUntil([&] { return !WindowText(description).empty(); })) << program.Failure();
  const std::wstring full = L"the long take of scene 1, the long take of scene 2, the long take of scene 3, "
                            L"the long take of scene 4, the long take of scene 5, the long take of scene 6, "
                            L"the long take of scene 7, the long take of scene 8, end";
  const std::wstring shown = WindowText(description);
  ASSERT_GT(shown.size(), 3u) << Narrow(shown);
  EXPECT_EQ(shown.substr(shown.size() - 3), L"...") << Narrow(shown);
  EXPECT_LT(shown.size(), full.size());
  EXPECT_EQ(full.compare(0, shown.size() - 3, shown.substr(0, shown.size() - 3)), 0) << Narrow(shown);
  EXPECT_EQ(WindowText(FindControl(dialog, kOriginator)), L"tavro-tests");
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
  program.AllowBoxes(false);
  // The two files opened changed the project: it is saved before the program closes.
  const ULONGLONG before = WriteTime(project);
  for (int i = 0; i < 10 && WriteTime(project) == before; ++i) {
    program.PressKeys({VK_CONTROL, 'S'});
    program.WaitUntil([&] { return WriteTime(project) != before; }, 3000);
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
