// Showing, hiding, adding and removing envelope types from the envelope
// menus: the visibility masks, one undo step per edit whose undo gives back
// the stored project byte for byte, the selected-tracks rule and the 5.1
// surround pan set.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "model/automation/automation.h"
#include "model/core/envelope.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/tests/mixerlists.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undocommands.h"
#include "framework/memorystream.h"
#include "kernel/mixer/qzmixer.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/services/timelineview.h"
#include "model/storage/envelopestream.h"
#include "model/storage/persistbykind.h"
#include "timeline/envelopes/envelopetoggles.h"
#include "framework/tests/streambytes.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

// Drives the envelope menu functions against a project that starts with one audio and one video
// track and with the visibility masks cleared. A test calls a toggle, add or remove function, then
// looks at three places: the envelope list of the owner, the global preference masks, and the undo
// step count. Snapshots of the stored bytes taken before and after an edit are compared again once
// the steps are undone. The bus tests build on the same fixture but add a mixer with a bus, and
// snapshot the bus row's own list. Showing or hiding changes preferences only, while adding or
// removing changes the project and makes a step.
class EnvelopeTogglesTest : public UndoTest {
 protected:
  void SetUp() override {
    UndoTest::SetUp();
    // The preferences are global and outlive a test. A bit left set would make the first toggle of
    // a missing key start from "shown" instead of "hidden", so the masks are cleared before the
    // tracks are made.
    g_appPrefs.shownEnvelopeMask = 0;
    g_appPrefs.shownEnvelopeMaskB = 0;
    g_appPrefs.shownEnvelopeMaskC = 0;
    g_appPrefs.editing.shownFxSendEnvelopes = 0;
    g_appPrefs.editing.showEnvelopes = 0;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&audio, project, QZTRACK_AUDIO, -1, L"Audio", FALSE)));
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video, project, QZTRACK_VIDEO, -1, L"Video", FALSE)));
  }
  // Counts the steps that can still be undone. The two tracks added in SetUp leave none, so the
  // first edit of a test brings the count to 1.
  int Steps() { return Undo_GetStepCount(project, kCmdEditUndo); }
  // A failed ASSERT here only leaves this helper and not the calling test, so callers still
  // compare the state afterwards.
  void UndoOnce() { ASSERT_EQ(Undo_RunSteps(project, kCmdEditUndo, 1, nullptr), S_OK); }
  static bool Has(QZTRACK* t, int32_t key) { return EnvelopeList_Find(&t->envelopes, key) != nullptr; }

  QZTRACK* audio = nullptr;
  QZTRACK* video = nullptr;
};

// A key's bit is its distance from the first key of its range. Key 33 is bit 1 of the second mask,
// which gives the value 2, and key 95 is 95 - 64 = bit 31 of the FX send mask, which gives
// 0x80000000.
TEST_F(EnvelopeTogglesTest, EachKeyRangeHasItsMaskAndShowingTurnsEnvelopesOn) {
  struct Case {
    int32_t key;
    uint32_t* mask;
    int bit;
  } cases[] = {
      {kEnvVolume, &g_appPrefs.shownEnvelopeMask, 0},
      {kEnvMute, &g_appPrefs.shownEnvelopeMask, 31},
      {33, &g_appPrefs.shownEnvelopeMaskB, 1},
      {64, &g_appPrefs.editing.shownFxSendEnvelopes, 0},
      {95, &g_appPrefs.editing.shownFxSendEnvelopes, 31},
      {199, &g_appPrefs.shownEnvelopeMaskC, 0},
      {kEnvVelocity, &g_appPrefs.shownEnvelopeMaskC, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Cleared again for each case, so the checks below prove that this very call switched both on
    // and not an earlier case.
    g_appPrefs.editing.showEnvelopes = g_appPrefs.editing.showEventEnvelopes = 0;
    EXPECT_FALSE(Envelope_IsTypeVisible(c.key, nullptr));
    Envelope_SetTypeVisible(project, c.key, TRUE);
    // Compares the whole mask, so a stray second bit fails too. The one is unsigned because the
    // shift reaches bit 31.
    EXPECT_EQ(*c.mask, 1u << c.bit);
    EXPECT_TRUE(Envelope_IsTypeVisible(c.key, nullptr));
    EXPECT_EQ(g_appPrefs.editing.showEnvelopes, 1);
    EXPECT_EQ(g_appPrefs.editing.showEventEnvelopes, 1);
    // Hiding also resets the mask for the next case: volume and mute share one mask, and the exact
    // comparison above would fail if the volume bit stayed set.
    Envelope_SetTypeVisible(project, c.key, FALSE);
    EXPECT_EQ(*c.mask, 0u);
  }
  // Keys outside the masks: effect parameters by their own hidden flag, the rest hidden.
  Envelope* fx = nullptr;
  ASSERT_EQ(Envelope_Create(&fx, 0, 1, 0, 350, 0, nullptr), S_OK);
  EXPECT_TRUE(Envelope_IsTypeVisible(350, fx));
  // For an effect parameter the answer comes from the envelope itself, so the same key 350 changes
  // from visible to hidden without any mask being touched.
  fx->flags |= 0x8;
  EXPECT_FALSE(Envelope_IsTypeVisible(350, fx));
  // The envelope was never put into a list, so the test has to destroy it itself.
  Envelope_Destroy(fx);
  EXPECT_FALSE(Envelope_IsTypeVisible(150, nullptr));
  EXPECT_FALSE(Envelope_IsTypeVisible(kEnvSurroundFrontBack, nullptr));
}

// Walks one key through the states of a toggle. What happens depends on two facts, whether the
// type is shown and whether the track has the envelope, and only the transitions that add or
// remove may change the step count.
TEST_F(EnvelopeTogglesTest, ToggleAddsRemovesAndHidesEachAsOneUndoStep) {
  const std::string before = Stored();
  // Hidden and missing: shown and added.
  EXPECT_EQ(Track_ToggleEnvelope(project, audio, kEnvVolume, 0), S_OK);
  EXPECT_TRUE(Has(audio, kEnvVolume));
  EXPECT_TRUE(Envelope_IsTypeVisible(kEnvVolume, nullptr));
  EXPECT_EQ(Steps(), 1);
  // Serves twice: showing the envelope again must leave these bytes alone, and undoing the later
  // removal must bring them back.
  const std::string added = Stored();

  // Shown and present, hide only: hidden, nothing removed, no step.
  EXPECT_EQ(Track_ToggleEnvelope(project, audio, kEnvVolume, kToggleHideOnly), S_OK);
  EXPECT_TRUE(Has(audio, kEnvVolume));
  EXPECT_FALSE(Envelope_IsTypeVisible(kEnvVolume, nullptr));
  EXPECT_EQ(Steps(), 1);

  // Hidden and present: only shown again.
  EXPECT_EQ(Track_ToggleEnvelope(project, audio, kEnvVolume, 0), S_OK);
  EXPECT_TRUE(Envelope_IsTypeVisible(kEnvVolume, nullptr));
  // Visibility lives in the preferences and not in the project, so hiding and showing leave the
  // stored bytes equal.
  EXPECT_EQ(Stored(), added);
  EXPECT_EQ(Steps(), 1);

  // Shown and present: removed in a second step.
  EXPECT_EQ(Track_ToggleEnvelope(project, audio, kEnvVolume, 0), S_OK);
  EXPECT_FALSE(Has(audio, kEnvVolume));
  EXPECT_EQ(Steps(), 2);
  // The first undo brings back the removed envelope, the second takes away the added one. Steps
  // run newest first, so the snapshots are met in reverse order.
  UndoOnce();
  EXPECT_EQ(Stored(), added);
  UndoOnce();
  EXPECT_EQ(Stored(), before);

  // With "no add" a missing envelope stays missing.
  Envelope_SetTypeVisible(project, kEnvPan, TRUE);
  // S_FALSE tells the caller that nothing was done. It still passes SUCCEEDED, so a caller that
  // needs to know whether an envelope was added must compare with S_OK.
  EXPECT_EQ(Track_ToggleEnvelope(project, audio, kEnvPan, kToggleNoAdd), S_FALSE);
  EXPECT_FALSE(Has(audio, kEnvPan));
}

TEST_F(EnvelopeTogglesTest, OwnerTypesAndKeysTheRangeTableRefuses) {
  const std::string before = Stored();
  // Two kinds of refusal: a key the table knows but this track type cannot carry gives S_FALSE, as
  // volume on video or 29 on audio, while a key outside the table, such as 150, gives
  // E_INVALIDARG. Neither may alter the project.
  EXPECT_EQ(Track_AddEnvelopeTyped(project, video, kEnvVolume), S_FALSE);
  EXPECT_EQ(Track_AddEnvelopeTyped(project, audio, 29), S_FALSE);
  EXPECT_EQ(Track_AddEnvelopeTyped(project, audio, 150), E_INVALIDARG);
  EXPECT_EQ(Stored(), before);
  // Keys the table adds, with their ranges.
  struct Range {
    int32_t key;
    QZTRACK** track;
    float minimum, maximum, defaultValue;
  } ranges[] = {
      {2, &audio, 0, 2, 1},  {99, &audio, 0, 2, 1},  {kEnvPan, &audio, -1, 1, 0}, {kEnvSurroundCenter, &audio, 0, 1, 1},
      {29, &video, 0, 1, 1}, {30, &video, -1, 1, 0}, {kEnvMute, &video, 0, 1, 1},
  };
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.key);
    ASSERT_EQ(Track_AddEnvelopeTyped(project, *r.track, r.key), S_OK);
    const Envelope* e = EnvelopeList_Find(&(*r.track)->envelopes, r.key);
    ASSERT_NE(e, nullptr);
    // Exact float comparison is fine here, since -1, 0, 1 and 2 are represented exactly.
    EXPECT_EQ(e->minimum, r.minimum);
    EXPECT_EQ(e->maximum, r.maximum);
    EXPECT_EQ(e->defaultValue, r.defaultValue);
  }
}

TEST_F(EnvelopeTogglesTest, SelectedTracksTakeTheKeyTheirTypeCarriesInOneStep) {
  // Selection decides which tracks an edit reaches: a null track means the selected ones, and a
  // track that is itself selected stands for the whole selection.
  audio->flags |= QZTRACK_F_SELECTED;
  video->flags |= QZTRACK_F_SELECTED;
  QZTRACK* second = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&second, project, QZTRACK_AUDIO, -1, L"Audio 2", FALSE)));
  second->flags |= QZTRACK_F_SELECTED;
  // Taken after the third track is added and the flags are set, because the undo steps below take
  // back only the envelope edits and not this preparation.
  const std::string before = Stored();
  // The video track lacks volume but cannot carry it: only the audio tracks count.
  EXPECT_FALSE(Track_HasEnvelopeForAll(project, nullptr, kEnvVolume));
  EXPECT_EQ(Track_ToggleEnvelope(project, nullptr, kEnvVolume, 0), S_OK);
  EXPECT_TRUE(Has(audio, kEnvVolume));
  EXPECT_TRUE(Has(second, kEnvVolume));
  EXPECT_FALSE(Has(video, kEnvVolume));
  // True although the selected video track has no volume envelope, because a track that cannot
  // carry the key is left out of the question.
  EXPECT_TRUE(Track_HasEnvelopeForAll(project, audio, kEnvVolume));
  // Two tracks gained an envelope, yet one undo has to take both away again.
  EXPECT_EQ(Steps(), 1);
  // Removing through a selected track removes from every selected one.
  EXPECT_EQ(Track_RemoveEnvelopeTyped(project, audio, kEnvVolume), S_OK);
  EXPECT_FALSE(Has(audio, kEnvVolume));
  EXPECT_FALSE(Has(second, kEnvVolume));
  EXPECT_EQ(Steps(), 2);
  UndoOnce();
  UndoOnce();
  EXPECT_EQ(Stored(), before);
}

TEST_F(EnvelopeTogglesTest, InSurroundModeThePanKeysComeAndGoAsAFourEnvelopeSet) {
  ASSERT_NE(project->audioProps, nullptr);
  // The mode is set before the snapshot. It is written directly, without an undo step, so a
  // snapshot taken earlier could not be expected to come back.
  project->audioProps->masterBusMode = kMasterModeSurround;
  const std::string before = Stored();
  // The audio track is not selected here, so the call works on that track alone. Asking for pan
  // brings the three surround keys with it.
  EXPECT_EQ(Track_AddEnvelopeForAll(project, audio, kEnvPan), S_OK);
  for (int32_t key : {kEnvPan, kEnvSurroundFrontBack, kEnvSurroundSmoothness, kEnvSurroundCenter}) EXPECT_TRUE(Has(audio, key)) << key;
  EXPECT_EQ(Steps(), 1);
  const std::string added = Stored();
  // Any member stands for the set: removing smoothness takes pan, front/back and center along,
  // which leaves the list empty in one step.
  EXPECT_EQ(Track_RemoveEnvelopeTyped(project, audio, kEnvSurroundSmoothness), S_OK);
  EXPECT_EQ(EnvelopeList_Count(&audio->envelopes), 0);
  EXPECT_EQ(Steps(), 2);
  UndoOnce();
  EXPECT_EQ(Stored(), added);
  UndoOnce();
  EXPECT_EQ(Stored(), before);
}

// Same rules as for a track, but on the project's own envelope list. The last argument chooses
// what happens to an envelope that is shown and present: TRUE removes it, FALSE only hides it.
TEST_F(EnvelopeTogglesTest, VideoBusEnvelopesToggleAndUndo) {
  EnvelopeList* list = &project->envelopes;
  EXPECT_EQ(VideoBus_ToggleEnvelope(project, list, 29, TRUE), S_OK);
  ASSERT_NE(EnvelopeList_Find(list, 29), nullptr);
  EXPECT_TRUE(Envelope_IsTypeVisible(29, nullptr));
  EXPECT_EQ(Steps(), 1);
  // Shown and present, not removing: only hidden.
  EXPECT_EQ(VideoBus_ToggleEnvelope(project, list, 29, FALSE), S_OK);
  EXPECT_NE(EnvelopeList_Find(list, 29), nullptr);
  EXPECT_FALSE(Envelope_IsTypeVisible(29, nullptr));
  // Hidden and present: shown, nothing else.
  EXPECT_EQ(VideoBus_ToggleEnvelope(project, list, 29, TRUE), S_OK);
  // Still the single step of the add, which covers both the hiding and the showing since then.
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(VideoBus_ToggleEnvelope(project, list, 29, TRUE), S_OK);
  EXPECT_EQ(EnvelopeList_Find(list, 29), nullptr);
  EXPECT_EQ(Steps(), 2);
  UndoOnce();
  EXPECT_NE(EnvelopeList_Find(list, 29), nullptr);
  UndoOnce();
  EXPECT_EQ(EnvelopeList_Find(list, 29), nullptr);
}

TEST_F(EnvelopeTogglesTest, NewEnvelopesTakeTheCurveOfTheirKindsPreference) {
  // Three different curves, so a key that reads the preference of another kind gives a visibly
  // wrong result.
  g_appPrefs.defaultEnvelopeCurveAudio = kCurveFast;
  g_appPrefs.defaultEnvelopeCurveVideo = kCurveSharp;
  g_appPrefs.defaultFxAutomationCurve = kCurveSlow;
  struct Case {
    int32_t key;
    int32_t curve;
  } cases[] = {
      {kEnvVolume, kCurveFast}, {kEnvPan, kCurveFast},    {kEnvSurroundFrontBack, kCurveFast},
      {kEnvSurroundSmoothness, kCurveFast}, {kEnvSurroundCenter, kCurveFast},
      {29, kCurveSharp},        {30, kCurveSharp},         {32, kCurveSharp}, {33, kCurveSharp},
      {kEnvTransition, kCurveSharp}, {kEnvVelocity, kCurveSharp},
      {301, kCurveSlow},        {400, kCurveSlow},
      {kEnvMute, kCurveHold},   {5, kCurveLinear},         {64, kCurveLinear}, {201, kCurveLinear},
  };
  // Mute, 5, 64 and 201 follow none of the three preferences: mute holds its value and the others
  // are linear whatever the user has chosen.
  for (const Case& c : cases) EXPECT_EQ(EnvelopeType_DefaultCurve(c.key), c.curve) << c.key;
  // A stored value that is no curve gives the factory curve.
  g_appPrefs.defaultEnvelopeCurveAudio = 3;
  g_appPrefs.defaultEnvelopeCurveVideo = -7;
  g_appPrefs.defaultFxAutomationCurve = 99;
  // The fallback depends on the kind: audio and video keys fall back to smooth, effect parameters
  // to linear.
  EXPECT_EQ(EnvelopeType_DefaultCurve(kEnvVolume), kCurveSmooth);
  EXPECT_EQ(EnvelopeType_DefaultCurve(29), kCurveSmooth);
  EXPECT_EQ(EnvelopeType_DefaultCurve(350), kCurveLinear);
  // The first point of an added envelope has it.
  g_appPrefs.defaultEnvelopeCurveAudio = kCurveSlow;
  ASSERT_EQ(Track_AddEnvelopeTyped(project, audio, kEnvVolume), S_OK);
  EXPECT_EQ(Envelope_Points(EnvelopeList_Find(&audio->envelopes, kEnvVolume))[0].curve, kCurveSlow);
}

TEST_F(EnvelopeTogglesTest, ASendEnvelopeGivesASilentSendTheDefaultLevel) {
  // The current view is global, so it is put back at the end. Only EXPECT checks lie in between,
  // which do not leave the function, so the restoring line is reached even when one of them fails.
  void* savedView = TrackView_Current;
  TrackView_Current = nullptr;
  g_appPrefs.defaultSendLevel = 0.75f;
  // Keys map to sends by their offset: key 3 is the first bus send, index 0, and key 65 is 65 - 64
  // = FX send index 1. The first send is silent and must take 0.75, the second must keep its 0.5.
  audio->audio.busSends[0].value = 0.0f;
  audio->audio.fxSends[1].value = 0.5f;
  EXPECT_EQ(Track_AddEnvelopeTyped(project, audio, 3), S_OK);        // bus A
  EXPECT_EQ(Track_AddEnvelopeTyped(project, audio, 65), S_OK);       // effect send 2
  EXPECT_EQ(audio->audio.busSends[0].value, 0.75f);
  EXPECT_EQ(audio->audio.fxSends[1].value, 0.5f) << "a send that is not silent keeps its level";
  EXPECT_EQ(TrackHeader_SetSliderToEnvelope(nullptr, audio, kEnvVolume), S_FALSE);
  TrackView_Current = savedView;
}

// Adds a mixer with one bus and the row context that owns the bus's envelope list, so the toggle
// rules can be tested on a bus as on a track.
class BusEnvelopeTest : public EnvelopeTogglesTest {
 protected:
  void SetUp() override {
    EnvelopeTogglesTest::SetUp();
    ASSERT_EQ(QzMixer::Create(&mixer, 2, 0), S_OK);
    ASSERT_EQ(mixer->AddChannel(kMixerBus, 1, &bus), S_OK);
    // Gives back the reference that AddChannel handed out. From here on the pointer is borrowed
    // and must not be used after the mixer is destroyed.
    bus->Release();
    QZAUDIOPROPS* props = project->audioProps;
    // A fatal failure inside the helper would only leave the helper, so the wrapper is what stops
    // the setup there.
    ASSERT_NO_FATAL_FAILURE(ListMixerObjects(&props->channels, mixer, IsBusRowKind));
    ASSERT_EQ(AudioProps_SortChannelList(props->channels), S_OK);
    props->busCount = 1;
    props->busOutputs[0] = 0x80000000;  // to the master
    row = static_cast<STrackViewBusContext*>(Channel_CreateComponent(project, bus, kContextBusTrack));
    ASSERT_NE(row, nullptr);
  }
  void TearDown() override {
    // Order matters: the row hangs on the bus channel and goes first, while the channel still
    // exists. The mixer goes last, after the base fixture has let go of the project.
    Channel_DestroyComponents(bus);
    EnvelopeTogglesTest::TearDown();
    QzMixer::Destroy(mixer);
  }
  // The bus counterpart of Stored(): the bytes of the row's envelope list alone, compared before
  // and after undo.
  std::string RowStored() {
    IQzMemoryBufferStream* stream = nullptr;
    EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
    EXPECT_EQ(EnvelopeList_Persist(&row->envelopes, stream, TRUE), S_OK);
    return StreamBytes(stream);
  }

  QzMixer* mixer = nullptr;
  MixerChannel* bus = nullptr;
  // Created through the channel and destroyed with its components, so the test never deletes it.
  STrackViewBusContext* row = nullptr;
};

TEST_F(BusEnvelopeTest, BusEnvelopesToggleAsOneUndoStepEach) {
  EnvelopeList* list = &row->envelopes;
  const std::string before = RowStored();
  // Hidden and missing: shown and added (step 1085).
  EXPECT_EQ(Bus_ToggleEnvelope(project, bus, list, kEnvVolume, TRUE), S_OK);
  ASSERT_NE(EnvelopeList_Find(list, kEnvVolume), nullptr);
  EXPECT_TRUE(Envelope_IsTypeVisible(kEnvVolume, nullptr));
  EXPECT_EQ(Steps(), 1);
  const std::string added = RowStored();
  // Shown and present without removing: hidden only.
  EXPECT_EQ(Bus_ToggleEnvelope(project, bus, list, kEnvVolume, FALSE), S_OK);
  EXPECT_FALSE(Envelope_IsTypeVisible(kEnvVolume, nullptr));
  EXPECT_NE(EnvelopeList_Find(list, kEnvVolume), nullptr);
  // Hidden and present: shown, nothing else.
  EXPECT_EQ(Bus_ToggleEnvelope(project, bus, list, kEnvVolume, TRUE), S_OK);
  EXPECT_EQ(Steps(), 1);
  // Shown and present with removing: removed (step 1084).
  EXPECT_EQ(Bus_ToggleEnvelope(project, bus, list, kEnvVolume, TRUE), S_OK);
  EXPECT_EQ(EnvelopeList_Find(list, kEnvVolume), nullptr);
  EXPECT_EQ(Steps(), 2);
  // A removal that finds nothing must not leave an empty step, which would cost the user an undo
  // without effect.
  EXPECT_EQ(Bus_RemoveEnvelope(project, bus, kEnvVolume), S_FALSE) << "nothing left to remove";
  EXPECT_EQ(Steps(), 2);
  UndoOnce();
  // Comparing inside EXPECT_TRUE keeps the raw bytes out of the failure message.
  EXPECT_TRUE(RowStored() == added);
  UndoOnce();
  EXPECT_TRUE(RowStored() == before);
}

// By kind (an envelope list whose owner is a bus): written whole, read back
// into the row of the bus the owner names; an owner naming no bus of the
// project is refused and the row kept.
TEST_F(BusEnvelopeTest, ABusListGoesByKindToTheRowOfTheBusItsOwnerNames) {
  ASSERT_EQ(Bus_AddEnvelope(project, bus, &row->envelopes, kEnvVolume), S_OK);
  const std::string added = RowStored();
  IQzMemoryBufferStream* stream = nullptr;
  ASSERT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
  ASSERT_EQ(Model_PersistObject(&row->envelopes, kModelEnvelopeList, &row->envelopeOwner, stream, FALSE, nullptr), S_OK);
  const LARGE_INTEGER start{};
  BusEnvelopeOwner none{kEnvelopeOwnerBus, nullptr};
  // Writing left the position at the end of the stream, so it is rewound before this load, and
  // again before the next one.
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(Model_LoadObject(kModelEnvelopeList, project, &none, 0, stream, TRUE, nullptr), E_INVALIDARG);
  EXPECT_TRUE(RowStored() == added);
  // Emptied first, so equal bytes at the end can only come from the load and not from the envelope
  // added above.
  EnvelopeList_Clear(&row->envelopes);
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(Model_LoadObject(kModelEnvelopeList, project, &row->envelopeOwner, 0, stream, TRUE, nullptr), S_OK);
  stream->Release();
  EXPECT_TRUE(RowStored() == added);
}

TEST_F(BusEnvelopeTest, InSurroundModeABusPanEnvelopeIsTheFourEnvelopeSet) {
  project->audioProps->masterBusMode = kMasterModeSurround;
  EnvelopeList* list = &row->envelopes;
  const std::string before = RowStored();
  EXPECT_EQ(Bus_AddEnvelope(project, bus, list, kEnvPan), S_OK);
  for (int32_t key : {kEnvPan, kEnvSurroundFrontBack, kEnvSurroundSmoothness, kEnvSurroundCenter})
    EXPECT_NE(EnvelopeList_Find(list, key), nullptr) << key;
  // Removed through front/back and not through pan, which shows that any key of the set will do on
  // a bus as well.
  EXPECT_EQ(Bus_RemoveEnvelope(project, bus, kEnvSurroundFrontBack), S_OK);
  EXPECT_EQ(EnvelopeList_Count(list), 0);
  EXPECT_EQ(Steps(), 2);
  UndoOnce();
  UndoOnce();
  EXPECT_TRUE(RowStored() == before);
}

TEST_F(BusEnvelopeTest, SendEnvelopesStartAtTheSendsAutomationValueAndUndoAsOneStepEach) {
  EnvelopeList* list = &row->envelopes;
  ASSERT_NE(row->automation, nullptr);
  const struct {
    const char* name;
    int32_t key, type, index;
    float value;
  } sends[] = {{"level of the send to bus 2", 4, kParamBusSendLevel, 1, 0.5f},
               {"pan of the send to bus 2", 401, kParamBusSendPan, 1, -0.25f},
               {"level of the send to FX send 1", 64, kParamFxSendLevel, 0, 1.5f},
               {"pan of the send to FX send 2", 425, kParamFxSendPan, 1, 0.75f}};
  // stored[n] holds the row after n added envelopes, with the untouched row at index 0.
  std::vector<std::string> stored = {RowStored()};
  for (const auto& s : sends) {
    SCOPED_TRACE(s.name);
    // The value is put into the automation before the envelope exists. The first point must start
    // from it, so adding an envelope does not make the send jump.
    row->automation->StoreValue(s.type, s.index, 0, s.value);
    EXPECT_EQ(Bus_AddEnvelope(project, bus, list, s.key), S_OK);
    const Envelope* added = EnvelopeList_Find(list, s.key);
    ASSERT_NE(added, nullptr);
    ASSERT_GE(Envelope_PointCount(added), 1);
    EXPECT_FLOAT_EQ(Envelope_Points(added)[0].value, s.value);
    EXPECT_EQ(row->automation->FindEnvelope(s.type, s.index), added);
    // The new snapshot is not pushed yet, so the size equals the number of envelopes added: 1 in
    // the first round, 4 in the last.
    EXPECT_EQ(Steps(), int(stored.size()));
    stored.push_back(RowStored());
  }
  // Runs from 4 down to 1 and compares with the snapshot one earlier. The index is unsigned, so
  // the loop has to end at 0 and not below it.
  for (size_t n = stored.size() - 1; n > 0; --n) {
    UndoOnce();
    EXPECT_TRUE(RowStored() == stored[n - 1]) << "undo " << n;
  }
  EXPECT_EQ(EnvelopeList_Count(list), 0);
}

TEST_F(BusEnvelopeTest, UserEditsOfTheBusChannelThroughItsAutomationUndoOneByOne) {
  MixerChannel* second = nullptr;  // bus 1's send target
  ASSERT_EQ(mixer->AddChannel(kMixerBus, 2, &second), S_OK);
  second->Release();
  CAutomationInterface* automation = row->automation;
  ASSERT_NE(automation, nullptr);
  automation->SetAutomationState(kAutomationOff, FALSE);
  // Answers -1 when the bus has no such send, a value no level in this test takes. A send that was
  // missing before the edit must therefore be missing again after its undo.
  const auto sendLevel = [&] {
    QzMixerSend send = {};
    return bus->GetSend(kMixerBus, 2, &send) ? send.level : -1.0;
  };
  const struct {
    const char* name;
    int32_t type, index;
    float value;
    // Reads the mixer channel and not the automation, so the checks cover the value that really
    // arrived there, both after the edit and after the undo.
    std::function<double()> state;
  } edits[] = {
      {"front left gain", kParamVolumeTrim, 0, 0.5f, [&] { return bus->GetLevel(0); }},
      {"pan", kParamPanTrim, 0, -0.5f, [&] { return bus->GetPan().x; }},
      {"centre", kParamSurroundCenterTrim, 0, 0.25f, [&] { return bus->GetPan().center; }},
      {"send level to bus 2", kParamBusSendLevelTrim, 1, 0.75f, sendLevel},
  };
  std::vector<double> before;
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    // Read before the edit, as the value that the matching undo has to restore.
    before.push_back(e.state());
    const int steps = Steps();
    ASSERT_EQ(automation->SetValueAt(e.type, e.index, 2, 0, e.value, FALSE), S_OK);
    EXPECT_NEAR(e.state(), e.value, 1e-6);
    EXPECT_EQ(Steps(), steps + 1);
  }
  // The mute button makes no undo step of its own.
  const int steps = Steps();
  ASSERT_EQ(automation->SetValueAt(kParamMuteTrim, 0, 2, 0, 1.0f, FALSE), S_OK);
  EXPECT_TRUE(bus->GetMute());
  EXPECT_EQ(Steps(), steps);
  // Newest edit first. The mute made no step, so the first undo belongs to the send level; a step
  // for the mute would shift every comparison by one.
  for (size_t n = std::size(edits); n > 0; --n) {
    SCOPED_TRACE(edits[n - 1].name);
    UndoOnce();
    EXPECT_NEAR(edits[n - 1].state(), before[n - 1], 1e-6);
  }
}

}  // namespace
