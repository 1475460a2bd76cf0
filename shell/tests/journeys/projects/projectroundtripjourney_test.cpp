// A project saved and opened again is the same project. For each kind of
// stored thing a script run in tavro.exe sets values other than the
// defaults on the clip's project, renders it and saves it; a new start of
// tavro.exe opens the saved file, renders it again with the same template
// and saves it once more. The two saved files are the same bytes, and the
// two renders the same sound (sample for sample) or the same picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "audio/projectmixer.h"
#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/trackfx.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/audioplugineditsession.h"
#include "shell/tests/journeys/harness/journeyaudioplugins.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/testofxplugins.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

// Its own namespace: the journeys are built in unity batches.
namespace journey {
namespace project_round_trip_journey {
namespace {

// The renders of one program and one project: the same picture.
constexpr double kSamePicturePsnr = 60.0;
const std::vector<int> kComparedFrames = {0, 14, 45};

// What both scripts share: the clip's audio and video track and their
// events (a, ea, v, ev); the render of the project's first two seconds
// through the render class of the first argument's extension, and the save
// as the second argument.
constexpr char kPrelude[] =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, R = Tavro.Renderer, S = 10000000;\r\n"
    "var args = Tavro.Arguments.split('|');\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "var a = -1, v = -1;\r\n"
    "for (var i = 0; i < P.TrackCount; ++i) {\r\n"
    "  if (P.TrackType(i) == 2 && a < 0) a = P.TrackId(i);\r\n"
    "  if (P.TrackType(i) == 3 && v < 0) v = P.TrackId(i);\r\n"
    "}\r\n"
    "check(a >= 0 && v >= 0, 'the clip has an audio and a video track');\r\n"
    "var ea = T.EventId(a, 0), ev = T.EventId(v, 0);\r\n";
constexpr char kRenderAndSave[] =
    "R.Template(R.Find(args[0].slice(-4)), 0).Render(args[0], 0, 2 * S);\r\n"
    "check(Tavro.SaveProjectAs(args[1]), 'saved');\r\n";

// Once the file opened is saved over, a save under the third argument says
// that the script is through.
constexpr char kSaveDone[] = "check(Tavro.SaveProjectAs(args[2]), 'saved as done');\r\n";

// What no script reaches, set on the clip's project before tavro.exe opens
// it, and looked for in the project saved at the end.
struct InProcessEdit {
  void (*set)(QZPROJECT* project);
  void (*expect)(QZPROJECT* project);
};

struct StoredKind {
  const char* what;
  const char* edits;   // JScript over the prelude's names
  const wchar_t* ext;  // the render's: ".wav" heard, ".avi" seen
  InProcessEdit inProcess{};
  // The routing fix-up of an open gives a track's pan envelope its three
  // surround companions (front/back, smoothness, centre), so the first open
  // adds them: the second and third saves are compared.
  bool settlesAtOpen = false;
};

constexpr int32_t kAudioColour = 5, kAudioHeight = 93, kVideoColour = 3, kVideoHeight = 71;
constexpr float kHalfGain = static_cast<float>(TestGainValue(0.5));

QZTRACK* FirstTrackOf(QZPROJECT* project, int type) {
  for (int n = 0; n < Project_GetTrackCount(project); ++n)
    if (QZTRACK* track = Project_GetTrackAt(project, n); track->type == type) return track;
  return nullptr;
}

void SetLooksAndGain(QZPROJECT* project) {
  QZTRACK* audio = FirstTrackOf(project, QZTRACK_AUDIO);
  QZTRACK* video = FirstTrackOf(project, QZTRACK_VIDEO);
  ASSERT_TRUE(audio && video);
  audio->colorIndex = kAudioColour;
  audio->height = kAudioHeight;
  video->colorIndex = kVideoColour;
  video->height = kVideoHeight;
  ASSERT_EQ(Track_AddAudioFxByClassId(project, audio, kTestGainClass, FALSE, FALSE), S_OK);
  ASSERT_EQ(Track_SetAudioFxParam(audio, 0, 0, kHalfGain), S_OK);
}

void ExpectLooksAndGain(QZPROJECT* project) {
  QZTRACK* audio = FirstTrackOf(project, QZTRACK_AUDIO);
  QZTRACK* video = FirstTrackOf(project, QZTRACK_VIDEO);
  ASSERT_TRUE(audio && video);
  EXPECT_EQ(audio->colorIndex, kAudioColour);
  EXPECT_EQ(audio->height, kAudioHeight);
  EXPECT_EQ(video->colorIndex, kVideoColour);
  EXPECT_EQ(video->height, kVideoHeight);
  ASSERT_EQ(Track_GetAudioFxCount(audio), 1);
  float gain = 0.0f;
  ASSERT_EQ(Track_GetAudioFxParam(audio, 0, 0, &gain), S_OK);
  EXPECT_FLOAT_EQ(gain, kHalfGain);
}

// After the open's routing fix-up the pan envelope has its companions.
void ExpectPanWithCompanions(QZPROJECT* project) {
  QZTRACK* audio = FirstTrackOf(project, QZTRACK_AUDIO);
  ASSERT_NE(audio, nullptr);
  for (int32_t key : {kEnvPan, kEnvSurroundFrontBack, kEnvSurroundSmoothness, kEnvSurroundCenter})
    EXPECT_NE(EnvelopeList_Find(&audio->envelopes, key), nullptr) << "envelope " << key;
}

// The project at the path opened here (its audio plug-ins made as in the
// program), edited or looked at, and saved again when edited.
void InProcess(const std::wstring& path, void (*step)(QZPROJECT*), bool save) {
  AudioPlugInEditSession session;
  ASSERT_TRUE(session.Up());
  QZPROJECT* project = nullptr;
  EXPECT_TRUE(SUCCEEDED(Project_OpenFromPath(path.c_str(), &project, FALSE)));
  if (!project) return;
  HostMixer_TakeProject(project, nullptr);
  step(project);
  if (save && !::testing::Test::HasFatalFailure()) {
    EXPECT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  }
  Project_Destroy(project, TRUE, FALSE);
}

const StoredKind kKinds[] = {
    {"the clip's project as the program makes it", "", L".wav"},
    {"an audio track",
     "T.Name(a) = 'Dialogue'; T.Level(a) = 0.5; T.Pan(a) = -0.4; T.PhaseInvert(a) = true;\r\n"
     "var vol = T.Envelopes(a); vol.Add(0); vol.AddPoint(0, S, 0.25);\r\n",
     L".wav"},
    {"a muted audio track", "T.Mute(a) = true;\r\n", L".wav"},
    {"a video track",
     "T.Name(v) = 'Picture'; T.CompositeLevel(v) = 0.6; T.MotionBlurBypass(v) = true;\r\n",
     L".avi"},
    {"an audio event",
     "E.Name(a, ea) = 'Take one'; E.Level(a, ea) = 0.7; E.FadeLength(a, ea, 7) = S / 2;\r\n"
     "E.FadeLength(a, ea, 8) = S / 4; E.FadeCurve(a, ea, 7, false) = 2; E.FadeCurve(a, ea, 8, false) = 3;\r\n"
     "E.InvertPhase(a, ea) = true;\r\n",
     L".wav"},
    {"a faster audio event", "E.PlaybackRate(a, ea) = 1.5; E.Loop(a, ea) = false;\r\n", L".wav"},
    {"a video event",
     "E.FadeLength(v, ev, 7) = S / 2; E.UndersampleRate(v, ev) = 0.5; E.MaintainAspectRatio(v, ev) = false;\r\n"
     "E.ReduceInterlaceFlicker(v, ev) = true;\r\n"
     "var fade = E.Envelopes(v, ev); fade.Add(202); fade.AddPoint(202, S, 0.5);\r\n",
     L".avi"},
    {"a video event's pan/crop",
     "var pc = E.PanCrop(v, ev); pc.AddKeyframe(0); var k = pc.AddKeyframe(S); pc.Curve(k) = 2;\r\n",
     L".avi"},
    {"a bus and the track's output to it",
     "var b = P.AddBus(1); Tavro.Bus.Name(b) = 'Stems'; Tavro.Bus.PanType(b) = 4; T.OutputBus(a) = b;\r\n",
     L".wav"},
    {"markers, regions and command markers",
     "P.Markers(1).Add(S / 2, 0, 'Verse'); P.Markers(2).Add(S, S / 2, 'Chorus');\r\n"
     "P.Markers(4).Add(S, S / 2, 'track'); var CM = P.Markers(5);\r\n"
     "CM.SetCommand(CM.Add(S, 0, 'cue'), 'TEXT', 'hello');\r\n",
     L".wav"},
    {"the project's summary and time format",
     "for (var n = 0; n < 5; ++n) P.Summary(n) = 'item ' + n;\r\n"
     "P.SetTimeFormat(P.TimeFormat, S / 2, 97.5, 3, 8); P.CDCatalog = '1234567890123';\r\n",
     L".wav"},
    {"an audio event's second take playing",
     "var clipPath = Tavro.Media.Path(Tavro.Media.IdAt(0));\r\n"
     "check(E.AddTake(a, ea, clipPath, 0, false) == 1, 'the second take'); E.ActiveTake(a, ea) = 1;\r\n",
     L".wav"},
    {"an event locked and coloured",
     "E.Color(v, ev, 3) = 0x80102030; E.Locked(a, ea) = true; E.Locked(v, ev) = true;\r\n",
     L".wav"},
    {"a muted audio event", "E.Mute(a, ea) = true;\r\n", L".wav"},
    {"a video track's compositing and fade colours",
     "T.SetCompositingMode(v, 3); T.TopFadeColor(v) = 0x80203040; T.BottomFadeColor(v) = 0x40506070;\r\n",
     L".avi"},
    {"a video track's motion",
     "var m = T.Motion(v), id = m.AddKeyframe(0, S / 2);\r\n"
     "m.Box(0, id, 0) = -40; m.Box(0, id, 1) = 24; m.Curve(0, id) = 1; m.RowOn(1) = true;\r\n"
     "var sh = m.AddKeyframe(1, S / 2); m.Blur(1, sh) = 0.3; m.Intensity(1, sh) = 0.6;\r\n",
     L".avi"},
    {"a track's pan and mute envelopes",
     "var env = T.Envelopes(a); env.Add(1); env.AddPoint(1, S, 0.2);\r\n",
     L".wav", {nullptr, &ExpectPanWithCompanions}, true},
    {"a muted and soloed bus",
     "var b1 = P.AddBus(1), b2 = P.AddBus(1); Tavro.Bus.Mute(b1) = true; Tavro.Bus.Solo(b2) = true;\r\n"
     "Tavro.Bus.Name(b2) = 'Room'; var be = P.BusEnvelopes(b2); be.Add(0); be.AddPoint(0, S, 0.5);\r\n",
     L".wav"},
    {"the project's audio format", "P.SetAudioFormat(44100, 24);\r\n", L".wav"},
    {"the project's video settings",
     "P.FieldOrder = 0; P.PixelAspect = 1.2121; P.MotionBlurType = 2; P.DeinterlaceMethod = 1;\r\n"
     "P.ResampleQuality = 2;\r\n",
     L".avi"},
    {"a surround master with a track panned by envelope",
     "P.MasterBusMode = 2; T.Pan(a) = 0.3;\r\n",
     L".wav"},
    {"the project's low-pass of the LFE and 3-D mode",
     "P.LfeLowPass = 1; P.LfeCutoff = 150; P.LfeFilterQuality = 2; P.StereoscopicMode = 2;\r\n",
     L".avi"},
    {"text items of the project, a track, an event and a medium",
     "var G = '{6B29FC40-CA47-1067-B31D-00DD010662DA}';\r\n"
     "P.Metadata('{11223344-5566-7788-99AA-BBCCDDEEFF00}') = 'tagged'; T.Metadata(a, G) = 'routed';\r\n"
     "E.Metadata(a, ea, G) = 'take 2'; Tavro.Media.Metadata(Tavro.Media.IdAt(0), G) = 'scene 4';\r\n",
     L".wav"},
    {"a normalized audio event", "E.Normalize(a, ea, 3, true, 4);\r\n", L".wav"},
    {"video effects of an event, its fade and its track",
     "var INVERT = '{Plume:net.tavro.test.invert}', WIPE = '{Plume:net.tavro.test.wipe}';\r\n"
     "var fx = E.Effects(v, ev), x = fx.Add(INVERT), p = fx.Parameters(x); p.SetValue(p.FindParameter('mix'), 0.5);\r\n"
     "var tf = T.Effects(v), y = tf.Add(INVERT); tf.Bypassed(y) = true;\r\n"
     "E.FadeLength(v, ev, 7) = S / 2; E.TransitionEffects(v, ev, 7).Add(WIPE);\r\n",
     L".avi"},
    {"track colours and heights and an audio effect's changed gain", "", L".wav",
     {&SetLooksAndGain, &ExpectLooksAndGain}},
};

std::vector<char> FileBytes(const std::wstring& path) {
  std::ifstream in(Narrow(path), std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where two files first differ (-1: the same bytes).
int64_t FirstDifference(const std::vector<char>& one, const std::vector<char>& two) {
  const size_t common = std::min(one.size(), two.size());
  for (size_t i = 0; i < common; ++i)
    if (one[i] != two[i]) return static_cast<int64_t>(i);
  return one.size() == two.size() ? -1 : static_cast<int64_t>(common);
}

// A case is named by its kind in the failure's report.
void PrintTo(const StoredKind& kind, std::ostream* out) { *out << kind.what; }

class ProjectRoundTripJourney : public ::testing::TestWithParam<StoredKind> {};

TEST_P(ProjectRoundTripJourney, SavedAndOpenedAgainIsTheSameFileAndRendersTheSame) {
  const StoredKind& kind = GetParam();
  StoreSnapshot settings;  // a command marker shows the command bar, which the program keeps
  const TestOfxPlugIns plugins;  // the video effects' cases
  const std::wstring work = WorkFolder(L"project round trip");
  const std::wstring clip = MediaFolder() + L"render_ntsc.dv";
  ASSERT_TRUE(FileExists(clip)) << Narrow(clip);
  const std::wstring made = work + L"clip.tav", resave = work + L"resave.js", edit = work + L"edit.js";
  // The second save goes to the file opened, so that the project's own path,
  // which the file stores, is the same in both; the first save is kept aside.
  const std::wstring saved = work + L"saved.tav", kept = work + L"first save.tav", done = work + L"done.tav";
  const std::wstring before = work + L"before" + kind.ext, after = work + L"after" + kind.ext;
  for (const std::wstring& out : {made, saved, kept, done, before, after}) DeleteFileW(out.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(clip), made));
  if (kind.inProcess.set) ASSERT_NO_FATAL_FAILURE(InProcess(made, kind.inProcess.set, true));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(resave, std::string(kPrelude) + kRenderAndSave + kSaveDone));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(edit, std::string(kPrelude) + kind.edits + kRenderAndSave));

  ASSERT_NO_FATAL_FAILURE(RunRenderingScriptUntilSaved(made, edit, before + L"|" + saved, saved));
  if (kind.settlesAtOpen) {
    ASSERT_NO_FATAL_FAILURE(RunRenderingScriptUntilSaved(saved, resave, after + L"|" + saved + L"|" + done, done));
    ASSERT_TRUE(DeleteFileW(done.c_str()));
  }
  ASSERT_TRUE(MoveFileW(saved.c_str(), kept.c_str()));
  ASSERT_TRUE(CopyFileW(kept.c_str(), saved.c_str(), TRUE));
  ASSERT_NO_FATAL_FAILURE(RunRenderingScriptUntilSaved(saved, resave, after + L"|" + saved + L"|" + done, done));

  EXPECT_EQ(FirstDifference(FileBytes(kept), FileBytes(saved)), -1)
      << "the file saved again differs from the first save at this byte";
  if (kind.inProcess.expect) ASSERT_NO_FATAL_FAILURE(InProcess(saved, kind.inProcess.expect, false));
  if (std::wstring(kind.ext) == L".wav") {
    const Sound heard = ReadWave(before), again = ReadWave(after);
    ASSERT_GT(heard.Frames(), 0);
    EXPECT_EQ(heard.rate, again.rate);
    EXPECT_EQ(heard.channels, again.channels);
    EXPECT_TRUE(heard.samples == again.samples) << "the project opened again sounds otherwise";
  } else {
    ASSERT_NO_FATAL_FAILURE(
        ExpectFramesMatch(after, before, {{kComparedFrames, "", "the project opened again"}}, kSamePicturePsnr, work));
  }
}

std::string CaseName(const ::testing::TestParamInfo<StoredKind>& info) {
  std::string name;
  bool wordStart = true;
  for (const char* c = info.param.what; *c; ++c) {
    const unsigned char letter = static_cast<unsigned char>(*c);
    if (std::isalnum(letter)) name += static_cast<char>(wordStart ? std::toupper(letter) : letter);
    wordStart = *c == ' ' || *c == '/';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EachStoredKind, ProjectRoundTripJourney, ::testing::ValuesIn(kKinds), CaseName);

}  // namespace
}  // namespace project_round_trip_journey
}  // namespace journey
