// The FX Automation item of an audio track's envelope menu, as the user
// meets it: the tone's track carries the test gain, whose Gain can be
// automated. The track's header menu, Insert/Remove Envelope, then
// "F&X Automation..." opens the FX Automation chooser, which lists the
// plug-in's Gain. A track without effects offers no such item: its letter
// there chooses nothing, and the Volume typed after it is what the menu
// carries out (the saved project's volume envelope), with no chooser shown.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "effectsui/chainwindow/fxautomationchooser.h"
#include "shell/tests/journeys/audio/busfedproject.h"
#include "shell/tests/journeys/harness/journeyaudioplugins.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"

namespace journey {
namespace envelopemenufxautomation {
namespace {

constexpr wchar_t kStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kChooserTitle[] = L"FX Automation Chooser";
constexpr int kHeaderX = 40;  // on the name side of the first track's header
constexpr int kFirstRowY = 8;
constexpr WORD kEnvelopeMenuKey = 'P';  // "Insert/Remove Envelo&pe"
constexpr WORD kFxAutomationKey = 'X';  // "F&X Automation..."
constexpr WORD kVolumeKey = 'V';        // "&Volume"
constexpr int32_t kVolumeEnvelopeKey = 0;


bool HasVolumeEnvelope(const ProjectSeen& project) {
  for (const EnvelopeSeen& e : project.trackEnvelopes)
    if (e.trackIndex == 0 && e.key == kVolumeEnvelopeKey) return true;
  return false;
}

// The program started on the project, with the first track's envelope menu
// open, as a right click on its header and the menu's letter open it.
void OpenEnvelopeMenu(RunningProgram& program, const std::wstring& saved) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kStripClass);
  ASSERT_NE(strip, nullptr);
  int y = kFirstRowY;
  ASSERT_TRUE(ChooseFromTrackMenu(program, strip, kHeaderX, kEnvelopeMenuKey, [] { return OpenMenuCount() >= 2; }, &y))
      << "no track menu with the envelope menu found down the track list";
}

TEST(EnvelopeMenuFxAutomationJourney, TheEnvelopeMenuOpensTheFxAutomationChooserOfATrackWithAutomatableEffects) {
  const StoreSnapshot snapshot;
  const JourneyAudioPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok) << "the test gain is not registered in the prefix";
  const std::wstring work = WorkFolder(L"envelope menu fx automation");
  const std::wstring saved = work + L"gain.tav";
  ASSERT_NO_FATAL_FAILURE(SaveToneProjectOfGain(work, saved, true));

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(OpenEnvelopeMenu(program, saved));
  TapKeys({kFxAutomationKey});
  HWND chooser = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (chooser = program.FindOwnWindow(kChooserTitle)) != nullptr; }))
      << "F&X Automation... opened no chooser" << program.Failure();
  EXPECT_FALSE(MenuOpen()) << "the menus closed";

  HWND list = GetDlgItem(chooser, kFxAutoIdList);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(program.WaitUntil([&] { return FindListItem(program, list, L"Gain") >= 0; }))
      << "the chooser does not list the track's plug-in's Gain";
  program.ClickBoxButton(chooser, kFxAutoIdCancel);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser); })) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(EnvelopeMenuFxAutomationJourney, ATrackWithoutEffectsOffersNoFxAutomationItem) {
  const StoreSnapshot snapshot;
  const std::wstring work = WorkFolder(L"envelope menu no fx");
  const std::wstring saved = work + L"plain.tav";
  ASSERT_NO_FATAL_FAILURE(SaveToneProjectOfGain(work, saved, false));

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(OpenEnvelopeMenu(program, saved));
  ASSERT_FALSE(HasVolumeEnvelope(ReadProject(saved)));
  TapKeys({kFxAutomationKey, kVolumeKey});
  ASSERT_TRUE(program.WaitUntil([] { return !MenuOpen(); })) << "the menu stayed open" << program.Failure();
  EXPECT_EQ(program.FindOwnWindow(kChooserTitle), nullptr) << "a track without effects opened the chooser";
  EXPECT_TRUE(HasVolumeEnvelope(SavedWithKeys(program, saved))) << "the Volume typed after the letter of no item was not carried out";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace envelopemenufxautomation
}  // namespace journey
