// A bus row's stored state: what a context writes reads back into a fresh
// context of the bus byte for byte; the records of older versions are read
// up to their size with the defaults after it; a record of a size no version
// wrote is refused rather than read out of step with what follows it.
#include <cstring>
#include <string>
#include <vector>

#include "framework/memorystream.h"
#include "framework/tests/streambytes.h"
#include "kernel/vocabulary/results.h"
#include "model/automation/automation.h"
#include "model/automation/busautomation.h"
#include "model/core/envelope.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/storage/envelopestream.h"
#include "model/storage/records/busrowrecords.h"
#include "model/tests/mixerlists.h"
#include "model/tests/model_fixture.h"

namespace {

class BusRowRecordTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    App_CurrentProject = project;
    ASSERT_EQ(QzMixer::Create(&mixer, 2, 0), S_OK);
    ASSERT_EQ(mixer->AddChannel(kMixerBus, 1, &bus), S_OK);
    bus->Release();
    ASSERT_NO_FATAL_FAILURE(ListMixerObjects(&project->audioProps->channels, mixer));
    ASSERT_EQ(AudioProps_SortChannelList(project->audioProps->channels), S_OK);
    project->audioProps->busCount = 1;
  }
  void TearDown() override {
    Channel_DestroyComponents(bus);
    App_CurrentProject = nullptr;
    ModelTest::TearDown();
    QzMixer::Destroy(mixer);
  }
  // A new context of the bus in place of the one it has.
  STrackViewBusContext* Fresh() {
    ChannelComponentRemoveArgs remove{bus, kContextBusTrack};
    Channel_RemoveComponent(&remove);
    auto* made = static_cast<STrackViewBusContext*>(Channel_CreateComponent(project, bus, kContextBusTrack));
    EXPECT_NE(made, nullptr);
    EXPECT_NE(made ? made->automation : nullptr, nullptr);
    return made;
  }
  static std::string Saved(STrackViewBusContext* context) {
    IQzMemoryBufferStream* stream = nullptr;
    EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
    EXPECT_EQ(context->Save(stream), S_OK);
    return StreamBytes(stream);
  }
  // Reads `bytes` (past the kind word when `kindWord`) into a fresh context.
  HRESULT Load(STrackViewBusContext* context, const std::string& bytes, bool kindWord) {
    IQzMemoryBufferStream* stream = nullptr;
    EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
    ULONG written = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    const LARGE_INTEGER at = {{kindWord ? 4u : 0u, 0}};
    stream->Seek(at, STREAM_SEEK_SET, nullptr);
    const HRESULT hr = context->Load(stream);
    stream->Release();
    return hr;
  }
  // A record's first bytes followed by two empty envelope lists.
  static std::string OlderRecord(const void* record, size_t size) {
    std::string bytes(static_cast<const char*>(record), size);
    IQzMemoryBufferStream* stream = nullptr;
    EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
    EnvelopeList empty{};
    EnvelopeList_Init(&empty, nullptr);
    EXPECT_EQ(EnvelopeList_Persist(&empty, stream, TRUE), S_OK);
    EXPECT_EQ(EnvelopeList_Persist(&empty, stream, TRUE), S_OK);
    EnvelopeList_Clear(&empty);
    return bytes + StreamBytes(stream);
  }

  QzMixer* mixer = nullptr;
  MixerChannel* bus = nullptr;
};

TEST_F(BusRowRecordTest, ARowsStateReadsBackByteForByte) {
  STrackViewBusContext* context = Fresh();
  ASSERT_NE(context, nullptr);
  context->minimized = context->minimizedOwn = 1;
  context->rowHeight = 77;
  context->keyframeRowsExpanded = 1;
  context->hiddenInMixer = 1;
  context->showAutomationControls = 1;
  context->renderChannelMask = 0x44;
  context->renderChannelOrder[2] = 3;
  context->renderChannelOrder[6] = 1;
  CAutomationInterface* a = context->automation;
  a->StoreValue(kParamVolume, 0, 0, 0.5f);
  a->StoreValue(kParamPan, 0, 0, -0.25f);
  a->StoreValue(kParamMute, 0, 0, 1.0f);
  a->StoreValue(kParamBusSendLevel, 3, 0, 0.125f);
  a->StoreValue(kParamFxSendPan, 31, 0, -1.0f);
  a->SetWriteMode(1, FALSE);
  a->SetAutomationState(kAutomationRead, FALSE);
  tQZENVELOPE_PT points[2] = {};
  points[0].value = 0.25f, points[0].curve = 1;
  points[1].time = 20000000, points[1].value = 0.75f, points[1].curve = 1;
  ASSERT_EQ(EnvelopeList_Add(&context->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, 1.0f, kEnvVolume, 2, points), S_OK);
  const std::string saved = Saved(context);
  ASSERT_GT(saved.size(), 4u + kBusRowRecordSize);
  STrackViewBusContext* again = Fresh();
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(Load(again, saved, true), S_OK);
  EXPECT_EQ(again->rowHeight, 77);
  EXPECT_TRUE(again->minimized && again->keyframeRowsExpanded && again->hiddenInMixer);
  EXPECT_EQ(again->automation->GetValue(kParamVolume, 0), 0.5f);
  EXPECT_EQ(again->automation->GetAutomationMode(), kAutomationRead);
  EXPECT_NE(EnvelopeList_Find(&again->envelopes, kEnvVolume), nullptr);
  EXPECT_TRUE(Saved(again) == saved) << "the read state writes the same bytes";
}

TEST_F(BusRowRecordTest, OlderRecordsReadToTheirSizeAndUnknownSizesAreRefused) {
  STrackViewBusContext* context = Fresh();
  ASSERT_NE(context, nullptr);
  // Version 1: the minimised flag and the height, the rest the defaults.
  const BusRowRecordFormV1 v1{sizeof(BusRowRecordFormV1), 1, kBusRowFlagMinimized, 55};
  ASSERT_EQ(Load(context, OlderRecord(&v1, sizeof v1), false), S_OK);
  EXPECT_EQ(context->minimized, 1);
  EXPECT_EQ(context->rowHeight, 55);
  // A version-2 record of 56 bytes: the values up to the write mode, the sends at their defaults.
  BusRowRecordForm v2{};
  v2.size = 56, v2.version = 2, v2.flags = kBusRowFlagKeyframesExpanded, v2.rowHeight = 66;
  v2.volume = 0.25f, v2.pan = 0.5f, v2.writeMode = 1;
  v2.busSendLevels[0] = 0.0f;  // past the record's end: not read
  context = Fresh();
  ASSERT_EQ(Load(context, OlderRecord(&v2, 56), false), S_OK);
  EXPECT_EQ(context->rowHeight, 66);
  EXPECT_EQ(context->keyframeRowsExpanded, 1);
  EXPECT_EQ(context->automation->GetValue(kParamVolume, 0), 0.25f);
  EXPECT_EQ(context->automation->GetValue(kParamPan, 0), 0.5f);
  EXPECT_EQ(context->automation->GetWriteMode(), 1);
  EXPECT_EQ(context->automation->GetValue(kParamBusSendLevel, 0), 1.0f) << "a send past the record keeps its default";
  // Sizes and versions no program wrote.
  struct Case {
    uint32_t size, version;
  } const refused[] = {{20, 2}, {56, 5}, {56, 1}, {600, 4}};
  for (const Case& c : refused) {
    BusRowRecordForm bad{};
    bad.size = c.size, bad.version = c.version;
    std::string bytes = OlderRecord(&bad, std::min<size_t>(c.size, sizeof bad));
    context = Fresh();
    EXPECT_EQ(Load(context, bytes, false), QZ_E_BADITEMHEADER) << c.size << " " << c.version;
  }
}

}  // namespace
