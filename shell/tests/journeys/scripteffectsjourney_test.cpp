// Effects a script puts on, as a user runs the script from the command line:
// a project holds a generated medium (the tests' colour generator) on a
// video track; the script sets the generator's colour through its
// parameter object, saves the project as it is, then adds the test
// plug-ins' invert filter to the event, keyframes its mix at three frames
// and saves again (the filter taken from the plug-in tree's video effects). Both projects are rendered by tavro.exe to uncompressed
// AVIs, and at each keyframe's frame ffmpeg's decode of the one equals the
// invert filter computed here over the decode of the other, pixel for pixel
// (through the writer's studio-to-computer levels, which both renders pass).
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
#include "shell/tests/journeys/framepeer.h"
#include "shell/tests/journeys/runningprogram.h"
#include "shell/tests/journeys/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kColourGenerator[] = L"{Plume:net.tavro.test.colour}";
constexpr int64_t kScriptEffectsJourneySecond = 10000000;
constexpr int kWidth = 720, kHeight = 480;  // the program's new project: NTSC
constexpr int kLevelsStep = 1;  // the writer's rounding of the engine's values

// The keyframes: a frame of the 29.97 fps render and the mix there. No mix
// puts a channel on a rounding edge (a value of exactly n + 0.5).
struct MixKey {
  int frame;
  double mix;
};
constexpr MixKey kKeys[] = {{0, 0.25}, {12, 0.75}, {30, 1.0}};

int64_t FrameTime(int frame) { return static_cast<int64_t>(frame) * 1001 * kScriptEffectsJourneySecond / 30000; }

std::wstring ScriptEffectsJourneyQuoted(const std::wstring& path) { return L"\"" + path + L"\""; }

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

void ScriptEffectsJourneyWriteText(const std::wstring& path, const std::string& text) {
  std::ofstream out(path.c_str(), std::ios::binary);
  out << text;
}

// An empty project saved by the program, then a 2 s generated medium on a
// video track of its own, saved as `path`.
void MakeProject(const std::wstring& work, const std::wstring& path) {
  const std::wstring made = work + L"made.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(L"-SAVEAS:" + ScriptEffectsJourneyQuoted(made) + L" -EXIT")) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u) << maker.Failure();
    ASSERT_TRUE(FileExists(made));
  }
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  QZMEDIA* media = nullptr;
  ASSERT_EQ(Project_CreateGeneratedMedia(project, kColourGenerator, 2 * kScriptEffectsJourneySecond, &media, -1), S_OK);
  QZTRACK* track = nullptr;
  ASSERT_EQ(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE), S_OK);
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, 2 * kScriptEffectsJourneySecond), S_OK);
  QZTAKE pattern{};
  pattern.length = 2 * kScriptEffectsJourneySecond;
  ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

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

TEST(ScriptEffectsJourney, AScriptKeyframesTheInvertFilterOnAnEventAndTheRenderIsTheFilterAtEachKeyframe) {
  const std::wstring work = WorkFolder(L"script effects");
  const std::wstring project = work + L"generated.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, project));
  // The colour generator and the invert filter where the program looks for OpenFX plug-ins.
  const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
  const std::wstring plugIns = programFolder + L"..\\plumeengine\\OFX Video Plug-Ins";
  ASSERT_TRUE(FileExists(plugIns + L"\\invert.ofx") && FileExists(plugIns + L"\\Generators\\colour.ofx"));
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", (plugIns + L";" + plugIns + L"\\Generators").c_str());
  struct ClearPath {
    ~ClearPath() { SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr); }
  } clearPath;

  const std::wstring script = work + L"invert keys.js";
  const std::wstring plain = work + L"plain.tav", filtered = work + L"filtered.tav";
  ScriptEffectsJourneyWriteText(script, Script());
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(ScriptEffectsJourneyQuoted(project) + L" -SCRIPTARGS:" + ScriptEffectsJourneyQuoted(plain + L"|" + filtered) + L" -SCRIPT:" +
                              ScriptEffectsJourneyQuoted(script)))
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

  const std::vector<uint8_t> levels = StudioToFullTable();
  for (const MixKey& key : kKeys) {
    const std::vector<uint8_t> base = DecodedRgbFrame(plainOut, key.frame, work);
    const std::vector<uint8_t> seen = DecodedRgbFrame(filteredOut, key.frame, work);
    ASSERT_EQ(base.size(), size_t(kWidth) * kHeight * 3) << "frame " << key.frame;
    ASSERT_EQ(seen.size(), base.size()) << "frame " << key.frame;
    int wrong = 0, changed = 0;
    for (size_t i = 0; i < base.size(); ++i) {
      // The studio values the writer turns into the plain frame's value, and
      // what the filter makes of each, as the writer writes it, within a step.
      std::set<int> expected;
      for (int s = 0; s < 256; ++s) {
        if (levels[s] != base[i]) continue;
        const int v = levels[Inverted(s, key.mix)];
        for (int d = -kLevelsStep; d <= kLevelsStep; ++d) expected.insert(v + d);
      }
      changed += seen[i] != base[i];
      if (!expected.count(seen[i]) && wrong++ < 3)
        ADD_FAILURE() << "frame " << key.frame << " byte " << i << ": " << int(seen[i]) << " over " << int(base[i])
                      << " at mix " << key.mix;
    }
    EXPECT_EQ(wrong, 0) << "frame " << key.frame;
    EXPECT_GT(changed, kWidth * kHeight) << "frame " << key.frame << ": the filter left the picture as it was";
    std::printf("invert at frame %d (mix %.2f): first pixel %d %d %d over %d %d %d\n", key.frame, key.mix, seen[0],
                seen[1], seen[2], base[0], base[1], base[2]);
  }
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
  ScriptEffectsJourneyWriteText(script,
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
    ASSERT_TRUE(program.Start(ScriptEffectsJourneyQuoted(project) + L" -SCRIPTARGS:" + ScriptEffectsJourneyQuoted(saved) + L" -SCRIPT:" + ScriptEffectsJourneyQuoted(script)))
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
  EXPECT_EQ(panCrop->AddKeyframe(0, kScriptEffectsJourneySecond, &k), S_OK);
  EXPECT_EQ(panCrop->Move(0, k, 36, -20), S_OK);
  EXPECT_EQ(panCrop->Rotate(0, k, 0.25), S_OK);
  EXPECT_EQ(panCrop->SetSmoothness(0, k, 0.5f), S_OK);
  panCrop->Release();
  IQzScriptTrackMotion* motion = nullptr;
  ASSERT_EQ(TrackMotionScript_Create(direct, index, &motion), S_OK);
  int32_t id = 0;
  EXPECT_EQ(motion->AddKeyframe(0, kScriptEffectsJourneySecond / 2, &id), S_OK);
  EXPECT_EQ(motion->SetBoxValue(0, id, 0, -40), S_OK);
  EXPECT_EQ(motion->SetBoxValue(0, id, 1, 24), S_OK);
  EXPECT_EQ(motion->SetCurve(0, id, 1), S_OK);
  int32_t shadow = 0;
  EXPECT_EQ(motion->SetRowOn(1, 1), S_OK);
  EXPECT_EQ(motion->AddKeyframe(1, kScriptEffectsJourneySecond / 2, &shadow), S_OK);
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
