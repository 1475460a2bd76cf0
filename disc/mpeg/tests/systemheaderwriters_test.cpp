// The system layer's header writers against its readers: every record
// written and read back gives the same fields (times at the 90 kHz base,
// with the extension where the syntax has one), each PES header takes the
// bytes its length calculator says, and a private-stream-1 header with a
// sub-stream id of no known kind is refused.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "disc/mpeg/systemheaders.h"
#include "disc/mpeg/systemheaderwriters.h"
#include "disc/mpeg/writestreambuffer.h"

namespace {

// A writer into memory and the bytes it wrote (both buffers hold large
// staging areas, so they live on the heap).
struct Written {
  // Must stay declared before `w`, whose initialiser takes `block.data()`: members are built in
  // declaration order. The vector is never resized, so the writer's pointer stays valid.
  std::vector<uint8_t> block = std::vector<uint8_t>(4096);
  std::unique_ptr<CQzMpegWriteMemoryBitStream> w = std::make_unique<CQzMpegWriteMemoryBitStream>(block.data(), 4096);
  // Pads and flushes before it asks for the offset, because bits still in the writer's staging
  // area are not yet in `block`. Offset() is used here as a count of bytes. The call changes the
  // writer's state, so each test makes it once, after the last write.
  std::vector<uint8_t> Bytes() {
    w->PadToByte(true);
    w->Flush();
    return std::vector<uint8_t>(block.begin(), block.begin() + w->Offset());
  }
};

// The reader gets a bare pointer into `bytes`. Callers keep the vector in a local declared before
// the reader and add trailing bytes before this call, since a later insert could move the storage.
std::unique_ptr<CQzMpegReadMemoryStream> ReaderOver(const std::vector<uint8_t>& bytes) {
  return std::make_unique<CQzMpegReadMemoryStream>(bytes.data(), bytes.size());
}

TEST(MpegSystemHeaderWriters, PackHeadersReadBackInBothForms) {
  for (uint32_t kind : {1u, 2u}) {
    MPEG_PACK_HEADER pack;
    // Clock references count 27 MHz ticks. The MPEG-1 pack header has no 27 MHz extension, so only
    // multiples of 300 survive it: 123456789 / 300 * 300 gives 123456600. Kind 2 keeps the
    // remainder of 189 in the extension.
    pack.clockReference = kind == 2 ? 123456789 : 123456789 / 300 * 300;
    pack.muxRate = 25200;
    Written out;
    ASSERT_EQ(Mpeg_WritePackHeader(out.w.get(), pack, kind), S_OK);
    std::vector<uint8_t> bytes = out.Bytes();
    EXPECT_EQ(bytes.size(), kind == 2 ? 14u : 12u);
    bytes.insert(bytes.end(), {0, 0, 1, 0xE0, 0, 0});
    auto in = ReaderOver(bytes);
    MPEG_PACK_HEADER back;
    // Zero is neither kind under test, so a match below has to come from the reader.
    uint32_t readKind = 0;
    ASSERT_EQ(Mpeg_ReadPackHeader(in.get(), &back, &readKind), S_OK);
    EXPECT_EQ(readKind, kind);
    EXPECT_EQ(back.clockReference, pack.clockReference);
    EXPECT_EQ(back.muxRate, pack.muxRate);
  }
}

TEST(MpegSystemHeaderWriters, SystemHeaderReadsBack) {
  MPEG_SYSTEM_HEADER s;
  s.rateBound = 25200, s.audioBound = 2, s.videoBound = 1, s.fixed = true, s.audioLock = true;
  s.streams[0] = {0xE0, 1, 232};
  s.streams[1] = {0xBD, 1, 58};
  s.streams[2] = {0xBF, 1, 2};
  s.streamCount = 3;
  Written out;
  ASSERT_EQ(Mpeg_WriteSystemHeader(out.w.get(), s), S_OK);
  std::vector<uint8_t> bytes = out.Bytes();
  // Start code 4, length 2 and fixed fields 6 make 12; each of the three stream entries adds 3.
  EXPECT_EQ(bytes.size(), 12u + 9u);
  bytes.insert(bytes.end(), {0, 0, 1, 0xE0});
  auto in = ReaderOver(bytes);
  MPEG_SYSTEM_HEADER back;
  ASSERT_EQ(Mpeg_ReadSystemHeader(in.get(), &back), S_OK);
  EXPECT_EQ(back.rateBound, s.rateBound);
  EXPECT_EQ(back.audioBound, s.audioBound);
  EXPECT_EQ(back.videoBound, s.videoBound);
  EXPECT_TRUE(back.fixed);
  EXPECT_TRUE(back.audioLock);
  EXPECT_FALSE(back.videoLock);
  ASSERT_EQ(back.streamCount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back.streams[i].streamId, s.streams[i].streamId);
    EXPECT_EQ(back.streams[i].boundScale, s.streams[i].boundScale);
    EXPECT_EQ(back.streams[i].sizeBound, s.streams[i].sizeBound);
  }
}

struct PesWriteCase {
  const char* name;
  uint32_t kind;
  MPEG_PES_HEADER pes;
  // Everything ahead of the payload, counted from the start code and including any stuffing.
  uint32_t headerBytes;
};

// A time of -1 means that the stamp is absent. Fields not set here keep the record's defaults,
// which the read-back comparisons also cover.
MPEG_PES_HEADER Record(uint32_t streamId, int64_t pts, int64_t dts) {
  MPEG_PES_HEADER p;
  p.streamId = streamId;
  p.pts = pts;
  p.dts = dts;
  return p;
}

std::vector<PesWriteCase> PesCases() {
  // Times are 90 kHz values scaled to 27 MHz. PTS and DTS carry no extension, so they must be
  // multiples of 300 to read back equal. The DTS lies 3600 ticks of 90 kHz, or 40 ms, before the
  // PTS.
  const int64_t pts = 900000 * 300ll, dts = 896400 * 300ll;
  std::vector<PesWriteCase> cases = {
      {"MPEG-2 without time stamps", 2, Record(0xE0, -1, -1), 9},
      {"MPEG-2 PTS", 2, Record(0xE0, pts, -1), 14},
      {"MPEG-2 PTS and DTS", 2, Record(0xE0, pts, dts), 19},
      {"MPEG-1 without time stamps", 1, Record(0xC0, -1, -1), 7},
      {"MPEG-1 PTS", 1, Record(0xC0, pts, -1), 11},
      {"MPEG-1 PTS and DTS", 1, Record(0xE0, pts, dts), 16},
      {"padding", 2, Record(0xBE, -1, -1), 6},
  };
  MPEG_PES_HEADER all = Record(0xE0, pts, dts);
  // ESCR does have an extension, so a value that is no multiple of 300 can be used. Trick mode
  // control 0 is fast forward, the mode that carries the three fields set after it.
  all.escr = 123456789, all.esRate = 12345, all.trickModeControl = 0, all.fieldId = 2, all.intraSliceRefresh = 1;
  all.frequencyTruncation = 3, all.additionalCopyInfo = 0x55, all.crcPresent = true, all.previousCrc = 0xBEEF;
  all.extensionPresent = true, all.privateDataPresent = true;
  // Gives 0x00, 0x11 and so on to 0xFF, sixteen different values, so a shifted or swapped byte
  // shows up.
  for (int i = 0; i < 16; ++i) all.privateData[i] = uint8_t(i * 17);
  all.packFieldPresent = true, all.packField.clockReference = 27000000, all.packField.muxRate = 999;
  all.sequenceCounter = 77, all.mpeg1Identifier = 1, all.originalStuffLength = 9;
  all.pstdPresent = true, all.pstdScale = 1, all.pstdSize = 400;
  all.extension2Present = true, all.extension2Length = 3, all.extension2[0] = 0xAA, all.extension2[2] = 0xCC;
  all.stuffingBytes = 4, all.dataAlignment = true, all.original = true;
  // After the 19 bytes with both stamps: ESCR 6, ES rate 3, trick mode 1, copy info 1, CRC 2,
  // extension flags 1, private data 16, pack field 15 (a length byte and a 14-byte pack header),
  // sequence counter 2, P-STD 2, second extension 4 (a length byte and 3 of data), stuffing 4. The
  // total is 76.
  cases.push_back({"MPEG-2 every field", 2, all, 19 + 6 + 3 + 1 + 1 + 2 + 1 + 16 + 15 + 2 + 2 + 4 + 4});
  MPEG_PES_HEADER lpcm = Record(kMpegPrivateStream1, pts, -1);
  lpcm.subStreamId = 0xA2, lpcm.lpcm.frameHeaders = 3, lpcm.lpcm.firstAccessUnit = 5, lpcm.lpcm.quantisation = 2;
  lpcm.lpcm.frequency = 1, lpcm.lpcm.channelsLessOne = 5, lpcm.lpcm.frameNumber = 12;
  lpcm.lpcm.rangeX = ~0u, lpcm.lpcm.rangeY = ~0u;  // none given: written as X 4, Y 0
  cases.push_back({"LPCM", 2, lpcm, 14 + 7});
  MPEG_PES_HEADER ac3 = Record(kMpegPrivateStream1, pts, -1);
  // 300 is 0x012C, so both bytes of the access unit pointer are put to use.
  ac3.subStreamId = 0x81, ac3.ac3.frameHeaders = 2, ac3.ac3.firstAccessUnit = 300;
  cases.push_back({"AC-3", 2, ac3, 14 + 4});
  MPEG_PES_HEADER subPicture = Record(kMpegPrivateStream1, -1, -1);
  subPicture.subStreamId = 0x20;
  cases.push_back({"sub-picture", 2, subPicture, 9 + 1});
  return cases;
}

TEST(MpegSystemHeaderWriters, PesHeadersReadBackAndTakeTheirLength) {
  // Taken by value because the loop fills in `totalLength`.
  for (PesWriteCase c : PesCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Mpeg_PesHeaderBytes(c.pes, c.kind), c.headerBytes);
    // Counts the whole packet from its start code, not the value of the length field, which leaves
    // out the first 6 bytes. With a 14-byte header it is 34, and the reader must then report 20
    // bytes of payload.
    c.pes.totalLength = c.headerBytes + 20;
    Written out;
    ASSERT_EQ(Mpeg_WritePesHeader(out.w.get(), c.pes, c.kind), S_OK);
    std::vector<uint8_t> bytes = out.Bytes();
    ASSERT_EQ(bytes.size(), c.headerBytes);
    bytes.insert(bytes.end(), 20, 0x11);
    auto in = ReaderOver(bytes);
    MPEG_PES_HEADER back;
    uint32_t packKind = 0;
    ASSERT_EQ(Mpeg_ReadPesHeader(in.get(), &back, &packKind), S_OK);
    const MPEG_PES_HEADER& p = c.pes;
    // Positions are in bits: a 14-byte header puts the payload at 112.
    EXPECT_EQ(back.payloadPosition, uint64_t(c.headerBytes) * 8);
    EXPECT_EQ(back.payloadLength, 20u);
    EXPECT_EQ(back.streamId, p.streamId);
    EXPECT_EQ(back.pts, p.pts);
    EXPECT_EQ(back.dts, p.dts);
    EXPECT_EQ(back.escr, p.escr);
    EXPECT_EQ(back.esRate, p.esRate);
    EXPECT_EQ(back.trickModeControl, p.trickModeControl);
    EXPECT_EQ(back.additionalCopyInfo, p.additionalCopyInfo);
    EXPECT_EQ(back.previousCrc, p.previousCrc);
    EXPECT_EQ(back.pstdPresent, p.pstdPresent);
    EXPECT_EQ(back.pstdSize, p.pstdSize);
    EXPECT_EQ(back.dataAlignment, p.dataAlignment);
    if (p.trickModeControl == 0) {
      EXPECT_EQ(back.fieldId, p.fieldId);
      EXPECT_EQ(back.intraSliceRefresh, p.intraSliceRefresh);
      EXPECT_EQ(back.frequencyTruncation, p.frequencyTruncation);
    }
    if (p.extensionPresent) {
      EXPECT_EQ(std::vector<uint8_t>(back.privateData, back.privateData + 16),
                std::vector<uint8_t>(p.privateData, p.privateData + 16));
      EXPECT_EQ(back.packField.clockReference, p.packField.clockReference);
      EXPECT_EQ(back.packField.muxRate, p.packField.muxRate);
      // Comes from the pack header nested in the PES extension; `packKind` started at 0.
      EXPECT_EQ(packKind, 2u);
      EXPECT_EQ(back.sequenceCounter, p.sequenceCounter);
      EXPECT_EQ(back.mpeg1Identifier, p.mpeg1Identifier);
      EXPECT_EQ(back.originalStuffLength, p.originalStuffLength);
      EXPECT_EQ(back.extension2Length, p.extension2Length);
      EXPECT_EQ(back.extension2[2], p.extension2[2]);
    }
    if (p.streamId == kMpegPrivateStream1) {
      EXPECT_EQ(back.subStreamId, p.subStreamId);
      if (p.subStreamId == 0xA2) {
        EXPECT_EQ(back.lpcm.frameHeaders, 3u);
        EXPECT_EQ(back.lpcm.firstAccessUnit, 5u);
        EXPECT_EQ(back.lpcm.quantisation, 2u);
        EXPECT_EQ(back.lpcm.frequency, 1u);
        EXPECT_EQ(back.lpcm.channelsLessOne, 5u);
        EXPECT_EQ(back.lpcm.frameNumber, 12u);
        // X 4 and Y 0 pack into the byte 0x80, which is unity gain in LPCM dynamic range control.
        EXPECT_EQ(back.lpcm.rangeX, 4u);
        EXPECT_EQ(back.lpcm.rangeY, 0u);
      }
      if (p.subStreamId == 0x81) {
        EXPECT_EQ(back.ac3.frameHeaders, 2u);
        EXPECT_EQ(back.ac3.firstAccessUnit, 300u);
      }
    }
  }
  // Private stream 1 with an id of no sub-stream kind.
  MPEG_PES_HEADER bad = Record(kMpegPrivateStream1, -1, -1);
  bad.subStreamId = 0x55;
  Written out;
  EXPECT_EQ(Mpeg_WritePesHeader(out.w.get(), bad, 2), MPEG_E_BAD_SYNTAX);
  // Another kind writes only the start code and the length.
  Written six;
  ASSERT_EQ(Mpeg_WritePesHeader(six.w.get(), Record(0xE0, 9000, -1), 0), S_OK);
  EXPECT_EQ(six.Bytes().size(), 6u);
  // Here the calculator and the writer differ, 0 against 6 bytes, so their agreement holds for
  // kinds 1 and 2 only.
  EXPECT_EQ(Mpeg_PesHeaderBytes(Record(0xE0, 9000, -1), 0), 0u);
}

}  // namespace
