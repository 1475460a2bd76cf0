// The LFE channel's low-pass set on the project's Audio page as a user sets
// it: a 5.1 project whose bus 1, fed by a track of three tones (60, 240 and
// 2000 Hz), plays into the LFE speaker alone, the low-pass off.
// - File > Properties, Audio page: the low-pass box is enabled (a 5.1 master)
//   and its cutoff and quality are not (the filter is off); a click on the
//   box enables them. The master mode switched to stereo with the keys
//   disables the box and its settings, and back to 5.1 enables them again.
// - 300 typed into the cutoff field (above the most the filter takes) reads
//   240 when the field is left, listed as a custom cutoff. OK keeps the
//   filter on at 240 Hz in the project saved afterwards; undo on the
//   timeline takes the filter off again in the next save.
// - The project saved with the filter renders a 5.1 file whose LFE channel
//   holds the tones as sox's Butterworth low-pass at 240 Hz leaves them: 60
//   and 240 Hz at sox's levels (the cutoff is 240, not the 300 typed, whose
//   filter leaves 240 Hz 2 dB louder), 2000 Hz at most at sox's level.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/mixer/busmenus.h"
#include "audio/projectmixer.h"
#include "model/core/project.h"
#include "model/edit/buses.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/audio/busfedproject.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/projectaudiopage.h"
#include "shell/tests/journeys/harness/renderedproject.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace lfe_low_pass {

constexpr wchar_t kLfePassStoredMasterMode[] = L"10151";  // the master bus mode of new projects
constexpr wchar_t kLfePassStoredRate[] = L"10115";        // the sample rate of new projects
constexpr DWORD kLfePassSurroundMode = 2;
constexpr long kLfePassRate = 48000;  // the new project's rate and the template's
constexpr wchar_t kLfePassTemplate[] = L"48,000 Hz, 24 Bit, 5.1 Surround, PCM";
constexpr int kLfePassSeconds = 2;
constexpr char kLfePassVolume[] = "0.25";
constexpr double kLfePassLowHz = 60, kLfePassCutoffHz = 240, kLfePassHighHz = 2000;
constexpr char kLfePassSoxCutoff[] = "240";
constexpr uint32_t kLfePassOnlyLfe = 0x8;  // the bus's speakers: the LFE alone
constexpr int kLfePassSixChannels = 6;
constexpr int kLfePassLfeChannel = 4;  // sox counts the file's channels from 1
// The page's controls: the master mode, the low-pass box, its cutoff and quality.
constexpr int kLfePassModeCombo = 1345, kLfePassBox = 1001, kLfePassCutoffCombo = 1117, kLfePassQualityCombo = 1078;
constexpr wchar_t kLfePassTyped[] = L"300";
constexpr wchar_t kLfePassListed[] = L"240 (custom)";
constexpr int32_t kLfePassCutoffKept = 240;
// Levels are read past the filters' settling and before the render's end.
constexpr int64_t kLfePassFrom = kLfePassRate / 4, kLfePassTo = kLfePassRate * 7 / 4;
constexpr double kLfePassSpreadDb = 0.5;
constexpr double kLfePassStopDb = 30;  // 2000 Hz lies at least this far under the tone that reaches the bus


struct LfeFilterSaved {
  bool read = false;
  int32_t on = -1, cutoff = -1;
};

// The LFE low-pass the saved project keeps.
LfeFilterSaved SavedLfeFilter(const std::wstring& path) {
  LfeFilterSaved saved;
  HostMixerForEdits host;
  if (!host.Up()) return saved;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return saved;
  saved = {true, project->outputFilterSettings[0], project->outputFilterSettings[1]};
  Project_Destroy(project, TRUE, FALSE);
  return saved;
}

// The tones' 5.1 project with bus 1 on the LFE speaker alone and the LFE's low-pass off.
void LfePassBusProject(const std::wstring& made, const std::wstring& saved) {
  BusFedProject how;
  how.edit = [](QZPROJECT* project) {
    ASSERT_EQ(project->audioProps->masterBusMode, kMasterModeSurround) << "the stored master mode";
    project->outputFilterSettings[0] = 0;
    MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1);
    ASSERT_NE(bus, nullptr);
    ASSERT_EQ(Bus_SetSurroundPanMode(project, bus, kLfePassOnlyLfe), S_OK);
  };
  SaveBusFedProject(made, saved, how);
}

// One channel of a sound file as sox reads it, through sox's `effects` after it.
Sound LfePassSoxChannel(const std::wstring& work, const std::wstring& from, const std::wstring& out, int channel,
                        std::vector<std::string> effects) {
  DeleteFileW(out.c_str());
  std::vector<std::string> arguments = {UnixPath(from), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(out),
                                        "remix", std::to_string(channel)};
  arguments.insert(arguments.end(), effects.begin(), effects.end());
  if (RunHostProgram("sox", arguments, work) != 0u) return {};
  return ReadRawFloats(out, kLfePassRate, 1);
}

void LfePassPickMode(HWND page, WORD key) {
  HWND mode = GetDlgItem(page, kLfePassModeCombo);
  SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(mode), TRUE);
  SendMessageW(mode, WM_KEYDOWN, key, 1);
  SendMessageW(mode, WM_KEYUP, key, 1);
}

bool LfePassEnabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }

TEST(LfeLowPassJourney, TheLowPassSetOnTheAudioPageRendersTheLfeChannelAsSoxsLowPassAtTheClampedCutoff) {
  const StoreSnapshot snapshot;  // every stored value put back afterwards
  const std::wstring work = WorkFolder(L"lfe low pass");
  const std::wstring tones = work + L"tones.wav", made = work + L"made.tav", buses = work + L"bus.tav";
  const std::wstring filtered = work + L"filtered.tav", undone = work + L"undone.tav", rendered = work + L"lfe.wav";
  for (const std::wstring& out : {filtered, undone, rendered}) DeleteFileW(out.c_str());
  StoreNumber(kLfePassStoredMasterMode, kLfePassSurroundMode);
  StoreNumber(kLfePassStoredRate, DWORD(kLfePassRate));
  ASSERT_EQ(RunHostProgram("sox",
                           {"-n", "-r", std::to_string(kLfePassRate), "-b", "16", "-c", "2", UnixPath(tones), "synth",
                            std::to_string(kLfePassSeconds), "sine", "60", "synth", std::to_string(kLfePassSeconds),
                            "sine", "mix", "240", "synth", std::to_string(kLfePassSeconds), "sine", "mix", "2000",
                            "vol", kLfePassVolume},
                           work),
            0u);
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tones) + L" -SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(LfePassBusProject(made, buses));
  ASSERT_EQ(SavedLfeFilter(buses).on, 0) << "the project starts without the low-pass";

  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(buses))) << program.Failure();
    program.AllowBoxes(true);  // the sheet is a dialog of the program's
    HWND sheet = nullptr, page = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenProjectAudioPage(program, &sheet, &page));
    EXPECT_TRUE(LfePassEnabled(page, kLfePassBox)) << "a 5.1 master offers the low-pass";
    EXPECT_FALSE(LfePassEnabled(page, kLfePassCutoffCombo)) << "the cutoff of a filter that is off";
    program.ClickBoxButton(page, kLfePassBox);
    ASSERT_TRUE(program.WaitUntil([&] { return IsDlgButtonChecked(page, kLfePassBox) == BST_CHECKED; }))
        << program.Failure();
    EXPECT_TRUE(LfePassEnabled(page, kLfePassCutoffCombo) && LfePassEnabled(page, kLfePassQualityCombo))
        << "the filter switched on offers its cutoff and quality";

    LfePassPickMode(page, VK_UP);  // stereo, the mode above 5.1
    EXPECT_FALSE(LfePassEnabled(page, kLfePassBox) || LfePassEnabled(page, kLfePassCutoffCombo) ||
                 LfePassEnabled(page, kLfePassQualityCombo))
        << "a stereo master has no LFE to filter";
    LfePassPickMode(page, VK_DOWN);
    EXPECT_TRUE(LfePassEnabled(page, kLfePassBox) && LfePassEnabled(page, kLfePassCutoffCombo))
        << "back on 5.1 the filter's settings are offered again";

    HWND cutoff = GetDlgItem(page, kLfePassCutoffCombo);
    HWND edit = FindWindowExW(cutoff, nullptr, L"Edit", nullptr);
    ASSERT_NE(edit, nullptr) << "the cutoff field takes typed values";
    SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    for (const wchar_t* ch = kLfePassTyped; *ch; ++ch) SendMessageW(edit, WM_CHAR, *ch, 1);
    SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(page, kLfePassQualityCombo)), TRUE);
    EXPECT_EQ(WindowText(cutoff), kLfePassListed) << "a cutoff above the filter's most, once the field is left";

    program.ClickBoxButton(sheet, IDOK);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(sheet); })) << program.Failure();
    program.AllowBoxes(false);
    ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(filtered))) << program.Failure();
    LfeFilterSaved saved;
    program.WaitUntil([&] { return (saved = SavedLfeFilter(filtered)).read; });
    EXPECT_EQ(saved.on, 1) << "OK keeps the filter on";
    EXPECT_EQ(saved.cutoff, kLfePassCutoffKept) << "the cutoff kept";

    program.PressKeys({VK_MENU, '0'});  // the timeline, whose Ctrl+Z undoes
    ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
    ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(undone))) << program.Failure();
    program.WaitUntil([&] { return (saved = SavedLfeFilter(undone)).read; });
    EXPECT_EQ(saved.on, 0) << "undo takes the filter off";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  ASSERT_TRUE(RenderProjectInProgram(filtered, rendered, kLfePassTemplate));
  ASSERT_EQ(ReadWave(rendered).channels, kLfePassSixChannels) << "a 5.1 project renders six channels";
  const Sound ours = LfePassSoxChannel(work, rendered, work + L"lfe.f32", kLfePassLfeChannel, {});
  const Sound theirs =
      LfePassSoxChannel(work, tones, work + L"sox.f32", 1, {"lowpass", kLfePassSoxCutoff});  // two poles, Q 0.707
  const Sound unfiltered = LfePassSoxChannel(work, tones, work + L"tones.f32", 1, {});
  ASSERT_GE(ours.Frames(), kLfePassTo) << "the render is shorter than the tones";
  ASSERT_GE(theirs.Frames(), kLfePassTo);
  for (double hz : {kLfePassLowHz, kLfePassCutoffHz}) {
    const double level = ToneLevelDb(ours, 0, hz, kLfePassFrom, kLfePassTo);
    const double soxLevel = ToneLevelDb(theirs, 0, hz, kLfePassFrom, kLfePassTo);
    std::printf("%.0f Hz: %.2f dB (sox %.2f dB)\n", hz, level, soxLevel);
    EXPECT_NEAR(level, soxLevel, kLfePassSpreadDb) << hz << " Hz on the LFE channel";
  }
  const double high = ToneLevelDb(ours, 0, kLfePassHighHz, kLfePassFrom, kLfePassTo);
  const double soxHigh = ToneLevelDb(theirs, 0, kLfePassHighHz, kLfePassFrom, kLfePassTo);
  const double reaching = ToneLevelDb(unfiltered, 0, kLfePassHighHz, kLfePassFrom, kLfePassTo);
  std::printf("%.0f Hz: %.2f dB (sox %.2f dB, %.2f dB unfiltered)\n", kLfePassHighHz, high, soxHigh, reaching);
  EXPECT_LE(high, soxHigh + kLfePassSpreadDb) << "the filter stops 2000 Hz at least as well as sox's";
  EXPECT_LT(high, reaching - kLfePassStopDb) << "2000 Hz is stopped";
}

}  // namespace lfe_low_pass
}  // namespace journey
