// The burn's readers route every bus that feeds the mix into the mixer's
// mixdown from their open to their close: the track-at-once reader over the
// whole project or its loop region, the disc-at-once reader over the whole
// project, with the live graph brought back at the close. A routing the
// host refuses fails the open (the reader reads nothing); a host without a
// kernel mixer (E_UNEXPECTED) reads unrouted.
#include <gtest/gtest.h>

#include <vector>

#include "disc/cddaoreader.h"
#include "model/core/project.h"
#include "model/services/hostmixer.h"
#include "render/tests/recordinghostmixer.h"

namespace cdreaderrouting {

using rendertest::RecordingHostMixer;

constexpr int64_t kReaderSecond = 10000000;
constexpr int64_t kProjectLength = 4 * kReaderSecond;
constexpr int64_t kLoopStart = kReaderSecond, kLoopLength = 2 * kReaderSecond;
constexpr int32_t kEveryMixedBus = -1;
constexpr uint32_t kFrames = 64;

class CdReaderRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = Project_Create(TRUE, 0);
    ASSERT_NE(project_, nullptr);
    host_.expectedProject = project_;
    previous_ = ModelServices_GetHostMixer();
    ModelServices_SetHostMixer(&host_);
  }
  void TearDown() override {
    ModelServices_SetHostMixer(previous_);
    if (project_) Project_Destroy(project_, TRUE, FALSE);
  }
  // The reader opened, read and closed; what the open and the read answered.
  static void OpenReadClose(IQzCDAudioReader* reader, HRESULT* opened, HRESULT* readResult) {
    *opened = reader->Open();
    std::vector<uint8_t> buffer(kFrames * 4);
    uint32_t read = 0;
    *readResult = reader->Read(buffer.data(), kFrames, &read);
    reader->Close();
  }

  RecordingHostMixer host_;
  IModelHostMixer* previous_ = nullptr;
  QZPROJECT* project_ = nullptr;
};

TEST_F(CdReaderRouting, EachReaderRoutesEveryMixedBusOverWhatItBurnsFromItsOpenToItsClose) {
  struct Case {
    const char* name;
    bool discAtOnce, loopRegion;
    int64_t start, length;
  };
  const Case cases[] = {
      {"track at once, the whole project", false, false, 0, kProjectLength},
      {"track at once, the loop region", false, true, kLoopStart, kLoopLength},
      {"disc at once", true, false, 0, kProjectLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.calls.clear();
    IQzCDAudioReader* reader = nullptr;
    if (c.discAtOnce) {
      reader = CdDaoReader_Create(project_, kProjectLength, 0);
    } else {
      IQzCDTAOXAudioReader* tao = CdTaoReader_Create(project_, kProjectLength, kLoopStart, kLoopLength);
      if (tao) tao->SetUseSelection(c.loopRegion);
      reader = tao;
    }
    ASSERT_NE(reader, nullptr);
    HRESULT opened = E_FAIL, readResult = E_FAIL;
    OpenReadClose(reader, &opened, &readResult);
    reader->Release();
    EXPECT_EQ(opened, S_OK);
    EXPECT_NE(readResult, E_UNEXPECTED) << "the open reader reads its stream";
    ASSERT_EQ(host_.calls.size(), 2u) << "a begin at the open and an end at the close";
    EXPECT_TRUE(host_.calls[0].begin);
    EXPECT_EQ(host_.calls[0].mask, kEveryMixedBus);
    EXPECT_TRUE(host_.calls[0].restore);
    EXPECT_EQ(host_.calls[0].start, c.start);
    EXPECT_EQ(host_.calls[0].length, c.length);
    EXPECT_EQ(host_.calls[0].rate, 44100u);
    EXPECT_EQ(host_.calls[0].channels, 2);
    EXPECT_EQ(host_.calls[0].bits, 16);
    EXPECT_FALSE(host_.calls[1].begin);
    EXPECT_EQ(host_.calls[1].mask, kEveryMixedBus);
    EXPECT_TRUE(host_.calls[1].restore) << "the live graph comes back";
  }
}

TEST_F(CdReaderRouting, ARefusedRoutingFailsTheOpenAndNoKernelMixerReadsUnrouted) {
  struct Answer {
    const char* name;
    HRESULT begin;
    HRESULT opened;
    bool reads;  // the reader has a stream to read
    size_t calls;
  };
  const Answer answers[] = {
      {"refused", HRESULT_FROM_WIN32(ERROR_BUSY), HRESULT_FROM_WIN32(ERROR_BUSY), false, 1},
      {"no kernel mixer", E_UNEXPECTED, S_OK, true, 1},
  };
  for (const Answer& answer : answers) {
    SCOPED_TRACE(answer.name);
    host_.calls.clear();
    host_.beginResult = answer.begin;
    IQzCDAudioReaderStats* reader = CdDaoReader_Create(project_, kProjectLength, 0);
    ASSERT_NE(reader, nullptr);
    HRESULT opened = E_FAIL, readResult = E_FAIL;
    OpenReadClose(reader, &opened, &readResult);
    reader->Release();
    EXPECT_EQ(opened, answer.opened);
    EXPECT_EQ(readResult != E_UNEXPECTED, answer.reads) << "a reader whose open failed reads nothing";
    EXPECT_EQ(host_.calls.size(), answer.calls) << "an end only for a routing begun";
  }
}

}  // namespace cdreaderrouting
