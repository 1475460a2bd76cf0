// The Audio page of Options > Preferences as a user meets it.
//
// The metronome's sounds:
// custom sounds clicked on, each click file chosen with its Browse button
// and the path typed into the open dialog, OK. The metronome loads the two
// files at once: a sound file is kept as the normal beat, a file that holds
// no sound loses its path (the metronome plays its built-in accent), and
// the program started again shows what was kept. Default All brings the
// built-in sounds back (the store then holds no value for them, as for a new
// user) and keeps the files.
//
// Importing audio at the project's tempo: a loop of 8 beats over two
// seconds (240 BPM) opened in a new 120 BPM project lasts its own two seconds
// until the box is ticked on the page; opened after OK it lasts four.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kDefaultSounds = 1378, kCustomSounds = 1394, kAudioDefaults = 44537;
constexpr int kNormalTick = 1715, kAccentTick = 1716, kNormalBrowse = 1717, kAccentBrowse = 1718;
constexpr wchar_t kUseDefaultTicks[] = L"11328", kNormalTickFile[] = L"11329", kAccentTickFile[] = L"11330";
constexpr wchar_t kNormalTitle[] = L"Choose the sound of the normal beat";
constexpr wchar_t kAccentTitle[] = L"Choose the sound of the accented beat";
constexpr int kProjectTempoBox = 2846;
constexpr wchar_t kImportAtProjectTempo[] = L"10823";
constexpr uint32_t kLoopBeats = 8;  // over the two seconds of tone.wav: 240 BPM
constexpr int64_t kAudioPageJourneySecond = 10000000, kFrameAt30 = kAudioPageJourneySecond / 30;
constexpr int kDefaultAllTries = 3;
constexpr DWORD kClickTakenMs = 20000;

struct ClickSoundsReset {
  ClickSoundsReset() { Forget(); }
  ~ClickSoundsReset() { Forget(); }
  static void Forget() {
    for (const wchar_t* name : {kUseDefaultTicks, kNormalTickFile, kAccentTickFile}) DeleteStored(name);
  }
};

// The path as the system writes it (the media folder may be named with doubled separators).
std::wstring FullPath(const std::wstring& path) {
  wchar_t full[MAX_PATH] = {};
  const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  return n > 0 && n < MAX_PATH ? std::wstring(full) : path;
}

bool Checked(HWND page, int id) { return SendMessageW(GetDlgItem(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Browse clicked, the path typed into the open dialog the program shows
// under the title, Enter; then the page shows the path in the edit.
::testing::AssertionResult ChooseClickFile(RunningProgram& program, HWND page, int browse, const wchar_t* title,
                                           int edit, const std::wstring& path) {
  ClickButton(program, page, browse);
  HWND dialog = nullptr;
  if (!program.WaitUntil([&] { return (dialog = program.FindOwnWindow(title)) != nullptr && FileNameBox(dialog); }))
    return ::testing::AssertionFailure() << "no open dialog \"" << Narrow(title) << "\"; " << program.Failure();
  ::testing::AssertionResult typed = TypeIntoOpenDialog(program, dialog, path);
  if (!typed) return typed;
  if (!program.WaitUntil([&] { return WindowText(GetDlgItem(page, edit)) == path; }))
    return ::testing::AssertionFailure() << "the page shows \"" << Narrow(WindowText(GetDlgItem(page, edit))) << "\"";
  return ::testing::AssertionSuccess();
}

TEST(AudioPageJourney, ChosenClickFilesAreLoadedAndAFileWithoutSoundLosesItsPath) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"metronome sounds");
  const std::wstring sound = FullPath(MediaFolder() + L"tone.wav");
  const std::wstring noSound = FullPath(work + L"not a sound.wav");
  std::ofstream(noSound.c_str(), std::ios::binary) << "these bytes are no sound file";
  ClickSoundsReset reset;
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kCustomSounds, &sheet);
    ASSERT_NE(page, nullptr) << "no Audio page; " << program.Failure();
    EXPECT_TRUE(Checked(page, kDefaultSounds)) << "the built-in sounds for a new user";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kNormalBrowse)));
    ClickButton(program, page, kCustomSounds);
    ASSERT_STEP(program.WaitUntil([&] { return IsWindowEnabled(GetDlgItem(page, kAccentBrowse)) != FALSE; }), program)
        << "custom sounds make the click files choosable";
    ASSERT_TRUE(ChooseClickFile(program, page, kNormalBrowse, kNormalTitle, kNormalTick, sound));
    ASSERT_TRUE(ChooseClickFile(program, page, kAccentBrowse, kAccentTitle, kAccentTick, noSound));
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    ASSERT_STEP(program.WaitUntil([&] { return StoredNumber(kUseDefaultTicks) == 0; }), program)
        << StoredNumber(kUseDefaultTicks);
    EXPECT_EQ(StoredText(kNormalTickFile), sound);
    EXPECT_EQ(StoredText(kAccentTickFile), L"") << "the metronome found no sound in the accent's file";
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  // Started again: the choice as the metronome kept it; Default All, OK.
  RunningProgram again;
  HWND sheet = nullptr;
  HWND page = StartOnPage(again, L"", kCustomSounds, &sheet);
  ASSERT_NE(page, nullptr) << "no Audio page; " << again.Failure();
  EXPECT_TRUE(Checked(page, kCustomSounds));
  EXPECT_EQ(WindowText(GetDlgItem(page, kNormalTick)), sound);
  EXPECT_EQ(WindowText(GetDlgItem(page, kAccentTick)), L"");
  // Default All does the same however often it is clicked: clicked again
  // while the page had not yet taken the click.
  bool builtIn = false;
  for (int i = 0; i < kDefaultAllTries && !builtIn; ++i) {
    ClickButton(again, page, kAudioDefaults);
    builtIn = again.WaitUntil([&] { return Checked(page, kDefaultSounds); }, kClickTakenMs);
  }
  ASSERT_TRUE(builtIn) << "Default All did not bring the built-in sounds back; " << again.Failure();
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kNormalBrowse)));
  ASSERT_STEP(CloseSheet(again, sheet, IDOK), again);
  // The built-in sounds are the default: the store holds no value for them.
  ASSERT_STEP(again.WaitUntil([&] { return StoredNumber(kUseDefaultTicks) == -1; }), again) << StoredNumber(kUseDefaultTicks);
  EXPECT_EQ(StoredText(kNormalTickFile), sound) << "Default All keeps the files";
  again.AllowBoxes(false);
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}


uint32_t Le32(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16 |
         uint32_t(uint8_t(bytes[at + 3])) << 24;
}

void PutLe(std::string* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(char((value >> (8 * i)) & 0xFF));
}

// The WAV again with a loop record of `beats` beats in 4/4 ("acid" chunk)
// between its format and its samples; false when it has no such chunks.
bool WriteLoop(const std::wstring& wave, const std::wstring& loop, uint32_t beats) {
  std::ifstream in(wave.c_str(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return false;
  std::string format, data;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = Le32(bytes, at + 4);
    if (at + 8 + size > bytes.size()) break;
    if (bytes.compare(at, 4, "fmt ") == 0) format = bytes.substr(at, 8 + size);
    if (bytes.compare(at, 4, "data") == 0) data = bytes.substr(at, 8 + size);
    at += 8 + size + (size & 1);
  }
  if (format.empty() || data.empty()) return false;
  std::string acid = "acid";
  PutLe(&acid, 24, 4);
  PutLe(&acid, 0, 4);          // a loop
  PutLe(&acid, 60, 2);         // root note
  PutLe(&acid, 0x8000, 2);
  PutLe(&acid, 0, 4);
  PutLe(&acid, beats, 4);
  PutLe(&acid, 4, 2);          // beats per measure
  PutLe(&acid, 4, 2);          // beat unit
  const float tempo = 120.0f;  // the loop's beats over its length decide
  uint32_t tempoBits = 0;
  memcpy(&tempoBits, &tempo, sizeof tempoBits);
  PutLe(&acid, tempoBits, 4);
  std::string out = "RIFF";
  PutLe(&out, 4 + format.size() + acid.size() + data.size(), 4);
  out += "WAVE" + format + acid + data;
  std::ofstream(loop.c_str(), std::ios::binary) << out;
  return true;
}

// The loop opened from the command line of a program started for it and the
// project saved: the length of the event it made (-1 without one event).
int64_t OpenedLoopLength(const std::wstring& loop, const std::wstring& made) {
  DeleteFileW(made.c_str());
  RunningProgram maker;
  if (!maker.Start(Quoted(loop) + L" -SAVEAS:" + Quoted(made) + L" -EXIT") || !maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE) ||
      maker.WaitForExit() != 0)
    return -1;
  const ProjectSeen project = ReadProject(made);
  return project.events.size() == 1 ? project.events[0].length : -1;
}

TEST(AudioPageJourney, ALoopOpenedAfterImportAtProjectTempoIsTickedLastsItsBeatsAtTheProjectsTempo) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"project tempo");
  const std::wstring loop = work + L"loop240.wav";
  ASSERT_TRUE(WriteLoop(MediaFolder() + L"tone.wav", loop, kLoopBeats)) << "tone.wav has no format or samples";
  struct Reset {
    Reset() { DeleteStored(kImportAtProjectTempo); }
    ~Reset() { DeleteStored(kImportAtProjectTempo); }
  } reset;
  const int64_t before = OpenedLoopLength(loop, work + L"before.tav");
  EXPECT_LE(std::llabs(before - 2 * kAudioPageJourneySecond), kFrameAt30) << "its own length while the box is clear: " << before;
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kProjectTempoBox, &sheet);
    ASSERT_NE(page, nullptr) << "no Audio page; " << program.Failure();
    ASSERT_FALSE(Checked(page, kProjectTempoBox)) << "clear for a new user";
    ClickButton(program, page, kProjectTempoBox);
    ASSERT_STEP(program.WaitUntil([&] { return Checked(page, kProjectTempoBox); }), program);
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    ASSERT_STEP(program.WaitUntil([&] { return StoredNumber(kImportAtProjectTempo) == 1; }), program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  // 8 beats at 120 BPM: four seconds, played at half its speed.
  const int64_t after = OpenedLoopLength(loop, work + L"after.tav");
  EXPECT_LE(std::llabs(after - 4 * kAudioPageJourneySecond), kFrameAt30) << after;
}

}  // namespace
}  // namespace journey
