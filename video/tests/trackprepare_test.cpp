// The track preparation over raw tracks: which events become sources, in
// which order and with which opacities (a plain event, a crossfade in both
// directions, muted events), a fade through a transition with nothing on
// its other side, and the track's level and fade to colour.
#include "video/layers/layerprepare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "kernel/dib/qzpixeltype.h"
#include "model/core/event.h"
#include "model/core/playbacksegments.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/video/videocontext.h"
#include "plumeengine/cookedstate.h"
#include "video/compositing/framekeys.h"

namespace {

// Builds zeroed tracks, events and segment lists by hand, runs TrackFrame_Prepare on them and
// reads sources, opacities, transition and fade colour back from the record it fills. Two
// table-driven fixtures hold the raw structs: one goes through crossfades and muting, the other
// hangs a transition on a fade chain and asks whether the track takes it up. A last test does
// without fixture and segments. The segments must be in the track's list before the call, and the
// record goes back through NodeRecord_Free while its track and events still exist.
struct PrepareCase {
  const char* name;
  int64_t time;
  int32_t direction;   // the crossfade's direction bit
  uint32_t firstFlags, secondFlags;
  int32_t sources;
  int32_t mainIs;      // 0 the first event, 1 the second, -1 no source
  float mainOpacity;
  float otherOpacity;
};

class TrackPrepare : public ::testing::TestWithParam<PrepareCase> {
 protected:
  void SetUp() override {
    // calloc leaves playbackSegments null until Segments makes the list, which is how TearDown
    // knows whether there is one to destroy.
    track = static_cast<QZTRACK*>(std::calloc(1, sizeof(QZTRACK)));
    track->type = QZTRACK_VIDEO;
    track->video.blocks[0].level = 1.0f;
    track->video.blocks[0].mode = 4;
    // With the block's level at 1, this 0.5 has to come out as the record's own level of 0.5,
    // which shows that the automation value is used.
    track->automationValues.compositeLevel = 0.5f;
    for (QZEVENT*& e : events) {
      e = static_cast<QZEVENT*>(std::calloc(1, sizeof(QZEVENT)));
      e->type = QZTRACK_VIDEO;
      e->video.undersample = 1.0;
    }
    events[0]->length = 2000;
    events[1]->start = 1000;
    events[1]->length = 1500;
    context.width = 64;
    context.height = 36;
    context.pixelFormat = QZPIXEL_BGRA32;
    context.format.frameRate = 25.0;
    context.format.pixelAspect = 1.0;
    context.effectiveQuality = 3;
  }
  // Lays out the first event alone from 0, the crossfade from 1000 and a closing entry at 2000
  // without events. A segment runs up to the start of the next one, so the closing entry is what
  // ends the crossfade, although the second event lasts until 2500.
  void Segments(int32_t direction) {
    ASSERT_EQ(QzList_CreateEx(&track->playbackSegments, sizeof(PlaybackSegment), 0, 4, 0), S_OK);
    PlaybackSegment alone{};
    alone.eventA = events[0];
    alone.voiceA = Voice(1.0f, 1.0f);
    PlaybackSegment cross{};
    cross.eventA = events[0];
    cross.eventB = events[1];
    cross.start = 1000;
    // The direction bit is stored as kind 2. The voices are the same in both directions, so
    // reversing changes which event is the main source and not how opaque either event is.
    cross.kind = direction ? 2 : 0;
    cross.voiceA = Voice(1.0f, 0.0f);
    cross.voiceB = Voice(0.0f, 1.0f);
    PlaybackSegment closing{};
    closing.start = 2000;
    // Inserting at the current count appends, which keeps the segments in order of their start.
    for (const PlaybackSegment& s : {alone, cross, closing})
      QzList_InsertList(track->playbackSegments, track->playbackSegments->count, &s, 1);
  }
  void TearDown() override {
    if (track->playbackSegments) QzList_Destroy(track->playbackSegments);
    std::free(track);
    for (QZEVENT* e : events) std::free(e);
  }
  static PlaybackVoice Voice(float from, float to) {
    PlaybackVoice v{};
    v.curve = 1;
    v.startGain = from;
    v.endGain = to;
    return v;
  }
  QZTRACK* track = nullptr;
  QZEVENT* events[2] = {};
  QZVIDEOCONTEXTSETTINGS context{};
};

TEST_P(TrackPrepare, ChoosesTheSourcesAndTheirOpacities) {
  const PrepareCase& c = GetParam();
  Segments(c.direction);
  events[0]->flags = c.firstFlags;
  events[1]->flags = c.secondFlags;
  TrackFrameRecord* record = TrackFrame_Create();
  int32_t is3D = 0;
  ASSERT_EQ(TrackFrame_Prepare(record, nullptr, track, &context, c.time, c.time, 25.0, 1, 0, &is3D), S_OK);
  EXPECT_EQ(record->sourceCount, c.sources);
  if (c.sources > 0) {
    ASSERT_NE(record->sources[0], nullptr);
    EXPECT_NEAR(record->sources[0]->opacity, c.mainOpacity, 1e-4) << c.name;
    // Events without media are marked so; the cover test then never counts them.
    EXPECT_TRUE(record->sources[0]->flags & kLayerNoMedia);
    // Destinations are fixed point with 14 fractional bits: the frame width of 64 becomes 64 x
    // 16384 = 1048576.
    EXPECT_EQ(record->sources[0]->destination.right, 64 << 14);
  }
  if (c.sources > 1) EXPECT_NEAR(record->sources[1]->opacity, c.otherOpacity, 1e-4) << c.name;
  EXPECT_FLOAT_EQ(record->own.level, 0.5f);
  EXPECT_EQ(record->own.mode, 4);
  EXPECT_EQ(is3D, 0);
  // The level is not 1: the layer changes the picture.
  EXPECT_TRUE(record->own.flags & kMotionChanges);
  NodeRecord_Free(record);
}

// The fades are straight lines read 30 units ahead of the time asked. 1470 + 30 = 1500 is half way
// from 1000 to 2000, so both events have 0.5; 1720 + 30 = 1750 gives the second event 0.75 and the
// first 0.25. Muting drops a source without making up for it: with the first event muted the
// second stays at 0.75.
INSTANTIATE_TEST_SUITE_P(
    Table, TrackPrepare,
    ::testing::Values(PrepareCase{"alone", 500, 0, 0, 0, 1, 0, 1.0f, 0.0f},
                      // Direction clear: the second event is the main source.
                      PrepareCase{"cross", 1470, 0, 0, 0, 2, 1, 0.5f, 0.5f},
                      PrepareCase{"crossLate", 1720, 0, 0, 0, 2, 1, 0.75f, 0.25f},
                      PrepareCase{"crossReversed", 1720, 1, 0, 0, 2, 0, 0.25f, 0.75f},
                      PrepareCase{"firstMuted", 1720, 0, QZEVENT_F_MUTE, 0, 1, 1, 0.75f, 0.0f},
                      PrepareCase{"secondMuted", 1720, 0, 0, QZEVENT_F_MUTE, 1, 0, 0.25f, 0.0f},
                      PrepareCase{"bothMuted", 1720, 0, QZEVENT_F_MUTE, QZEVENT_F_MUTE, 0, -1, 0.0f, 0.0f},
                      PrepareCase{"pastTheEnd", 2500, 0, 0, 0, 0, -1, 0.0f, 0.0f}),
    [](const ::testing::TestParamInfo<PrepareCase>& i) { return std::string(i.param.name); });

// A transition that renders nothing: only its cooking is looked at here.
class LoneState final : public CVideoPluginCookedInfo {
 public:
  // The four letters go in without their terminating zero. The state has no settings, so two
  // instances of it add the same bytes to a key.
  void HashInto(IVideoFxKeyInput* key) const override { key->AddBytes("lone", 4); }
  uint32_t AddToDigest(uint32_t running) const override { return running + 0x10E; }
  HRESULT ApplyTransition(const VideoFxImage&, const VideoFxImage&, BOOL, const VideoFxImage&, BOOL, IUnknown*, int,
                          int, int, double, DWORD) override {
    return S_OK;
  }
  HRESULT ApplyFilter(const VideoFxImage&, const VideoFxImage&, BOOL, IUnknown*, int, int, int, double, DWORD,
                      DWORD) override {
    return E_NOTIMPL;
  }
  bool OwnsPrivateObject() const override { return true; }
};

class LoneTransition final : public CVideoPluginInstance {
 public:
  // There is no state to carry over, so a copy is simply a new instance. The result pointer may be
  // null.
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    return new LoneTransition();
  }
  // Succeeds for any times and hands a new state to the caller, so a record without a transition
  // cannot be blamed on failed cooking.
  HRESULT CreateCooked(CVideoPluginCookedInfo** cooked, BOOL, int64_t, int64_t, int64_t, double) override {
    *cooked = new LoneState();
    return S_OK;
  }
  BOOL IsThreadSafe() const override { return TRUE; }
};

// Picks the one fade chain that receives the transition; for kNoChain the test's chain pointer
// stays null and nothing is inserted.
enum LoneSlot { kNoChain, kFirstFadeIn, kFirstFadeOut, kSecondFadeIn };

struct LoneCase {
  const char* name;
  int32_t kind;         // the segment's kind: 2 fades out
  bool withSecond;      // a crossfade whose first event is muted
  float from, to;       // the main event's voice
  LoneSlot slot;        // where the transition is
  bool transition;      // the track renders it
  bool entering;        // the main event is its second input
};

class TrackPrepareLone : public ::testing::TestWithParam<LoneCase> {
 protected:
  void SetUp() override {
    track = static_cast<QZTRACK*>(std::calloc(1, sizeof(QZTRACK)));
    track->type = QZTRACK_VIDEO;
    track->video.blocks[0].level = 1.0f;
    track->automationValues.compositeLevel = 1.0f;
    for (QZEVENT*& e : events) {
      e = static_cast<QZEVENT*>(std::calloc(1, sizeof(QZEVENT)));
      e->type = QZTRACK_VIDEO;
      e->video.undersample = 1.0;
      // Both events start at 0 and last as long as the segment, so the time 500 used below falls
      // near the middle of the fade.
      e->length = 1000;
    }
    context.width = 16;
    context.height = 9;
    context.pixelFormat = QZPIXEL_BGRA32;
    context.format.frameRate = 25.0;
    context.format.pixelAspect = 1.0;
    context.effectiveQuality = 3;
  }
  void TearDown() override {
    if (track->playbackSegments) QzList_Destroy(track->playbackSegments);
    std::free(track);
    for (QZEVENT* e : events) {
      // The chains are C++ objects held by calloc'd events. free runs no destructors, so they are
      // deleted first; deleting the null pointer of an unused chain does nothing.
      delete e->video.fadeInChain;
      delete e->video.fadeOutChain;
      std::free(e);
    }
  }
  static PlaybackVoice Voice(float from, float to) {
    PlaybackVoice v{};
    v.curve = 1;
    v.startGain = from;
    v.endGain = to;
    return v;
  }
  QZTRACK* track = nullptr;
  QZEVENT* events[2] = {};
  QZVIDEOCONTEXTSETTINGS context{};
};

TEST_P(TrackPrepareLone, AFadeThroughATransitionHasTransparentBlackOnItsOtherSide) {
  const LoneCase& c = GetParam();
  ASSERT_EQ(QzList_CreateEx(&track->playbackSegments, sizeof(PlaybackSegment), 0, 4, 0), S_OK);
  PlaybackSegment fade{};
  fade.eventA = events[0];
  fade.kind = c.kind;
  if (c.withSecond) {
    // With the first event muted, the second is the one source left and takes the case's voice.
    // The muted event gets the same gains swapped, so the pair still describes a full crossfade.
    events[0]->flags = QZEVENT_F_MUTE;
    fade.eventB = events[1];
    fade.voiceA = Voice(c.to, c.from);
    fade.voiceB = Voice(c.from, c.to);
  } else {
    fade.voiceA = Voice(c.from, c.to);
  }
  PlaybackSegment closing{};
  closing.start = 1000;
  for (const PlaybackSegment& s : {fade, closing})
    QzList_InsertList(track->playbackSegments, track->playbackSegments->count, &s, 1);
  // Takes the address of the event's chain pointer, not its value: the chains are still null here,
  // and the new one is stored through this address.
  CVideoEffectChain** chain = c.slot == kFirstFadeIn    ? &events[0]->video.fadeInChain
                              : c.slot == kFirstFadeOut ? &events[0]->video.fadeOutChain
                              : c.slot == kSecondFadeIn ? &events[1]->video.fadeInChain
                                                        : nullptr;
  if (chain) {
    *chain = new CVideoEffectChain();
    (*chain)->InsertInstance(new LoneTransition());
  }
  TrackFrameRecord* record = TrackFrame_Create();
  ASSERT_EQ(TrackFrame_Prepare(record, nullptr, track, &context, 500, 500, 25.0, 1, 0, nullptr), S_OK);
  EXPECT_EQ(record->sourceCount, 1) << c.name;
  EXPECT_EQ(record->transition != nullptr, c.transition) << c.name;
  ASSERT_NE(record->sources[0], nullptr);
  // Without a transition there is no second input, so the flag must be clear whatever the event's
  // voice does.
  EXPECT_EQ((record->sources[0]->flags & kLayerEntering) != 0, c.transition && c.entering) << c.name;
  // The offset is the time asked less the segment's start, 500 - 0; the 30 units by which
  // opacities look ahead are not in it.
  if (c.transition) EXPECT_EQ(record->transitionOffset, 500) << c.name;
  NodeRecord_Free(record);
}

// For a lone event the chain must belong to the edge being played: a rise from 0 takes the fade-in
// chain, a fall to 0 the fade-out chain, and a steady voice takes neither. With the first event
// muted, the voice of the second tells its side: falling from 1 to 0 it leaves and kLayerEntering
// stays clear, rising it enters.
INSTANTIATE_TEST_SUITE_P(
    Table, TrackPrepareLone,
    ::testing::Values(LoneCase{"fadeInFromNothing", 0, false, 0.0f, 1.0f, kFirstFadeIn, true, true},
                      LoneCase{"fadeOutToNothing", 2, false, 1.0f, 0.0f, kFirstFadeOut, true, false},
                      LoneCase{"bodyHoldsNoTransition", 0, false, 1.0f, 1.0f, kFirstFadeIn, false, false},
                      LoneCase{"theOtherEdgesChainOnly", 0, false, 0.0f, 1.0f, kFirstFadeOut, false, false},
                      // The incoming event muted: the one it would replace leaves.
                      LoneCase{"incomingMuted", 0, true, 1.0f, 0.0f, kFirstFadeIn, true, false},
                      LoneCase{"incomingMutedOwnChain", 0, true, 1.0f, 0.0f, kSecondFadeIn, true, false},
                      // The leaving event muted: the one it gives way to enters.
                      LoneCase{"leavingMuted", 2, true, 0.0f, 1.0f, kFirstFadeOut, true, true}),
    [](const ::testing::TestParamInfo<LoneCase>& i) { return std::string(i.param.name); });

// The sign of the amount picks the colour and its size gives the strength: 0.25 takes colors[1],
// while -0.75 takes colors[2] with an amount of 0.75. The track has no segment list, which leaves
// the record without sources.
TEST(TrackPrepareFade, NegativeAmountsTakeTheSecondColourPremultiplied) {
  QZTRACK* track = static_cast<QZTRACK*>(std::calloc(1, sizeof(QZTRACK)));
  track->video.blocks[0].level = 1.0f;
  track->automationValues.compositeLevel = 1.0f;
  track->video.colors[1] = QZCOLOR4{{1.0f, 0.0f, 0.0f, 1.0f}};
  track->video.colors[2] = QZCOLOR4{{0.0f, 1.0f, 0.0f, 0.5f}};
  QZVIDEOCONTEXTSETTINGS context{};
  context.width = 8;
  context.height = 8;
  context.format.frameRate = 25.0;
  for (float amount : {0.25f, -0.75f}) {
    track->automationValues.fadeToColor = amount;
    TrackFrameRecord* record = TrackFrame_Create();
    ASSERT_EQ(TrackFrame_Prepare(record, nullptr, track, &context, 0, 0, 25.0, 1, 0, nullptr), S_OK);
    EXPECT_EQ(record->sourceCount, 0);
    EXPECT_FLOAT_EQ(record->fadeAmount, amount < 0 ? 0.75f : 0.25f);
    // The user's computer RGB made studio RGB: 16 + 224 x the channel - 5 x the
    // luma (blue 0.114, green 0.587), over 255.
    if (amount < 0) {
      // Full green gives 240 - 2.935 = 237.065, over 255 about 0.9297, and the alpha of 0.5 halves
      // that to 0.4648. Blue, at 0, still comes to about 0.0256 because studio black is not zero.
      // The alpha itself is not multiplied.
      EXPECT_NEAR(record->fadeColour[1], 0.5 * (16 + 224 - 5 * 0.587) / 255, 1e-6);
      EXPECT_NEAR(record->fadeColour[0], 0.5 * (16 - 5 * 0.587) / 255, 1e-6);
      EXPECT_FLOAT_EQ(record->fadeColour[3], 0.5f);
    } else {
      // Full blue gives 239.43 / 255, about 0.9389, and the red channel 15.43 / 255, about 0.0605.
      // This colour's alpha is 1, so premultiplying leaves both as they are.
      EXPECT_NEAR(record->fadeColour[0], (16 + 224 - 5 * 0.114) / 255, 1e-6);
      EXPECT_NEAR(record->fadeColour[2], (16 - 5 * 0.114) / 255, 1e-6);
    }
    // Level 1 with a plain mode and identity motion: the layer changes nothing.
    track->video.blocks[0].mode = 4;
    NodeRecord_Free(record);
  }
  std::free(track);
}

}  // namespace
