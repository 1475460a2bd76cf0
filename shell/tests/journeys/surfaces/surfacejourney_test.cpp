// Control surfaces end to end: the recording driver of the control-surface
// tests (in "External Control Drivers" beside the program, loaded by the
// view host at start-up) moves track 1's volume from a thread of its own,
// and the program's change feed tells it of each change, which it reads back
// through the channel list. A WAV opened from the command line makes the
// track; the driver's write is an undo step of the project: the saved file
// holds the gain the fader position stands for, and Ctrl+Z in the program
// brings unity gain back, which the driver hears and reads.
//
// The same driver moves a bus's fader: the tone's track feeds bus 1, the
// saved project holds the bus at the gain the position stands for, and the
// project rendered after the move is the render before it scaled by that
// gain, as sox scales it.
//
// A driver's walk of every channel starts with the track; the busses end
// with the no-output row, the audio-input channels and the MIDI rows follow,
// and the video bus placeholder ends the walk.
//
// A render puts the surfaces in their modal state until it ends.
//
// A driver's named functions put the ruler's zero at the project's end, which
// the saved project keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/mixer/qzmixer.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/mixer/mixervisibility.h"
#include "model/mixersync/audiopropchanges.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixersync/channellistrestore.h"
#include "audio/projectmixer.h"
#include "framework/startupprefs.h"
#include "persistence/projectsave.h"
#include "prefs/table/prefstable.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/skins/skinfiles.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "ui/plugindragformat.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr double kTarget = 0.5;     // the fader position the driver writes
constexpr DWORD kDragTakenMs = 5000;  // a drag not taken by then is made again
// What the drivers keep between sessions.
constexpr wchar_t kSurfaceStateKey[] = L"Software\\Tavro Raz\\10.0\\Application\\External Control";
constexpr wchar_t kSurfaceStateSubKey[] = L"External Control";  // below the settings key
constexpr wchar_t kApplicationKey[] = L"Software\\Tavro Raz\\10.0\\Application";


// The gain of a fader position between -30 and -10 dB on the surfaces' law
// (8/15 at -10 dB, 3/10 at -30 dB), worked out here on its own.
double ReferenceGain(double position) {
  const double db = -10.0 - 20.0 * (8.0 / 15.0 - position) / (8.0 / 15.0 - 0.3);
  return std::pow(10.0, db / 20.0);
}

std::string ReadText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The "volume <handle> <position> <text>" lines the driver wrote.
struct VolumeLine {
  unsigned handle;
  double position;
  std::string text;
};
std::vector<VolumeLine> VolumeLines(const std::string& log) {
  std::vector<VolumeLine> lines;
  std::istringstream in(log);
  std::string word;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    VolumeLine v{};
    if (fields >> word && word == "volume" && fields >> v.handle >> v.position >> v.text) lines.push_back(v);
  }
  return lines;
}

// Track 1's volume in a saved project; -1 when it cannot be read.
double SavedGain(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return -1;
  double gain = -1;
  if (Project_GetTrackCount(project) > 0)
    gain = Project_GetTrackAt(project, 0)->audio.volume;
  Project_Destroy(project, TRUE, FALSE);
  return gain;
}

// The recording driver's lines for the modal-dialog notice (its id's first
// word, then the open bit).
constexpr char kSurfaceModalOpenLine[] = "message 48431309 1 ";
constexpr char kSurfaceModalClosedLine[] = "message 48431309 0 ";

// `target` "bus": the driver moves the first bus, not the first track.
class SurfaceEnvironment {
 public:
  SurfaceEnvironment(const std::wstring& log, const wchar_t* volume, const wchar_t* target = nullptr) {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str());
    SetEnvironmentVariableW(L"TAVRO_SURFACE_WRITE_VOLUME", volume);
    SetEnvironmentVariableW(L"TAVRO_SURFACE_WRITE_TARGET", target);
  }
  ~SurfaceEnvironment() {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr);
    SetEnvironmentVariableW(L"TAVRO_SURFACE_WRITE_VOLUME", nullptr);
    SetEnvironmentVariableW(L"TAVRO_SURFACE_WRITE_TARGET", nullptr);
  }
};

size_t CountOf(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// The driver's last write is at the target and it read the channel back
// there when the feed reported it; its ten writes are all in its log (the
// log's lines come from two threads).
bool DriverReachedTarget(const std::wstring& log, std::vector<VolumeLine>* lines) {
  const std::string logged = ReadText(log + L".txt");
  *lines = VolumeLines(logged);
  return !lines->empty() && std::fabs(lines->back().position - kTarget) < 1e-5 && CountOf(logged, "wrote ") >= 10;
}

TEST(ControlSurfaceJourney, ADriverMovesTheFaderAndHearsTheUndo) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"control surface");
  const std::wstring log = work + L"driver";
  const std::wstring moved = work + L"moved.tav", undone = work + L"undone.tav";
  SurfaceEnvironment environment(log, L"0.5");

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(tone))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  std::vector<VolumeLine> lines;
  ASSERT_STEP(program.WaitUntil([&] { return DriverReachedTarget(log, &lines); }), program) << ReadText(log + L".txt");
  const unsigned track = lines.back().handle;
  EXPECT_EQ(lines.back().text, "-12.8");
  // Ten writes from the driver's thread; every one answered S_OK.
  const std::string text = ReadText(log + L".txt");
  size_t wrote = 0;
  for (size_t at = text.find("wrote "); at != std::string::npos; at = text.find("wrote ", at + 1)) {
    ++wrote;
    EXPECT_EQ(text.compare(text.find('\n', at) - 10, 10, "0x00000000"), 0) << text.substr(at, 40);
  }
  EXPECT_EQ(wrote, 10u);

  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(moved)), 0u);
  ASSERT_STEP(program.WaitUntil([&] { return SavedGain(moved) >= 0; }), program);
  EXPECT_NEAR(SavedGain(moved), ReferenceGain(kTarget), 1e-6);

  // Ctrl+Z in the program: unity gain, which the driver hears and reads.
  const size_t before = lines.size();
  program.PressKeys({VK_CONTROL, 'Z'});
  ASSERT_STEP(program.WaitUntil([&] {
    lines = VolumeLines(ReadText(log + L".txt"));
    return lines.size() > before && std::fabs(lines.back().position - 7.0 / 9.0) < 1e-6;
  }), program) << ReadText(log + L".txt");
  EXPECT_EQ(lines.back().handle, track);
  EXPECT_EQ(lines.back().text, "0.0");
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(undone) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  EXPECT_EQ(SavedGain(undone), 1.0);
}

// A saved project as the program takes it, in this process: its channels from the file's records.
template <class Use>
bool WithSavedMixer(const std::wstring& path, Use use) {
  HostMixerForEdits host;
  if (!host.Up()) return false;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return false;
  bool used = SUCCEEDED(HostMixer_TakeProject(project, nullptr));
  if (used && !project->audioProps->channels) used = Project_BuildChannelLists(project, 0) == S_OK;
  if (used) used = use(project);
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
  return used;
}

// Bus 1's gain (both sides) in a saved project; -1 when it cannot be read.
double SavedBusGain(const std::wstring& path) {
  double gain = -1;
  WithSavedMixer(path, [&](QZPROJECT* project) {
    MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1);
    if (!bus) std::printf("%ls: no bus 1 among %d busses\n", path.c_str(), Project_GetBusCount(project));
    else if (bus->GetLevel(0) != bus->GetLevel(1)) std::printf("bus 1 at %f and %f\n", bus->GetLevel(0), bus->GetLevel(1));
    else gain = bus->GetLevel(0);
    return bus != nullptr;
  });
  return gain;
}

// Track 1's output selection in a saved project (0 the master, n bus n); -1 when it cannot be read.
int SavedOutputSelection(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return -1;
  int selection = -1;
  if (Project_GetTrackCount(project) > 0) selection = Project_GetTrackAt(project, 0)->audio.outputSelection;
  Project_Destroy(project, TRUE, FALSE);
  return selection;
}

// The tone's project as tavro.exe made it, given a bus that the track feeds.
void AddBusFedByTheTrack(const std::wstring& made, const std::wstring& saved) {
  const bool edited = WithSavedMixer(made, [&](QZPROJECT* project) {
    if (Project_AddBus(project, kMixerBus, nullptr, FALSE) != S_OK || Project_GetTrackCount(project) != 1) return false;
    Project_GetTrackAt(project, 0)->audio.outputSelection = 1;  // bus 1 of a stereo master
    return Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE) == S_OK;
  });
  ASSERT_TRUE(edited);
  ASSERT_EQ(SavedBusGain(saved), 1.0) << "the saved file holds bus 1 at unity";
}

// The project rendered to a wave file by the program, the user's answer to a save question "no".
void RenderTo(RunningProgram& program, const std::wstring& out) {
  program.AllowBoxes(true);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(out) + L" -EXIT"), 0u);
  ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  ASSERT_TRUE(FileExists(out));
}

TEST(ControlSurfaceJourney, ADriverMovesABusFaderThatTheSavedProjectAndTheRenderFollow) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  constexpr int kRate = 44100;
  const std::wstring work = WorkFolder(L"control surface bus");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", bussed = work + L"bussed.tav";
  const std::wstring moved = work + L"moved.tav", before = work + L"before.wav", after = work + L"after.wav";
  const std::wstring reference = work + L"sox.f32", log = work + L"driver";
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", std::to_string(kRate), "-b", "16", "-c", "2", UnixPath(tone), "synth",
                                   "2", "sine", "1000", "sine", "1500", "vol", "0.5"},
                           work),
            0u);
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
  ASSERT_NO_FATAL_FAILURE(AddBusFedByTheTrack(made, bussed));
  {
    // Before the move: the bus at unity.
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(bussed))) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    ASSERT_NO_FATAL_FAILURE(RenderTo(program, before));
  }
  SurfaceEnvironment environment(log, L"0.5", L"bus");
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(bussed))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  // The driver's ten writes from its thread, all answered S_OK; it hears the
  // last one and reads the bus back at the target.
  std::vector<VolumeLine> lines;
  ASSERT_STEP(program.WaitUntil([&] { return DriverReachedTarget(log, &lines); }), program) << ReadText(log + L".txt");
  EXPECT_EQ(lines.back().text, "-12.8");
  const std::string text = ReadText(log + L".txt");
  EXPECT_EQ(CountOf(text, "wrote "), 10u);
  EXPECT_EQ(CountOf(text, " 0x00000000"), 10u) << text;
  // The bus, not the track: the saved project holds the bus at the gain the position stands for.
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(moved)), 0u);
  ASSERT_STEP(program.WaitUntil([&] { return SavedBusGain(moved) >= 0; }), program);
  const double gain = SavedBusGain(moved);
  EXPECT_NEAR(gain, ReferenceGain(kTarget), 1e-6);
  EXPECT_EQ(SavedGain(moved), 1.0) << "the track's own fader stays";
  EXPECT_EQ(ReadText(log + L".txt").find(kSurfaceModalOpenLine), std::string::npos) << "no modal state before the render";
  ASSERT_NO_FATAL_FAILURE(RenderTo(program, after));
  // While the render ran the surfaces were in their modal state, as under a
  // modal dialog, and left it when the render ended.
  const std::string rendered = ReadText(log + L".txt");
  const size_t modal = rendered.find(kSurfaceModalOpenLine);
  ASSERT_NE(modal, std::string::npos) << "the render put the surfaces in their modal state";
  EXPECT_NE(rendered.find(kSurfaceModalClosedLine, modal), std::string::npos) << "its end took them out of it";
  // The peer: sox scales the render before the move by the bus's gain.
  char volume[32];
  snprintf(volume, sizeof volume, "%.9f", ReferenceGain(kTarget));
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(before), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(reference),
                                   "vol", volume},
                           work),
            0u);
  const Sound ours = ReadWave(after);
  const Sound theirs = ReadRawFloats(reference, kRate, 2);
  const Sound unity = ReadWave(before);
  ASSERT_EQ(ours.channels, 2);
  ASSERT_EQ(ours.Frames(), theirs.Frames());
  const float step = 1.0f / 32768.0f;
  float worst = 0.0f, loudest = 0.0f;
  for (size_t i = 0; i < theirs.samples.size(); ++i) {
    worst = std::max(worst, std::fabs(ours.samples[i] - theirs.samples[i]));
    loudest = std::max(loudest, std::fabs(unity.samples[i]));
  }
  EXPECT_GT(loudest, 0.4f) << "the render before the move holds the tone";
  EXPECT_LE(worst, 2.0f * step) << worst / step << " steps of the last bit from sox's";
}

// The master bus mode of a saved project; -1 when it cannot be read.
int SavedMasterMode(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return -1;
  const int mode = Project_GetMasterBusMode(project);
  Project_Destroy(project, TRUE, FALSE);
  return mode;
}

class FunctionEnvironment {
 public:
  FunctionEnvironment(const std::wstring& log, const wchar_t* functions) {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str());
    SetEnvironmentVariableW(L"TAVRO_SURFACE_RUN", functions);
  }
  ~FunctionEnvironment() {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr);
    SetEnvironmentVariableW(L"TAVRO_SURFACE_RUN", nullptr);
  }
};

// The driver finds two named functions by their names and runs them from its
// own thread: the project's master bus becomes 5.1, which the saved file
// holds, and the transport plays, which the driver reads back through the host
// services on the display refreshes that only run while playing.
TEST(ControlSurfaceJourney, ADriversNamedFunctionsPlayTheProjectAndSwitchTheMasterBus) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"control surface functions");
  const std::wstring log = work + L"driver";
  const std::wstring saved = work + L"surround.tav";
  FunctionEnvironment environment(log, L"Mixer.Surround;Transport.Play");

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(tone))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitUntil([&] {
    const std::string text = ReadText(log + L".txt");
    return text.find("ran Transport.Play") != std::string::npos && text.find("state 1") != std::string::npos;
  }), program) << ReadText(log + L".txt");
  const std::string text = ReadText(log + L".txt");
  EXPECT_NE(text.find("ran Mixer.Surround 0x00000000"), std::string::npos) << text;
  EXPECT_NE(text.find("ran Transport.Play 0x00000000"), std::string::npos) << text;

  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  EXPECT_EQ(SavedMasterMode(saved), kMasterModeSurround);
}

// The number of tracks of a saved project; -1 when it cannot be read.
int SavedTrackCount(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return -1;
  const int count = Project_GetTrackCount(project);
  Project_Destroy(project, TRUE, FALSE);
  return count;
}

// The driver runs the first row of the track rows' group with a block that
// names track 1 by its channel handle: the track is duplicated, as the
// track's Duplicate Track command does, and the saved project has two tracks.
TEST(ControlSurfaceJourney, ADriversTrackRowDuplicatesTheTrackItsBlockNames) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"control surface track row");
  const std::wstring log = work + L"driver";
  const std::wstring saved = work + L"duplicated.tav";
  DeleteFileW(saved.c_str());
  FunctionEnvironment environment(log, L"Track#1");

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(tone))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitUntil([&] { return ReadText(log + L".txt").find("ran Track#1 0x00000000") != std::string::npos; }),
              program) << ReadText(log + L".txt");
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  EXPECT_EQ(SavedTrackCount(saved), 2);
}

// The popup menu the program shows now; null when none is up.
HWND ShownMenu(DWORD process) {
  for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w; w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == process && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

constexpr POINT kDriversMenuPoint{300, 300};  // the screen point the recording driver asks its menus at

// Waits for the menu a driver's row asks for and checks that it stands at the
// driver's point; null when none came.
HWND DriversMenu(RunningProgram& program, const std::wstring& log) {
  const DWORD process = GetProcessId(program.Process());
  HWND menu = nullptr;
  if (!program.WaitUntil([&] { return (menu = ShownMenu(process)) != nullptr; })) {
    ADD_FAILURE() << "no menu: " << program.Failure() << ReadText(log + L".txt");
    return nullptr;
  }
  RECT shown{};
  GetWindowRect(menu, &shown);
  EXPECT_EQ(shown.left, kDriversMenuPoint.x) << "the menu is not at the driver's point";
  EXPECT_EQ(shown.top, kDriversMenuPoint.y) << "the menu is not at the driver's point";
  return menu;
}

// The user's keys in the menu, then the driver's report of the row.
void ChooseWithKeys(RunningProgram& program, const std::wstring& log, const std::vector<WORD>& keys, const char* ran) {
  const DWORD process = GetProcessId(program.Process());
  program.PressKeysHere(keys);
  EXPECT_TRUE(program.WaitUntil([&] { return ShownMenu(process) == nullptr; })) << "the menu stays up";
  EXPECT_TRUE(program.WaitUntil([&] { return ReadText(log + L".txt").find(ran) != std::string::npos; }))
      << ReadText(log + L".txt");
}

// The channel menus' output row from a driver: the track's output menu pops
// up at the driver's point and the user clicks the master, its first item;
// the track that fed bus 1 feeds the master in the saved project.
constexpr POINT kFirstMenuItem{24, 10};  // a point of a popup menu's first item

TEST(ControlSurfaceJourney, ADriversOutputMenuRowRoutesTheTrackAsTheUserChooses) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"control surface output menu");
  const std::wstring made = work + L"made.tav", bussed = work + L"bussed.tav", routed = work + L"routed.tav";
  const std::wstring log = work + L"driver";
  DeleteFileW(routed.c_str());
  DeleteFileW((log + L".txt").c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
  ASSERT_NO_FATAL_FAILURE(AddBusFedByTheTrack(made, bussed));
  FunctionEnvironment environment(log, L"Menu#2");

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(bussed))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  const DWORD process = GetProcessId(program.Process());
  HWND menu = DriversMenu(program, log);
  ASSERT_NE(menu, nullptr);
  // The first item is the master.
  program.Click(menu, kFirstMenuItem);
  ASSERT_STEP(program.WaitUntil([&] { return ShownMenu(process) == nullptr; }), program);
  EXPECT_TRUE(program.WaitUntil([&] { return ReadText(log + L".txt").find("ran Menu#2 0x00000000") != std::string::npos; }))
      << ReadText(log + L".txt");
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(routed) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  EXPECT_EQ(SavedOutputSelection(routed), 0) << "the track does not feed the master";
}

// Bus 1's output in a saved project, and the routing word of a feed into bus
// 2 there; false when the project has not two busses.
bool SavedBusOutputs(const std::wstring& path, int32_t* bus1, int32_t* intoBus2) {
  return WithSavedMixer(path, [&](QZPROJECT* project) {
    MixerChannel* first = Project_GetBus(project, 0);
    MixerChannel* second = Project_GetBus(project, 1);
    if (!first || !second) return false;
    *bus1 = Project_GetBusOutputAssignment(project, first);
    *intoBus2 = static_cast<int32_t>(kMixerRouteToBus | static_cast<uint32_t>(second->GetIndex()));
    return true;
  });
}

// The output row on a bus: bus 1's output menu (the master, then bus 2, then
// the ports) pops up at the driver's point; two Down keys and Enter choose
// bus 2, which bus 1 feeds in the saved project.
TEST(ControlSurfaceJourney, ADriversOutputMenuRowOnABusRoutesTheBusAsTheUserChooses) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"control surface bus output menu");
  const std::wstring made = work + L"made.tav", bussed = work + L"bussed.tav", two = work + L"two.tav";
  const std::wstring routed = work + L"routed.tav", log = work + L"driver";
  DeleteFileW(routed.c_str());
  DeleteFileW((log + L".txt").c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
  ASSERT_NO_FATAL_FAILURE(AddBusFedByTheTrack(made, bussed));
  ASSERT_TRUE(WithSavedMixer(bussed, [&](QZPROJECT* project) {
    return Project_AddBus(project, kMixerBus, nullptr, FALSE) == S_OK &&
           Project_SaveToPath(project, two.c_str(), kProjectSaveNormal, nullptr, FALSE) == S_OK;
  }));
  int32_t before = 0, intoBus2 = 0;
  ASSERT_TRUE(SavedBusOutputs(two, &before, &intoBus2));
  ASSERT_NE(before, intoBus2) << "bus 1 feeds bus 2 already";
  FunctionEnvironment environment(log, L"BusMenu#2");

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(two))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_NE(DriversMenu(program, log), nullptr);
  ASSERT_NO_FATAL_FAILURE(ChooseWithKeys(program, log, {VK_DOWN, VK_DOWN, VK_RETURN}, "ran BusMenu#2 0x00000000"));
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(routed) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  int32_t after = 0;
  ASSERT_TRUE(SavedBusOutputs(routed, &after, &intoBus2));
  EXPECT_EQ(after, intoBus2) << "bus 1 does not feed bus 2";
}

// Whether bus 1 is hidden in the program's mixer in a saved project; -1 when it cannot be read.
int SavedBusHidden(const std::wstring& path) {
  int hidden = -1;
  WithSavedMixer(path, [&](QZPROJECT* project) {
    MixerChannel* bus = Project_GetBus(project, 0);
    if (bus) hidden = Bus_IsHiddenInMixer(project, bus) ? 1 : 0;
    return bus != nullptr;
  });
  return hidden;
}

// The context menu row on a bus: bus 1's menu (the bus row's, with the mixer
// strip's hide and its three widths) pops up at the driver's point of its
// console window; the user types the item's letter, and the driver's console
// hears the choice for bus 1's channel (message 1934: 5 wide, 3 narrow, 2
// hide), which its strip takes. The program's own mixer still shows the bus
// in the saved project.
TEST(ControlSurfaceJourney, ADriversContextMenuRowOnABusGivesItsConsoleTheStripWidthTheUserChooses) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"control surface bus context menu");
  const std::wstring made = work + L"made.tav", bussed = work + L"bussed.tav", saved = work + L"saved.tav";
  const std::wstring log = work + L"driver";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
  ASSERT_NO_FATAL_FAILURE(AddBusFedByTheTrack(made, bussed));
  ASSERT_EQ(SavedBusHidden(bussed), 0);
  const struct {
    WORD key;
    int choice;
  } cases[] = {{'W', 5}, {'N', 3}, {'H', 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("key ") + char(c.key));
    DeleteFileW(saved.c_str());
    DeleteFileW((log + L".txt").c_str());
    FunctionEnvironment environment(log, L"BusMenu#4");
    SetEnvironmentVariableW(L"TAVRO_SURFACE_MENU_WINDOW", L"1");
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(bussed))) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
    ASSERT_NE(DriversMenu(program, log), nullptr);
    ASSERT_NO_FATAL_FAILURE(ChooseWithKeys(program, log, {c.key}, "ran BusMenu#4 0x00000000"));
    const std::string heard = "strip " + std::to_string(c.choice) + " ";
    EXPECT_TRUE(program.WaitUntil([&] { return ReadText(log + L".txt").find(heard) != std::string::npos; }))
        << ReadText(log + L".txt");
    // The channel the console heard is the bus's: the one the driver named in its block.
    const std::string text = ReadText(log + L".txt");
    const size_t at = text.find(heard);
    if (at != std::string::npos) EXPECT_NE(std::stoul(text.substr(at + heard.size())), 0ul) << text;
    EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
    EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
    SetEnvironmentVariableW(L"TAVRO_SURFACE_MENU_WINDOW", nullptr);
    EXPECT_EQ(SavedBusHidden(saved), 0) << "the program's mixer hid the bus";
  }
}

// Track 1's record channel mode in a saved project (0 stereo, 1 left, 2 right); -1 when it cannot be read.
int SavedRecordChannelMode(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return -1;
  int mode = -1;
  if (Project_GetTrackCount(project) > 0) mode = Project_GetTrackAt(project, 0)->audio.recordChannelMode;
  Project_Destroy(project, TRUE, FALSE);
  return mode;
}

// The input row: the track's record input menu pops up at the driver's point
// (the input monitoring submenu first when monitoring is on); the user types
// S for its "&Stereo" item, which is the stereo input itself with the
// system's one input, or the submenu of the inputs when there are several,
// where Enter takes the first, the default input. The track that recorded
// the right channel records both in the saved project.
TEST(ControlSurfaceJourney, ADriversInputMenuRowSetsTheTracksRecordInput) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"control surface input menu");
  const std::wstring made = work + L"made.tav", right = work + L"right.tav", saved = work + L"stereo.tav";
  const std::wstring log = work + L"driver";
  DeleteFileW(saved.c_str());
  DeleteFileW((log + L".txt").c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
  ASSERT_TRUE(WithSavedMixer(made, [&](QZPROJECT* project) {
    if (Project_GetTrackCount(project) != 1) return false;
    Project_GetTrackAt(project, 0)->audio.recordChannelMode = 2;
    return Project_SaveToPath(project, right.c_str(), kProjectSaveNormal, nullptr, FALSE) == S_OK;
  }));
  ASSERT_EQ(SavedRecordChannelMode(right), 2);
  FunctionEnvironment environment(log, L"Menu#1");

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(right))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_NE(DriversMenu(program, log), nullptr);
  program.PressKeysHere({'S'});
  const DWORD process = GetProcessId(program.Process());
  constexpr DWORD kSubmenuMs = 1500;  // a submenu opened by the key is up by then
  if (!program.WaitUntil([&] { return ShownMenu(process) == nullptr; }, kSubmenuMs))
    ASSERT_NO_FATAL_FAILURE(ChooseWithKeys(program, log, {VK_RETURN}, "ran Menu#1 0x00000000"));
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  EXPECT_EQ(SavedRecordChannelMode(saved), 0) << "the track does not record the input's two channels";
}

// The driver's status text row shows its block's text in the frame's status
// bar (read back as the bar's window text).
TEST(ControlSurfaceJourney, ADriversStatusTextShowsInTheStatusBar) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"control surface status text");
  const std::wstring log = work + L"driver";
  FunctionEnvironment environment(log, L"Status#Bank 2: Tone");

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(tone))) << program.Failure();
  ASSERT_STEP(program.WaitUntil([&] { return ReadText(log + L".txt").find("ran Status#") != std::string::npos; }), program) << ReadText(log + L".txt");
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  std::wstring shown;
  ASSERT_STEP(program.WaitUntil([&] {
    wchar_t text[128] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutW(bar, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 1000, &length);
    shown = text;
    return shown == L"Bank 2: Tone";
  }), program) << "the status bar shows something else";
  EXPECT_NE(ReadText(log + L".txt").find("ran Status#Bank 2: Tone 0x00000000"), std::string::npos)
      << ReadText(log + L".txt");
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(work + L"status.tav") + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
}

// The ruler's offset of a saved project; -1 when it cannot be read.
int64_t SavedRulerOffset(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return -1;
  const int64_t offset = Project_GetRulerOffset(project);
  Project_Destroy(project, TRUE, FALSE);
  return offset;
}

// The driver moves the cursor to the end of the tone's project and puts the
// ruler's zero there: the saved project's ruler is offset by the tone's
// length, so its end reads 0.
TEST(ControlSurfaceJourney, ADriverPutsTheRulersZeroAtTheCursorAndTheSavedProjectKeepsIt) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"control surface ruler zero");
  const std::wstring log = work + L"driver";
  const std::wstring saved = work + L"zero.tav";
  FunctionEnvironment environment(log, L"TrackView.CursorEnd;TrackView.Track.SetTimeAtCursorToZero");

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(tone))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitUntil([&] {
    return ReadText(log + L".txt").find("ran TrackView.Track.SetTimeAtCursorToZero") != std::string::npos;
  }), program) << ReadText(log + L".txt");
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  const Sound sound = ReadWave(tone);
  ASSERT_GT(sound.rate, 0u);
  EXPECT_EQ(SavedRulerOffset(saved), sound.Frames() * 10000000 / sound.rate) << "the ruler reads 0 at the end";
}

// The lines "channel <class> <number> <name>" the driver wrote, up to "channels end".
std::vector<std::string> ChannelLines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "channels end") return lines;
    if (line.rfind("channel ", 0) == 0) lines.push_back(line);
  }
  return {};
}

// A driver walks every channel of the project the WAV makes: the track comes
// first, the busses end with the no-output row, the MIDI rows begin with
// their placeholders, and the video bus placeholder's fixed row ends it.
TEST(ControlSurfaceJourney, ADriversWalkOfEveryChannelEndsWithTheVideoBusPlaceholder) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring log = WorkFolder(L"control surface channels") + L"driver";
  SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str());
  SetEnvironmentVariableW(L"TAVRO_SURFACE_LIST_CHANNELS", L"1");
  RunningProgram program;
  const bool started = program.Start(Quoted(tone));
  SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr);
  SetEnvironmentVariableW(L"TAVRO_SURFACE_LIST_CHANNELS", nullptr);
  ASSERT_TRUE(started) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitUntil([&] { return !ChannelLines(ReadText(log + L".txt")).empty(); }), program)
      << ReadText(log + L".txt");
  const std::vector<std::string> lines = ChannelLines(ReadText(log + L".txt"));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front().rfind("channel 0x1 1 ", 0), 0u) << lines.front();
  EXPECT_EQ(lines[1].rfind("channel 0x102 ", 0), 0u) << "the master follows the tracks: " << lines[1];
  // The busses end with the no-output row; the MIDI rows begin with their
  // placeholders (the ports between them are the machine's).
  const auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
  const auto off = at("channel 0x84002 0 Off"), none = at("channel 0x84010 -1 None");
  const auto inputOff = at("channel 0x84020 -1 Input Off"), autoInput = at("channel 0x84020 -1 Auto Input");
  ASSERT_LT(autoInput, static_cast<std::ptrdiff_t>(lines.size()));
  // Between them the audio-input channels: "Off", then each input port of the
  // machine as a stereo pair, its left and its right side.
  ASSERT_GT(none, off + 1);
  EXPECT_EQ(lines[static_cast<size_t>(off + 1)], "channel 0x84004 -1 Off");
  EXPECT_EQ((none - off - 2) % 3, 0) << "three rows per input port";
  for (auto row = off + 2; row + 2 < none; row += 3) {
    const std::string& stereo = lines[static_cast<size_t>(row)];
    const std::string port = std::to_string((row - off - 2) / 3);
    ASSERT_EQ(stereo.rfind("channel 0x84004 " + port + " ", 0), 0u) << stereo;
    EXPECT_EQ(lines[static_cast<size_t>(row + 1)], stereo + " Left");
    EXPECT_EQ(lines[static_cast<size_t>(row + 2)], stereo + " Right");
  }
  EXPECT_GT(inputOff, none);
  EXPECT_EQ(autoInput, inputOff + 1);
  EXPECT_EQ(lines.back(), "channel 0x80 1 Vid Bus");
}

// The user's project with a 5.1 master (the driver's Mixer.Surround made it
// so) and two busses, opened in tavro.exe: a driver's walk of the master and
// busses (filter 0x02) gives the master, its Front, Rear, Center and LFE
// pairs, the busses, the output ports and last the no-output row.
TEST(ControlSurfaceJourney, ADriversWalkOfASurroundProjectsBussesGoesFromTheMasterToNoOutput) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring work = WorkFolder(L"control surface surround walk");
  const std::wstring made = work + L"made.tav", surround = work + L"surround.tav", log = work + L"driver";
  {
    FunctionEnvironment environment(log + L" switch", L"Mixer.Surround");
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(MediaFolder() + L"tone.wav"))) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
    ASSERT_STEP(program.WaitUntil([&] {
      return ReadText(log + L" switch.txt").find("ran Mixer.Surround 0x00000000") != std::string::npos;
    }), program) << ReadText(log + L" switch.txt");
    ASSERT_STEP(program.WaitUntil([&] {
      return program.HandOverAndWait(L"-SAVEAS:" + Quoted(made)) &&
             SavedMasterMode(made) == kMasterModeSurround;
    }), program);
    EXPECT_EQ(program.HandOver(L"-EXIT"), 0u);
    EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  }
  std::vector<HRESULT> results;
  ASSERT_TRUE(WithSavedMixer(made, [&](QZPROJECT* project) {
    results = {Project_AddBus(project, kMixerBus, nullptr, FALSE), Project_AddBus(project, kMixerBus, nullptr, FALSE),
               Project_SaveToPath(project, surround.c_str(), kProjectSaveNormal, nullptr, FALSE)};
    return true;
  }));
  EXPECT_EQ(results, std::vector<HRESULT>(3, S_OK)) << "two busses added, saved";
  ASSERT_EQ(SavedMasterMode(surround), kMasterModeSurround);
  SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str());
  SetEnvironmentVariableW(L"TAVRO_SURFACE_LIST_CHANNELS", L"1");
  SetEnvironmentVariableW(L"TAVRO_SURFACE_LIST_FILTER", L"0x02");
  RunningProgram program;
  const bool started = program.Start(Quoted(surround));
  for (const wchar_t* name : {L"TAVRO_SURFACE_LOG", L"TAVRO_SURFACE_LIST_CHANNELS", L"TAVRO_SURFACE_LIST_FILTER"})
    SetEnvironmentVariableW(name, nullptr);
  ASSERT_TRUE(started) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitUntil([&] { return !ChannelLines(ReadText(log + L".txt")).empty(); }), program)
      << ReadText(log + L".txt");
  const std::vector<std::string> lines = ChannelLines(ReadText(log + L".txt"));
  ASSERT_GE(lines.size(), 8u) << ReadText(log + L".txt");
  EXPECT_EQ(lines[0].rfind("channel 0x88102 ", 0), 0u) << "the 5.1 master first: " << lines[0];
  const char* pairs[] = {"Front", "Rear", "Center", "LFE"};
  for (size_t n = 0; n < 4; ++n) {
    const std::string& line = lines[n + 1];
    EXPECT_EQ(line.rfind("channel 0x102 ", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.rfind(' ') + 1), pairs[n]) << line;
  }
  EXPECT_EQ(lines[5].rfind("channel 0x202 1 ", 0), 0u) << lines[5];
  EXPECT_EQ(lines[6].rfind("channel 0x202 2 ", 0), 0u) << lines[6];
  EXPECT_EQ(lines.back(), "channel 0x84002 0 Off") << "the no-output row ends the walk";
  // Between the busses and the no-output row only the output ports (the machine's).
  for (size_t row = 7; row + 1 < lines.size(); ++row)
    EXPECT_EQ(lines[row].rfind("channel 0x84002 ", 0), 0u) << lines[row];
  EXPECT_EQ(program.HandOver(L"-EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
}

// A driver's marker functions, from its own thread: a marker at the start,
// one at the end (the cursor moved there and back by the driver), then the
// one where the cursor stands removed; the saved project holds the marker at
// the end only, on the frame at the tone's end.
TEST(ControlSurfaceJourney, ADriversMarkerFunctionsInsertAndRemoveMarkersThatTheProjectKeeps) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"control surface markers");
  const std::wstring log = work + L"driver";
  FunctionEnvironment environment(log, L"TrackView.CursorHome;TrackView.Insert.Marker;TrackView.CursorEnd;"
                                       L"TrackView.Insert.Marker;TrackView.CursorHome;TrackView.Remove.Marker");
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(tone))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitUntil([&] { return ReadText(log + L".txt").find("ran TrackView.Remove.Marker") != std::string::npos; }),
              program) << ReadText(log + L".txt");
  const std::string text = ReadText(log + L".txt");
  for (const char* ran : {"ran TrackView.Insert.Marker 0x00000000", "ran TrackView.Remove.Marker 0x00000000"})
    EXPECT_NE(text.find(ran), std::string::npos) << text;
  // The functions run on the frame after the driver's calls return: saved,
  // each time to a new file read once its line has ended (the second
  // instance ends before the save is written), until the project shows all
  // of them (only the marker at the end left).
  ProjectSeen project;
  int saves = 0;
  ASSERT_STEP(program.WaitUntil([&] {
    const std::wstring saved = work + L"markers " + std::to_wstring(++saves) + L".tav";
    if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) return false;
    project = ReadProject(saved);
    return SUCCEEDED(project.opened) && project.markers.size() == 1 && project.markers[0] > 0;
  }), program) << project.markers.size() << " markers, the first at "
                << (project.markers.empty() ? -1 : project.markers[0]) << "\n" << ReadText(log + L".txt");
  EXPECT_EQ(program.HandOver(L"-EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  ASSERT_EQ(project.events.size(), 1u);
  const int64_t end = project.events[0].start + project.events[0].length;
  constexpr int64_t kFrame = 333667;  // the longest frame of the project's rates
  EXPECT_NEAR(static_cast<double>(project.markers[0]), static_cast<double>(end), kFrame);
}

// A driver's edge functions on the tone's one event: the cursor from the
// start to the event's end by edit, a marker there; the trim mode on the
// event's end edge, trimmed a frame to the left; then from the start to
// marker 1 by its number, where the ruler's zero goes. The saved project has
// the marker at the event's first end, the event a frame shorter and the
// ruler's zero on the marker.
TEST(ControlSurfaceJourney, ADriversEdgeFunctionsMarkTheEventsEndTrimItAndFindTheMarkerByNumber) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"control surface edges");
  const std::wstring log = work + L"driver";
  const std::wstring saved = work + L"edges.tav";
  FunctionEnvironment environment(log, L"TrackView.CursorHome;TrackView.CursorTo.RightByEdit;TrackView.Insert.Marker;"
                                       L"TrackView.CursorHome;TrackView.EventTrimMode.SelectRight;"
                                       L"TrackView.EventTrimMode.TrimLeftByFrame;TrackView.CursorHome;"
                                       L"TrackView.CursorTo.Marker1;TrackView.Track.SetTimeAtCursorToZero");
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(tone))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitUntil([&] {
    return ReadText(log + L".txt").find("ran TrackView.Track.SetTimeAtCursorToZero") != std::string::npos;
  }), program) << ReadText(log + L".txt");
  // The functions run on the frame after the driver's calls return: the
  // save's command line comes after them in the frame's queue.
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  const Sound sound = ReadWave(tone);
  ASSERT_GT(sound.rate, 0u);
  const int64_t end = sound.Frames() * 10000000 / sound.rate;
  const ProjectSeen project = ReadProject(saved);
  ASSERT_HRESULT_SUCCEEDED(project.opened);
  ASSERT_EQ(project.events.size(), 1u);
  ASSERT_EQ(project.markers.size(), 1u) << ReadText(log + L".txt");
  constexpr int64_t kFrame = 333667;  // a frame of the project's 30000/1001 fps, rounded up
  EXPECT_NEAR(static_cast<double>(project.markers[0]), static_cast<double>(end), kFrame) << "the marker at the end";
  const int64_t trimmed = project.events[0].start + project.events[0].length;
  EXPECT_LT(trimmed, end) << "the end edge trimmed";
  EXPECT_GE(trimmed, end - kFrame) << "by a frame";
  EXPECT_EQ(SavedRulerOffset(saved), project.markers[0]) << "the ruler reads 0 at marker 1";
}

class SetupEnvironment {
 public:
  SetupEnvironment() { SetEnvironmentVariableW(L"TAVRO_SURFACE_READ_SETUP", L"1"); }
  ~SetupEnvironment() { SetEnvironmentVariableW(L"TAVRO_SURFACE_READ_SETUP", nullptr); }
};

// The lines the driver wrote that begin with the prefix, in order.
std::vector<std::string> LinesStartingWith(const std::string& log, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// A driver reads the project's audio setup and the video output's state:
// the stereo master of the tone's project with its two outputs, the rate and
// depth and the one audio track the saved project has, the preview window
// open; after the driver's Mixer.Surround the 5.1 master and its six
// outputs. The time display it reads follows the cursor, in the ruler's format.
TEST(ControlSurfaceJourney, ADriverReadsTheAudioSetupThatTheMasterBusSwitchChanges) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"control surface setup");
  const std::wstring log = work + L"driver";
  const std::wstring saved = work + L"setup.tav";
  FunctionEnvironment environment(log, L"Mixer.Surround;TrackView.CursorEnd");
  SetupEnvironment setup;
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(tone))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitUntil([&] { return ReadText(log + L".txt").find("ran TrackView.CursorEnd") != std::string::npos; }),
              program) << ReadText(log + L".txt");
  // The master's switch lands after the functions' calls return: the cursor
  // keys move the cursor again, whose times the driver reads the setup on,
  // until the switch shows.
  ASSERT_STEP(program.WaitUntil([&] {
    program.PressKeys({VK_HOME});
    return ReadText(log + L".txt").find("setup 1024 6 ") != std::string::npos;
  }), program) << ReadText(log + L".txt");
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  QZPROJECT* project = nullptr;
  ASSERT_HRESULT_SUCCEEDED(Project_OpenFromPath(saved.c_str(), &project, FALSE));
  ASSERT_NE(project, nullptr);
  const std::string tail = " " + std::to_string(project->audioProps->sampleRate) + " " +
                           std::to_string(project->audioProps->bitDepth) + " 1 0 0 video 1";
  Project_Destroy(project, TRUE, FALSE);
  const std::vector<std::string> lines = LinesStartingWith(ReadText(log + L".txt"), "setup ");
  ASSERT_FALSE(lines.empty());
  // The runner starts once the driver sees the track: the stereo master with it is read before the switch.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "setup 512 2" + tail), lines.end()) << ReadText(log + L".txt");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "setup 1024 6" + tail), lines.end()) << ReadText(log + L".txt");
  // The time display in the ruler's format the saved project keeps, with the cursor at the end and back home.
  const ProjectSeen seen = ReadProject(saved);
  const Sound sound = ReadWave(tone);
  ASSERT_GT(sound.rate, 0u);
  const std::string text = ReadText(log + L".txt");
  const std::vector<std::string> shown = LinesStartingWith(text, "display ");
  const std::string format = "display " + std::to_string(seen.timeFormat) + " ";
  const std::string end = " " + std::to_string(sound.Frames() * 10000000 / sound.rate);
  ASSERT_GE(shown.size(), 2u) << "the cursor at the end and home again: " << text;
  for (const std::string& line : shown) EXPECT_EQ(line.rfind(format, 0), 0u) << line;
  EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                         [&](const std::string& line) { return line.size() > end.size() &&
                                                               line.compare(line.size() - end.size(), end.size(), end) == 0; }),
            shown.end())
      << "the end shown: " << text;
  EXPECT_EQ(shown.back().substr(shown.back().size() - 2), " 0") << "home again: " << text;
}

// The stored switch of the preview's split view ("Enable Video Bypass
// Selection"), gone before and after the journey that turns it on.
struct SplitViewStoreCleared {
  SplitViewStoreCleared() { Clear(); }
  ~SplitViewStoreCleared() { Clear(); }
  static void Clear() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kApplicationKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, L"10619");
    RegCloseKey(key);
  }
};

// The video preview group's commands reach the preview window: the driver's
// VideoPreview.SplitView turns the split view on, which the driver reads
// back in the video output state (the preview open, bit 1, and the bypass
// selection, bit 8) once the cursor moves.
TEST(ControlSurfaceJourney, ADriversSplitViewTurnsThePreviewsSplitViewOn) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  // The driver runs its functions once it sees an audio track: the tone's, beside the ramp's picture.
  const std::wstring tone = MediaFolder() + L"tone.wav", ramp = MediaFolder() + L"ramp.png";
  const std::wstring work = WorkFolder(L"control surface preview");
  const std::wstring log = work + L"driver";
  DeleteFileW((log + L".txt").c_str());
  SplitViewStoreCleared cleared;
  FunctionEnvironment environment(log, L"VideoPreview.SplitView");
  SetupEnvironment setup;
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(tone) + L" " + Quoted(ramp))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitUntil([&] { return ReadText(log + L".txt").find("ran VideoPreview.SplitView 0x00000000") != std::string::npos; }),
              program) << ReadText(log + L".txt");
  ASSERT_STEP(program.WaitUntil([&] {
    program.PressKeys({VK_HOME});
    const std::vector<std::string> lines = LinesStartingWith(ReadText(log + L".txt"), "setup ");
    return !lines.empty() && lines.back().size() > 8 && lines.back().substr(lines.back().size() - 8) == " video 9";
  }), program) << ReadText(log + L".txt");
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

class PagesEnvironment {
 public:
  PagesEnvironment() { SetEnvironmentVariableW(L"TAVRO_SURFACE_PAGES", L"3"); }
  ~PagesEnvironment() { SetEnvironmentVariableW(L"TAVRO_SURFACE_PAGES", nullptr); }
};

// The open control views' windows.
// The control views shown: each is the content of a tool window, floating or docked in the frame.
BOOL CALLBACK CollectControlView(HWND window, LPARAM found) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (lstrcmpW(name, L"Tavro.ControlView") == 0 && IsWindowVisible(window))
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  return TRUE;
}
BOOL CALLBACK CollectControlViewsOf(HWND top, LPARAM found) {
  CollectControlView(top, found);
  EnumChildWindows(top, &CollectControlView, found);
  return TRUE;
}
std::vector<HWND> OpenControlViews() {
  std::vector<HWND> views;
  EnumWindows(&CollectControlViewsOf, reinterpret_cast<LPARAM>(&views));
  return views;
}

// The class of the window's first child: the page the driver shows in it.
std::wstring PageClassOf(HWND window) {
  HWND page = window ? GetWindow(window, GW_CHILD) : nullptr;
  wchar_t name[64] = {};
  if (page) GetClassNameW(page, name, 64);
  return name;
}

// A view driver with three pages: the View menu gets "Control View 1" and
// "Control View 2" (page 0 is the driver's configuration page); choosing the
// first with the keyboard opens a window that shows the driver's page at the
// page's size, choosing it again closes it, and the second opens a window of
// its own; there is no third.
TEST(ControlSurfaceJourney, AViewDriversPagesAreViewMenuCommandsThatOpenAndCloseTheirWindows) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  // A view an earlier run left open would open again by itself at the start.
  const KeyTreeSnapshot surfaceState(kSurfaceStateSubKey);  // put back as it came
  RegDeleteTreeW(HKEY_CURRENT_USER, kSurfaceStateKey);
  const std::wstring work = WorkFolder(L"control views");
  SurfaceEnvironment environment(work + L"driver", L"");
  PagesEnvironment pages;
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_TRUE(OpenControlViews().empty());
  auto choose = [&](WORD number) {
    program.PressKeys({VK_MENU, 'V'});
    program.PressKeys({number});
  };
  choose('1');
  HWND window = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    const std::vector<HWND> open = OpenControlViews();
    window = open.size() == 1 ? open[0] : nullptr;
    return window && PageClassOf(window) == L"TavroRecordingDriverPage";
  }), program) << "the driver's page inside the view";
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 200) << "the view takes the page's size";
  EXPECT_EQ(client.bottom, 100);
  RECT page{};
  GetClientRect(GetWindow(window, GW_CHILD), &page);
  EXPECT_EQ(page.right, 200);
  EXPECT_EQ(page.bottom, 100);
  choose('1');
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(window); }), program) << "chosen again, it closes";
  choose('2');
  ASSERT_STEP(program.WaitUntil([&] { return OpenControlViews().size() == 1; }), program);
  // There is no third view: the key that would choose it opens nothing.
  choose('3');
  program.PressKeys({VK_ESCAPE});
  program.PressKeys({VK_ESCAPE});
  EXPECT_EQ(OpenControlViews().size(), 1u);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// One record of a plug-in drag as the plug-in explorer makes it.
PlugInDragItem DraggedPlugIn(const CLSID& id, const wchar_t* name, uint32_t flags) {
  PlugInDragItem item{};
  item.record.size = sizeof(PlugInDragRecord);
  item.record.kind = kPlugInDragPlugIn;
  item.record.flags = flags;
  item.record.classId = id;
  item.record.memberOf = -1;
  lstrcpynW(item.record.name, name, kPlugInDragTextChars);
  return item;
}

// The recording driver's "view drag" lines.
std::vector<std::string> ViewDragLines(const std::wstring& log) { return LinesStartingWith(ReadText(log), "view drag "); }

// Plug-ins dragged from the plug-in explorer onto a control view go to the
// view's page: while the drag is over the view the page hears the first
// audio plug-in (and takes the drag), on the drop each audio plug-in in
// order; the video plug-in among them is not the page's. An FX package
// dragged there is refused without a word to the page.
TEST(ControlViewDropJourney, PlugInsDroppedOnAControlViewGoToItsPageInOrder) {
  StoreSnapshot settings;
  // The drivers' state (the view open at the end) is cleared for the journey and put back as it came.
  const KeyTreeSnapshot surfaceState(kSurfaceStateSubKey);
  RegDeleteTreeW(HKEY_CURRENT_USER, kSurfaceStateKey);
  const std::wstring work = WorkFolder(L"control view drop");
  const std::wstring log = work + L"driver";
  DeleteFileW((log + L".txt").c_str());
  SurfaceEnvironment environment(log, L"");
  PagesEnvironment pages;
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  program.PressKeys({VK_MENU, 'V'});
  program.PressKeys({'1'});
  HWND view = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    const std::vector<HWND> open = OpenControlViews();
    view = open.size() == 1 ? open[0] : nullptr;
    return view && PageClassOf(view) == L"TavroRecordingDriverPage";
  }), program) << "no control view with the driver's page";
  SetForegroundWindow(GetAncestor(view, GA_ROOT));

  constexpr CLSID kFirst = {0x1A2B3C01, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
  constexpr CLSID kVideo = {0x1A2B3C02, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
  constexpr CLSID kSecond = {0x1A2B3C03, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03}};
  PlugInDrag drag;
  drag.header = PlugInDragHeader{kPlugInDragMagic, kPlugInDragVersion, 3, GetCurrentProcessId(), 0};
  drag.items.push_back(DraggedPlugIn(kFirst, L"First Audio", 0));
  drag.items.push_back(DraggedPlugIn(kVideo, L"A Video Filter", kPlugInDragVideo));
  drag.items.push_back(DraggedPlugIn(kSecond, L"Second Audio", 0));
  IDataObject* data = PlugInDrag_CreateDataObject(drag);
  ASSERT_NE(data, nullptr);
  RECT client{};
  GetClientRect(view, &client);
  EXPECT_EQ(program.DropData(view, POINT{client.right / 2, client.bottom / 2}, data), S_OK) << program.Failure();
  data->Release();
  std::vector<std::string> lines;
  ASSERT_STEP(program.WaitUntil([&] {
    lines = ViewDragLines(log + L".txt");
    return std::count(lines.begin(), lines.end(), "view drag 102 1 1A2B3C03") == 1;
  }), program) << ReadText(log + L".txt");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "view drag 100 1 1A2B3C01") << "over the view the page hears the first plug-in";
  const std::vector<std::string> drops = [&] {
    std::vector<std::string> out;
    for (const std::string& line : lines)
      if (line.rfind("view drag 102 ", 0) == 0) out.push_back(line);
    return out;
  }();
  EXPECT_EQ(drops, (std::vector<std::string>{"view drag 102 1 1A2B3C01", "view drag 102 1 1A2B3C03"}))
      << "each audio plug-in dropped in order, the video filter not: " << ReadText(log + L".txt");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "view drag 101 1 1A2B3C01"), 0) << "a drop is no leave";

  // An FX package (with its member) is refused there, and the page hears nothing of it.
  constexpr CLSID kPackage = {0x1A2B3C04, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x04}};
  constexpr DWORD kRefusalWaitMs = 1500;
  PlugInDrag package;
  package.header = PlugInDragHeader{kPlugInDragMagic, kPlugInDragVersion, 2, GetCurrentProcessId(), 0};
  package.items.push_back(DraggedPlugIn(kPackage, L"A Package", 0));
  package.items.back().record.kind = kPlugInDragPackage;
  package.items.push_back(DraggedPlugIn(kFirst, L"First Audio", 0));
  package.items.back().record.memberOf = 0;
  data = PlugInDrag_CreateDataObject(package);
  ASSERT_NE(data, nullptr);
  const size_t before = ViewDragLines(log + L".txt").size();
  EXPECT_EQ(program.DropData(view, POINT{client.right / 2, client.bottom / 2}, data, kRefusalWaitMs), S_FALSE)
      << "a package is not dropped on a view";
  data->Release();
  EXPECT_EQ(ViewDragLines(log + L".txt").size(), before) << ReadText(log + L".txt");
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// Whether the stored state says control view n was open at exit; -1 when nothing is stored.
long StoredViewOpen(int number) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSurfaceStateKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  DWORD value = 0, size = sizeof value, type = 0;
  const std::wstring name = std::to_wstring(3500 + number);
  const LONG read = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long>(value) : -1;
}

// "Control View 2" open when the program closes opens again by itself at the
// next start, with the driver's page in it; closed there from the View menu,
// the session ends with it recorded as closed.
TEST(ControlSurfaceJourney, AControlViewOpenAtTheEndOpensAgainAtTheNextStart) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const KeyTreeSnapshot surfaceState(kSurfaceStateSubKey);  // put back as it came
  RegDeleteTreeW(HKEY_CURRENT_USER, kSurfaceStateKey);
  const std::wstring work = WorkFolder(L"control views again");
  SurfaceEnvironment environment(work + L"driver", L"");
  PagesEnvironment pages;
  auto choose = [](RunningProgram& program, WORD number) {
    program.PressKeys({VK_MENU, 'V'});
    program.PressKeys({number});
  };
  auto openView = [] {
    const std::vector<HWND> open = OpenControlViews();
    return open.size() == 1 && PageClassOf(open[0]) == L"TavroRecordingDriverPage" ? open[0] : nullptr;
  };
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"")) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
    ASSERT_TRUE(OpenControlViews().empty()) << "nothing recorded: no view opens";
    choose(program, '2');
    ASSERT_STEP(program.WaitUntil([&] { return openView() != nullptr; }), program);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredViewOpen(1), 1) << "the second view recorded open";
  EXPECT_EQ(StoredViewOpen(0), 0);
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"")) << program.Failure();
    HWND window = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (window = openView()) != nullptr; }), program) << "open again by itself";
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"Control View 2");
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    choose(program, '2');
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(window); }), program) << "chosen again, it closes";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredViewOpen(1), 0) << "closed at the end";
  RegDeleteTreeW(HKEY_CURRENT_USER, kSurfaceStateKey);
}

// The stored place of control view n (the settings store's program key): its
// dock state bits, or -1 when none is stored.
long StoredViewPlaceState(int number) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kApplicationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  uint32_t place[10] = {};
  DWORD size = sizeof place, type = 0;
  const std::wstring name = std::to_wstring(4300 + number);
  const LONG read = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(place), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && size == sizeof place && place[0] == sizeof place ? static_cast<long>(place[1]) : -1;
}

// Docked: the view's tool window is inside the frame, not a window of its own.
bool DockedIn(HWND view, HWND frame) { return view && frame && GetAncestor(view, GA_ROOT) == frame; }

// "Control View 2" opens as a floating tool window; a drag of its caption onto
// the frame's dock area docks it; the program ends and starts again: the view
// opens by itself docked in the frame, and its page is in it.
TEST(ControlSurfaceJourney, AControlViewDockedByItsCaptionIsDockedThereAtTheNextStart) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const KeyTreeSnapshot surfaceState(kSurfaceStateSubKey);  // put back as it came
  RegDeleteTreeW(HKEY_CURRENT_USER, kSurfaceStateKey);
  {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kApplicationKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, L"4301");
      RegCloseKey(key);
    }
  }
  const std::wstring work = WorkFolder(L"control views docked");
  SurfaceEnvironment environment(work + L"driver", L"");
  PagesEnvironment pages;
  auto openView = [] {
    const std::vector<HWND> open = OpenControlViews();
    return open.size() == 1 && PageClassOf(open[0]) == L"TavroRecordingDriverPage" ? open[0] : nullptr;
  };
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"")) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
    program.PressKeys({VK_MENU, 'V'});
    program.PressKeys({'2'});
    HWND view = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (view = openView()) != nullptr; }), program);
    HWND tool = GetParent(view);
    ASSERT_NE(tool, nullptr) << "the view is the content of a tool window";
    EXPECT_FALSE(DockedIn(view, program.Frame())) << "it opens floating";
    wchar_t caption[64] = {};
    GetWindowTextW(tool, caption, 64);
    EXPECT_STREQ(caption, L"Control View 2");
    // The caption, dragged so that the window's corner comes onto the dock
    // area; a drag the program took none of (busy as it began) is made again
    // from where the window stands.
    HWND area = FindWindowExW(program.Frame(), nullptr, L"Tavro.Class.DockArea", nullptr);
    ASSERT_NE(area, nullptr);
    const auto docked = [&] { return DockedIn(openView(), program.Frame()); };
    ASSERT_STEP(program.WaitUntil([&] {
      if (docked()) return true;
      POINT client{0, 0};
      ClientToScreen(tool, &client);
      RECT r{};
      GetWindowRect(tool, &r);
      const POINT from{r.left + 30, client.y - 4};
      POINT target{8, 8};
      ClientToScreen(area, &target);
      POINT a = from, b{from.x + target.x - r.left, from.y + target.y - r.top};
      ScreenToClient(tool, &a);
      ScreenToClient(tool, &b);
      program.Drag(tool, a, b);
      return program.WaitUntil(docked, kDragTakenMs);
    }),
                program)
        << "dropped on the dock area, it docks";
    // The driver heard the view open floating, then docked.
    const std::wstring log = work + L"driver.txt";
    ASSERT_STEP(program.WaitUntil([&] { return ReadText(log).find("message 645B4740 1 ") != std::string::npos; }),
                program) << ReadText(log);
    const std::string heard = ReadText(log);
    EXPECT_LT(heard.find("message 645B4740 2 "), heard.find("message 645B4740 1 ")) << heard;
    EXPECT_EQ(PageClassOf(openView()), L"TavroRecordingDriverPage") << "the page stays in it";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredViewPlaceState(1), 3) << "kept as docked";
  {
    // The views open again as the start completes (the frame is known by then).
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"")) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
    HWND view = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (view = openView()) != nullptr; }), program) << "open again by itself";
    EXPECT_TRUE(DockedIn(view, program.Frame())) << "docked where it was";
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, kSurfaceStateKey);
}

// The preferences the surface strip journey sets, as the settings store keeps them.
constexpr wchar_t kFirstDeviceSlot[] = L"10762", kDevicesOnAtStart[] = L"10768", kUseColourScheme[] = L"11051",
                  kUseSkinsFile[] = L"11379", kSkinsFileName[] = L"11058";
constexpr wchar_t kRecordingDeviceClassText[] = L"{3E0B1A52-7C61-4F0E-A5D2-1B9C64E7F302}";
constexpr uint32_t kFirstStripe = 0xFF00FF;  // ExtCtlStripe1 of the journey's colours file, 0x00RRGGBB

void StorePreference(const wchar_t* name, DWORD type, const void* value, DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kApplicationKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(value), size);
  RegCloseKey(key);
}

// The stored device and colours, taken back when the journey ends, and the
// drivers' state put back as it came.
class SurfaceStripPreferences {
  const KeyTreeSnapshot surfaceState_{kSurfaceStateSubKey};  // made first, put back last

 public:
  explicit SurfaceStripPreferences(const std::wstring& colours) {
    const DWORD on = 1, devicesOn = 0xFFFFFFFFu, version = kAppPrefsVersion;
    // Without the block's version the program starts from the defaults, as a reset.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kApplicationKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      hadVersion_ = RegQueryValueExW(key, kVersion.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
      RegCloseKey(key);
    }
    if (!hadVersion_) StorePreference(kVersion.c_str(), REG_DWORD, &version, sizeof version);
    StoreText(kFirstDeviceSlot, kRecordingDeviceClassText);
    StorePreference(kDevicesOnAtStart, REG_DWORD, &devicesOn, sizeof devicesOn);
    StorePreference(kUseColourScheme, REG_DWORD, &on, sizeof on);
    StorePreference(kUseSkinsFile, REG_DWORD, &on, sizeof on);
    StoreText(kSkinsFileName, colours);
  }
  ~SurfaceStripPreferences() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kApplicationKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      for (const wchar_t* name : {kFirstDeviceSlot, kDevicesOnAtStart, kUseColourScheme, kUseSkinsFile, kSkinsFileName})
        RegDeleteValueW(key, name);
      if (!hadVersion_) RegDeleteValueW(key, kVersion.c_str());
      RegCloseKey(key);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kSurfaceStateKey);
  }

 private:
  const std::wstring kVersion = std::to_wstring(kPrefMetricVersion);
  bool hadVersion_ = false;
  static void StoreText(const wchar_t* name, const std::wstring& text) {
    StorePreference(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
};

// Where the frame shows the colour: the smallest rectangle around its pixels
// and how many there are.
struct ColourPatch {
  RECT bounds{INT_MAX, INT_MAX, -1, -1};
  size_t pixels = 0;
};
ColourPatch PatchOf(const Picture& picture, uint32_t colour) {
  ColourPatch patch;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      if (picture.pixels[static_cast<size_t>(y) * picture.width + x] != colour) continue;
      ++patch.pixels;
      patch.bounds = RECT{std::min<LONG>(patch.bounds.left, x), std::min<LONG>(patch.bounds.top, y),
                          std::max<LONG>(patch.bounds.right, x + 1), std::max<LONG>(patch.bounds.bottom, y + 1)};
    }
  return patch;
}

// A device made at start-up from the first "Control Plug-in" slot (the test
// driver's "Recording Device") shows track 1 through the channel list: the
// track's header gives a 4-pixel column to the device at its left and fills
// it in the device's bank colour, the first stripe colour of the colour
// scheme (here from a colours file). Without that write the header's column
// keeps its background: the colour shows nowhere in the frame.
TEST(ControlSurfaceJourney, ADeviceThatShowsATrackColoursItsColumnInTheTracksHeader) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"surface strip");
  const std::wstring colours = work + L"stripes.ini";
  {
    std::ofstream out(colours.c_str(), std::ios::binary);
    out << "[Colors]\r\nExtCtlStripe1=#FF00FF\r\n";
  }
  SurfaceStripPreferences preferences(colours);
  for (const bool shows : {true, false}) {
    SCOPED_TRACE(shows ? "the device shows the track" : "the device shows nothing");
    const std::wstring log = work + (shows ? L"shows" : L"plain");
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str());
    SetEnvironmentVariableW(L"TAVRO_SURFACE_DEVICE_CLAIM", shows ? L"1" : nullptr);
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(tone))) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
    const std::wstring deviceLog = log + L"-device.txt";
    if (shows) {
      ASSERT_STEP(program.WaitUntil([&] { return ReadText(deviceLog).find("claimed ") != std::string::npos; }), program)
          << ReadText(deviceLog);
      EXPECT_NE(ReadText(deviceLog).find(" 0x00000000"), std::string::npos) << ReadText(deviceLog);
    } else {
      ASSERT_STEP(program.WaitUntil([&] { return ReadText(deviceLog).find("message ") != std::string::npos; }), program)
          << "the device is made";
    }
    Picture picture;
    if (shows)
      program.WaitUntil([&] { return AskFramePicture(program, &picture) && PatchOf(picture, kFirstStripe).pixels > 0; });
    else
      ASSERT_TRUE(SettledFramePicture(program, &picture));
    const ColourPatch patch = PatchOf(picture, kFirstStripe);
    if (shows) {
      ASSERT_GT(patch.pixels, 0u) << "the device's column shows";
      EXPECT_EQ(patch.bounds.right - patch.bounds.left, 4) << "one column of the strip";
      EXPECT_GE(patch.bounds.bottom - patch.bounds.top, 16) << "down the header";
      EXPECT_EQ(patch.pixels, static_cast<size_t>((patch.bounds.right - patch.bounds.left) *
                                                  (patch.bounds.bottom - patch.bounds.top)))
          << "filled whole";
    } else {
      EXPECT_EQ(patch.pixels, 0u);
    }
    // The opened file's project is not kept.
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr);
  SetEnvironmentVariableW(L"TAVRO_SURFACE_DEVICE_CLAIM", nullptr);
}

}  // namespace
}  // namespace journey
