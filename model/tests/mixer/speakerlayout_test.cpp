// Speaker positions of multichannel media and the channel groups an audio
// stream is placed as against the project's output.
#include "model/mixer/speakerlayout.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/appprefs.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/media/mediachannels.h"
#include "model/mixer/audioproperties.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

struct Place {
  uint32_t count;
  float x, y;
  uint32_t mask;
};

std::vector<Place> Walk(uint32_t mask) {
  std::vector<Place> places;
  int index = 0;
  SpeakerPosition record{};
  while (const uint32_t count = SpeakerLayout_NextChannel(&mask, &index, &record))
    places.push_back(Place{count, record.x, record.y, record.mask});
  return places;
}

class SpeakerLayoutTest : public testing::Test {
 protected:
  void SetUp() override { saved_ = g_appPrefs; }
  void TearDown() override { g_appPrefs = saved_; }

 private:
  AppPrefs saved_;
};

TEST_F(SpeakerLayoutTest, WalkingAMaskHandsOutChannelsOrStereoPairs) {
  struct Case {
    const char* name;
    uint32_t mask;
    int32_t pairs, splitStereo;
    std::vector<Place> places;
  };
  const Case cases[] = {
      {"5.1 with pairs", 0x3F, 1, 0, {{2, 0.0f, 1.0f, 0x3}, {1, 0.0f, 1.0f, 0x4}, {1, 0.0f, 0.0f, 0x8},
                                      {2, 0.0f, -1.0f, 0x30}}},
      {"5.1 one by one", 0x3F, 0, 0, {{1, -1.0f, 1.0f, 0x1}, {1, 1.0f, 1.0f, 0x2}, {1, 0.0f, 1.0f, 0x4},
                                      {1, 0.0f, 0.0f, 0x8}, {1, -1.0f, -1.0f, 0x10}, {1, 1.0f, -1.0f, 0x20}}},
      {"pairs while stereo splits into mono", 0x3, 1, 1, {{1, -1.0f, 1.0f, 0x1}, {1, 1.0f, 1.0f, 0x2}}},
      {"a right speaker alone is no pair", 0x2, 1, 0, {{1, 1.0f, 1.0f, 0x2}}},
      {"centre and LFE never pair", 0xC, 1, 0, {{1, 0.0f, 1.0f, 0x4}, {1, 0.0f, 0.0f, 0x8}}},
      {"sides take the default surround mask", 0x600, 1, 0, {{2, 0.0f, 0.0f, 0x37}}},
      {"back centre alone", 0x100, 1, 0, {{1, 0.0f, -1.0f, 0x37}}},
      {"an empty mask", 0, 1, 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.editing.groupMultichannelStereoPairs = k.pairs;
    g_appPrefs.editing.splitStereoIntoMono = k.splitStereo;
    const std::vector<Place> places = Walk(k.mask);
    ASSERT_EQ(places.size(), k.places.size());
    for (size_t i = 0; i < places.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(places[i].count, k.places[i].count);
      EXPECT_EQ(places[i].x, k.places[i].x);
      EXPECT_EQ(places[i].y, k.places[i].y);
      EXPECT_EQ(places[i].mask, k.places[i].mask);
    }
  }
}

TEST_F(SpeakerLayoutTest, IndexesPastTheTableLeaveTheRecordAsItWas) {
  SpeakerPosition record{0.25f, -0.5f, 77};
  EXPECT_EQ(SpeakerLayout_Init(&record, kSpeakerCount), 1);
  EXPECT_EQ(record.x, 0.25f);
  EXPECT_EQ(record.y, -0.5f);
  EXPECT_EQ(record.mask, 77u);
  g_appPrefs.defaultPanMode = 0x7;
  EXPECT_EQ(SpeakerLayout_Init(&record, 7), 1);
  EXPECT_EQ(record.x, 0.5f);
  EXPECT_EQ(record.mask, 0x7u);
}

// Records without a reader name no speakers: their channels are placed one by
// one without a pan.
TEST_F(SpeakerLayoutTest, ChannelGroupsFollowTheProjectsOutput) {
  QZPROJECT* project = Project_Create(TRUE, 0);
  ASSERT_NE(project, nullptr);
  QZMEDIA* media = Media_Create(L"C:\\surround.wav");
  ASSERT_NE(media, nullptr);
  MediaStream* stream = media->AddStream(kMediaStreamAudio, 10000000);
  ASSERT_NE(stream, nullptr);
  struct Case {
    const char* name;
    int channels;
    uint32_t outputs;
    int32_t splitStereo;
    size_t groups;
  } cases[] = {
      {"mono in stereo", 1, 2, 0, 1},       {"stereo in stereo", 2, 2, 0, 1},
      {"six in stereo", 6, 2, 0, 6},        {"six in 5.1", 6, 6, 0, 1},
      {"eight in 5.1", 8, 6, 0, 8},         {"stereo split into mono", 2, 2, 1, 2},
      {"mono while splitting", 1, 2, 1, 1},
  };
  const uint32_t outputs = project->audioProps->outputChannelCount;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    stream->channels = k.channels;
    project->audioProps->outputChannelCount = k.outputs;
    g_appPrefs.editing.splitStereoIntoMono = k.splitStereo;
    std::vector<AudioChannelGroup> groups;
    ASSERT_EQ(MediaStream_GetChannelGroups(project, stream, &groups), S_OK);
    ASSERT_EQ(groups.size(), k.groups);
    if (k.groups == 1) {
      EXPECT_EQ(groups[0].channelCount, 0);
      EXPECT_EQ(groups[0].panMode, 0);
      continue;
    }
    for (size_t g = 0; g < groups.size(); ++g) {
      EXPECT_EQ(groups[g].firstChannel, g);
      EXPECT_EQ(groups[g].channelCount, 1);
    }
    // Split stereo is always its left and right speaker; other channels without a mask have none.
    EXPECT_EQ(groups[0].panMode, k.splitStereo ? 0x1 : 0);
  }
  EXPECT_EQ(MediaStream_GetChannelGroups(project, nullptr, nullptr), E_POINTER);
  EXPECT_TRUE(MediaStream_IsSplittable(stream));
  project->audioProps->outputChannelCount = outputs;
  Media_Destroy(media);
  Project_Destroy(project, TRUE, TRUE);
}

}  // namespace
