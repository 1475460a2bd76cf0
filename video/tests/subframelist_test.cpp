// The instants of one output frame (progressive, fields of both orders,
// motion blur and supersampling samples) with their exact 100-ns times and
// pass kinds, the finishing step that skips a second field identical to the
// first, the clipboard record, and the pass-through test over a table of
// untouched and touched frames.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/automation/automation.h"
#include "model/video/videocontext.h"
#include "video/layers/eventlayer.h"
#include "video/sha1hash.h"
#include "video/layers/subframelist.h"

namespace {

// Everything not set here stays zero, so a test starts with no blur type, rotation or flags and
// adds what it needs. The table's fieldOrder values are 0 for progressive, 1 for upper field first
// and 2 for lower field first.
QZVIDEOCONTEXTSETTINGS Context(double rate, int32_t fieldOrder, int32_t quality, int32_t scale = 1) {
  QZVIDEOCONTEXTSETTINGS c{};
  c.width = 720;
  c.height = 576;
  c.format.size = sizeof(c.format);
  c.format.frameRate = rate;
  c.format.pixelAspect = 1.0;
  c.format.fieldWord = fieldOrder;
  c.scaleX = c.scaleY = scale;
  c.effectiveQuality = quality;
  return c;
}

// A builder that notes every instant and gives each record a key made from a
// tag of the test's choosing (equal tags, equal keys).
class FakeBuilder final : public ISubFrameBuilder {
 public:
  std::vector<SubFrameInstant> instants;
  std::vector<int32_t> allowDirect;
  std::vector<FrameAccumulator*> accumulators;
  std::vector<std::string> keyTags;   // per build, by order; default: the time
  std::vector<int32_t> perField;      // per build, by order; default 0
  // Builds are counted from 0, so -1 matches none and every build succeeds.
  int failAt = -1;
  HRESULT failure = E_OUTOFMEMORY;
  BOOL segment = FALSE;
  IQzReadVideoStream* clipboard = nullptr;
  int released = 0;

  // The record is cleared and gets only its key and perFieldCount here. The time, pass kind, skip
  // flag and weights that the tests read from the list must therefore be written by the fill after
  // this call returns.
  HRESULT BuildInstant(SubFrameRecord* record, QZPROJECT*, const QZVIDEOCONTEXTSETTINGS*,
                       const SubFrameInstant& instant, FrameAccumulator* acc, int32_t direct, int32_t,
                       const FrameSourceSelector*) override {
    // The number comes from the instants noted so far, which are never cleared. It runs on over
    // several fills in one test, and keyTags, perField and failAt are all indexed by it.
    const int n = static_cast<int>(instants.size());
    instants.push_back(instant);
    allowDirect.push_back(direct);
    accumulators.push_back(acc);
    *record = SubFrameRecord{};
    // A failed build is noted in the three vectors but leaves an empty record without a key, so
    // releasing that record afterwards has nothing to free.
    if (n == failAt) return failure;
    // The record owns this one reference until Release drops it.
    IHash* key = IHash_CreateSHA1();
    // The default tag is the time, so two instants have equal keys only when their times are equal
    // or a test gives them the same tag.
    const std::string tag = n < static_cast<int>(keyTags.size()) ? keyTags[n] : std::to_string(instant.time);
    key->AddBytes(tag.data(), static_cast<uint32_t>(tag.size()));
    record->key = key;
    record->perFieldCount = n < static_cast<int>(perField.size()) ? perField[n] : 0;
    return S_OK;
  }
  HRESULT BuildEventPair(SubFrameRecord*, QZPROJECT*, const QZVIDEOCONTEXTSETTINGS*,
                         const SubFrameEventPair&) override {
    return E_NOTIMPL;
  }
  HRESULT BuildSingleMedia(SubFrameRecord*, QZPROJECT*, const QZVIDEOCONTEXTSETTINGS*, int64_t,
                           const FrameSourceSelector*) override {
    return E_NOTIMPL;
  }
  // The key is lent without an added reference and the record stays its owner. A caller that
  // released it would take the reference that Release drops later.
  HRESULT GetKey(SubFrameRecord* record, IHash** key) override {
    *key = record->key;
    return record->key ? S_OK : E_FAIL;
  }
  // Clearing the record after dropping its key makes a second release of the same record harmless.
  // The call is counted even for a record without a key.
  void Release(SubFrameRecord* record) override {
    ++released;
    if (record->key) record->key->Release();
    *record = SubFrameRecord{};
  }
  int DescribeLayer(const SubFrameRecord*, PassThroughLayer*) override { return 0; }
  BOOL HasPrerenderedSegment(QZPROJECT*, int64_t) override { return segment; }
  // Each call adds a reference for the caller, which is why the clipboard test sees the stream's
  // count rise by one per fill.
  IQzReadVideoStream* GetClipboardStream() override {
    if (clipboard) clipboard->AddRef();
    return clipboard;
  }
};

// Each test gets a fresh list, a fresh builder and two zeroed accumulators. The records lie in the
// list by value, with sizeof(SubFrameRecord) as the item size.
class SubFrameListTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QzList_CreateEx(&list, sizeof(SubFrameRecord), 0, 16, 0x40000004), S_OK); }
  // The keys are released while the list still holds the records, since destroying it first would
  // leave no way to reach them. The builder's Release knows only keys, so a test that puts streams
  // into records has to drop those references itself.
  void TearDown() override {
    for (int i = 0; i < list->count; ++i) builder.Release(QzList_Item<SubFrameRecord>(list, i));
    QzList_Destroy(list);
    FrameAccumulator_Free(&acc[0]);
    FrameAccumulator_Free(&acc[1]);
  }
  SubFrameRecord& At(int i) { return *QzList_Item<SubFrameRecord>(list, i); }

  tQZLIST* list = nullptr;
  FakeBuilder builder;
  FrameAccumulator acc[2] = {};
};

struct SubFrameListExpected {
  int64_t time;
  int32_t pass;
  int32_t skip;
};

// One row of the table: the context, the blur request, what the fake builder should answer, and
// the records expected in list order. An empty keyTags or perField leaves the builder's defaults
// in place.
struct InstantCase {
  const char* name;
  double rate;
  int32_t fieldOrder;
  int32_t quality;
  int32_t scale;
  int64_t frame;
  bool blur;
  double length;  // seconds; negative: that many frame durations
  // Samples per frame. With blur on, 1 samples at the frame rate and 4 at four times that rate.
  int32_t count;
  int32_t blurType;
  std::vector<std::string> keyTags;
  std::vector<int32_t> perField;
  std::vector<SubFrameListExpected> expected;
};

const double kNtsc = 30000.0 / 1001.0;

// Frame 10 at 25 frames a second starts at 0.4 s, which is 4,000,000 units, and its second field
// half a frame later at 4,200,000. Whole frames have pass 0 at quality 2 and pass 1 above it.
// Fields have pass 2 (upper) and 3 (lower), in the order of the context, and samples that serve
// both fields have pass 4. When the two fields' keys are equal the first becomes a whole frame of
// pass 0 and the second is marked as skipped, unless a record has a perFieldCount.
const InstantCase kInstantCases[] = {
    {"ProgressiveDraft", 25, 0, 2, 1, 10, false, 0, 1, 0, {}, {}, {{4000000, 0, 0}}},
    {"ProgressiveBest", 25, 0, 3, 1, 10, false, 0, 1, 0, {}, {}, {{4000000, 1, 0}}},
    {"UpperFirstFields", 25, 1, 3, 1, 10, false, 0, 1, 0, {}, {}, {{4000000, 2, 0}, {4200000, 3, 0}}},
    {"LowerFirstFields", 25, 2, 3, 1, 10, false, 0, 1, 0, {}, {}, {{4000000, 3, 0}, {4200000, 2, 0}}},
    {"FieldsAtHalfSizeAreOneFrame", 25, 1, 3, 2, 10, false, 0, 1, 0, {}, {}, {{4000000, 1, 0}}},
    {"FieldsAtDraftQualityAreOneFrame", 25, 2, 2, 1, 10, false, 0, 1, 0, {}, {}, {{4000000, 0, 0}}},
    // 1,001/30,000 s a frame: 333,666.67 rounds down; the second field half a duration later.
    {"NtscFrameOne", kNtsc, 1, 3, 1, 1, false, 0, 1, 0, {}, {}, {{333666, 2, 0}, {500499, 3, 0}}},
    {"NtscFrameZero", kNtsc, 2, 3, 1, 0, false, 0, 1, 0, {}, {}, {{0, 3, 0}, {166833, 2, 0}}},
    {"NtscFrameThirty", kNtsc, 0, 4, 1, 30, false, 0, 1, 0, {}, {}, {{10010000, 1, 0}}},
    {"IdenticalFieldsRenderOnce", 25, 1, 3, 1, 10, false, 0, 1, 0, {"same", "same"}, {}, {{4000000, 0, 0}, {4200000, 3, 1}}},
    {"IdenticalFieldsOfPerFieldTrack", 25, 1, 3, 1, 10, false, 0, 1, 0, {"same", "same"}, {0, 1},
     {{4000000, 2, 0}, {4200000, 3, 0}}},
    {"IdenticalLowerFields", 25, 2, 3, 1, 10, false, 0, 1, 0, {"same", "same"}, {}, {{4000000, 0, 0}, {4200000, 2, 1}}},
    // A window of exactly 1.02 frames with one sample is no blur.
    {"BlurOfOnePointOhTwoFrames", 25, 0, 3, 1, 10, true, -1.02, 1, 0, {}, {}, {{4000000, 1, 0}}},
    {"BlurWithoutLength", 25, 0, 3, 1, 10, true, 0, 1, 0, {}, {}, {{4000000, 1, 0}}},
    // Four samples a frame at 100 Hz: a window of 0.04 s centred on the frame's time.
    {"Supersample4", 25, 0, 3, 1, 10, true, 0, 4, 2, {}, {},
     {{3800000, 1, 0}, {3900000, 1, 0}, {4000000, 1, 0}, {4100000, 1, 0}, {4200000, 1, 0}}},
    {"Supersample4Draft", 25, 0, 2, 1, 10, true, 0, 4, 2, {}, {},
     {{3800000, 0, 0}, {3900000, 0, 0}, {4000000, 0, 0}, {4100000, 0, 0}, {4200000, 0, 0}}},
    // A 0.1 s blur at the frame rate: frames 9 to 11.
    {"Blur100ms", 25, 0, 3, 1, 10, true, 0.1, 1, 0, {}, {}, {{3600000, 1, 0}, {4000000, 1, 0}, {4400000, 1, 0}}},
    {"BlurTypeSevenIsGaussian", 25, 0, 3, 1, 10, true, 0.1, 1, 7, {}, {},
     {{3600000, 1, 0}, {4000000, 1, 0}, {4400000, 1, 0}}},
    // Fields double the samples; both fields' windows together.
    {"Blur100msWithFields", 25, 1, 3, 1, 10, true, 0.1, 1, 2, {}, {},
     {{3600000, 4, 0}, {3800000, 4, 0}, {4000000, 4, 0}, {4200000, 4, 0}, {4400000, 4, 0}, {4600000, 4, 0}}},
};

// The parameter comes in through WithParamInterface because SubFrameListTest already derives from
// testing::Test. TestWithParam would bring in that base a second time.
class SubFrameInstants : public SubFrameListTest, public ::testing::WithParamInterface<InstantCase> {};

TEST_P(SubFrameInstants, TimesAndPassKinds) {
  const InstantCase& c = GetParam();
  QZVIDEOCONTEXTSETTINGS context = Context(c.rate, c.fieldOrder, c.quality, c.scale);
  context.motionBlurType = c.blurType;
  builder.keyTags = c.keyTags;
  builder.perField = c.perField;
  // A negative length is turned into seconds here: -1.02 at 25 frames a second gives 1.02 / 25 =
  // 0.0408 s.
  const double length = c.length < 0 ? -c.length / c.rate : c.length;
  ASSERT_EQ(SubFrameList_FillWithBlur(builder, nullptr, &context, c.frame, list, &acc[0], &acc[1], 0, 1, nullptr,
                                      c.blur, length, c.count),
            S_OK);
  // This must stop the test on a mismatch, because the loop below uses the list's index to read
  // the expected records.
  ASSERT_EQ(list->count, static_cast<int>(c.expected.size()));
  double weights[2] = {0, 0};
  for (int i = 0; i < list->count; ++i) {
    EXPECT_EQ(At(i).time, c.expected[i].time) << i;
    EXPECT_EQ(At(i).passKind, c.expected[i].pass) << i;
    EXPECT_EQ(At(i).skip, c.expected[i].skip) << i;
    // The time handed to the builder and the time kept in the record are checked separately, since
    // the builder does not copy one to the other.
    EXPECT_EQ(builder.instants[i].time, c.expected[i].time) << i;
    weights[0] += At(i).weights[0];
    weights[1] += At(i).weights[1];
  }
  // Two records with a field order are one plain pass per field and are not weighted samples, so
  // they are left out. With fields and a 0.1 s blur the samples lie 0.02 s apart: the first
  // field's window of 0.35 to 0.45 s takes 0.36 to 0.44, the second's of 0.37 to 0.47 s takes 0.38
  // to 0.46, and together they make six records.
  if (list->count > 2 || (list->count == 2 && c.fieldOrder == 0)) {
    // Samples: the weights of each window add up to one.
    EXPECT_NEAR(weights[0], 1.0, 1e-9);
    // Filter kinds above 5 fall back to 0, so the row with type 7 must end up with kind 0.
    EXPECT_EQ(acc[0].filterKind, c.blurType <= 5 ? c.blurType : 0);
    // The second weight belongs to the second field's window. A sample that lies in only one
    // window adds nothing to the other sum, so each sum reaches one by itself.
    if (c.fieldOrder != 0) {
      EXPECT_NEAR(weights[1], 1.0, 1e-9);
    }
  }
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, SubFrameInstants, ::testing::ValuesIn(kInstantCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SubFrameListTest, SamplesAreNumberedAtTheSamplingRate) {
  QZVIDEOCONTEXTSETTINGS context = Context(25, 0, 3);
  context.motionBlurType = kFilterBox;
  ASSERT_EQ(SubFrameList_FillWithBlur(builder, nullptr, &context, 10, list, &acc[0], &acc[1], 0, 1, nullptr, true,
                                      0.0, 4),
            S_OK);
  ASSERT_EQ(list->count, 5);
  for (int i = 0; i < 5; ++i) {
    // Sample numbers count at 4 x 25 = 100 Hz. Frame 10 is sample 40, and the window of one frame
    // reaches two samples to either side, from 38 to 42.
    EXPECT_EQ(At(i).frameNumber, 38 + i);
    EXPECT_DOUBLE_EQ(builder.instants[i].rate, 100.0);
  }
  // The box window's ends are half samples.
  EXPECT_NEAR(At(0).weights[0], 0.125, 1e-9);
  // The two end samples count half and the three inner ones fully, which adds up to 4. An inner
  // sample therefore weighs 1 / 4 = 0.25 and an end sample 0.5 / 4 = 0.125.
  EXPECT_NEAR(At(2).weights[0], 0.25, 1e-9);
  EXPECT_NEAR(At(4).weights[0], 0.125, 1e-9);
}

// A blur of 0.1 s with four samples is asked for, but with no accumulator to add them up in, the
// fill still succeeds and gives a single ordinary frame.
TEST_F(SubFrameListTest, BlurNeedsAnAccumulator) {
  QZVIDEOCONTEXTSETTINGS context = Context(25, 0, 3);
  ASSERT_EQ(SubFrameList_FillWithBlur(builder, nullptr, &context, 10, list, nullptr, nullptr, 0, 0, nullptr, true,
                                      0.1, 4),
            S_OK);
  ASSERT_EQ(list->count, 1);
  EXPECT_EQ(At(0).passKind, kPassFrame);
}

// The context has fields and the call asks for blur, yet the segment overrides both: one record at
// the frame's own time, with the draft pass kind although the quality is 3.
TEST_F(SubFrameListTest, APrerenderedSegmentServesTheWholeFrameOnce) {
  QZVIDEOCONTEXTSETTINGS context = Context(25, 1, 3);
  builder.segment = TRUE;
  ASSERT_EQ(SubFrameList_FillWithBlur(builder, nullptr, &context, 10, list, &acc[0], &acc[1], 1, 1, nullptr, true,
                                      0.1, 4),
            S_OK);
  ASSERT_EQ(list->count, 1);
  EXPECT_EQ(At(0).time, 4000000);
  EXPECT_EQ(At(0).passKind, kPassFrameDraft);
  // The caller's flag reaches the builder, which is what lets it use the segment directly.
  EXPECT_EQ(builder.allowDirect[0], 1);
  // Without the caller's flag the segment is not asked for.
  ASSERT_EQ(SubFrameList_FillWithBlur(builder, nullptr, &context, 10, list, &acc[0], &acc[1], 0, 1, nullptr, false,
                                      0, 1),
            S_OK);
  // A fill appends and does not empty the list first: the one record from before plus the two
  // fields make 3.
  EXPECT_EQ(list->count, 3);
}

// Each field is built with an accumulator of its own, and secondField tells the builder which of
// the two it is working on.
TEST_F(SubFrameListTest, TheSecondFieldUsesTheSecondAccumulator) {
  QZVIDEOCONTEXTSETTINGS context = Context(25, 1, 3);
  ASSERT_EQ(SubFrameList_FillWithBlur(builder, nullptr, &context, 10, list, &acc[0], &acc[1], 0, 1, nullptr, false,
                                      0, 1),
            S_OK);
  ASSERT_EQ(builder.accumulators.size(), 2u);
  EXPECT_EQ(builder.accumulators[0], &acc[0]);
  EXPECT_EQ(builder.accumulators[1], &acc[1]);
  EXPECT_EQ(builder.instants[1].secondField, 1);
}

// The first field's record stays in the list when the second fails. The failed one is released by
// the fill and never counted, so the list holds only complete records that the caller can release.
TEST_F(SubFrameListTest, ABuilderFailureEndsTheFillWithoutTheFailedRecord) {
  QZVIDEOCONTEXTSETTINGS context = Context(25, 1, 3);
  builder.failAt = 1;
  EXPECT_EQ(SubFrameList_FillWithBlur(builder, nullptr, &context, 10, list, &acc[0], &acc[1], 0, 1, nullptr, false,
                                      0, 1),
            E_OUTOFMEMORY);
  EXPECT_EQ(list->count, 1);
  EXPECT_EQ(builder.released, 1);
  // Build numbers run on from the first fill, which used 0 and 1, so number 2 is the first build
  // of the next fill. The builder's own error code must come back unchanged there as well.
  builder.failAt = 2;  // the third sample
  builder.failure = E_FAIL;
  EXPECT_EQ(SubFrameList_FillWithBlur(builder, nullptr, &context, 10, list, &acc[0], &acc[1], 0, 1, nullptr, true,
                                      0.1, 1),
            E_FAIL);
}

// These two functions take no builder as an argument, and none is registered by the tests. Each
// then fails with its own code and leaves the list as it was.
TEST_F(SubFrameListTest, WithoutABuilderNothingIsBuilt) {
  QZVIDEOCONTEXTSETTINGS context = Context(25, 0, 3);
  EXPECT_EQ(SubFrameList_Fill(nullptr, &context, 10, list, &acc[0], &acc[1], 1, 1, nullptr), E_NOTIMPL);
  EXPECT_EQ(list->count, 0);
  EXPECT_EQ(SubFrameList_FillClipboard(nullptr, &context, list), E_UNEXPECTED);
  EXPECT_EQ(list->count, 0);
}

// Motion blur from the video bus's parameters 25 and 26.
class FakeAutomation final : public CAutomationInterface {
 public:
  float length = 0, count = 1;
  // The second argument is ignored, so the values are the same at whatever time they are asked
  // for. Every other parameter reads as 0.
  float GetValue(int32_t type, int32_t) override {
    return type == kParamMotionBlur ? length : type == kParamSupersampling ? count : 0.0f;
  }
  QZAUTOMATIONPARAM* GetParamRecord(int32_t, int32_t) override { return nullptr; }
  Envelope* GetOrCreateEnvelope(int32_t, int32_t) override { return nullptr; }
  void* GetOwner() override { return nullptr; }
  QZPROJECT* GetProject() override { return nullptr; }
  EnvelopeList* GetEnvelopeList() override { return nullptr; }
};

TEST(SubFrameMotionBlur, FromTheVideoBusParameters) {
  // Blur is on when the length is above zero or the rounded count is above one. The count goes to
  // the nearest whole number, so 2.5 gives 3 and 2.4999 gives 2. Quality 1 or flag 4 turns blur
  // off whatever the parameters say, while flag 2 does not affect it.
  struct Case {
    int32_t quality;
    uint32_t flags;
    float length, count;
    bool result;
    double wantLength;
    int32_t wantCount;
  } cases[] = {
      {3, 0, 0.0f, 1.0f, false, 0.0, 1},  {3, 0, 0.05f, 1.0f, true, 0.05f, 1}, {2, 0, 0.0f, 3.0f, true, 0.0, 3},
      {3, 0, 0.0f, 2.5f, true, 0.0, 3},   {3, 0, 0.0f, 2.4999f, true, 0.0, 2}, {1, 0, 0.5f, 4.0f, false, 0.0, 1},
      {3, 4, 0.5f, 4.0f, false, 0.0, 1},  {3, 2, 0.5f, 1.0f, true, 0.5, 1},
  };
  for (const Case& c : cases) {
    FakeAutomation automation;
    automation.length = c.length;
    automation.count = c.count;
    QZVIDEOCONTEXTSETTINGS context = Context(25, 0, c.quality);
    context.flagWord = c.flags;
    // Starting at -1 shows that both outputs are written even when the answer is false; they must
    // then be 0 seconds and one sample.
    double length = -1;
    int32_t count = -1;
    EXPECT_EQ(SubFrame_GetMotionBlurFrom(&automation, &context, 0, &length, &count), c.result) << c.quality;
    EXPECT_NEAR(length, c.wantLength, 1e-7);
    EXPECT_EQ(count, c.wantCount) << c.count;
  }
}

// A stream that only counts references and tells its format.
class ClipboardStream final : public IQzReadVideoStream {
 public:
  LONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t*, int32_t*, int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* frames) override {
    *frames = 1;
    return S_OK;
  }
  // The negative height is the Windows form for a picture stored from the top row down. A reader
  // of this format has to take its absolute value to get 240 rows.
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    format->format.header.biWidth = 320;
    format->format.header.biHeight = -240;
    format->extension.video.pixelAspect = 1.5;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameBufferSize(int64_t, const QzFrameRequest*, int32_t*) override {
    return E_NOTIMPL;
  }
  // The request is kept for the test to inspect and the frame number is echoed into the record,
  // both before the chosen result is returned. A test can thus see which frame was asked for and
  // make the call fail at will.
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int64_t frame, const QzFrameRequest* request,
                                         QzFrameRecord* record) override {
    lastRequest = *request;
    record->frame = frame;
    return infoResult;
  }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t, const QzFrameRequest*, _qzmemorytoken, QzFrameRecord*,
                                      int32_t*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ReservedE(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedF(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPlaybackRate(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPlaybackRate(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameRate(double*) override { return E_NOTIMPL; }
  QzFrameRequest lastRequest{};
  HRESULT infoResult = S_OK;
};

// The quality, field order, rotation and blur type are copied from the context, while the size
// comes from the stream's format.
TEST_F(SubFrameListTest, TheClipboardRecordIsADirectSourceWithItsPictureSize) {
  ClipboardStream stream;
  builder.clipboard = &stream;
  QZVIDEOCONTEXTSETTINGS context = Context(25, 2, 4);
  context.rotation = 2;
  context.motionBlurType = 3;
  ASSERT_EQ(SubFrameList_FillClipboardFrom(builder, &context, list), S_OK);
  // The second fill appends another record, which shows that serial numbers go up by one and that
  // each record holds its own reference to the stream.
  ASSERT_EQ(SubFrameList_FillClipboardFrom(builder, &context, list), S_OK);
  ASSERT_EQ(list->count, 2);
  EXPECT_EQ(At(0).flags, kSubFrameDirect | kSubFrameClipboard);
  EXPECT_EQ(At(0).direct.stream, &stream);
  // One reference belongs to the test and one to each of the two records.
  EXPECT_EQ(stream.refs, 3);
  EXPECT_EQ(At(0).width, 320);
  EXPECT_EQ(At(0).height, 240);
  EXPECT_EQ(At(0).quality, 4);
  EXPECT_EQ(At(0).fieldOrder, 2);
  EXPECT_EQ(At(0).rotation, 2);
  EXPECT_EQ(At(0).blurType, 3);
  EXPECT_EQ(At(1).serial, At(0).serial + 1);
  // The references are dropped here because the fixture's clean-up clears records without
  // releasing their streams, and by then this local stream no longer exists.
  for (int i = 0; i < list->count; ++i) At(i).direct.stream->Release();
  EXPECT_EQ(stream.refs, 1);
}

// ---- The pass-through test ----

PassThroughOutput Output(int32_t w = 720, int32_t h = 576) {
  PassThroughOutput out{};
  out.width = w;
  out.height = h;
  out.pixelType = 28;
  out.pixelAspect = 1.0;
  out.quality = 3;
  return out;
}

// Coordinates have 14 fractional bits, so one pixel is 16,384 units and a width of 720 becomes
// 11,796,480. Whole pixels up to 131,071 fit into the 32-bit fields.
RECT FullFrame(int32_t w, int32_t h) { return RECT{0, 0, w << 14, h << 14}; }

// The starting state passes: one track with one event that fills the output, at full level and
// without effects. Each case then changes as little as it can, so a failure points to that one
// condition.
struct PassThroughFixture {
  std::unique_ptr<EventLayerRecord> event = std::make_unique<EventLayerRecord>();
  std::unique_ptr<EventLayerRecord> secondView = std::make_unique<EventLayerRecord>();
  ClipboardStream stream, second;
  SubFrameRecord record{};
  PassThroughLayer layer{};
  PassThroughOutput output = Output();
  tQZLIST rects{1, sizeof(RECT), nullptr};
  // No mask object lies behind this pointer; it only has to be non-null. It may be compared with
  // null but never called through.
  IPanCropMask* mask = reinterpret_cast<IPanCropMask*>(&rects);

  // The event and the layer keep raw pointers to members of this fixture, so it must stay where it
  // was built. A moved copy would still point at the old streams.
  PassThroughFixture() {
    *event = EventLayerRecord{};
    event->readers[0].stream = &stream;
    event->readers[0].streamValue = 0;
    event->readers[0].count = 1;
    // An arbitrary number that the tests look for in the result, to show that the frame comes from
    // the reader's request.
    event->readers[0].requests[0].params.frameIndex = 42;
    event->readers[1].stream = nullptr;
    event->opacity = 1.0f;
    // The event and its track have the same destination. Cases that test the tolerance shift both
    // together, and EventPlacedOffTrack shifts only the event to make them differ.
    event->destination = FullFrame(720, 576);
    layer.rootChildren = 1;
    layer.eventSources = 1;
    layer.own = {1.0f, 0, 0, FullFrame(720, 576), 0};
    layer.isLeaf = 1;
    // The parent is looked at only when isLeaf is 0. A faded parent then prevents passing through,
    // while a moved parent of a leaf changes nothing.
    layer.parent = layer.own;
    layer.source = event.get();
  }
};

struct PassCase {
  const char* name;
  bool passes;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*change)(PassThroughFixture&);
  // The stream index is compared only when this is nonzero, which is why most rows can leave both
  // values at 0.
  int32_t checkStream = 0;
  int32_t streamIndex = 0;
  // Zero skips the comparison of pixel aspects: the untouched case passes with 0 against an output
  // aspect of 1.0.
  double aspect = 0.0;
};

// Edges may be off by less than 4 units of 1/16,384 pixel, so 3 pass and 4 fail. The aspect may
// differ by about 0.0001: 1.00009 passes and 1.00011 fails. With rotation 3 the source's aspect is
// inverted first, so 0.9 matches 1 / 0.9. Stereo modes need a matching layout: 1 goes with 2, 2
// with 3, 4 with 5 and 8 with 6. Mode 10 passes without a layout, and layout 1 passes without a
// mode.
const PassCase kPassCases[] = {
    {"Untouched", true, [](PassThroughFixture&) {}},
    {"TrackLevelBelowOne", false, [](PassThroughFixture& f) { f.layer.own.level = 0.999f; }},
    {"DestinationThreeUnitsOff", true, [](PassThroughFixture& f) { f.layer.own.destination.right -= 3; f.event->destination.right -= 3; }},
    {"DestinationFourUnitsOff", false, [](PassThroughFixture& f) { f.layer.own.destination.left += 4; f.event->destination.left += 4; }},
    {"TwoTracks", false, [](PassThroughFixture& f) { f.layer.rootChildren = 2; }},
    {"OutputEffect", false, [](PassThroughFixture& f) { f.record.outputEffectCount = 1; }},
    {"OutputFade", false, [](PassThroughFixture& f) { f.record.fadeAmount = 0.25f; }},
    {"TwoEventSources", false, [](PassThroughFixture& f) { f.layer.eventSources = 2; }},
    {"TrackEffect", false, [](PassThroughFixture& f) { f.layer.trackEffects = 1; }},
    {"PostMotionEffect", false, [](PassThroughFixture& f) { f.layer.postMotionEffects = 1; }},
    {"TrackFade", false, [](PassThroughFixture& f) { f.layer.trackFade = 0.5f; }},
    {"SourceAlphaMode", true, [](PassThroughFixture& f) { f.layer.own.mode = 4; }},
    {"MultiplyMode", false, [](PassThroughFixture& f) { f.layer.own.mode = 1; }},
    {"Quad", false, [](PassThroughFixture& f) { f.layer.own.flags = 1; }},
    {"Shadow", false, [](PassThroughFixture& f) { f.layer.own.shadowGlowCount = 1; }},
    {"ParentFullFrame", true, [](PassThroughFixture& f) { f.layer.isLeaf = 0; }},
    {"ParentFaded", false, [](PassThroughFixture& f) { f.layer.isLeaf = 0; f.layer.parent.level = 0.5f; }},
    {"ParentMovedButLeaf", true, [](PassThroughFixture& f) { f.layer.parent.destination.left = 1 << 14; }},
    {"PanCrop", false, [](PassThroughFixture& f) { f.event->flags = 0x1; }},
    {"FrameResampling", false, [](PassThroughFixture& f) { f.event->flags = 0x4; }},
    {"InterlaceFilter", false, [](PassThroughFixture& f) { f.event->flags = 0x40; }},
    {"EventPlacedOffTrack", false, [](PassThroughFixture& f) { f.event->destination.top += 4; }},
    {"MediaEffect", false, [](PassThroughFixture& f) { f.event->mediaEffectCount = 1; }},
    {"EarlyEffect", false, [](PassThroughFixture& f) { f.event->earlyEffectCount = 1; }},
    {"LateEffect", false, [](PassThroughFixture& f) { f.event->lateEffectCount = 1; }},
    {"EventOpacity", false, [](PassThroughFixture& f) { f.event->opacity = 0.5f; }},
    {"OverlayValue", false, [](PassThroughFixture& f) { f.layer.overlayValue = 1; }},
    {"MarkedRects", false, [](PassThroughFixture& f) { f.event->redEyeRects = &f.rects; }},
    {"EmptyRectList", true, [](PassThroughFixture& f) { f.rects.count = 0; f.event->redEyeRects = &f.rects; }},
    {"TakeNumber", false, [](PassThroughFixture& f) { f.event->labelEnabled = 1; f.event->labelNumber = 2; }},
    {"TakeName", false, [](PassThroughFixture& f) { f.event->labelEnabled = 1; f.event->labelText = L"Take"; }},
    {"TakeOverlayWithoutText", true, [](PassThroughFixture& f) { f.event->labelEnabled = 1; f.event->labelText = L""; }},
    {"Mask", false, [](PassThroughFixture& f) { f.event->mask = f.mask; }},
    {"StreamIndexMatches", true, [](PassThroughFixture& f) { f.event->readers[0].streamValue = 1; }, 1, 1},
    {"StreamIndexDiffers", false, [](PassThroughFixture&) {}, 1, 1},
    {"MediaRotated", false, [](PassThroughFixture& f) { f.event->rotation = 1; }},
    {"BothRotated", true, [](PassThroughFixture& f) { f.event->rotation = 1; f.output.rotation = 1; }},
    {"AspectWithinTolerance", true, [](PassThroughFixture&) {}, 0, 0, 1.00009},
    {"AspectOff", false, [](PassThroughFixture&) {}, 0, 0, 1.00011},
    {"AspectTurnedByRotation", true, [](PassThroughFixture& f) { f.event->rotation = 3; f.output.rotation = 3; f.output.pixelAspect = 1.0 / 0.9; }, 0, 0, 0.9},
    {"AspectNotTurnedWithoutRotation", false, [](PassThroughFixture& f) { f.output.pixelAspect = 1.0 / 0.9; }, 0, 0, 0.9},
    {"StereoSideBySideFull", true, [](PassThroughFixture& f) { f.output.stereoMode = 2; f.event->stereoLayout = 3; }},
    {"StereoSideBySideMismatch", false, [](PassThroughFixture& f) { f.output.stereoMode = 2; f.event->stereoLayout = 2; }},
    {"StereoPair", true, [](PassThroughFixture& f) { f.output.stereoMode = 1; f.output.stereoPairValue = 1; f.layer.stereoPairValue = 1; f.event->stereoLayout = 2; }},
    {"StereoPairValueDiffers", false, [](PassThroughFixture& f) { f.output.stereoMode = 1; f.output.stereoPairValue = 1; f.event->stereoLayout = 2; }},
    {"StereoOverUnder", true, [](PassThroughFixture& f) { f.output.stereoMode = 4; f.event->stereoLayout = 5; }},
    {"StereoLines", true, [](PassThroughFixture& f) { f.output.stereoMode = 8; f.event->stereoLayout = 6; }},
    {"StereoOffset", false, [](PassThroughFixture& f) { f.output.stereoMode = 3; f.output.stereoOffset = 2; f.event->stereoLayout = 4; }},
    {"StereoModeWithoutLayout", false, [](PassThroughFixture& f) { f.output.stereoMode = 5; }},
    {"StereoMono", true, [](PassThroughFixture& f) { f.output.stereoMode = 10; }},
    {"StereoClipInOneView", false, [](PassThroughFixture& f) { f.event->stereoLayout = 2; }},
    {"PairedClipInOneView", true, [](PassThroughFixture& f) { f.event->stereoLayout = 1; }},
    {"SourceCropped", false, [](PassThroughFixture& f) { f.event->cropOn = 1; f.event->crop = RECT{8, 0, 728, 480}; }},
    {"SourceMovedByALine", false, [](PassThroughFixture& f) { f.event->lineShift = 1; }},
    {"SourceGivenRows", false, [](PassThroughFixture& f) { f.event->rowsBelow = 3; }},
    {"NoStream", false, [](PassThroughFixture& f) { f.event->readers[0].stream = nullptr; }},
};

class PassThroughTable : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassThroughTable, IsRecognised) {
  const PassCase& c = GetParam();
  PassThroughFixture f;
  c.change(f);
  PassThroughSource source{};
  EXPECT_EQ(SubFrame_PassThroughLayer(&f.record, f.layer, f.output, c.checkStream, c.streamIndex, c.aspect, &source),
            c.passes);
  // The source is checked only for rows that pass; after a refusal its content is left open.
  if (c.passes) {
    EXPECT_EQ(source.stream, &f.stream);
    EXPECT_EQ(source.frameIndex, 42);
    // The index reported is the reader's own streamValue, not the index the caller asked for.
    EXPECT_EQ(source.streamIndex, f.event->readers[0].streamValue);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PassThroughTable, ::testing::ValuesIn(kPassCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Mode 11 prefers the second reader but falls back to the first while the second has no stream, so
// a clip with a single view can still pass through.
TEST(PassThrough, TheSecondViewOfAPairIsServedForTheRightEyeMode) {
  PassThroughFixture f;
  f.output.stereoMode = 11;
  PassThroughSource source{};
  ASSERT_TRUE(SubFrame_PassThroughLayer(&f.record, f.layer, f.output, 0, 0, 0, &source));
  EXPECT_EQ(source.stream, &f.stream);
  f.event->readers[1].stream = &f.second;
  f.event->readers[1].streamValue = 5;
  ASSERT_TRUE(SubFrame_PassThroughLayer(&f.record, f.layer, f.output, 0, 0, 0, &source));
  EXPECT_EQ(source.stream, &f.second);
  EXPECT_EQ(source.streamIndex, 5);
}

// The record's size and aspect are turned before they are compared. A quarter turn swaps the sides
// and inverts the aspect, so a clip that already measures 720 x 576 fails once turned. The
// rotations must also agree: the turned clip fails against an unrotated output even though its
// turned size fits.
TEST(PassThrough, DirectRecordsMatchTheOutputAfterTheirRotation) {
  ClipboardStream stream;
  struct Case {
    int32_t rotation, outRotation;
    LONG cx, cy;
    double aspect;
    int32_t check, index;
    bool passes;
  } cases[] = {
      {0, 0, 720, 576, 1.0, 0, 0, true},       {0, 0, 720, 577, 1.0, 0, 0, false},
      {0, 0, 720, 576, 1.0002, 0, 0, false},    {1, 1, 576, 720, 2.0, 0, 0, true},   // 576x720 at 2 turns to 720x576 at 0.5
      {1, 0, 576, 720, 2.0, 0, 0, false},       {1, 1, 720, 576, 0.5, 0, 0, false},
      {0, 0, 720, 576, 1.0, 1, 3, true},        {0, 0, 720, 576, 1.0, 1, 4, false},
  };
  for (const Case& c : cases) {
    SubFrameRecord record{};
    record.flags = kSubFrameDirect;
    // The stream index is 3 and the frame is 7. When the check is on, asking for index 3 passes
    // and 4 is refused.
    record.direct = {&stream, 3, 7, {c.cx, c.cy}, c.aspect, c.rotation};
    PassThroughOutput output = Output();
    output.rotation = c.outRotation;
    // Rotated records have an aspect of 2.0, which turns to 1 / 2.0 = 0.5, so the output is given
    // that value for them.
    output.pixelAspect = c.rotation == 1 ? 0.5 : 1.0;
    PassThroughSource source{};
    EXPECT_EQ(SubFrame_PassThroughSource(&record, output, c.check, c.index, 0, &source), c.passes)
        << c.rotation << " " << c.cx << "x" << c.cy << " " << c.aspect;
    if (c.passes) {
      EXPECT_EQ(source.frameIndex, 7);
    }
  }
}

TEST(PassThrough, TheStreamIsAskedForTheWantedFormat) {
  ClipboardStream stream;
  SubFrameRecord record{};
  record.flags = kSubFrameDirect;
  record.direct = {&stream, 0, 9, {720, 576}, 1.0, 0};
  BITMAPINFOHEADER wanted{};
  wanted.biCompression = mmioFOURCC('d', 'v', 's', 'd');
  wanted.biBitCount = 24;
  EXPECT_TRUE(SubFrame_CanPassThroughFormat(&record, Output(), wanted, 0, 0));
  // The wanted compression and bit depth travel in the request, and the stream's answer to it
  // decides the outcome. The same record is refused below once the stream reports a failure.
  EXPECT_EQ(stream.lastRequest.flags, 18u);
  EXPECT_EQ(stream.lastRequest.compression, wanted.biCompression);
  EXPECT_EQ(stream.lastRequest.bitCount, 24);
  stream.infoResult = E_FAIL;
  EXPECT_FALSE(SubFrame_CanPassThroughFormat(&record, Output(), wanted, 0, 0));

  QzFrameRequest request{};
  request.flags = 16;
  QzFrameRecord info{};
  // The stream's own error code is not passed on; the caller gets E_FAIL for it.
  stream.infoResult = E_NOTIMPL;
  EXPECT_EQ(SubFrame_ReadPassThroughSample(&record, Output(), request, &info), E_FAIL);
  stream.infoResult = S_OK;
  // ReadFrame always fails in this stream, so success here shows that the sample is described
  // through GetFrameInfo alone.
  EXPECT_EQ(SubFrame_ReadPassThroughSample(&record, Output(), request, &info), S_OK);
  EXPECT_EQ(info.frame, 9);
  // The stream would still succeed, but a picture of 576 rows does not match an output of 480, so
  // the call fails on the pass-through test.
  EXPECT_EQ(SubFrame_ReadPassThroughSample(&record, Output(720, 480), request, &info), E_FAIL);
}

}  // namespace
