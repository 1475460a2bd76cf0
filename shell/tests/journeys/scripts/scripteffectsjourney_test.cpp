// Effects a script puts on, as a user runs the script from the command line:
// a project holds a generated medium (the tests' colour generator) on a
// video track; the script sets the generator's colour through its
// parameter object, saves the project as it is, then adds the test
// plug-ins' invert filter to the event, keyframes its mix at three frames
// and saves again (the filter taken from the plug-in tree's video effects). Both projects are rendered by tavro.exe to uncompressed
// AVIs, and at each keyframe's frame ffmpeg's decode of the one equals the
// invert filter computed here over the decode of the other, pixel for pixel
// (through the writer's studio-to-computer levels, which both renders pass).
// The other journeys here put effects on a medium's own chain, an event's
// fade-in and an upper track's compositing-mode chain, pin an event's
// effect to the front and make a generated medium from a generator's node,
// through the same command line, and reach a medium's, a track's and a
// fade-in's effects by their ids after the user undoes and redoes a script's
// removal of some of them; one meets the edges of a parameter filter's
// values and keyframes, and a second start reads them back from the save;
// one reads the filter's properties and tells it of changes.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "kernel/dib/qzvideolevels.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/media/generatedmedia.h"
#include "model/services/motiondata.h"
#include "model/services/trackmotion.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/pancrop/pancroppersist.h"
#include "motion/scripting/motionscripting.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotion/trackmotionpersist.h"
#include "motion/trackmotionmodelservice.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kColourGenerator[] = L"{Plume:net.tavro.test.colour}";
constexpr int64_t kSecond = 10000000;
constexpr int kWidth = 720, kHeight = 480;  // the program's new project: NTSC
constexpr int kLevelsStep = 1;  // the writer's rounding of the engine's values

// The keyframes: a frame of the 29.97 fps render and the mix there. No mix
// puts a channel on a rounding edge (a value of exactly n + 0.5).
struct MixKey {
  int frame;
  double mix;
};
constexpr MixKey kKeys[] = {{0, 0.25}, {12, 0.75}, {30, 1.0}};

int64_t FrameTime(int frame) { return static_cast<int64_t>(frame) * 1001 * kSecond / 30000; }


// The bytes a record's persist writes into a memory stream.
template <typename Persist>
std::vector<uint8_t> Stored(Persist persist) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return {};
  std::vector<uint8_t> bytes;
  if (SUCCEEDED(persist(stream))) {
    HGLOBAL memory = nullptr;
    GetHGlobalFromStream(stream, &memory);
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    const auto* data = static_cast<const uint8_t*>(GlobalLock(memory));
    bytes.assign(data, data + stat.cbSize.QuadPart);
    GlobalUnlock(memory);
  }
  stream->Release();
  return bytes;
}

void WriteText(const std::wstring& path, const std::string& text) {
  std::ofstream out(path.c_str(), std::ios::binary);
  out << text;
}

// An empty project saved by the program, then a 2 s generated medium on a
// video track of its own (with `upperLength`, first a track above it with an
// event of that length on the same medium), saved as `path`.
void MakeProject(const std::wstring& work, const std::wstring& path, int64_t upperLength = 0) {
  const std::wstring made = work + L"made.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(L"-SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u) << maker.Failure();
    ASSERT_TRUE(FileExists(made));
  }
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  QZMEDIA* media = nullptr;
  ASSERT_EQ(Project_CreateGeneratedMedia(project, kColourGenerator, 2 * kSecond, &media, -1), S_OK);
  for (const int64_t length : {upperLength, 2 * kSecond}) {
    if (length == 0) continue;
    QZTRACK* track = nullptr;
    ASSERT_EQ(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE), S_OK);
    QZEVENT* event = nullptr;
    ASSERT_EQ(Track_AddEvent(&event, project, track, 0, length), S_OK);
    QZTAKE pattern{};
    pattern.length = length;
    ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
  }
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// The test plug-ins beside the program, where it looks for OpenFX plug-ins
// while the journey runs (the generators in their folder of their own).
std::wstring ScriptFxPlugInsFolder() {
  const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
  return programFolder + L"..\\plumeengine\\OFX Video Plug-Ins";
}
// The scripting tests' own parameter filter, built beside the program.
std::wstring ScriptParameterPlugInsFolder() {
  const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
  return programFolder + L"..\\scripting\\OFX Script Plug-Ins";
}
struct ScriptFxPlugInPath {
  explicit ScriptFxPlugInPath(const std::wstring& plugIns, const std::wstring& more = L"") {
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH",
                            (plugIns + L";" + plugIns + L"\\Generators" + (more.empty() ? L"" : L";" + more)).c_str());
  }
  ~ScriptFxPlugInPath() { SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr); }
};

// The generator's colour, the plain project saved; then the invert filter
// with its three keyframes, and the project saved again.
std::string Script() {
  std::string keys;
  for (const MixKey& k : kKeys)
    keys += "p.SetValueAt(mix, " + std::to_string(FrameTime(k.frame)) + ", " + std::to_string(k.mix) + ");\r\n";
  return "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media;\r\n"
         "var args = Tavro.Arguments.split('|');\r\n"
         "function check(c, what) { if (!c) throw new Error(what); }\r\n"
         "var video = -1;\r\n"
         "for (var i = 0; i < P.TrackCount; ++i) if (P.TrackType(i) == 3) video = P.TrackId(i);\r\n"
         "check(video != -1 && T.EventCount(video) == 1, 'the video event');\r\n"
         "var event = T.EventId(video, 0);\r\n"
         "var g = M.GeneratorEffects(M.IdAt(0)), gp = g.Parameters(g.EffectId(0));\r\n"
         "gp.SetValue(gp.FindParameter('colour'), 0.2, 0.4, 0.6, 1.0);\r\n"
         "check(Tavro.SaveProjectAs(args[0]), 'the plain project');\r\n"
         // The filter as the plug-in tree lists it among the video effects.
         "var invert = Tavro.PlugIns(9).FindByIdString('{Plume:net.tavro.test.invert}');\r\n"
         "check(invert != null, 'the invert filter in the plug-in tree');\r\n"
         "var fx = E.Effects(video, event), a = fx.Add(invert);\r\n"
         "var p = fx.Parameters(a), mix = p.FindParameter('mix');\r\n" +
         keys +
         "check(p.KeyframeCount(mix) == 3, 'three keyframes');\r\n"
         // Held from each keyframe to the next: both fields of a keyframe's frame have its mix.
         "for (var k = 0; k < 3; ++k) p.Interpolation(mix, p.KeyframeId(mix, k)) = 6;\r\n"
         "check(Tavro.SaveProjectAs(args[1]), 'the project with the filter');\r\n";
}

// The writer's levels: the computer value of each studio value.
std::vector<uint8_t> StudioToFullTable() {
  std::vector<uint8_t> row(256 * 3);
  for (int v = 0; v < 256; ++v) row[v * 3] = row[v * 3 + 1] = row[v * 3 + 2] = static_cast<uint8_t>(v);
  QzLevels_StudioToFull(row.data(), static_cast<ptrdiff_t>(row.size()), 256, 1, 3);
  std::vector<uint8_t> table(256);
  for (int v = 0; v < 256; ++v) table[v] = row[v * 3];
  return table;
}

// The invert filter's channel: towards its inverse by mix, rounded.
uint8_t Inverted(int value, double mix) { return static_cast<uint8_t>(value + mix * (255 - 2 * value) + 0.5); }

// At the frame, ffmpeg's decode of `filtered` is the invert filter at the
// mix over the decode of `plain`, through the writer's levels.
void ExpectInverted(const std::wstring& plainOut, const std::wstring& filteredOut, int frame, double mix,
                    const std::wstring& work) {
  static const std::vector<uint8_t> levels = StudioToFullTable();
  const std::vector<uint8_t> base = DecodedRgbFrame(plainOut, frame, work);
  const std::vector<uint8_t> seen = DecodedRgbFrame(filteredOut, frame, work);
  ASSERT_EQ(base.size(), size_t(kWidth) * kHeight * 3) << "frame " << frame;
  ASSERT_EQ(seen.size(), base.size()) << "frame " << frame;
  int wrong = 0, changed = 0;
  for (size_t i = 0; i < base.size(); ++i) {
    // The studio values the writer turns into the plain frame's value, and
    // what the filter makes of each, as the writer writes it, within a step.
    std::set<int> expected;
    for (int s = 0; s < 256; ++s) {
      if (levels[s] != base[i]) continue;
      const int v = levels[Inverted(s, mix)];
      for (int d = -kLevelsStep; d <= kLevelsStep; ++d) expected.insert(v + d);
    }
    changed += seen[i] != base[i];
    if (!expected.count(seen[i]) && wrong++ < 3)
      ADD_FAILURE() << "frame " << frame << " byte " << i << ": " << int(seen[i]) << " over " << int(base[i])
                    << " at mix " << mix;
  }
  EXPECT_EQ(wrong, 0) << "frame " << frame;
  EXPECT_GT(changed, kWidth * kHeight) << "frame " << frame << ": the filter left the picture as it was";
  std::printf("invert at frame %d (mix %.2f): first pixel %d %d %d over %d %d %d\n", frame, mix, seen[0], seen[1],
              seen[2], base[0], base[1], base[2]);
}

TEST(ScriptEffectsJourney, AScriptKeyframesTheInvertFilterOnAnEventAndTheRenderIsTheFilterAtEachKeyframe) {
  const std::wstring work = WorkFolder(L"script effects");
  const std::wstring project = work + L"generated.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, project));
  // The colour generator and the invert filter where the program looks for OpenFX plug-ins.
  const std::wstring plugIns = ScriptFxPlugInsFolder();
  ASSERT_TRUE(FileExists(plugIns + L"\\invert.ofx") && FileExists(plugIns + L"\\Generators\\colour.ofx"));
  const ScriptFxPlugInPath plugInPath(plugIns);

  const std::wstring script = work + L"invert keys.js";
  const std::wstring plain = work + L"plain.tav", filtered = work + L"filtered.tav";
  WriteText(script, Script());
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(project) + L" -SCRIPTARGS:" + Quoted(plain + L"|" + filtered) + L" -SCRIPT:" +
                              Quoted(script)))
        << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
    ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
    ASSERT_TRUE(FileExists(filtered)) << "box: " << Narrow(program.BoxText(program.OpenBox()));
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ASSERT_TRUE(FileExists(plain));

  const std::wstring plainOut = work + L"plain.avi", filteredOut = work + L"filtered.avi";
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(plain, plainOut));
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(filtered, filteredOut));
  const ProbedVideo probed = ProbeVideo(filteredOut, work);
  ASSERT_EQ(probed.codec, "rawvideo") << probed.Describe();
  ASSERT_GT(probed.frames, kKeys[2].frame) << probed.Describe();

  for (const MixKey& key : kKeys) ExpectInverted(plainOut, filteredOut, key.frame, key.mix, work);
}

// Runs a script from the command line on the project; the script saves
// where its arguments say, and `saved` is there when it ran to its end.
void RunScriptOn(const std::wstring& project, const std::wstring& script, const std::wstring& arguments,
                 const std::wstring& saved) {
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(project) + L" -SCRIPTARGS:" + Quoted(arguments) + L" -SCRIPT:" + Quoted(script)))
      << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  ASSERT_TRUE(FileExists(saved)) << "box: " << Narrow(program.BoxText(program.OpenBox()));
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The media record's own chain and an event's transition chain a script
// fills: the invert filter on the medium plays on its event (the render is
// the filter over the render without it), the wipe lands on the event's
// fade-in, an effect of the event pinned to the front goes before an older
// one; wrong arguments give the script an error and change nothing; the
// saved project read back by a VBScript in a new run holds all three chains.
TEST(ScriptEffectsJourney, AScriptPutsTheInvertFilterOnAMediumAndAWipeOnAFadeInAndBothAreSavedAndRendered) {
  constexpr double kMix = 0.75;
  const std::wstring work = WorkFolder(L"script media effects");
  const std::wstring project = work + L"generated.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, project));
  const std::wstring plugIns = ScriptFxPlugInsFolder();
  ASSERT_TRUE(FileExists(plugIns + L"\\wipe.ofx"));
  const ScriptFxPlugInPath plugInPath(plugIns);

  const std::wstring plain = work + L"plain.tav", filtered = work + L"filtered.tav", checked = work + L"checked.tav";
  const std::wstring fill = work + L"media fx.js";
  WriteText(fill,
            "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media;\r\n"
            "var args = Tavro.Arguments.split('|');\r\n"
            "function check(c, what) { if (!c) throw new Error(what); }\r\n"
            "function fails(f, code, what) {\r\n"
            "  try { f(); } catch (e) { if ((e.number >>> 0) == code) return; throw new Error(what + ': ' + e.number); }\r\n"
            "  throw new Error(what + ': no failure');\r\n"
            "}\r\n"
            "var video = -1;\r\n"
            "for (var i = 0; i < P.TrackCount; ++i) if (P.TrackType(i) == 3) video = P.TrackId(i);\r\n"
            "var event = T.EventId(video, 0), medium = M.IdAt(0);\r\n"
            "var g = M.GeneratorEffects(medium), gp = g.Parameters(g.EffectId(0));\r\n"
            "gp.SetValue(gp.FindParameter('colour'), 0.2, 0.4, 0.6, 1.0);\r\n"
            "check(Tavro.SaveProjectAs(args[0]), 'the plain project');\r\n"
            "var INVERT = '{Plume:net.tavro.test.invert}', WIPE = '{Plume:net.tavro.test.wipe}';\r\n"
            "var fx = M.Effects(medium), fade = E.TransitionEffects(video, event, 7);\r\n"
            "fails(function () { fx.Add(WIPE); }, 0x80070057, 'a transition among the effects');\r\n"
            "fails(function () { fade.Add(INVERT); }, 0x80070057, 'an effect among the transitions');\r\n"
            "fails(function () { E.TransitionEffects(video, event, 9); }, 0x80070057, 'which 9');\r\n"
            "fails(function () { M.Effects(424242); }, 0x80004005, 'no such medium');\r\n"
            "check(fx.Count == 0 && fade.Count == 0, 'nothing added');\r\n"
            "var a = fx.Add(INVERT), p = fx.Parameters(a);\r\n"
            "p.SetValue(p.FindParameter('mix'), " + std::to_string(kMix) + ");\r\n"
            "fade.Add(WIPE);\r\n"
            // Two more on the event that leave its picture as it is: one bypassed, one at mix 0 pinned before it.
            "var ev = E.Effects(video, event), off = ev.Add(INVERT), none = ev.Add(INVERT);\r\n"
            "ev.Bypassed(off) = true;\r\n"
            "var np = ev.Parameters(none); np.SetValue(np.FindParameter('mix'), 0);\r\n"
            "ev.FrontPinned(none) = true;\r\n"
            "check(ev.FindIndex(none) == 0, 'pinned first');\r\n"
            "fails(function () { fx.FrontPinned(a) = true; }, 0x80004001, 'a media effect pinned');\r\n"
            "check(Tavro.SaveProjectAs(args[1]), 'the project with the effects');\r\n");
  const std::wstring check = work + L"media fx.vbs";
  WriteText(check,
            "Set T = Tavro.Track : Set E = Tavro.Event : Set M = Tavro.Media : Set P = Tavro.Project\r\n"
            "video = -1\r\n"
            "For i = 0 To P.TrackCount - 1\r\n"
            "  If P.TrackType(i) = 3 Then video = P.TrackId(i)\r\n"
            "Next\r\n"
            "ev = T.EventId(video, 0)\r\n"
            "Set fx = M.Effects(M.IdAt(0))\r\n"
            "If fx.Count <> 1 Then Err.Raise 5, , \"media effects\"\r\n"
            "If fx.PlugIn(fx.EffectId(0)) <> \"{Plume:net.tavro.test.invert}\" Then Err.Raise 5, , \"the invert filter\"\r\n"
            "Set fadeIn = E.TransitionEffects(video, ev, 7)\r\n"
            "If fadeIn.Count <> 1 Then Err.Raise 5, , \"the fade-in\"\r\n"
            "If fadeIn.PlugIn(fadeIn.EffectId(0)) <> \"{Plume:net.tavro.test.wipe}\" Then Err.Raise 5, , \"the wipe\"\r\n"
            "If E.TransitionEffects(video, ev, 8).Count <> 0 Then Err.Raise 5, , \"the fade-out\"\r\n"
            "Set own = E.Effects(video, ev)\r\n"
            "If own.Count <> 2 Then Err.Raise 5, , \"the event's effects\"\r\n"
            "id0 = own.EffectId(0) : id1 = own.EffectId(1)\r\n"
            "If Not own.FrontPinned(id0) Or own.Bypassed(id0) Then Err.Raise 5, , \"the pinned one first\"\r\n"
            "If own.FrontPinned(id1) Or Not own.Bypassed(id1) Then Err.Raise 5, , \"the bypassed one second\"\r\n"
            "If Not Tavro.SaveProjectAs(Tavro.Arguments) Then Err.Raise 5\r\n");
  ASSERT_NO_FATAL_FAILURE(RunScriptOn(project, fill, plain + L"|" + filtered, filtered));
  ASSERT_TRUE(FileExists(plain));
  ASSERT_NO_FATAL_FAILURE(RunScriptOn(filtered, check, checked, checked));

  const std::wstring plainOut = work + L"plain.avi", filteredOut = work + L"filtered.avi";
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(plain, plainOut));
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(filtered, filteredOut));
  ExpectInverted(plainOut, filteredOut, 30, kMix, work);
}

// The parameter filter's edges as a script meets them in tavro.exe: turning
// animation on gives one keyframe at 0 holding the static value, a choice
// past the options stores the last, an RGB component of 2.0 is 1.0 (and one
// below 0 is 0), and deleting the first keyframe is refused with S_FALSE
// (false to JScript) and keeps it. The saved project, opened by a second
// start of the program, holds what the first run was left with.
TEST(ScriptEffectsJourney, TheParameterFiltersEdgesAreWhatAScriptReadsAndTheSavedProjectKeeps) {
  const std::wstring work = WorkFolder(L"script parameters");
  const std::wstring project = work + L"generated.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, project));
  const std::wstring plugIns = ScriptFxPlugInsFolder(), parameters = ScriptParameterPlugInsFolder();
  ASSERT_TRUE(FileExists(parameters + L"\\params.ofx")) << Narrow(parameters);
  const ScriptFxPlugInPath plugInPath(plugIns, parameters);
  const std::string prelude =
      "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, S = 10000000, video = -1, seen = [];\r\n"
      "var args = Tavro.Arguments.split('|');\r\n"
      "function check(c, what) { if (!c) throw new Error(what); }\r\n"
      "function near(v) { return Math.round(v * 10000) / 10000; }\r\n"
      "for (var i = 0; i < P.TrackCount; ++i) if (P.TrackType(i) == 3) video = P.TrackId(i);\r\n"
      "var fx = E.Effects(video, T.EventId(video, 0));\r\n";
  // What a run read goes into the title of a new project of its own, which
  // this process opens (it loads no plug-ins, so it cannot open the filter's).
  const std::string report =
      "check(Tavro.NewProject(false), 'the report');\r\n"
      "P.Summary(0) = seen.join(' ');\r\n"
      "check(Tavro.SaveProjectAs(args[1]), 'the report saved');\r\n";
  const std::string names =
      "var mode = p.FindParameter('mode'), tint = p.FindParameter('tint'), mix = p.FindParameter('mix');\r\n";
  const std::wstring edges = work + L"edges.js", readBack = work + L"read back.js";
  const std::wstring edited = work + L"edited.tav", reopened = work + L"reopened.tav";
  const std::wstring editsSeen = work + L"edits seen.tav", reopenedSeen = work + L"reopened seen.tav";
  WriteText(edges, prelude +
                       "var p = fx.Parameters(fx.Add('{Plume:net.tavro.test.params}'));\r\n" + names +
                       "p.SetValue(mix, 0.4);\r\n"
                       "check(!p.Animated(mix) && p.KeyframeCount(mix) == 0, 'a static value');\r\n"
                       "p.Animated(mix) = true;\r\n"
                       "var first = p.KeyframeId(mix, 0);\r\n"
                       "seen.push(p.KeyframeCount(mix), p.KeyframeTime(mix, first), near(p.KeyValue(mix, first)));\r\n"
                       "p.SetValue(mode, 7);\r\n"
                       "seen.push(p.Value(mode));\r\n"
                       "p.SetValue(tint, 2.0, 0.3, -1);\r\n"
                       "seen.push(near(p.Value(tint, 0)), near(p.Value(tint, 1)), near(p.Value(tint, 2)));\r\n"
                       "p.SetValueAt(mix, S, 0.9);\r\n"
                       "seen.push(p.DeleteKeyframe(mix, first), p.KeyframeCount(mix));\r\n"
                       "check(Tavro.SaveProjectAs(args[0]), 'saved');\r\n" + report);
  WriteText(readBack, prelude +
                          "check(fx.Count == 1 && fx.PlugIn(fx.EffectId(0)) == '{Plume:net.tavro.test.params}', "
                          "'the parameter filter');\r\n"
                          "var p = fx.Parameters(fx.EffectId(0));\r\n" + names +
                          "seen.push(p.Animated(mix), p.KeyframeCount(mix));\r\n"
                          "for (var k = 0; k < p.KeyframeCount(mix); ++k) {\r\n"
                          "  var id = p.KeyframeId(mix, k);\r\n"
                          "  seen.push(Math.round(p.KeyframeTime(mix, id) / 100000), near(p.KeyValue(mix, id)));\r\n"
                          "}\r\n"
                          "seen.push(p.Value(mode), near(p.Value(tint, 0)), near(p.Value(tint, 1)), near(p.Value(tint, 2)));\r\n"
                          "check(Tavro.SaveProjectAs(args[0]), 'saved');\r\n" + report);
  ASSERT_NO_FATAL_FAILURE(RunScriptOn(project, edges, edited + L"|" + editsSeen, editsSeen));
  // One keyframe at 0 of 0.4; the choice 2 (the last of three); the tint
  // (1, 0.3, 0); the first keyframe not deleted, two keyframes.
  const ProjectSeen first = ReadProject(editsSeen);
  ASSERT_TRUE(SUCCEEDED(first.opened)) << std::hex << first.opened;
  EXPECT_EQ(first.title, L"1 0 0.4 2 1 0.3 0 false 2");
  ASSERT_NO_FATAL_FAILURE(RunScriptOn(edited, readBack, reopened + L"|" + reopenedSeen, reopenedSeen));
  // Animated, keyframes at 0 s (0.4) and 1 s (0.9, in hundredths of a second), then the choice and the tint.
  const ProjectSeen second = ReadProject(reopenedSeen);
  ASSERT_TRUE(SUCCEEDED(second.opened)) << std::hex << second.opened;
  EXPECT_EQ(second.title, L"true 2 0 0.4 100 0.9 2 1 0.3 0");
}

// A script reads the parameter filter's description through its node in
// the plug-in tree, as the program installed it: its parameters' names in
// the plug-in's order, their defaults and choice texts as the plug-in
// defines them (scripting/tests/plugins/params.cpp), and a change refused
// as access denied.
TEST(ScriptPlugInDescriptionJourney, AScriptReadsAPlugInsParametersAsThePlugInDefinesThemFromItsNode) {
  const std::wstring work = WorkFolder(L"script plug-in description");
  const std::wstring project = work + L"generated.tav", saved = work + L"described.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, project));
  const std::wstring parameters = ScriptParameterPlugInsFolder();
  ASSERT_TRUE(FileExists(parameters + L"\\params.ofx")) << Narrow(parameters);
  const ScriptFxPlugInPath plugInPath(ScriptFxPlugInsFolder(), parameters);
  const std::wstring script = work + L"description.js";
  WriteText(script,
            "var D = 'OfxParamPropDefault', seen = [];\r\n"
            "try {\r\n"
            "var d = Tavro.PlugIns(9).FindByIdString('{Plume:net.tavro.test.params}').Parameters;\r\n"
            "seen.push(d.ParameterCount);\r\n"
            "for (var i = 0; i < d.ParameterCount; ++i) seen.push(d.ParameterName(i));\r\n"
            "var mode = d.FindParameter('mode'), tint = d.FindParameter('tint'), size = d.FindParameter('size');\r\n"
            "var title = d.FindParameter('title'), mix = d.FindParameter('mix');\r\n"
            "seen.push(d.DoubleProperty(tint, D, 0), d.DoubleProperty(tint, D, 2), d.IntProperty(size, D, 0),\r\n"
            "          d.IntProperty(size, D, 1), d.StringProperty(title, D, 0), d.DoubleProperty(mix, D, 0),\r\n"
            "          d.StringProperty(mode, 'OfxParamPropChoiceOption', 2));\r\n"
            "try { d.SetValue(mix, 0.5); seen.push('changed'); } catch (x) { seen.push((x.number >>> 0).toString(16)); }\r\n"
            "} catch (x) { seen.push('failed after ' + seen.length + ': ' + (x.number >>> 0).toString(16)); }\r\n"
            // The report goes into a new project's title (this process, with no
            // plug-ins, cannot open the generated medium's project).
            "if (!Tavro.NewProject(false)) throw new Error('the report');\r\n"
            "Tavro.Project.Summary(0) = seen.join(' ');\r\n"
            "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n");
  ASSERT_NO_FATAL_FAILURE(RunScriptOn(project, script, saved, saved));
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << std::hex << seen.opened;
  EXPECT_EQ(seen.title, L"7 mode tint size title flip mix seen 0.5 0.5 10 20 none 0.25 Glow 80070005");
}

// A script reads the parameter filter's OpenFX properties by name and tells
// the plug-in of its changes: the filter shows a change of its mode in its
// "seen" parameter (the mode plus one) only once it is told, of that
// parameter or of all; the saved project, opened again by a second run,
// holds what the plug-in made of it.
TEST(ScriptEffectsJourney, AScriptReadsTheFiltersPropertiesAndThePlugInHearsOfTheChangesItIsToldOf) {
  const std::wstring work = WorkFolder(L"script properties");
  const std::wstring project = work + L"generated.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, project));
  const std::wstring parameters = ScriptParameterPlugInsFolder();
  ASSERT_TRUE(FileExists(parameters + L"\\params.ofx")) << Narrow(parameters);
  const ScriptFxPlugInPath plugInPath(ScriptFxPlugInsFolder(), parameters);
  const std::string prelude =
      "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, video = -1, seen = [];\r\n"
      "var args = Tavro.Arguments.split('|');\r\n"
      "function check(c, what) { if (!c) throw new Error(what); }\r\n"
      "function code(f) { try { f(); } catch (e) { return (e.number >>> 0).toString(16); } return 'none'; }\r\n"
      "for (var i = 0; i < P.TrackCount; ++i) if (P.TrackType(i) == 3) video = P.TrackId(i);\r\n"
      "var fx = E.Effects(video, T.EventId(video, 0));\r\n";
  const std::string names =
      "var mode = p.FindParameter('mode'), size = p.FindParameter('size'), mix = p.FindParameter('mix');\r\n"
      "var told = p.FindParameter('seen');\r\n";
  // What a run read goes into the title of a new project of its own.
  const std::string report =
      "check(Tavro.NewProject(false), 'the report');\r\n"
      "P.Summary(0) = seen.join(' ');\r\n"
      "check(Tavro.SaveProjectAs(args[1]), 'the report saved');\r\n";
  const std::wstring tell = work + L"tell.js", readBack = work + L"read back.js";
  const std::wstring edited = work + L"edited.tav", reopened = work + L"reopened.tav";
  const std::wstring editsSeen = work + L"edits seen.tav", reopenedSeen = work + L"reopened seen.tav";
  WriteText(tell, prelude +
                      "var p = fx.Parameters(fx.Add('{Plume:net.tavro.test.params}'));\r\n" + names +
                      "seen.push(p.StringProperty(mode, 'OfxParamPropChoiceOption', 2), "
                      "p.IntProperty(size, 'OfxParamPropMax', 1), p.DoubleProperty(mix, 'OfxParamPropDefault', 0));\r\n"
                      "seen.push(code(function () { p.StringProperty(mode, 'OfxParamPropChoiceOption', 3); }), "
                      "code(function () { p.DoubleProperty(mix, 'NoSuchProperty', 0); }));\r\n"
                      "p.SetValue(mode, 1);\r\n"
                      "seen.push(p.Value(told));\r\n"
                      "p.ParameterChanged(mode);\r\n"
                      "seen.push(p.Value(told));\r\n"
                      "p.SetValue(mode, 2);\r\n"
                      "p.ParameterChanged(mix);\r\n"
                      "seen.push(p.Value(told));\r\n"
                      "p.AllParametersChanged();\r\n"
                      "seen.push(p.Value(told));\r\n"
                      "check(Tavro.SaveProjectAs(args[0]), 'saved');\r\n" + report);
  WriteText(readBack, prelude +
                          "var p = fx.Parameters(fx.EffectId(0));\r\n" + names +
                          "seen.push(p.Value(mode), p.Value(told));\r\n"
                          "check(Tavro.SaveProjectAs(args[0]), 'saved');\r\n" + report);
  ASSERT_NO_FATAL_FAILURE(RunScriptOn(project, tell, edited + L"|" + editsSeen, editsSeen));
  // The third option, the second component's maximum, the default; past the
  // options and no such property E_INVALIDARG; then what the filter
  // shows: nothing before it is told, the mode 1 once told of it, not a
  // change of another parameter, the mode 2 once told of all.
  const ProjectSeen first = ReadProject(editsSeen);
  ASSERT_TRUE(SUCCEEDED(first.opened)) << std::hex << first.opened;
  EXPECT_EQ(first.title, L"Glow 100 0.25 80070057 80070057 0 2 2 3");
  ASSERT_NO_FATAL_FAILURE(RunScriptOn(edited, readBack, reopened + L"|" + reopenedSeen, reopenedSeen));
  const ProjectSeen second = ReadProject(reopenedSeen);
  ASSERT_TRUE(SUCCEEDED(second.opened)) << std::hex << second.opened;
  EXPECT_EQ(second.title, L"2 3");
}

// A compositor plug-in a script puts on the upper track's compositing-mode
// chain (in the custom mode) composites it: the test plug-ins' subtract of
// the same medium from itself is black where both tracks play, the medium
// as it is after the upper event ends.
TEST(ScriptEffectsJourney, AScriptsCompositorOnTheUpperTrackSubtractsItFromThePictureBeneath) {
  constexpr int kBoth = 15, kBeneathOnly = 45;  // frames: the upper event lasts one second
  const std::wstring work = WorkFolder(L"script compositor");
  const std::wstring project = work + L"two tracks.tav", saved = work + L"composited.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, project, kSecond));
  const std::wstring plugIns = ScriptFxPlugInsFolder();
  ASSERT_TRUE(FileExists(plugIns + L"\\subtract.ofx"));
  const ScriptFxPlugInPath plugInPath(plugIns);
  const std::wstring script = work + L"compositor.js";
  WriteText(script,
            "var P = Tavro.Project, T = Tavro.Track, M = Tavro.Media, upper = -1;\r\n"
            "function check(c, what) { if (!c) throw new Error(what); }\r\n"
            "for (var i = P.TrackCount - 1; i >= 0; --i) if (P.TrackType(i) == 3) upper = P.TrackId(i);\r\n"
            "var g = M.GeneratorEffects(M.IdAt(0)), gp = g.Parameters(g.EffectId(0));\r\n"
            "gp.SetValue(gp.FindParameter('colour'), 0.2, 0.4, 0.6, 1.0);\r\n"
            "var c = T.CompositeModeEffects(upper), refused = false;\r\n"
            "try { c.Add('{Plume:net.tavro.test.invert}'); } catch (e) { refused = (e.number >>> 0) == 0x80070057; }\r\n"
            "check(refused && c.Count == 0, 'an effect is no compositor');\r\n"
            "T.SetCompositingMode(upper, 1);\r\n"
            "c.Add('{Plume:net.tavro.test.subtract}');\r\n"
            "check(c.Count == 1 && T.ParentCompositeEffects(upper).Count == 0, 'the compositor');\r\n"
            "check(Tavro.SaveProjectAs(Tavro.Arguments), 'saved');\r\n");
  ASSERT_NO_FATAL_FAILURE(RunScriptOn(project, script, saved, saved));
  const std::wstring rendered = work + L"composited.avi";
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(saved, rendered));
  const std::vector<uint8_t> both = DecodedRgbFrame(rendered, kBoth, work);
  const std::vector<uint8_t> beneath = DecodedRgbFrame(rendered, kBeneathOnly, work);
  ASSERT_EQ(both.size(), size_t(kWidth) * kHeight * 3);
  ASSERT_EQ(beneath.size(), both.size());
  int lit = 0, dark = 0;
  for (size_t i = 0; i < both.size(); ++i) {
    lit += both[i] > kLevelsStep;
    dark += beneath[i] <= kLevelsStep + 16;
  }
  EXPECT_EQ(lit, 0) << "the medium less itself is black; first pixel " << int(both[0]) << " " << int(both[1]) << " "
                    << int(both[2]);
  // Every channel of the colour (0.2, 0.4, 0.6) stays well above black beneath alone.
  EXPECT_EQ(dark, 0) << "first pixel " << int(beneath[0]) << " " << int(beneath[1]) << " "
                                    << int(beneath[2]);
}

// A generated medium a script makes from the colour generator's node in the
// plug-in tree: the path the node names, added as media, plays in place of
// the project's own medium of that generator (made by the program's own
// code), set to the same colour; both renders are the same frames.
TEST(ScriptEffectsJourney, AScriptMakesAGeneratedMediumFromTheGeneratorsNodeAndItPlaysAsTheProgramsOwn) {
  const std::wstring work = WorkFolder(L"script generated media");
  const std::wstring project = work + L"generated.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, project));
  const std::wstring plugIns = ScriptFxPlugInsFolder();
  const ScriptFxPlugInPath plugInPath(plugIns);
  const std::wstring script = work + L"generated media.js";
  const std::wstring own = work + L"own.tav", made = work + L"scripted.tav";
  WriteText(script,
            "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media, S = 10000000;\r\n"
            "var args = Tavro.Arguments.split('|');\r\n"
            "function check(c, what) { if (!c) throw new Error(what); }\r\n"
            "function colour(m) {\r\n"
            "  var g = M.GeneratorEffects(m), p = g.Parameters(g.EffectId(0));\r\n"
            "  check(g.Count == 1 && g.PlugIn(g.EffectId(0)) == '{Plume:net.tavro.test.colour}', 'the generator');\r\n"
            "  p.SetValue(p.FindParameter('colour'), 0.2, 0.4, 0.6, 1.0);\r\n"
            "}\r\n"
            "var video = -1;\r\n"
            "for (var i = 0; i < P.TrackCount; ++i) if (P.TrackType(i) == 3) video = P.TrackId(i);\r\n"
            "colour(M.IdAt(0));\r\n"
            "check(Tavro.SaveProjectAs(args[0]), 'the project with its own medium');\r\n"
            "var node = Tavro.PlugIns(13).FindByIdString('{Plume:net.tavro.test.colour}');\r\n"
            "var path = node.MediaPath, m = M.Add(path);\r\n"
            "check(m > 0 && M.Path(m) == path && path != node.MediaPath, 'the new medium ' + path);\r\n"
            "colour(m);\r\n"
            "T.DeleteEvent(video, T.EventId(video, 0));\r\n"
            "var e = T.AddEvent(video, 0, 2 * S);\r\n"
            "E.AddTake(video, e, path);\r\n"
            "check(Tavro.SaveProjectAs(args[1]), 'the project with the new medium');\r\n");
  ASSERT_NO_FATAL_FAILURE(RunScriptOn(project, script, own + L"|" + made, made));
  const std::wstring ownOut = work + L"own.avi", madeOut = work + L"scripted.avi";
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(own, ownOut));
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(made, madeOut));
  for (const int frame : {0, 45}) {
    const std::vector<uint8_t> want = DecodedRgbFrame(ownOut, frame, work);
    const std::vector<uint8_t> got = DecodedRgbFrame(madeOut, frame, work);
    ASSERT_EQ(want.size(), size_t(kWidth) * kHeight * 3) << "frame " << frame;
    EXPECT_TRUE(got == want) << "frame " << frame << " differs";
    EXPECT_GT(want[0] + want[1] + want[2], 0) << "frame " << frame << " is black";
  }
}

// The chains a script fills as the user keeps working: a script puts two
// effects on the medium's own chain, the track's chain and the event's
// fade-in, the newer in front of the older; a second script removes the
// older ones; the user undoes that (Ctrl+Z), redoes it (Ctrl+Y) and undoes it
// again. A third script then reaches every effect by the id it had: the
// values it reads are the ones it set on that effect, and what it sets lands
// there; the saved project, read by a VBScript in a new run, holds the
// values at the effects' places.
constexpr const char* kChainsPrelude =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media;\r\n"
    "var args = Tavro.Arguments.split('|');\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "var video = -1;\r\n"
    "for (var i = 0; i < P.TrackCount; ++i) if (P.TrackType(i) == 3) video = P.TrackId(i);\r\n"
    "var event = T.EventId(video, 0), INVERT = '{Plume:net.tavro.test.invert}', WIPE = '{Plume:net.tavro.test.wipe}';\r\n"
    "var chains = [M.Effects(M.IdAt(0)), T.Effects(video), E.TransitionEffects(video, event, 7)];\r\n"
    "var kinds = [INVERT, INVERT, WIPE];\r\n"
    "function mix(fx, id) { var p = fx.Parameters(id); return p.Value(p.FindParameter('mix')); }\r\n"
    "function setMix(fx, id, v) { var p = fx.Parameters(id); p.SetValue(p.FindParameter('mix'), v); }\r\n"
    // The ids of the first script: the older and the newer of each chain.
    "function ids(i) { var pair = P.Summary(0).split(';')[i].split(','); return {older: +pair[0], newer: +pair[1]}; }\r\n";

TEST(ScriptEffectsJourney, AScriptsEffectObjectsReachTheirEffectsAfterTheUserUndoesAndRedoesARemoval) {
  const std::wstring work = WorkFolder(L"script effects undo");
  const std::wstring project = work + L"generated.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, project));
  const std::wstring plugIns = ScriptFxPlugInsFolder();
  const ScriptFxPlugInPath plugInPath(plugIns);
  const std::string prelude = kChainsPrelude;
  const std::wstring fill = work + L"fill.js", remove = work + L"remove.js", count = work + L"count.js",
                     reach = work + L"reach.js", verify = work + L"verify.vbs";
  WriteText(fill, prelude +
                      "var made = [];\r\n"
                      "for (var i = 0; i < 3; ++i) {\r\n"
                      "  var fx = chains[i], a = fx.Add(kinds[i]), n = fx.Add(kinds[i], 0);\r\n"
                      "  check(n > a && fx.FindIndex(n) == 0, 'the newer in front ' + i);\r\n"
                      "  if (kinds[i] == INVERT) { setMix(fx, a, 0.25); setMix(fx, n, 0.5); }\r\n"
                      "  made.push(a + ',' + n);\r\n"
                      "}\r\n"
                      "P.Summary(0) = made.join(';');\r\n");
  WriteText(remove, prelude + "for (var i = 0; i < 3; ++i) { chains[i].Remove(ids(i).older); check(chains[i].Count == 1, 'removed'); }\r\n");
  // Saves as its first path when every chain holds the count its arguments
  // name (the keys typed before it have run), else as its second.
  WriteText(count, prelude +
                       "var all = true;\r\n"
                       "for (var i = 0; i < 3; ++i) all = all && chains[i].Count == +args[2];\r\n"
                       "Tavro.SaveProjectAs(args[all ? 0 : 1]);\r\n");
  WriteText(reach, prelude +
                       "for (var i = 0; i < 3; ++i) {\r\n"
                       "  var fx = chains[i], id = ids(i);\r\n"
                       "  check(fx.Count == 2 && fx.FindIndex(id.older) == 1 && fx.FindIndex(id.newer) == 0, 'places ' + i);\r\n"
                       "  check(fx.PlugIn(id.older) == kinds[i] && !fx.Bypassed(id.older), 'the older ' + i);\r\n"
                       "  if (kinds[i] == INVERT) {\r\n"
                       "    check(mix(fx, id.older) == 0.25 && mix(fx, id.newer) == 0.5, 'each its own mix ' + i);\r\n"
                       "    setMix(fx, id.older, 1.0);\r\n"
                       "  }\r\n"
                       "  fx.Bypassed(id.older) = true;\r\n"
                       "}\r\n"
                       "check(Tavro.SaveProjectAs(args[0]), 'saved');\r\n");
  WriteText(verify,
            "Set P = Tavro.Project : Set T = Tavro.Track : Set E = Tavro.Event : Set M = Tavro.Media\r\n"
            "video = -1\r\n"
            "For i = 0 To P.TrackCount - 1\r\n"
            "  If P.TrackType(i) = 3 Then video = P.TrackId(i)\r\n"
            "Next\r\n"
            "Function MixOf(fx, id)\r\n"
            "  Set p = fx.Parameters(id) : MixOf = p.Value(p.FindParameter(\"mix\"))\r\n"
            "End Function\r\n"
            "chains = Array(M.Effects(M.IdAt(0)), T.Effects(video), E.TransitionEffects(video, T.EventId(video, 0), 7))\r\n"
            "For i = 0 To 2\r\n"
            "  Set fx = chains(i)\r\n"
            "  If fx.Count <> 2 Then Err.Raise 5, , \"count \" & i\r\n"
            "  front = fx.EffectId(0) : back = fx.EffectId(1)\r\n"
            "  If fx.Bypassed(front) Or Not fx.Bypassed(back) Then Err.Raise 5, , \"the bypass on the older \" & i\r\n"
            "  If i < 2 Then\r\n"
            "    If MixOf(fx, front) <> 0.5 Or MixOf(fx, back) <> 1 Then Err.Raise 5, , \"the mix on the older \" & i\r\n"
            "  End If\r\n"
            "Next\r\n"
            "If Not Tavro.SaveProjectAs(Tavro.Arguments) Then Err.Raise 5\r\n");

  const std::wstring filled = work + L"filled.tav", reached = work + L"reached.tav", verified = work + L"verified.tav";
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(project) + L" -SCRIPTARGS:" + Quoted(filled) + L" -SCRIPT:" + Quoted(fill)))
        << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
    ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
    // The counts after each key, probed until the key has run.
    int probes = 0;
    auto waitForCount = [&](int effects, const std::wstring& saved = std::wstring()) {
      return program.WaitUntil([&] {
        const std::wstring probe = work + L"probe." + std::to_wstring(++probes);
        const std::wstring yes = saved.empty() ? probe + L".tav" : saved, no = probe + L".no.tav";
        if (program.HandOver(L"-SCRIPTARGS:" + Quoted(yes + L"|" + no + L"|" + std::to_wstring(effects)) +
                             L" -SCRIPT:" + Quoted(count)) != 0u)
          return false;
        return program.WaitUntil([&] { return FileExists(yes) || FileExists(no); }) && FileExists(yes);
      });
    };
    ASSERT_STEP(waitForCount(2, filled), program) << Narrow(program.BoxText(program.OpenBox()));
    ASSERT_STEP(program.HandOverAndWait(L"-SCRIPT:" + Quoted(remove)), program);
    ASSERT_STEP(waitForCount(1), program) << "the removal";
    program.PressKeys({VK_CONTROL, 'Z'});
    ASSERT_STEP(waitForCount(2), program) << "undone";
    program.PressKeys({VK_CONTROL, 'Y'});
    ASSERT_STEP(waitForCount(1), program) << "redone";
    program.PressKeys({VK_CONTROL, 'Z'});
    ASSERT_STEP(waitForCount(2), program) << "undone again";
    ASSERT_STEP(program.HandOverAndWait(L"-SCRIPTARGS:" + Quoted(reached) + L" -SCRIPT:" + Quoted(reach)), program);
    ASSERT_STEP(program.WaitUntil([&] { return FileExists(reached); }), program)
        << Narrow(program.BoxText(program.OpenBox()));
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ASSERT_NO_FATAL_FAILURE(RunScriptOn(reached, verify, verified, verified));
}

// Pan/crop and track motion keyframes (a shadow keyframe with its blur,
// intensity and colour among them) a script edits in tavro.exe: the
// saved project holds the records that the same edits through the motion
// subsystem's own scripting objects make of the project as it was, byte for
// byte.
TEST(ScriptEffectsJourney, PanCropAndTrackMotionKeyframesAScriptEditsAreStoredAsTheSameEditsMadeDirectly) {
  const std::wstring work = WorkFolder(L"script motion");
  const std::wstring project = work + L"generated.tav", saved = work + L"moved.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, project));
  const std::wstring script = work + L"motion keys.js";
  WriteText(script,
            "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, S = 10000000, video = -1;\r\n"
            "for (var i = 0; i < P.TrackCount; ++i) if (P.TrackType(i) == 3) video = P.TrackId(i);\r\n"
            "var pc = E.PanCrop(video, T.EventId(video, 0)), k = pc.AddKeyframe(S);\r\n"
            "pc.Move(k, 36, -20); pc.Rotate(k, 0.25); pc.Smoothness(k) = 0.5;\r\n"
            "var m = T.Motion(video), id = m.AddKeyframe(0, S / 2);\r\n"
            "m.Box(0, id, 0) = -40; m.Box(0, id, 1) = 24; m.Curve(0, id) = 1;\r\n"
            "m.RowOn(1) = true;\r\n"
            "var sh = m.AddKeyframe(1, S / 2);\r\n"
            "m.Blur(1, sh) = 0.3; m.Intensity(1, sh) = 0.6; m.Color(1, sh) = 0xFF204080;\r\n"
            "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n");
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(project) + L" -SCRIPTARGS:" + Quoted(saved) + L" -SCRIPT:" + Quoted(script)))
        << program.Failure();
    ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
    ASSERT_TRUE(FileExists(saved)) << "box: " << Narrow(program.BoxText(program.OpenBox()));
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ModelServices_SetMotionData(PanCrop_MotionDataService());
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  struct ClearServices {
    ~ClearServices() {
      ModelServices_SetMotionData(nullptr);
      ModelServices_SetTrackMotion(nullptr);
    }
  } clearServices;
  auto firstVideo = [](QZPROJECT* p, QZTRACK** track) {
    for (int i = 0; i < p->tracks->count; ++i)
      if ((*track = *QzList_Item<QZTRACK*>(p->tracks, i))->type == QZTRACK_VIDEO) return i;
    return -1;
  };
  // The same edits, made directly on the project as it was.
  QZPROJECT* direct = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(project.c_str(), &direct, FALSE)) && direct);
  QZTRACK* directTrack = nullptr;
  const int index = firstVideo(direct, &directTrack);
  ASSERT_GE(index, 0);
  QZEVENT* directEvent = *QzList_Item<QZEVENT*>(directTrack->events, 0);
  IQzScriptPanCrop* panCrop = nullptr;
  ASSERT_EQ(PanCropScript_Create(directEvent, &panCrop), S_OK);
  int32_t k = -1;
  EXPECT_EQ(panCrop->AddKeyframe(0, kSecond, &k), S_OK);
  EXPECT_EQ(panCrop->Move(0, k, 36, -20), S_OK);
  EXPECT_EQ(panCrop->Rotate(0, k, 0.25), S_OK);
  EXPECT_EQ(panCrop->SetSmoothness(0, k, 0.5f), S_OK);
  panCrop->Release();
  IQzScriptTrackMotion* motion = nullptr;
  ASSERT_EQ(TrackMotionScript_Create(direct, index, &motion), S_OK);
  int32_t id = 0;
  EXPECT_EQ(motion->AddKeyframe(0, kSecond / 2, &id), S_OK);
  EXPECT_EQ(motion->SetBoxValue(0, id, 0, -40), S_OK);
  EXPECT_EQ(motion->SetBoxValue(0, id, 1, 24), S_OK);
  EXPECT_EQ(motion->SetCurve(0, id, 1), S_OK);
  int32_t shadow = 0;
  EXPECT_EQ(motion->SetRowOn(1, 1), S_OK);
  EXPECT_EQ(motion->AddKeyframe(1, kSecond / 2, &shadow), S_OK);
  EXPECT_EQ(motion->SetFxValue(1, shadow, kScriptFxBlur, 0.3), S_OK);
  EXPECT_EQ(motion->SetFxValue(1, shadow, kScriptFxIntensity, 0.6), S_OK);
  const float rgba[4] = {0x20 / 255.0f, 0x40 / 255.0f, 0x80 / 255.0f, 1.0f};
  EXPECT_EQ(motion->SetFxColour(1, shadow, rgba), S_OK);
  motion->Release();

  QZPROJECT* scripted = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &scripted, FALSE)) && scripted);
  QZTRACK* scriptedTrack = nullptr;
  ASSERT_GE(firstVideo(scripted, &scriptedTrack), 0);
  QZEVENT* scriptedEvent = *QzList_Item<QZEVENT*>(scriptedTrack->events, 0);
  const std::vector<uint8_t> want = Stored([&](IStream* s) {
    return PanCropStore_Persist(&directEvent->video.panCrop, s, kPanCropPartsAll);
  });
  const std::vector<uint8_t> got = Stored([&](IStream* s) {
    return PanCropStore_Persist(&scriptedEvent->video.panCrop, s, kPanCropPartsAll);
  });
  EXPECT_FALSE(want.empty());
  EXPECT_TRUE(got == want) << "the pan/crop records differ (" << got.size() << " and " << want.size() << " bytes)";
  const void* wantMotion = directTrack->video.blocks[0].motion;
  const void* gotMotion = scriptedTrack->video.blocks[0].motion;
  ASSERT_TRUE(wantMotion && gotMotion);
  EXPECT_TRUE(Stored([&](IStream* s) { return TrackMotion_Persist(static_cast<const TrackMotionData*>(gotMotion), s); }) ==
              Stored([&](IStream* s) { return TrackMotion_Persist(static_cast<const TrackMotionData*>(wantMotion), s); }))
      << "the track motion records differ";
  Project_Destroy(scripted, TRUE, FALSE);
  Project_Destroy(direct, TRUE, FALSE);
}

}  // namespace
}  // namespace journey
