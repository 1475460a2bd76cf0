// A track's pan law chosen from its header as a user chooses it: a right
// click on a tone's track's pan slider (found where its tip reads "Center")
// opens the pan menu; its Pan Type submenu (four rows down, past Surround
// Panner..., Surround Panning and LFE Only) holds the six laws, and the third
// of them is the -3 dB balance. The project saved then keeps the track on
// that law and Ctrl+Z on the timeline gives it the adding law back, one
// step. The render of the law's project holds the centred tone as sox's
// `vol` at -3 dB makes it (the balance's gain at the centre), where the
// adding law the track was made with plays it at unity.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "audio/engine/signal/panlaw.h"
#include "model/core/track.h"
#include "shell/tests/journeys/harness/clickedmenu.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedfirsttrack.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxsamples.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/harness/tooltips.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace track_pan_law {

constexpr wchar_t kLawTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kLawStoredRate[] = L"10115";          // the sample rate of new projects
constexpr wchar_t kLawStoredTrackPanType[] = L"11291";  // "Default Track Pan Type"
constexpr wchar_t kLawStoredListWidth[] = L"10079";
constexpr wchar_t kLawStoredListMinimized[] = L"10531";
constexpr wchar_t kLawStoredPlacements[] = L"101";
constexpr long kLawRate = 44100;  // the new project's rate: the render needs no conversion
constexpr int kLawSeconds = 2;
constexpr int kLawHertz = 440;
constexpr wchar_t kLawCentreTip[] = L"Center";  // the pan slider at its centre
constexpr int kLawDownsToPanType = 4;            // past Surround Panner..., Surround Panning, LFE Only
constexpr int kLawDownsToThreeDb = 2;            // in the submenu: adding, 0 dB, -3 dB
constexpr char kLawThreeDbDown[] = "0.707946";   // 10^(-3/20), the law's gain of a centred pan


// The pan law of the first track of the project the program saves now.
int32_t SavedTrackLaw(RunningProgram& program, const std::wstring& saved) {
  return SavedFirstAudioTrack(program, saved, [](const QZTRACK& track) { return track.audio.panType; });
}

TEST(TrackPanLawJourney, TheThreeDbBalanceFromTheHeadersPanTypeMenuIsOneUndoStepAndRendersAsSoxsThreeDbDown) {
  const StoreSnapshot kept;  // every stored value put back afterwards
  for (const wchar_t* name : {kLawStoredListWidth, kLawStoredListMinimized, kLawStoredPlacements})
    DeleteStored(name);
  StoreNumber(kLawStoredRate, DWORD(kLawRate));
  StoreNumber(kLawStoredTrackPanType, DWORD(PANLAW_ADD_CHANNELS));
  const std::wstring work = WorkFolder(L"TrackPanLaw");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", balanced = work + L"balanced.tav";
  const std::wstring undone = work + L"undone.tav", rendered = work + L"balanced.wav", reference = work + L"sox.f32";
  for (const std::wstring& out : {made, rendered, reference}) DeleteFileW(out.c_str());
  ASSERT_EQ(MakeSoxTone(tone, kLawRate, kLawSeconds, kLawHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));

  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
    HWND strip = program.FindChild(kLawTrackView);
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(SavedTrackLaw(program, work + L"asmade.tav"), PANLAW_ADD_CHANNELS);

    POINT slider{};
    ASSERT_TRUE(FindFirstHeaderTip(program, strip, kLawCentreTip, &slider)) << "no point shows the pan slider's tip";
    std::vector<WORD> keys(size_t(kLawDownsToPanType), VK_DOWN);
    keys.push_back(VK_RIGHT);  // opens Pan Type on its first law
    keys.insert(keys.end(), size_t(kLawDownsToThreeDb), VK_DOWN);
    keys.push_back(VK_RETURN);
    ASSERT_TRUE(ChooseFromClickedMenu(program, [&] { program.RightClick(strip, slider); }, keys))
        << "the pan slider's menu: " << program.Failure();
    EXPECT_EQ(SavedTrackLaw(program, balanced), PANLAW_BALANCE_3DB) << "the law the saved track plays by";

    program.PressKeys({VK_MENU, '0'});  // the timeline takes the keys
    ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
    EXPECT_EQ(SavedTrackLaw(program, undone), PANLAW_ADD_CHANNELS) << "Ctrl+Z did not give the track its law back";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(balanced))) << program.Failure();
    program.AllowBoxes(true);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(rendered) + L" -EXIT"), 0u);
    ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  }
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32",
                                   UnixPath(reference), "vol", kLawThreeDbDown},
                           work),
            0u);
  const Sound ours = ReadWave(rendered);
  ASSERT_EQ(ours.rate, static_cast<uint32_t>(kLawRate));
  ASSERT_NO_FATAL_FAILURE(ExpectWithinAStepOfSox(ours, ReadRawFloats(reference, kLawRate, 2)));
}

}  // namespace track_pan_law
}  // namespace journey
