// The caption segmenter: CEA-608 pairs of both fields cut into one record per
// caption unit and channel (pop-on, roll-up, text and XDS rules, the active
// channel), and CEA-708 packets into service records (sequence numbers,
// the commands that close a unit), and damaged packets on a seed table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "captions/segmenter/cc608segmenter.h"
#include "captions/segmenter/cc708segmenter.h"
#include "captions/screen/cc708screen.h"
#include "captions/tests/hangwatch.h"
#include "framework/rounding.h"

namespace {

#ifdef TAVRO_LONG_SEED_TABLES
constexpr int kSegmenterDamageSeeds = 20000;
#else
constexpr int kSegmenterDamageSeeds = 300;
#endif

// Keep turns times back into frames at this rate. Tests that do not call SetFrameRate therefore
// count on the segmenter's own default giving the same frame numbers.
constexpr double kSegmenterNtsc = 30000.0 / 1001.0;

// A copy of one delivered record, kept after the record itself is freed. startFrame comes from its
// start time and endFrame from its display time.
struct Seen {
  uint32_t standard, channel, mode;
  int64_t startFrame, endFrame;
  std::vector<uint8_t> data;
};

// The segmenter's callback; user is the test's vector. The record belongs to the callback, which
// copies it and then releases it with free.
HRESULT Keep(CCLib::CaptionData* record, void* user) {
  auto* out = static_cast<std::vector<Seen>*>(user);
  // The record's size includes its header, so the data is what remains after taking the header
  // off.
  Seen s{record->standard, record->channel, record->mode, TimeToFrame(record->start, kSegmenterNtsc),
         TimeToFrame(record->display, kSegmenterNtsc),
         std::vector<uint8_t>(record->data, record->data + (record->size - CCLib::kCaptionDataHeaderSize))};
  out->push_back(s);
  free(record);
  return S_OK;
}

// Feeds one pair a frame from `frame` on, on field 1 or 2.
void Feed(CCLib::Cc608Segmenter* segmenter, int64_t* frame, std::initializer_list<uint16_t> pairs, int field = 1) {
  for (uint16_t pair : pairs) {
    // High byte first: 0x9420 is sent as 0x94, 0x20.
    const uint8_t bytes[2] = {static_cast<uint8_t>(pair >> 8), static_cast<uint8_t>(pair & 0xFF)};
    // The frame number moves on in the caller's variable, so the next Feed goes on at the frame
    // after this one's last pair.
    ASSERT_EQ(segmenter->EncodeAt((*frame)++, field == 1 ? CCLib::kTagCea608Field1 : CCLib::kTagCea608Field2, bytes, 2),
              S_OK);
  }
}

TEST(Cc608Segmenter, APopOnCaptionEndsTheFrameAfterItsEndOfCaption) {
  // Declared before the segmenter, so that it is destroyed after it and the callback's pointer
  // stays good for the segmenter's whole life.
  std::vector<Seen> seen;
  CCLib::Cc608Segmenter segmenter(Keep, &seen);
  segmenter.SetFrameRate(kSegmenterNtsc);
  int64_t frame = 100;
  // {RCL}{ENM} "Hi" {EDM}{EOC}
  Feed(&segmenter, &frame, {0x9420, 0x94AE, 0xC8E9, 0x942C, 0x942F});
  ASSERT_EQ(segmenter.Flush(), S_OK);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].channel, 0u);
  EXPECT_EQ(seen[0].mode, CCLib::kCaptionModePopOn);
  EXPECT_EQ(seen[0].endFrame, 105) << "the frame after the end of caption (frame 104)";
  EXPECT_EQ(seen[0].startFrame, 100) << "as many frames earlier as it has pairs";
  // Five pairs of two bytes: the commands stay in the record along with the characters, the
  // closing one included.
  EXPECT_EQ(seen[0].data.size(), 10u);
}

TEST(Cc608Segmenter, RollUpUnitsEndWhereTheNextStartsAndStayApart) {
  std::vector<Seen> seen;
  CCLib::Cc608Segmenter segmenter(Keep, &seen);
  int64_t frame = 10;
  // Roll-up command, "AA" and carriage return on frames 10, 11 and 12; the next unit's roll-up
  // command falls on frame 13.
  Feed(&segmenter, &frame, {0x9425, 0xC1C1, 0x94AD});
  Feed(&segmenter, &frame, {0x9425, 0xC2C2, 0x94AD});
  // No later unit starts to close the second one, so the flush has to deliver it.
  ASSERT_EQ(segmenter.Flush(), S_OK);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].mode, CCLib::kCaptionModeRollUp);
  EXPECT_EQ(seen[0].startFrame, 10);
  EXPECT_EQ(seen[0].endFrame, 13);
  EXPECT_EQ(seen[1].startFrame, 13);
  // The second unit opens with its own roll-up command, which was not left at the end of the
  // first.
  EXPECT_EQ(seen[1].data[0], 0x94);
}

TEST(Cc608Segmenter, PairsGoToTheActiveChannelAndTextAndXdsNeverReachTheCallback) {
  std::vector<Seen> seen;
  CCLib::Cc608Segmenter segmenter(Keep, &seen);
  int64_t frame = 0;
  // CC1 loads; CC2 preamble and characters join CC1's unit until CC2's own end of caption.
  Feed(&segmenter, &frame, {0x9420, 0x1C70, 0xC1C1, 0x942F});
  // The CC2 load command makes CC2 the active channel, so the characters after it no longer go to
  // CC1.
  Feed(&segmenter, &frame, {0x1C20, 0xC2C2, 0x1C2F});
  // Text mode and XDS.
  Feed(&segmenter, &frame, {0x942A, 0xC3C3, 0x94AD});
  Feed(&segmenter, &frame, {0x0101, 0xC4C4, 0x8F00}, 2);
  ASSERT_EQ(segmenter.Flush(), S_OK);
  // Four runs were fed and two records came out: the text run on field 1 and the XDS run on field
  // 2 gave none.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].channel, 0u);
  EXPECT_EQ(seen[0].data.size(), 8u) << "the CC2 preamble went to CC1";
  EXPECT_EQ(seen[1].channel, 1u);
  for (const Seen& s : seen) EXPECT_LE(s.channel, 3u);
  // Odd pair data is refused.
  const uint8_t odd[3] = {0x94, 0x20, 0x94};
  EXPECT_EQ(segmenter.EncodeAt(frame, CCLib::kTagCea608Field1, odd, 3), E_UNEXPECTED);
}

TEST(Cc608Segmenter, AFullUnitRefusesMorePairs) {
  std::vector<Seen> seen;
  CCLib::Cc608Segmenter segmenter(Keep, &seen);
  std::vector<uint8_t> bytes = {0x94, 0x20};
  while (bytes.size() < CCLib::kSegmenterUnitBytes + 10) bytes.insert(bytes.end(), {0xC1, 0xC1});
  // All pairs go in with one call on one frame. The call fails once the unit is full, but the
  // pairs taken before that stay and the flush delivers them.
  EXPECT_EQ(segmenter.EncodeAt(0, CCLib::kTagCea608Field1, bytes.data(), bytes.size()), E_UNEXPECTED);
  EXPECT_EQ(segmenter.Flush(), S_OK);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].data.size(), CCLib::kSegmenterUnitBytes);
}

// Wraps a block for service 1 in a packet and sends it pair by pair on one frame. The second byte
// holds the service in its top three bits and the block size in the low five, so a block may have
// at most 31 bytes. Nine bytes give 0x29, a packet of 11 bytes padded to 12, and for sequence 0 a
// first byte of 0x06.
void FeedPacket(CCLib::Cc708Segmenter* segmenter, int64_t frame, int sequence, std::vector<uint8_t> block) {
  std::vector<uint8_t> packet = {0, static_cast<uint8_t>(1 << 5 | block.size())};
  packet.insert(packet.end(), block.begin(), block.end());
  if (packet.size() % 2) packet.push_back(0);
  // Written after the padding, because the low six bits count the packet's pairs; the top two hold
  // the sequence number, 0 to 3.
  packet[0] = static_cast<uint8_t>(sequence << 6 | packet.size() / 2);
  // The second argument is 1 for the pair that starts a packet and 0 for those that continue it.
  for (size_t i = 0; i < packet.size(); i += 2) ASSERT_EQ(segmenter->EncodeAt(frame, i == 0, &packet[i], 2), S_OK);
}

TEST(Cc708Segmenter, DisplayAndDeleteWindowsCloseUnitsAndPacketsOutOfSequenceAreIgnored) {
  std::vector<Seen> seen;
  CCLib::Cc708Segmenter segmenter(Keep, &seen);
  segmenter.SetFrameRate(kSegmenterNtsc);
  FeedPacket(&segmenter, 5, 2, {0x98, 0, 0, 0, 0, 0, 0, 'X', 0x89, 0x01});  // not sequence 0: ignored
  // Defines a window and writes "Hi" but shows nothing yet, so the unit stays open until the
  // display command on frame 12.
  FeedPacket(&segmenter, 10, 0, {0x98, 0, 0, 0, 0, 0, 0, 'H', 'i'});
  FeedPacket(&segmenter, 12, 1, {0x89, 0x01});
  FeedPacket(&segmenter, 40, 2, {0x8C, 0x01});
  ASSERT_EQ(segmenter.Flush(), S_OK);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].standard, CCLib::kCaptionStandard708);
  EXPECT_EQ(seen[0].channel, 0u) << "service 1";
  EXPECT_EQ(seen[0].startFrame, 10);
  EXPECT_EQ(seen[0].endFrame, 12);
  // Nine bytes from the first packet and two from the second; the packet headers and the padding
  // byte are not part of the record.
  EXPECT_EQ(seen[0].data.size(), 11u);
  EXPECT_EQ(seen[1].startFrame, 40);
  EXPECT_EQ(seen[1].data, (std::vector<uint8_t>{0x8C, 0x01}));
}

// Damaged packet streams (bytes flipped, packets cut short, headers of
// random sequence and size, random bytes): the segmenter delivers whole
// records of a service in range, never more than a unit holds, which the 708
// decoders take; a stream that takes a second of processor time hangs.
TEST(Cc708Segmenter, DamagedPacketsGiveWholeRecordsOfTheirServices) {
  const std::vector<uint8_t> good = {0x98, 0x20, 0x80, 0, 0x01, 0x1F, 0x0A, 'H', 'e', 'l', 'l', 'o', 0x0D,
                                     0x10, 0x25, 0x89, 0x01, 0x8C, 0x01, 0x99, 0, 0, 0, 0, 0, 0x09, 'X'};
  constexpr double kMostSeconds = 1.0;
  // Must be created on the thread that does the reading, since it measures its creator. One watch
  // serves all seeds, which lets it keep the slowest of them.
  HangWatch watch(kMostSeconds);
  size_t delivered = 0;
  for (int seed = 1; seed <= kSegmenterDamageSeeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    std::vector<Seen> seen;
    // A new segmenter for each seed, so a failing seed can be repeated without those before it.
    CCLib::Cc708Segmenter segmenter(Keep, &seen);
    segmenter.SetFrameRate(kSegmenterNtsc);
    watch.Start("seed " + std::to_string(seed));
    int sequence = 0;
    for (int64_t frame = 0; frame < 40; ++frame) {
      // The block always claims 31 bytes for a service from 1 to 7, while at most 27 follow, so
      // the claimed size runs past the data even before any other damage.
      std::vector<uint8_t> packet = {0, static_cast<uint8_t>((1 + random() % 7) << 5 | 31)};
      packet.insert(packet.end(), good.begin(), good.begin() + 1 + random() % good.size());
      for (int flips = static_cast<int>(random() % 4); flips > 0; --flips)
        packet[random() % packet.size()] = static_cast<uint8_t>(random());
      if (random() % 10 == 0) packet.assign(1 + random() % 128, 0), packet[0] = 0;
      if (random() % 10 == 0)
        for (uint8_t& b : packet) b = static_cast<uint8_t>(random());
      // Needed again here, as the replacement above can have any length from 1 to 128 and the
      // header counts pairs.
      if (packet.size() % 2) packet.push_back(0);
      // Four packets in five carry the expected sequence number. Otherwise a random value is
      // shifted, and the cast keeps its lowest two bits as the sequence.
      const uint8_t header = static_cast<uint8_t>((random() % 5 ? sequence : random()) << 6 | packet.size() / 2);
      packet[0] = random() % 8 ? header : static_cast<uint8_t>(random());
      sequence = (sequence + 1) % 4;
      // One packet in six stops early while its header still gives the full size, so the next
      // packet starts before this one is complete.
      const size_t cut = random() % 6 == 0 ? random() % packet.size() : packet.size();
      // Sends whole pairs only: a cut of 5 sends the pairs at 0 and 2, and a cut of 0 or 1 sends
      // nothing.
      for (size_t i = 0; i + 1 < cut; i += 2) {
        const HRESULT hr = segmenter.EncodeAt(frame, i == 0, &packet[i], 2);
        ASSERT_TRUE(SUCCEEDED(hr) || hr == E_OUTOFMEMORY) << "seed " << seed;
      }
    }
    ASSERT_EQ(segmenter.Flush(), S_OK) << "seed " << seed;
    // The watch ends the process if a stream never returns; this check covers one that returned
    // but took too long.
    ASSERT_LE(watch.Stop(), kMostSeconds) << "seed " << seed;
    delivered += seen.size();
    for (const Seen& record : seen) {
      ASSERT_EQ(record.standard, CCLib::kCaptionStandard708) << "seed " << seed;
      ASSERT_LT(record.channel, static_cast<uint32_t>(CCLib::kCea708Services)) << "seed " << seed;
      ASSERT_FALSE(record.data.empty()) << "seed " << seed;
      ASSERT_LE(record.data.size(), CCLib::kCea708UnitBytes) << "seed " << seed;
      ASSERT_LE(record.startFrame, record.endFrame) << "seed " << seed;
      // Keep has freed the segmenter's record, so it is built again from the copy, with no spare
      // byte after the data. Fields not set here stay 0.
      std::vector<uint8_t> block(CCLib::kCaptionDataHeaderSize + record.data.size());
      auto* r = reinterpret_cast<CCLib::CaptionData*>(block.data());
      r->kind = CCLib::kCaptionDataKind;
      r->size = static_cast<uint32_t>(block.size());
      r->standard = CCLib::kCaptionStandard708;
      r->channel = record.channel;
      std::copy(record.data.begin(), record.data.end(), r->data);
      // A new screen for each record, so the record has to be accepted without windows defined by
      // earlier ones.
      CCLib::CC708Screen screen;
      screen.Init(record.channel);
      ASSERT_EQ(screen.RunRecord(r, nullptr), S_OK) << "seed " << seed;
      CCLib::CC708_TextState text{};
      ASSERT_EQ(CC708_RecordToPlainText(r, &text, nullptr), S_OK) << "seed " << seed;
    }
  }
  // Without this the checks above would also pass if the damage left no records at all; it asks
  // for more than one a seed on average.
  EXPECT_GT(delivered, static_cast<size_t>(kSegmenterDamageSeeds)) << "the damage leaves records to check";
  std::printf("slowest damaged packet stream: %s, %.3f s\n", watch.LongestWhat().c_str(), watch.Longest());
}

}  // namespace
