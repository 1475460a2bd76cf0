// Keyframe records of transform filter instances: lists of keyframes and
// single keys on streams, records inserted by mode, keys made, moved and
// copied by time; a key read back renders the strength it was saved with.
#include <gtest/gtest.h>

#include <vector>

#include "kernel/tests/memorystream.h"
#include "kernel/videofx/qzvideofiltercache.h"
#include "kernel/vocabulary/results.h"
#include "plumeengine/tests/transformserver.h"

namespace {

using namespace plume_test;
using DxtKeyframeRecordTest = TransformServerTest;

// Gathers the times by index in the order the instance keeps its keyframes, so comparing the
// vector checks count and order as well as values.
std::vector<int64_t> Times(CVideoPluginInstance* instance) {
  std::vector<int64_t> times;
  for (int i = 0; i < instance->GetKeyframeCount(); ++i) times.push_back(instance->GetKeyframeTime(i));
  return times;
}

// The strength a cooked render at the time shows (the test filter scales a white pixel).
int StrengthAt(CVideoPluginInstance* instance, int64_t time) {
  CVideoPluginCookedInfo* cooked = nullptr;
  // A failure gives -1, which cannot be mistaken for a strength because a pixel byte lies in 0 to
  // 255.
  if (FAILED(instance->CreateCooked(&cooked, TRUE, time, 0, -1, 30.0))) return -1;
  Frame input, output;
  // With each input byte at 100, the output byte reads directly as the strength: 80 percent of 100
  // is 80.
  std::fill(input.Pixels(), input.Pixels() + kWidth * kHeight * 4, BYTE{100});
  const HRESULT hr = cooked->ApplyFilter(output.Image(), input.Image(), TRUE, nullptr, 0, 1, 0, 0.0, 0, 0);
  delete cooked;
  // Samples just the first byte of the output, and a success code other than S_OK also counts as
  // failure.
  return hr == S_OK ? output.Pixels()[0] : -1;
}

TEST_F(DxtKeyframeRecordTest, AKeyframeListRoundTripsItsStreamAndADamagedOneChangesNothing) {
  CVideoPluginInstance* instance = NewInstance(30, 90);
  // Gives the first key a curve that can be recognised after loading, which line-by-line equality
  // of the times alone would not show.
  instance->SetKeyframeCurve(0, kQzKeyCurveSmooth);
  // This list belongs to the instance's filter cache, so the test does not free it; it frees the
  // list it creates itself.
  tQZLIST* list = instance->GetFilterCache()->keyframes;
  IStream* stream = test_streams::StreamOf(nullptr, 0);
  ASSERT_EQ(instance->PersistKeyframes(list, stream), S_OK);
  const std::vector<uint8_t> bytes = test_streams::BytesOf(stream);
  stream->Release();

  tQZLIST* read = nullptr;
  ASSERT_EQ(QzVideoKeyframe_CreateList(&read), S_OK);
  IStream* in = test_streams::StreamOf(bytes.data(), bytes.size());
  ASSERT_EQ(instance->LoadKeyframes(read, in), S_OK);
  in->Release();
  ASSERT_EQ(read->count, 2);
  EXPECT_EQ(QzList_Item<QZVIDEOKEYFRAME>(read, 0)->curve, kQzKeyCurveSmooth);
  IStream* again = test_streams::StreamOf(nullptr, 0);
  ASSERT_EQ(instance->PersistKeyframes(read, again), S_OK);
  // Comparing whole streams also covers the keyframe contents that have no check of their own
  // here.
  EXPECT_EQ(test_streams::BytesOf(again), bytes) << "read and written again, byte for byte";
  again->Release();

  // Every cut of the stream short of its end is refused and leaves the list as it was.
  for (size_t cut : {size_t{2}, size_t{4}, size_t{20}, bytes.size() - 1}) {
    // The same list serves each cut, so keys added or dropped by a refused load would show in the
    // count of 2 below.
    IStream* shortStream = test_streams::StreamOf(bytes.data(), cut);
    EXPECT_TRUE(FAILED(instance->LoadKeyframes(read, shortStream))) << "cut at " << cut;
    shortStream->Release();
    EXPECT_EQ(read->count, 2) << "cut at " << cut;
  }
  QzVideoKeyframe_FreeList(read);
  EXPECT_EQ(instance->PersistKeyframes(nullptr, nullptr), E_POINTER);
}

TEST_F(DxtKeyframeRecordTest, RecordsInsertByTheirModeBits) {
  CVideoPluginInstance* instance = NewInstance(30);
  QZVIDEOKEYFRAME record = {};
  // Fills the record from the key at 0; the inserts below reuse it, and it is freed once at the
  // end.
  ASSERT_EQ(instance->GetKeyframeRecord(&record, sizeof(record), 0), S_OK);
  // This time counts only when bit 0 of the mode is set; with mode 0 the key lands at 100, not at
  // 5 or 105.
  record.time = 5;
  EXPECT_EQ(instance->InsertKeyframeRecord(100, 0, &record), 100);
  EXPECT_EQ(instance->InsertKeyframeRecord(100, 0, &record), 101) << "a taken time moves on by one";
  // 95 + 5 gives 100, which is taken, as is 101, so the key ends at 102.
  EXPECT_EQ(instance->InsertKeyframeRecord(95, 1, &record), 102) << "bit 0 adds the record's time";
  EXPECT_EQ(Times(instance), (std::vector<int64_t>{0, 100, 101, 102}));
  // Bit 0 is clear in this mode, so 100 is used as given; bit 2 keeps the taken time from moving
  // on, and the list stays at four keys.
  EXPECT_EQ(instance->InsertKeyframeRecord(100, 4 | 2 | 8, &record), 100) << "bit 2 replaces";
  EXPECT_EQ(Times(instance), (std::vector<int64_t>{0, 100, 101, 102}));
  VideoFxKeyframeInfo info = {};
  ASSERT_EQ(instance->GetKeyframeInfo(&info, 1), S_OK);
  // Bits 1 and 3 of the mode account for these two flags; the key at index 2 went in with mode 0
  // and has neither.
  EXPECT_EQ(info.flags, kVideoFxKeyInfoClass | kVideoFxKeyInfoSelected);
  ASSERT_EQ(instance->GetKeyframeInfo(&info, 2), S_OK);
  EXPECT_EQ(info.flags, 0u);
  EXPECT_EQ(instance->InsertKeyframeRecord(0, 0, nullptr), -1);
  instance->FreeKeyframeRecord(&record);
}

TEST_F(DxtKeyframeRecordTest, KeysAreMadeMovedCopiedAndCarriedToAnotherInstance) {
  CVideoPluginInstance* instance = NewInstance(20);
  // Changes the current state only: the key at 0 goes on holding 20, as the render at 0 confirms.
  SetStrength(instance, 80);
  ASSERT_EQ(instance->KeyParamAtTime(0, 400), S_OK);
  EXPECT_EQ(Times(instance), (std::vector<int64_t>{0, 400}));
  EXPECT_EQ(StrengthAt(instance, 400), 80) << "the key holds the state at the time it was made";
  EXPECT_EQ(StrengthAt(instance, 0), 20);

  // The copy has to come before the move, which takes the key away from 400.
  ASSERT_EQ(instance->CopyParamKey(0, 400, 900), S_OK);
  ASSERT_EQ(instance->MoveParamKey(0, 400, 200), S_OK);
  EXPECT_EQ(Times(instance), (std::vector<int64_t>{0, 200, 900}));
  EXPECT_EQ(StrengthAt(instance, 200), 80);
  EXPECT_EQ(StrengthAt(instance, 900), 80);
  EXPECT_EQ(instance->MoveParamKey(0, 555, 1), QZ_E_NOTFOUND);
  EXPECT_EQ(instance->CopyParamKey(0, 555, 1), QZ_E_NOTFOUND);
  EXPECT_EQ(instance->MoveParamKey(1, 200, 1), E_INVALIDARG);
  // The key moved here replaces the one at 200, so two keys remain instead of three.
  ASSERT_EQ(instance->MoveParamKey(0, 900, 200), S_OK) << "onto a key: replaces it";
  EXPECT_EQ(Times(instance), (std::vector<int64_t>{0, 200}));

  IStream* stream = test_streams::StreamOf(nullptr, 0);
  // The second argument is an index, not a time: 1 is the key at 200, and 7 is past the end of the
  // two keys.
  ASSERT_EQ(instance->PersistParamKey(0, 1, stream), S_OK);
  EXPECT_EQ(instance->PersistParamKey(0, 7, stream), E_INVALIDARG);
  const std::vector<uint8_t> bytes = test_streams::BytesOf(stream);
  stream->Release();
  // Starts at strength 10, so the 80 rendered later can come only from the loaded key.
  CVideoPluginInstance* other = NewInstance(10);
  IStream* in = test_streams::StreamOf(bytes.data(), bytes.size());
  // The time given is an offset: 1000 + 200 puts the key at 1200.
  ASSERT_EQ(other->LoadParamKey(1000, in), S_OK);
  in->Release();
  EXPECT_EQ(Times(other), (std::vector<int64_t>{0, 1200})) << "the key's own time after the time given";
  EXPECT_EQ(StrengthAt(other, 1200), 80);
  IStream* empty = test_streams::StreamOf(bytes.data(), 3);
  EXPECT_TRUE(FAILED(other->LoadParamKey(0, empty)));
  empty->Release();
  EXPECT_EQ(Times(other), (std::vector<int64_t>{0, 1200}));
}

TEST_F(DxtKeyframeRecordTest, NewKeyframesTakeTheDefaultCurveAndKeptOnesKeepTheirs) {
  CVideoPluginInstance* instance = NewInstance(30);
  // The default is set by a free function rather than on the instance, so it outlasts this
  // instance until set again.
  QzVideoKeyframe_SetDefaultKeyframeType(kQzKeyCurveSmooth);
  QzVideoKeyframe_SetDefaultKeyframeType(42);  // not a curve: ignored
  EXPECT_EQ(QzVideoKeyframe_DefaultKeyframeType(), kQzKeyCurveSmooth);
  ASSERT_EQ(instance->InsertKeyframe(500), S_OK);
  ASSERT_EQ(instance->InsertKeyframe(0), S_OK);  // the keyframe at 0 takes the state, not the curve
  // Changing the default after the inserts shows that a key's curve is fixed when the key is made:
  // the one at 500 stays smooth.
  QzVideoKeyframe_SetDefaultKeyframeType(kQzKeyCurveLinear);
  EXPECT_EQ(instance->GetKeyframeCurve(1), kQzKeyCurveSmooth);
  EXPECT_EQ(instance->GetKeyframeCurve(0), kQzKeyCurveLinear);
}

}  // namespace
