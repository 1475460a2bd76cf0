// A VST effect on an audio track, as a user meets it: the tests' VST folder
// (the tests' own "Tavro Test VST Gain" beside a module without an entry
// point, one whose entry answers a record of another magic and one whose
// entry throws) is put on
// the VST effects page of the Preferences (its tab clicked, the folder typed
// into the page's edit, Add and OK clicked); the program stores it and
// rebuilds its plug-in lists. The effect is then in the chooser's "VST"
// folder, once (the modules that are no effect left out, the program
// running on), and the user adds it to the tone's track (Alt+0, Tab, Home,
// Tools > Audio > Track FX, a click on it, Add, OK). Its Gain set to 0.25
// (a gain of 0.5) in the saved project, the program started anew on the
// stored folder renders it: the wave file equals sox's `vol 0.5` of the
// tone within one step of 16 bits.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/hostmixer.h"
#include "audio/projectmixer.h"
#include "effectsui/controls/fxviewstrip.h"
#include "effectsui/plugintree/pluginexplorer.h"
#include "effectsui/plugintree/plugintreenode.h"
#include "kernel/audio/qzvstscan.h"
#include "kernel/audio/tests/testgainvst.h"
#include "kernel/ui/qzexplorerctl.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/trackfx.h"
#include "persistence/projectsave.h"
#include "prefs/pages/vstfolderspage.h"
#include "shell/tests/journeys/harness/chooserfolder.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/journeyvst.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/soxsamples.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int kVstJourneyRate = 44100;  // the tone's rate, the new project's
constexpr float kVstGain = 0.5f;
constexpr float kVstGainValue = kVstGain / testgainvst::kGainMaximum;
constexpr wchar_t kVstJourneyTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kVstFolder[] = L"VST";


bool ClickCentre(RunningProgram& program, HWND control) {
  RECT r{};
  if (!control || !GetClientRect(control, &r)) return false;
  program.Click(control, POINT{r.right / 2, r.bottom / 2});
  return true;
}

// The tabs clicked in turn until the one whose page holds the VST folders page.
HWND GoToVstFoldersPage(RunningProgram& program, HWND sheet) {
  for (int tab = 0, n = TabCount(sheet); tab < n; ++tab) {
    if (!ClickTab(program, sheet, tab)) continue;
    HWND page = ShownPage(sheet);
    HWND folders = page ? FindWindowExW(page, nullptr, kVstFoldersPageClass, nullptr) : nullptr;
    if (folders) return folders;
  }
  return nullptr;
}

struct VstChainSeen {
  HRESULT opened = E_FAIL;
  int count = -1;
  CLSID first{};
  float gain = -1.0f;
};

// Reads (and with `setGain` at 0 or above, sets and saves as `saveAs`) the
// chain of the project's first audio track, the tests' VST folder scanned
// in this process as in the program.
VstChainSeen ReadVstChain(const std::wstring& path, float setGain = -1.0f, const std::wstring& saveAs = {}) {
  VstChainSeen seen;
  HostMixerForEdits host;
  if (!host.Up()) return seen;
  QzVst_SetFolders(TestVstFolder().c_str());
  QzPlugIn_AddVstPlugIns(nullptr, QZVSTLIST_SCAN, nullptr, 0, 0);
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (SUCCEEDED(seen.opened) && project) {
    HostMixer_TakeProject(project, nullptr);
    for (int t = 0; t < Project_GetTrackCount(project); ++t) {
      QZTRACK* track = Project_GetTrackAt(project, t);
      if (!track || track->type != QZTRACK_AUDIO) continue;
      seen.count = Track_GetAudioFxCount(track);
      if (seen.count > 0) {
        Track_GetAudioFxClassId(track, 0, &seen.first);
        if (setGain >= 0.0f &&
            (FAILED(Track_SetAudioFxParam(track, 0, 0, setGain)) ||
             FAILED(Project_SaveToPath(project, saveAs.c_str(), kProjectSaveNormal, nullptr, FALSE))))
          seen.opened = E_FAIL;
        Track_GetAudioFxParam(track, 0, 0, &seen.gain);
      }
      break;
    }
    Project_Destroy(project, TRUE, FALSE);
  }
  QzPlugIn_FreeVstPlugIns();
  QzVst_SetFolders(nullptr);
  return seen;
}

void RenderVst(const std::wstring& project, const std::wstring& out) {
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(out) + L" -EXIT"), 0u);
  ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  ASSERT_TRUE(FileExists(out));
}

TEST(VstJourney, TheFolderPutOnTheVstPageBringsTheEffectWhoseGainRendersAsSoxVol) {
  const std::wstring work = WorkFolder(L"vst gain");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", chosen = work + L"chosen.tav";
  const std::wstring edited = work + L"edited.tav", out = work + L"gain.wav", reference = work + L"sox.f32";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  const StoredVstFoldersForTheJourney stored(L"");
  const CLSID effect = QzVst_ClassId(testgainvst::kUniqueId, testgainvst::kName);
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
    // The VST page: the folder typed into its edit, Add, OK.
    program.AllowBoxes(true);
    HWND sheet = OpenPreferences(program);
    ASSERT_NE(sheet, nullptr) << program.Failure();
    HWND folders = GoToVstFoldersPage(program, sheet);
    ASSERT_NE(folders, nullptr) << "no tab holds the VST folders page";
    HWND edit = GetDlgItem(folders, kVstFolderEdit);
    ASSERT_TRUE(ClickCentre(program, edit));
    ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == edit; })) << program.Failure();
    TypeOverField(TestVstFolder());
    HWND list = GetDlgItem(folders, kVstFoldersList);
    wchar_t typed[MAX_PATH] = L"";
    ASSERT_TRUE(program.WaitUntil([&] {
      SendMessageW(edit, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(typed));
      return TestVstFolder() == typed;
    })) << "the folder was not typed: \"" << std::string(typed, typed + wcslen(typed)) << "\"";
    ASSERT_TRUE(ClickCentre(program, GetDlgItem(folders, kVstFolderAdd)));
    ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 1; }))
        << "Add put no folder in the list";
    ASSERT_TRUE(CloseSheet(program, sheet, IDOK)) << program.Failure();
    EXPECT_EQ(StoredVstFolders(), TestVstFolder());

    // The chooser's VST folder offers the effect once.
    program.AllowBoxes(false);
    HWND chooser = AskFirstTrackFx(program, [&] { return FindPlugInChooser(program); });
    ASSERT_NE(chooser, nullptr) << "Tools > Audio > Track FX opened no chooser" << program.Failure();
    HWND plugins = PlugInChooserList(chooser);
    ASSERT_NE(plugins, nullptr);
    const int item = OpenChooserFolderFor(program, plugins, kVstFolder, testgainvst::kName);
    ASSERT_GE(item, 0) << "no \"Tavro Test VST Gain\" in the chooser's VST folder";
    EXPECT_LT(FindListItem(program, plugins, testgainvst::kName, item), 0)
        << "a module that is no effect is offered under the effect's name";
    POINT at{};
    ASSERT_TRUE(ListItemCentre(program, plugins, item, &at));
    program.Click(plugins, at);
    ASSERT_TRUE(program.WaitUntil([&] {
      return (SendMessageW(plugins, LVM_GETITEMSTATE, WPARAM(item), LVIS_SELECTED) & LVIS_SELECTED) != 0;
    })) << "the click picked no plug-in";
    HWND inner = GetDlgItem(chooser, kExpIdInner);
    ASSERT_NE(inner, nullptr);
    program.ClickBoxButton(inner, kExpIdAdd);
    HWND chain = GetDlgItem(inner, kExpIdStrip);
    ASSERT_NE(chain, nullptr);
    ASSERT_TRUE(program.WaitUntil([&] {
      RECT entry{};
      return program.AskRect(chain, kFxStripEntryRect, 0, &entry);
    })) << "Add put nothing in the chooser's chain";
    program.ClickBoxButton(inner, kExpIdOk);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser); })) << program.Failure();
    program.AllowBoxes(false);
    ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(chosen))) << program.Failure();
    VstChainSeen seen;
    program.WaitUntil([&] {
      seen = ReadVstChain(chosen);
      return SUCCEEDED(seen.opened);
    });
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << program.Failure();
    ASSERT_EQ(seen.count, 1) << "the chooser added no plug-in to the track";
    EXPECT_TRUE(IsEqualCLSID(seen.first, effect));
    EXPECT_FLOAT_EQ(seen.gain, testgainvst::kStartValue) << "the effect starts at its own value";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  const VstChainSeen set = ReadVstChain(chosen, kVstGainValue, edited);
  ASSERT_TRUE(SUCCEEDED(set.opened));
  ASSERT_EQ(set.count, 1);
  ASSERT_FLOAT_EQ(set.gain, kVstGainValue);

  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32",
                                   UnixPath(reference), "vol", "0.5"},
                           work),
            0u);
  // A new start finds the effect in the stored folder.
  ASSERT_NO_FATAL_FAILURE(RenderVst(edited, out));
  const Sound ours = ReadWave(out);
  const Sound theirs = ReadRawFloats(reference, kVstJourneyRate, 2);
  ExpectWithinAStepOfSox(ours, theirs);
}

// One answer the effect logged: sample position and rate, quarters, tempo,
// bar start, time signature, flags.
struct VstTimeLine {
  double sample = 0, rate = 0, quarters = 0, tempo = 0, barStart = 0;
  int numerator = 0, denominator = 0, flags = 0;
};

std::vector<VstTimeLine> ReadVstTimeLog(const std::wstring& path, int* unanswered) {
  std::vector<VstTimeLine> lines;
  *unanswered = 0;
  FILE* file = _wfopen(path.c_str(), L"r");
  if (!file) return lines;
  char text[256];
  while (fgets(text, sizeof text, file)) {
    VstTimeLine l;
    if (std::sscanf(text, "%lf %lf %lf %lf %lf %d %d %d", &l.sample, &l.rate, &l.quarters, &l.tempo, &l.barStart,
                    &l.numerator, &l.denominator, &l.flags) == 8)
      lines.push_back(l);
    else
      ++*unanswered;
  }
  fclose(file);
  return lines;
}

// The project a VST time journey plays: made of a tone, then (with a script)
// given a tempo and a meter, its bars the answers must follow.
struct VstTimeProject {
  const char* script;  // run on the tone project from the command line; null: the new project as made
  double tempo;
  int numerator;
};

// Sets 90 bpm in 3/4 and saves the project where the run's arguments say.
constexpr const char* kVstThreeFourScript =
    "var p = Tavro.Project;\r\n"
    "p.SetTimeFormat(p.TimeFormat, 0, 90, 3, 4);\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";

// A VST effect on a track asks the host for the time while the project
// plays from its start (Space): every answer says it plays, at the
// transport's place within the play's range, with the position in quarters
// at the project's tempo, the bar start before it in the project's meter,
// and the rate of the project's sound.
void ExpectVstTimeWhilePlaying(const std::wstring& workName, const VstTimeProject& kind) {
  const std::wstring work = WorkFolder(workName);
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", timed = work + L"timed.tav";
  const std::wstring script = work + L"time.js", scripted = work + L"scripted.tav";
  const std::wstring log = work + L"time.log";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 2, 1000, made));
  std::wstring played = made;
  if (kind.script) {
    DeleteFileW(scripted.c_str());
    ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kind.script));
    ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, script, scripted, scripted));
    played = scripted;
  }
  const StoredVstFoldersForTheJourney stored(TestVstFolder());
  ASSERT_EQ(S_OK, PutTestVstOnFirstAudioTrack(played, timed));
  ASSERT_TRUE(SetEnvironmentVariableW(testgainvst::kTimeLogVariable, log.c_str()));
  RunningProgram program;
  const bool started = program.Start(Quoted(timed));
  SetEnvironmentVariableW(testgainvst::kTimeLogVariable, nullptr);
  ASSERT_TRUE(started) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND strip = program.FindChild(kVstJourneyTrackViewClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_MENU, '0'});  // the timeline takes the keys
  ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == strip; })) << program.Failure();
  program.PressKeys({VK_HOME});
  DeleteFileW(log.c_str());  // only what the play asks
  program.PressKeys({VK_SPACE});
  int unanswered = 0;
  std::vector<VstTimeLine> lines;
  // Half of the tone heard, then stopped.
  ASSERT_TRUE(program.WaitUntil([&] {
    lines = ReadVstTimeLog(log, &unanswered);
    return !lines.empty() && lines.back().sample >= lines.back().rate;
  })) << "the effect logged " << lines.size() << " answers";
  program.PressKeys({VK_SPACE});
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  program.AllowBoxes(true);
  EXPECT_EQ(0u, program.Close());
  lines = ReadVstTimeLog(log, &unanswered);
  EXPECT_EQ(0, unanswered) << "a time request went unanswered";
  ASSERT_FALSE(lines.empty());
  constexpr int kPlayingBit = 1 << 1, kAsked = testgainvst::kTimeFieldsAsked;
  const double quartersPerSecond = kind.tempo / 60.0;
  double last = -1;
  int playing = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const VstTimeLine& l = lines[i];
    SCOPED_TRACE(testing::Message() << "answer " << i << " at sample " << l.sample);
    EXPECT_EQ(double(kVstJourneyRate), l.rate);
    EXPECT_EQ(kAsked, l.flags & kAsked) << "the fields asked for are valid";
    if (!(l.flags & kPlayingBit)) continue;  // the block made ready before the start
    ++playing;
    EXPECT_GE(l.sample, last) << "the place moves on";
    EXPECT_LE(l.sample, 2.0 * kVstJourneyRate + 2 * kVstJourneyRate) << "within the play";
    last = l.sample;
    EXPECT_NEAR(l.sample / l.rate * quartersPerSecond, l.quarters, 1e-3) << "the quarters at the project's tempo";
    EXPECT_DOUBLE_EQ(kind.tempo, l.tempo);
    EXPECT_DOUBLE_EQ(kind.numerator * std::floor(l.quarters / kind.numerator + 1e-9), l.barStart);
    EXPECT_EQ(kind.numerator, l.numerator);
    EXPECT_EQ(4, l.denominator);
  }
  EXPECT_GT(playing, 10) << "answers while playing";
  EXPECT_GE(last, double(kVstJourneyRate)) << "the last answer is a second or more in";
}

// A new project at 120 beats a minute in 4/4.
TEST(VstJourney, AnEffectAskingForTheTimeWhilePlayingGetsTheTransportsPlaceAndTempo) {
  ExpectVstTimeWhilePlaying(L"vst time", {nullptr, 120.0, 4});
}

// A project a script saved at 90 bpm in 3/4, opened: its own tempo and bars,
// not the new-project ones it was made with.
TEST(VstMeterJourney, AnEffectInAProjectSavedAt90BpmIn3of4GetsItsTempoAndBars) {
  ExpectVstTimeWhilePlaying(L"vst time meter", {kVstThreeFourScript, 90.0, 3});
}

}  // namespace
}  // namespace journey
