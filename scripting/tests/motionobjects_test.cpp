// The pan/crop and track motion objects as scripts use them: the same edits
// made by a script and through the motion subsystem's own scripting objects
// leave the same stored records, byte for byte, and one undo takes the
// script's run back to the records as they were.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/motiondata.h"
#include "model/services/trackmotion.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/pancrop/pancroppersist.h"
#include "motion/scripting/motionscripting.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotion/trackmotionpersist.h"
#include "motion/trackmotionmodelservice.h"
#include "persistence/undocommands.h"
#include "scripting/tests/scriptprojectfixture.h"

namespace {

using scripttest::Narrow;

// Times here are in ticks, 10,000,000 to the second. The scripts below declare their own S with
// the same value, and both must agree, or keyframes set from the two sides would land at different
// times and the stored bytes would differ.
constexpr int64_t kSecond = 10000000;

// The stream's bytes from its start.
std::vector<uint8_t> Bytes(IStream* stream) {
  // GetHGlobalFromStream works on streams made by CreateStreamOnHGlobal, as Stored makes them. The
  // handle still belongs to the stream, so it is not freed here.
  HGLOBAL memory = nullptr;
  GetHGlobalFromStream(stream, &memory);
  // The length comes from Stat because the memory block can be larger than what was written, and
  // trailing bytes would spoil a comparison. STATFLAG_NONAME leaves out the name, which the caller
  // would otherwise have to free.
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  const auto* data = static_cast<const uint8_t*>(GlobalLock(memory));
  std::vector<uint8_t> bytes(data, data + stat.cbSize.QuadPart);
  GlobalUnlock(memory);
  return bytes;
}

// Runs persist, a callable that takes an IStream* and returns an HRESULT, against a fresh memory
// stream and returns what it wrote. The checks are EXPECT because gtest's ASSERT macros cannot be
// used in a function that returns a value.
template <typename Persist>
std::vector<uint8_t> Stored(Persist persist) {
  // TRUE ties the memory to the stream, so Release frees it; the bytes have to be copied out
  // before that.
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  EXPECT_EQ(persist(stream), S_OK);
  std::vector<uint8_t> bytes = Bytes(stream);
  stream->Release();
  return bytes;
}

// Sets up two matching pairs: two events on one track for pan/crop, and two empty tracks for track
// motion. A test edits the scripted half of a pair one way and the direct half another, then
// compares their stored bytes.
class ScriptMotionTest : public scripttest::ScriptProjectTest {
 protected:
  void SetUp() override {
    ScriptProjectTest::SetUp();
    // The services are in place before any track or event exists and are removed after the project
    // is destroyed, so the model has them for the whole life of both.
    ModelServices_SetMotionData(PanCrop_MotionDataService());
    ModelServices_SetTrackMotion(TrackMotion_ModelService());
    QZMEDIA* media = nullptr;
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\media\\motion.avi", &media), S_OK);
    // Both events take from this one stream, so anything the pan/crop derives from the frame size
    // or rate is the same for both.
    MediaStream* s = media->AddStream(QZTRACK_VIDEO, 600 * kSecond);
    s->hasVideoFormat = 1;
    s->width = 720;
    s->height = 576;
    s->SetFrameRate(25.0);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&events, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    // The loop fills the two members through their addresses. The scripted event runs from 0 to 4
    // s and the direct one from 10 to 14 s, so their pan/crop bytes can match only if the record
    // keeps nothing of the event's place on the timeline.
    for (QZEVENT** event : {&scripted, &direct}) {
      ASSERT_EQ(Track_AddEvent(event, project, events, event == &scripted ? 0 : 10 * kSecond, 4 * kSecond), S_OK);
      QZTAKE pattern{};
      pattern.length = 4 * kSecond;
      ASSERT_EQ(Event_AddTake(project, *event, media, &pattern, TRUE, TRUE), S_OK);
    }
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&scriptedTrack, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&directTrack, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
  }
  void TearDown() override {
    // gtest calls TearDown even when SetUp stopped at a failed ASSERT, hence the null check.
    // Clearing the pointer keeps the base TearDown from seeing a destroyed project.
    if (project) Project_Destroy(project, TRUE, TRUE);
    project = nullptr;
    ModelServices_SetMotionData(nullptr);
    ModelServices_SetTrackMotion(nullptr);
    ScriptProjectTest::TearDown();
  }
  std::vector<uint8_t> PanCropBytes(QZEVENT* event) {
    return Stored([&](IStream* s) { return PanCropStore_Persist(&event->video.panCrop, s, kPanCropPartsAll); });
  }
  // Reads the motion of block 0 as it stands now. A track's motion pointer can be null, as the
  // undo check in the shadow test allows for, so the motion has to exist before this is called.
  std::vector<uint8_t> MotionBytes(QZTRACK* track) {
    return Stored([&](IStream* s) {
      return TrackMotion_Persist(static_cast<const TrackMotionData*>(track->video.blocks[0].motion), s);
    });
  }

  QZTRACK* events = nullptr;
  QZTRACK* scriptedTrack = nullptr;
  QZTRACK* directTrack = nullptr;
  QZEVENT* scripted = nullptr;
  QZEVENT* direct = nullptr;
};

TEST_F(ScriptMotionTest, AScriptsKeyframeEditsStoreTheBytesOfTheSameEditsMadeDirectly) {
  // Before the script: the pan/crop and motion each as a new event and track have them.
  IQzScriptPanCrop* panCrop = nullptr;
  // The snapshot is taken after the object has been created and queried, so any effect of those
  // calls on the record is already part of the state that undo must restore.
  ASSERT_EQ(PanCropScript_Create(scripted, &panCrop), S_OK);
  int32_t count = 0;
  ASSERT_EQ(panCrop->GetKeyframeCount(0, &count), S_OK);
  panCrop->Release();
  const std::vector<uint8_t> before = PanCropBytes(scripted);

  // The script checks its own results and throws on a mismatch, which makes Run fail. The expected
  // count is relative: a new event with 1 keyframe must report 2 after the add. The motion
  // keyframe moves from 1 s to 3 s and is then addressed by the same id, so an id has to outlive a
  // change of time.
  const std::wstring script =
      L"var a = Tavro.Arguments.split('|'), v = +a[0], e = a[1], t = +a[2], S = 10000000;\n"
      L"var pc = Tavro.Event.PanCrop(v, e);\n"
      L"var k = pc.AddKeyframe(2 * S);\n"
      L"pc.Move(k, 40, -24); pc.Rotate(k, 0.5); pc.Scale(0, 1.5, 1.25);\n"
      L"pc.Smoothness(k) = 0.25; pc.Curve(k) = 2;\n"
      L"pc.SetPoint(0, 1, 700, 10);\n"
      L"if (pc.KeyframeCount != " + std::to_wstring(count + 1) + L") throw new Error('pan/crop keyframes ' + pc.KeyframeCount);\n"
      L"var m = Tavro.Track.Motion(t);\n"
      L"var id = m.AddKeyframe(0, S);\n"
      L"m.Box(0, id, 0) = 12.5; m.Box(0, id, 8) = 0.75; m.Smoothness(0, id) = 0.3;\n"
      L"m.KeyframeTime(0, id) = 3 * S; m.Curve(0, id) = 1; m.Selected(0, id) = true;\n"
      L"if (m.KeyframeTime(0, id) != 3 * S || !m.Selected(0, id)) throw new Error('the motion keyframe');\n";
  // The script turns the two track ids into numbers but leaves the event identity as text, since a
  // script number is a double and exact only up to 2^53.
  const std::wstring arguments = std::to_wstring(events->id) + L"|" +
                                 std::to_wstring(static_cast<long long>(scripted->identity)) + L"|" +
                                 std::to_wstring(scriptedTrack->id);
  ASSERT_EQ(Run(script, arguments), S_OK) << Narrow(Details());

  // The same edits through the motion subsystem's objects.
  ASSERT_EQ(PanCropScript_Create(direct, &panCrop), S_OK);
  int32_t k = -1;
  // These calls take one more leading argument than the script's, 0 throughout: pc.Move(k, 40,
  // -24) becomes Move(0, k, 40, -24). In Scale(0, 0, 1.5f, 1.25f) it is therefore the second 0
  // that names the keyframe.
  ASSERT_EQ(panCrop->AddKeyframe(0, 2 * kSecond, &k), S_OK);
  ASSERT_EQ(panCrop->Move(0, k, 40, -24), S_OK);
  ASSERT_EQ(panCrop->Rotate(0, k, 0.5), S_OK);
  ASSERT_EQ(panCrop->Scale(0, 0, 1.5f, 1.25f), S_OK);
  ASSERT_EQ(panCrop->SetSmoothness(0, k, 0.25f), S_OK);
  ASSERT_EQ(panCrop->SetCurveType(0, k, 2), S_OK);
  ASSERT_EQ(panCrop->SetPoint(0, 0, 1, 700, 10), S_OK);
  panCrop->Release();
  IQzScriptTrackMotion* motion = nullptr;
  // The motion object is created from the track's index, while the script names its track by id.
  ASSERT_EQ(TrackMotionScript_Create(project, Project_FindTrackIndex(project, directTrack), &motion), S_OK);
  int32_t id = 0;
  ASSERT_EQ(motion->AddKeyframe(0, kSecond, &id), S_OK);
  ASSERT_EQ(motion->SetBoxValue(0, id, 0, 12.5), S_OK);
  ASSERT_EQ(motion->SetBoxValue(0, id, 8, 0.75), S_OK);
  ASSERT_EQ(motion->SetSmoothness(0, id, 0.3), S_OK);
  ASSERT_EQ(motion->SetKeyframeTime(0, id, 3 * kSecond), S_OK);
  ASSERT_EQ(motion->SetCurve(0, id, 1), S_OK);
  ASSERT_EQ(motion->SetSelected(0, id, 1), S_OK);
  motion->Release();

  const std::vector<uint8_t> scriptedBytes = PanCropBytes(scripted);
  EXPECT_TRUE(scriptedBytes == PanCropBytes(direct)) << "the pan/crop records differ";
  // Guards against an empty success: two records that no edit had reached would also be equal.
  EXPECT_FALSE(scriptedBytes == before);
  ASSERT_NE(scriptedTrack->video.blocks[0].motion, nullptr);
  EXPECT_TRUE(MotionBytes(scriptedTrack) == MotionBytes(directTrack)) << "the motion records differ";

  // One undo takes the run back.
  ASSERT_EQ(Undo_RunSteps(project, kCmdEditUndo, 1, nullptr), S_OK);
  EXPECT_TRUE(PanCropBytes(scripted) == before) << "the pan/crop after undo";
}

// A shadow keyframe's blur, intensity and colour set by a script store the
// bytes of the same values stored the way the Track Motion window stores
// them; the position row has none, and values past their range are refused.
TEST_F(ScriptMotionTest, AScriptsShadowValuesStoreTheBytesOfTheWindowsOwnStore) {
  // In fails, x.number is a signed 32-bit value, and >>> 0 makes it unsigned: -2147467259 becomes
  // 0x80004005. The final throw stands outside the try so that its own catch cannot swallow it.
  // The refused values come after the good ones, so the byte comparison below also shows that they
  // stored nothing.
  const std::wstring script =
      L"var t = +Tavro.Arguments, S = 10000000, m = Tavro.Track.Motion(t);\n"
      L"function fails(f, code, what) {\n"
      L"  try { f(); } catch (x) { if ((x.number >>> 0) == code) return; throw new Error(what + ': ' + x.number); }\n"
      L"  throw new Error(what + ': no failure');\n"
      L"}\n"
      L"m.RowOn(1) = true;\n"
      L"var id = m.AddKeyframe(1, S);\n"
      L"m.Blur(1, id) = 0.3; m.Intensity(1, id) = 0.6; m.Color(1, id) = 0xFF204080;\n"
      L"if (m.Blur(1, id) != 0.3 || m.Intensity(1, id) != 0.6 || m.Color(1, id) != 0xFF204080)\n"
      L"  throw new Error('read back: ' + m.Blur(1, id) + ' ' + m.Intensity(1, id) + ' ' + m.Color(1, id));\n"
      L"fails(function () { m.Blur(0, m.KeyframeId(0, 0)); }, 0x80004005, 'the position row');\n"
      L"fails(function () { m.Intensity(1, id) = 1.5; }, 0x80070057, 'past 1');\n"
      L"fails(function () { m.Color(1, id) = 0x100000000; }, 0x80070057, 'past 32 bits');\n"
      L"fails(function () { m.Blur(1, 424242); }, 0x80004005, 'no such keyframe');\n";
  ASSERT_EQ(Run(script, std::to_wstring(scriptedTrack->id)), S_OK) << Narrow(Details());

  IQzScriptTrackMotion* motion = nullptr;
  ASSERT_EQ(TrackMotionScript_Create(project, Project_FindTrackIndex(project, directTrack), &motion), S_OK);
  int32_t id = 0;
  ASSERT_EQ(motion->SetRowOn(1, 1), S_OK);
  ASSERT_EQ(motion->AddKeyframe(1, kSecond, &id), S_OK);
  int32_t positionId = 0;
  // Repeats the script's m.KeyframeId(0, 0) lookup, so both tracks go through it.
  ASSERT_EQ(motion->GetKeyframeId(0, 0, &positionId), S_OK);
  motion->Release();
  TrackMotionFxParams fx{};
  // The script's 0xFF204080 has alpha in the top byte, then red, green and blue. Here the order is
  // red, green, blue, alpha, each divided by 255: 0x20 gives about 0.125 and 0xFF gives 1.
  const float rgba[4] = {0x20 / 255.0f, 0x40 / 255.0f, 0x80 / 255.0f, 1.0f};
  for (int i = 0; i < 4; ++i) fx.colour[i] = rgba[i];
  fx.blur = 0.3;
  fx.intensity = 0.6;
  auto* set = static_cast<TrackMotionData*>(directTrack->video.blocks[0].motion);
  ASSERT_NE(set, nullptr);
  // This store finds the keyframe by row and time, not by id, so the time must be the one passed
  // to AddKeyframe above.
  TrackMotion_SetKeyframeFx(&fx, set, kTrackMotionRowShadow, kSecond);
  // Every call of the script counts as a change of the track's motion (its
  // revision, which the record keeps); the window's store counts its own.
  set->revision = static_cast<const TrackMotionData*>(scriptedTrack->video.blocks[0].motion)->revision;
  EXPECT_TRUE(MotionBytes(scriptedTrack) == MotionBytes(directTrack)) << "the motion records differ";

  ASSERT_EQ(Undo_RunSteps(project, kCmdEditUndo, 1, nullptr), S_OK);
  // The pointer is read again because undo may have replaced or removed the motion. No motion at
  // all and a shadow row that is off both count as undone.
  const auto* undone = static_cast<const TrackMotionData*>(scriptedTrack->video.blocks[0].motion);
  EXPECT_TRUE(!undone || !TrackMotion_IsRowOn(undone, kTrackMotionRowShadow)) << "the shadow after undo";
}

// The root's one video motion object names the event with every call: its
// edits store the bytes of the same edits through the event's own pan/crop,
// in the run's one step; a bad key fails without a change.
TEST_F(ScriptMotionTest, TheVideoMotionObjectsEditsAreThoseOfTheEventsPanCrop) {
  const std::vector<uint8_t> before = PanCropBytes(scripted);
  // A template for one list of edits in two spellings: X is the object, P the leading key
  // arguments and (Q) the argument list of a call with no others. X.Move(P k, 40, -24) becomes
  // vm.Move(v, e, k, 40, -24) or pc.Move(k, 40, -24), and X.KeyframeCount(Q) becomes
  // vm.KeyframeCount(v, e) or plain pc.KeyframeCount.
  const std::wstring edits =
      L"var k = X.AddKeyframe(P 2 * S);\n"
      L"X.Move(P k, 40, -24); X.Rotate(P k, 0.5); X.Scale(P 0, 1.5, 1.25);\n"
      L"X.Smoothness(P k) = 0.25; X.Curve(P k) = 2; X.Rotation(P 0) = 0.125;\n"
      L"X.SetPoint(P 0, 1, 700, 10); X.MoveKeyframe(P k, 3 * S);\n"
      L"if (X.KeyframeCount(Q) != 2 || X.Smoothness(P k) != 0.25 || X.KeyframeTime(P k) != 3 * S)\n"
      L"  throw new Error('read back ' + X.KeyframeCount(Q) + ' ' + X.Smoothness(P k));\n";
  // Replacement is purely textual, so an edit added to the template must not contain "X.", "P " or
  // "(Q)" in any other sense.
  auto spelled = [&](const std::wstring& object, const std::wstring& key, const std::wstring& alone) {
    std::wstring text = edits;
    for (const auto& [from, to] : {std::pair<std::wstring, std::wstring>{L"X.", object + L"."}, {L"P ", key},
                                   {L"(Q)", alone}}) {
      // The search resumes after the inserted text, so a replacement is not scanned again for the
      // same mark. With an empty replacement it resumes at the same position, where the mark is
      // already gone.
      for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    }
    return text;
  };
  const std::wstring head =
      L"var a = Tavro.Arguments.split('|'), v = +a[0], e = a[1], d = a[2], t = +a[3], S = 10000000;\n"
      L"function fails(f, code, what) {\n"
      L"  try { f(); } catch (x) { if ((x.number >>> 0) == code) return; throw new Error(what + ': ' + x.number); }\n"
      L"  throw new Error(what + ': no failure');\n"
      L"}\n"
      L"var vm = Tavro.VideoMotion, pc = Tavro.Event.PanCrop(v, d);\n";
  // Both spellings run in one script, the first on the scripted event and the second on the direct
  // one; declaring k twice with var is legal. The failing calls follow the edits and are caught,
  // so the run still succeeds, and a change they made to the scripted event would show in the
  // comparison.
  const std::wstring script =
      head + spelled(L"vm", L"v, e, ", L"(v, e)") + spelled(L"pc", L"", L"") +
      L"fails(function () { vm.KeyframeCount(t, e); }, 0x80004005, 'not the event\\'s track');\n"
      L"fails(function () { vm.AddKeyframe(v, '424242', S); }, 0x80004005, 'no such event');\n"
      L"fails(function () { vm.KeyframeCount(v); }, 0x80020004, 'no event id');\n"
      L"fails(function () { vm.AddKeyframe(v, '2.5', S); }, 0x80020005, 'an event id that is no whole number');\n";
  const std::wstring arguments = std::to_wstring(events->id) + L"|" +
                                 std::to_wstring(static_cast<long long>(scripted->identity)) + L"|" +
                                 std::to_wstring(static_cast<long long>(direct->identity)) + L"|" +
                                 std::to_wstring(scriptedTrack->id);
  // Counted beforehand because setting up the project may have left steps of its own. The whole
  // run, with its edits to two events, must add exactly one.
  const int steps = Undo_GetStepCount(project, kCmdEditUndo);
  ASSERT_EQ(Run(script, arguments), S_OK) << Narrow(Details());
  const std::vector<uint8_t> scriptedBytes = PanCropBytes(scripted);
  EXPECT_TRUE(scriptedBytes == PanCropBytes(direct)) << "the pan/crop records differ";
  EXPECT_FALSE(scriptedBytes == before);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
  ASSERT_EQ(Undo_RunSteps(project, kCmdEditUndo, 1, nullptr), S_OK);
  EXPECT_TRUE(PanCropBytes(scripted) == before) << "the pan/crop after undo";
}

}  // namespace
