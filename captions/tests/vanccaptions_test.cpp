// VANC caption packets: a frame's records built into 10-bit v210 and 8-bit
// UYVY lines and checked against the test's own reading of SMPTE 291 (the
// parity of every word, the checksum, DID, SDID and data count, the CDP and
// its checksum), found again by the packet finder, and damaged lines on a
// seed table.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "captions/segmenter/cc608segmenter.h"
#include "captions/tests/guardedbytes.h"
#include "captions/tests/hangwatch.h"
#include "captions/vanc/vanccaptions.h"

namespace vanccaptions_test {

#ifdef TAVRO_LONG_SEED_TABLES
constexpr int kDamageSeeds = 20000;
#else
constexpr int kDamageSeeds = 300;
#endif

constexpr double kNtsc = 30000.0 / 1001.0;
// The division is in whole numbers: 1280 / 48 is 26, which covers 1248 pixels, and the added 128
// bytes hold the last 32. That makes 27 blocks, 3456 bytes.
constexpr uint32_t kV210Line = 1280 / 48 * 128 + 128;  // a 1280-pixel v210 line: 48 pixels in 128 bytes, padded
constexpr uint32_t kUyvyLine = 720 * 2;

struct Record {
  uint32_t tag;
  uint8_t a, b;
};

// Writes each record as ten bytes: the tag, the length 2 and the two data bytes. The stream is
// handed over positioned at its end, and an empty list gives an empty stream. The caller releases
// it, which also frees its memory.
IStream* Records(const std::vector<Record>& records) {
  IStream* s = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &s);
  for (const Record& r : records) {
    const uint32_t header[2] = {r.tag, 2};
    const uint8_t data[2] = {r.a, r.b};
    ULONG written = 0;
    s->Write(header, sizeof(header), &written);
    s->Write(data, sizeof(data), &written);
  }
  return s;
}

// The luma samples of a line as SMPTE 291 puts them: v210 words hold Cb Y Cr
// and Y Cb Y; UYVY bytes U Y V Y.
std::vector<uint16_t> Luma(const uint8_t* row, uint32_t bytes, bool tenBit) {
  // Each v210 word packs three 10-bit samples at bits 0, 10 and 20. Luma is the middle one of the
  // first word and the outer two of the second, and this pattern repeats every eight bytes, giving
  // three luma samples each time.
  std::vector<uint16_t> y;
  if (tenBit) {
    for (uint32_t at = 0; at + 8 <= bytes; at += 8) {
      uint32_t w0, w1;
      std::memcpy(&w0, row + at, 4);
      std::memcpy(&w1, row + at + 4, 4);
      y.push_back((w0 >> 10) & 0x3FF);
      y.push_back(w1 & 0x3FF);
      y.push_back((w1 >> 20) & 0x3FF);
    }
  } else {
    for (uint32_t at = 1; at < bytes; at += 2) y.push_back(row[at]);
  }
  return y;
}

// Bit 8 makes the number of ones in the low nine bits even, and bit 9 is its inverse. For 0x61,
// three ones, bit 8 is set and the word is 0x161; for 0xFC, six ones, bit 8 stays clear and bit 9
// is set, giving 0x2FC.
bool EvenParityWord(uint16_t w) {
  int ones = 0;
  for (int i = 0; i < 9; ++i) ones += (w >> i) & 1;
  return ones % 2 == 0 && ((w >> 9) & 1) == (((w >> 8) & 1) ^ 1);
}

// Checks the packet of `y` (10-bit words) as the standard reads it and gives its CDP bytes.
std::vector<uint8_t> CheckedCdp(const std::vector<uint16_t>& y) {
  std::vector<uint8_t> cdp;
  EXPECT_GE(y.size(), 95u);
  // EXPECT does not stop the function, so this return keeps the indexing below in range. The
  // packet takes 95 words: three of preamble, three of header, 88 of user data and the checksum.
  if (y.size() < 95) return cdp;
  EXPECT_EQ(y[0], 0x000);
  EXPECT_EQ(y[1], 0x3FF);
  EXPECT_EQ(y[2], 0x3FF);
  EXPECT_EQ(y[3], 0x161) << "DID 0x61";
  EXPECT_EQ(y[4], 0x101) << "SDID 0x01";
  EXPECT_EQ(y[5], 0x158) << "88 user data words";
  unsigned sum = 0;
  // The sum runs from the DID to the last user data word over the low nine bits of each; the three
  // preamble words and the checksum itself stay out of it.
  for (int i = 3; i < 94; ++i) {
    EXPECT_TRUE(EvenParityWord(y[i])) << "word " << i << " 0x" << std::hex << y[i];
    sum += y[i] & 0x1FF;
  }
  sum &= 0x1FF;
  // The checksum word uses its low nine bits for the sum, so it has no parity bit, just bit 9 as
  // the inverse of bit 8.
  EXPECT_EQ(y[94], sum | ((((sum >> 8) & 1) ^ 1) << 9)) << "the checksum word";
  // The cast drops the two parity bits, leaving the CDP's bytes. Index i here is word i + 6 of the
  // packet.
  for (int i = 6; i < 94; ++i) cdp.push_back(static_cast<uint8_t>(y[i]));
  // The CDP gives its own length, which can be less than the 88 bytes carried; what follows it is
  // padding and stays out of the sum.
  const size_t length = cdp[2];
  EXPECT_LE(length, cdp.size());
  uint8_t cdpSum = 0;
  for (size_t i = 0; i < length && i < cdp.size(); ++i) cdpSum = static_cast<uint8_t>(cdpSum + cdp[i]);
  EXPECT_EQ(cdpSum, 0) << "the CDP's bytes sum to 0";
  return cdp;
}

TEST(VancCaptions, APacketIn10BitLinesIsTheStandardsPacketWithItsCdp) {
  struct Case {
    uint32_t lines, packetLine;
  } const cases[] = {{10, 8}, {2, 0}};
  for (const Case& c : cases) {
    // The fill is neither black nor a packet, so a line the builder left untouched would show.
    std::vector<uint8_t> lines(static_cast<size_t>(kV210Line) * c.lines, 0xAB);
    IStream* records = Records({{CCLib::kTagCea608Field1, 0x94, 0x2C}});
    uint16_t sequence = 0x1234;
    ASSERT_EQ(CCLib::BuildVancCaptionPacket(lines.data(), kV210Line, kV210Line, c.lines, true, records, kNtsc, &sequence),
              S_OK);
    records->Release();
    // The counter moves on by one, while the CDP below carries the value from before the call,
    // 0x1234, in both its header and its footer.
    EXPECT_EQ(sequence, 0x1235);
    for (uint32_t l = 0; l < c.lines; ++l) {
      const std::vector<uint16_t> y = Luma(lines.data() + static_cast<size_t>(l) * kV210Line, kV210Line, true);
      if (l != c.packetLine) {
        EXPECT_EQ(y[0], 64) << "black line " << l;
        continue;
      }
      EXPECT_EQ(y[4], 0x101);
      // The length is CDP byte 2, hence word 8. 73 is seven header bytes, two that open the
      // caption section, 20 triplets of three bytes and a footer of four. 0x49 has three ones, so
      // its word is 0x149.
      EXPECT_EQ(y[8], 0x149) << "CDP length 73 at 29.97";
      const std::vector<uint8_t> cdp = CheckedCdp(y);
      ASSERT_EQ(cdp.size(), 88u);
      EXPECT_EQ(cdp[0], 0x96);
      EXPECT_EQ(cdp[1], 0x69);
      EXPECT_EQ(cdp[3], 0x4F);
      EXPECT_EQ(cdp[4], 0x43);
      EXPECT_EQ(cdp[5], 0x12);
      EXPECT_EQ(cdp[6], 0x34);
      EXPECT_EQ(cdp[7], 0x72);
      // The low five bits are the number of triplets, 20 at this rate, under three marker bits.
      EXPECT_EQ(cdp[8], 0xE0 | 20);
      // The first triplet is 0xFC, valid and of the field 1 type, followed by the pair 0x94 0x2C,
      // each byte with its parity bits.
      EXPECT_EQ(y[15], 0x2FC);
      EXPECT_EQ(y[16], 0x194);
      EXPECT_EQ(y[17], 0x12C);
      // The other 19 triplets are unused and zero: 57 words, 18 to 74. A zero byte has no ones, so
      // bit 9 is set and the word is 0x200.
      for (int k = 18; k < 15 + 3 * 20; ++k) EXPECT_EQ(y[k], 0x200) << k;
      EXPECT_EQ(cdp[9 + 60], 0x74);
      EXPECT_EQ(cdp[9 + 61], 0x12);
      EXPECT_EQ(cdp[9 + 62], 0x34);
    }
  }
}

// Every kind of record, built and found again, in 10-bit and 8-bit lines;
// the segmenter takes the CEA-608 pairs.
TEST(VancCaptions, ThePacketFinderGivesBackTheBuiltPairsOfBothStandards) {
  const std::vector<Record> sent = {{CCLib::kTagCea608Field1, 0x94, 0x20},
                                    {CCLib::kTagCea608Field2, 0x15, 0x20},
                                    {CCLib::kTagCea708Start, 0xC2, 0x23},
                                    {CCLib::kTagCea708Data, 0x8C, 0xFF}};
  for (bool tenBit : {true, false}) {
    const uint32_t bytes = tenBit ? kV210Line : kUyvyLine;
    std::vector<uint8_t> lines(static_cast<size_t>(bytes) * 12);
    IStream* records = Records(sent);
    uint16_t sequence = 7;
    ASSERT_EQ(CCLib::BuildVancCaptionPacket(lines.data(), bytes, bytes, 12, tenBit, records, 25.0, &sequence), S_OK);
    records->Release();
    if (!tenBit) {
      // 8-bit lines: the packet's low bytes, and the packet lies in the first half of its line.
      const std::vector<uint16_t> y = Luma(lines.data() + 8 * static_cast<size_t>(bytes), bytes, false);
      // An 8-bit line has no room for the parity bits, so the DID reads 0x61 here, not 0x161.
      EXPECT_EQ(y[3], 0x61);
      EXPECT_EQ(y[4], 0x01);
      EXPECT_EQ(y[9], 0x3F) << "25 frames a second";
    }
    CCLib::TaggedPairList* list = nullptr;
    ASSERT_EQ(CCLib::FindVancCaptionPackets(lines.data(), bytes, bytes, 12, tenBit, &list, 42, nullptr), S_OK);
    ASSERT_NE(list, nullptr);
    // The frame number passed to the finder is copied into the list, which belongs to the caller
    // and is deleted below.
    EXPECT_EQ(list->frame, 42);
    ASSERT_EQ(list->count, 4) << (tenBit ? "10-bit" : "8-bit");
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(list->entries[i].tag, sent[i].tag) << i;
      EXPECT_EQ(list->entries[i].data[0], sent[i].a) << i;
      EXPECT_EQ(list->entries[i].data[1], sent[i].b) << i;
    }
    delete list;
  }
}

TEST(VancCaptions, An8BitPacketInTheSecondHalfOfItsLineIsNotFound) {
  std::vector<uint8_t> lines(kUyvyLine * 2);
  IStream* records = Records({{CCLib::kTagCea608Field1, 0x94, 0x2C}});
  uint16_t sequence = 0;
  ASSERT_EQ(CCLib::BuildVancCaptionPacket(lines.data(), kUyvyLine, kUyvyLine, 2, false, records, kNtsc, &sequence), S_OK);
  records->Release();
  // The packet moved to the line's second half.
  std::vector<uint8_t> moved(kUyvyLine * 2, 0x10);
  // 95 words of chroma and luma take 190 bytes. Moved to byte 820 they end at 1010, still inside
  // the 1440-byte line, so the position alone keeps the packet from being found. The even offset
  // leaves luma on the odd bytes.
  std::memcpy(moved.data() + kUyvyLine / 2 + 100, lines.data(), 95 * 2);
  CCLib::TaggedPairList* list = nullptr;
  ASSERT_EQ(CCLib::FindVancCaptionPackets(moved.data(), kUyvyLine, kUyvyLine, 2, false, &list, 0, nullptr), S_OK);
  EXPECT_EQ(list->count, 0);
  delete list;
  // The same packet at the start of its line is found, which shows that the empty result above is
  // not due to a bad packet.
  ASSERT_EQ(CCLib::FindVancCaptionPackets(lines.data(), kUyvyLine, kUyvyLine, 2, false, &list, 0, nullptr), S_OK);
  EXPECT_EQ(list->count, 1);
  delete list;
}

TEST(VancCaptions, BadArgumentsAndRatesAreRefused) {
  std::vector<uint8_t> lines(kUyvyLine);
  IStream* records = Records({});
  uint16_t sequence = 0;
  EXPECT_EQ(CCLib::BuildVancCaptionPacket(nullptr, kUyvyLine, kUyvyLine, 1, false, records, kNtsc, &sequence),
            E_INVALIDARG);
  EXPECT_EQ(CCLib::BuildVancCaptionPacket(lines.data(), kUyvyLine, kUyvyLine, 1, false, nullptr, kNtsc, &sequence),
            E_INVALIDARG);
  EXPECT_EQ(CCLib::BuildVancCaptionPacket(lines.data(), kUyvyLine, kUyvyLine - 2, 1, false, records, kNtsc, &sequence),
            E_INVALIDARG);
  EXPECT_EQ(CCLib::BuildVancCaptionPacket(lines.data(), kUyvyLine, kUyvyLine, 0, false, records, kNtsc, &sequence),
            E_INVALIDARG);
  // A rate that has no code in the CDP is a failure of the build, not a bad argument, so the
  // result differs from those above.
  EXPECT_EQ(CCLib::BuildVancCaptionPacket(lines.data(), kUyvyLine, kUyvyLine, 1, false, records, 15.0, &sequence),
            E_FAIL);
  // A refused call must not use up a sequence number.
  EXPECT_EQ(sequence, 0);
  records->Release();
  // Starts as a non-null value to show that the finder clears its output even when it refuses the
  // call.
  CCLib::TaggedPairList* list = reinterpret_cast<CCLib::TaggedPairList*>(1);
  EXPECT_EQ(CCLib::FindVancCaptionPackets(nullptr, kUyvyLine, kUyvyLine, 1, false, &list, 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(CCLib::FindVancCaptionPackets(lines.data(), kUyvyLine, 0, 1, false, &list, 0, nullptr), E_INVALIDARG);
  for (double rate : {24000.0 / 1001.0, 24.0, 25.0, 30.0, 50.0, 60000.0 / 1001.0, 60.0}) {
    int count = 0;
    EXPECT_TRUE(CCLib::VancCaption_RateCode(rate, &count, nullptr)) << rate;
  }
}

// Damaged lines (byte flips over a built packet, random bytes) read from
// guarded memory: no read past the lines, at most a list's entries, and
// the segmenter fed without failing.
TEST(VancCaptions, DamagedLinesAreReadWithinTheirBytes) {
  // The segmenter hands each record over to its callback, which has to free it.
  HRESULT (*keep)(CCLib::CaptionData*, void*) = [](CCLib::CaptionData* r, void*) {
    free(r);
    return S_OK;
  };
  constexpr double kMostSeconds = 1.0;  // a frame's lines that take this long hang
  HangWatch watch(kMostSeconds);
  for (int seed = 1; seed <= kDamageSeeds; ++seed) {
    // Every choice below is drawn from this generator in a fixed order, so a failing seed can be
    // run again alone. Adding or moving a draw changes what each seed tests.
    std::mt19937 random(static_cast<uint32_t>(seed));
    const bool tenBit = random() % 2;
    const uint32_t bytes = tenBit ? kV210Line : kUyvyLine;
    const uint32_t count = 1 + random() % 10;
    std::vector<uint8_t> lines(static_cast<size_t>(bytes) * count);
    std::vector<Record> sent;
    // Up to 39 records, more than the 20 triplets a frame has at this rate; the builder must still
    // succeed.
    for (uint32_t k = random() % 40; k > 0; --k)
      sent.push_back({random() % 2 ? CCLib::kTagCea608Field1 : CCLib::kTagCea708Data, static_cast<uint8_t>(random()),
                      static_cast<uint8_t>(random())});
    IStream* records = Records(sent);
    uint16_t sequence = static_cast<uint16_t>(random());
    ASSERT_EQ(CCLib::BuildVancCaptionPacket(lines.data(), bytes, bytes, count, tenBit, records, kNtsc, &sequence), S_OK)
        << "seed " << seed;
    records->Release();
    // About one seed in four gets pure noise. The others get eight single-bit flips over the
    // lines, which leave most of a packet readable and so reach further into the finder.
    if (random() % 4 == 0) {
      for (uint8_t& b : lines) b = static_cast<uint8_t>(random());
    } else {
      for (int k = 0; k < 8; ++k) lines[random() % lines.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
    }
    // Copied after the damage is done, so the finder reads exactly the bytes of these lines.
    GuardedBytes guarded(lines.data(), lines.size());
    CCLib::Cc608Segmenter segmenter(keep, nullptr);
    CCLib::TaggedPairList* list = nullptr;
    watch.Start("seed " + std::to_string(seed));
    ASSERT_EQ(CCLib::FindVancCaptionPackets(guarded.Data(), bytes, bytes, count, tenBit, &list, seed, &segmenter), S_OK)
        << "seed " << seed;
    ASSERT_LE(watch.Stop(), kMostSeconds) << "seed " << seed;
    ASSERT_NE(list, nullptr) << "seed " << seed;
    ASSERT_LE(list->count, CCLib::kVancListEntries) << "seed " << seed;
    delete list;
    // Flushing makes the segmenter give up what it still holds from the damaged pairs, which must
    // not fail either.
    ASSERT_EQ(segmenter.Flush(), S_OK) << "seed " << seed;
  }
}

}  // namespace vanccaptions_test
