// The program-stream side of the MPEG library: the system-layer header
// readers on hand-made bytes, the file reader's sync, packet search and
// time index on program streams made in memory, the video reader's timing
// over its demultiplexing buffer, ffmpeg's program streams (-f vob, -f
// mpeg) against ffprobe's frames and packets, and seeded mutations and
// truncations that must end in the library's statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "disc/mpeg/demuxbuffer.h"
#include "disc/mpeg/istreamreader.h"
#include "disc/mpeg/openstreams.h"
#include "disc/mpeg/programstreamreader.h"
#include "disc/mpeg/systemheaders.h"
#include "disc/mpeg/tests/fixturefiles.h"
#include "disc/mpeg/tests/intrastream.h"
#include "disc/mpeg/tests/streammutations.h"
#include "disc/mpeg/tests/programstreammaker.h"
#include "disc/mpeg/videostreamreader.h"

namespace {

// Feeds program streams, most of them built in memory, through a file reader, the video reader
// made from it and the demultiplexing buffer between them, and checks positions, times and bytes
// against what the stream's maker was told. PsReader and VideoOver own the library's objects for
// one scope; a VideoOver is declared after its PsReader, so the video reader is released first.
// Times in the tables count 90 kHz ticks and are scaled when compared with the library's. WalkAll
// bounds each walk, so a reader that stops advancing fails a test instead of hanging it.
constexpr uint32_t kVideo = 0x1E0;
// The library's times run at 27 MHz, 300 for each 90 kHz tick: 45000 ticks, half a second, are
// 13,500,000.
constexpr int64_t kTicksPer90k = 300;

std::vector<uint8_t> IntraStream(int frames) { return IntraTestStream(frames, 4000000); }

// A file reader over bytes the caller keeps.
struct PsReader {
  // `lists` is set by the demultiplexer test, which later asks which packet delivered a byte.
  explicit PsReader(const std::vector<uint8_t>& bytes, bool lists = false) : file(CQzMpegFileReader::Create(lists)) {
    file->OpenSource(new CQzMpegReadMemoryStream(bytes.data(), bytes.size()));
  }
  ~PsReader() { file->Release(); }
  // Copying is barred because both copies would release the same reference.
  PsReader(const PsReader&) = delete;
  PsReader& operator=(const PsReader&) = delete;
  CQzMpegFileReader* file;
};

// The members' initial values are set before the constructor's body runs, so a failed creation
// leaves a null reader that the destructor can test. Callers check `hr` before they use the
// reader.
struct VideoOver {
  explicit VideoOver(CQzMpegFileReader* file) { hr = file->CreateVideoReader(&reader, 0); }
  ~VideoOver() {
    if (reader) reader->Release();
  }
  VideoOver(const VideoOver&) = delete;
  VideoOver& operator=(const VideoOver&) = delete;
  CQzMpegVideoStreamReader* reader = nullptr;
  HRESULT hr = E_FAIL;
};

// The status that ended a walk and the coding type of each picture found before it.
struct PictureWalk {
  HRESULT end = S_OK;
  std::vector<uint32_t> types;
};

// Reads pictures from wherever the cursor stands until a call fails, so a full walk ends with a
// failure status even on a sound stream. `most` has to exceed the number of pictures: with 4
// pictures and a limit of 4 the fourth fills the list and the end of data is never seen.
PictureWalk WalkAll(CQzMpegVideoStreamReader* reader, size_t most) {
  PictureWalk walk;
  MpegPictureFound found;
  while (walk.types.size() < most) {
    walk.end = reader->NextPicture(&found);
    if (FAILED(walk.end)) return walk;
    walk.types.push_back(found.codingType);
  }
  // Not one of the library's statuses, so a walk stopped by its limit cannot pass for one the
  // reader ended.
  walk.end = E_UNEXPECTED;
  return walk;
}

// ---- header readers ----

// On the heap: a read buffer holds its 2 MiB ring.
struct HeaderBytes {
  std::unique_ptr<CQzMpegReadMemoryStream> owned;
  // Declared after `owned` because members are initialised in order and this one refers to what
  // `owned` points to.
  CQzMpegReadMemoryStream& buffer;
  explicit HeaderBytes(const std::vector<uint8_t>& bytes)
      : owned(std::make_unique<CQzMpegReadMemoryStream>(bytes.data(), bytes.size())), buffer(*owned) {}
};

TEST(MpegSystemHeaders, PackHeadersInBothFormsAndTheirStuffing) {
  std::vector<uint8_t> mpeg2;
  PutPackHeader(mpeg2, 123456789);
  mpeg2.back() = 0xFF;  // pack_stuffing_length 7
  mpeg2.insert(mpeg2.end(), 7, 0xFF);
  mpeg2.insert(mpeg2.end(), {0, 0, 1, 0xE0});
  HeaderBytes b2(mpeg2);
  MPEG_PACK_HEADER pack;
  uint32_t kind = 0;
  ASSERT_EQ(Mpeg_ReadPackHeader(&b2.buffer, &pack, &kind), S_OK);
  EXPECT_EQ(kind, 2u);
  EXPECT_EQ(pack.clockReference, 123456789 * kTicksPer90k);
  EXPECT_EQ(pack.muxRate, 25200u);
  // The fixed header is 14 bytes and the seven stuffing bytes belong to it, so the reader must
  // stop at 21, on the next start code.
  EXPECT_EQ(b2.buffer.BitPosition(), 21u * 8);

  // MPEG-1: 0010, SCR, marker, mux rate, marker.
  const std::vector<uint8_t> mpeg1 = {0, 0, 1, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x03, 0x80, 0x1B, 0x83, 0, 0, 0, 0};
  HeaderBytes b1(mpeg1);
  // The clock's three parts are 0, 0 and 1, each followed by a marker bit, which gives 1 tick. The
  // rate is the 22 bits between the markers of 0x80 0x1B 0x83: 0x1B83 >> 1 = 0x0DC1. `kind` still
  // holds 2 from the read above, so the reader has to set it anew.
  ASSERT_EQ(Mpeg_ReadPackHeader(&b1.buffer, &pack, &kind), S_OK);
  EXPECT_EQ(kind, 1u);
  EXPECT_EQ(pack.clockReference, 1 * kTicksPer90k);
  EXPECT_EQ(pack.muxRate, 0x0DC1u);

  std::vector<uint8_t> badMarker = mpeg2;
  // Byte 6 holds five clock bits, a marker bit and two more clock bits; this clears the marker and
  // leaves the clock as it was.
  badMarker[6] &= ~0x04;
  HeaderBytes bad(badMarker);
  EXPECT_EQ(Mpeg_ReadPackHeader(&bad.buffer, &pack, &kind), MPEG_E_BAD_SYNTAX);
}

TEST(MpegSystemHeaders, SystemHeaderEntries) {
  // The length 0x000C covers six fixed bytes and two entries of three, so the header ends at 6 +
  // 12 = 18. In the entry E0 E0 E8, the bits after the id are 11, the scale bit 1 and the 13-bit
  // bound 0xE8; in BD C0 20 the scale bit is 0. The next byte starts with a 0 bit, which no entry
  // can, and so ends the list.
  const std::vector<uint8_t> bytes = {0,    0,    1,    0xBB, 0x00, 0x0C, 0x80, 0x62, 0x4F, 0x04, 0xE1, 0xFF,
                                      0xE0, 0xE0, 0xE8, 0xBD, 0xC0, 0x20, 0x00, 0x00, 0x01, 0xE0, 0, 0};
  HeaderBytes b(bytes);
  MPEG_SYSTEM_HEADER system;
  ASSERT_EQ(Mpeg_ReadSystemHeader(&b.buffer, &system), S_OK);
  ASSERT_EQ(system.streamCount, 2);
  EXPECT_EQ(system.streams[0].streamId, 0xE0);
  EXPECT_EQ(system.streams[0].sizeBound, 0xE8u);
  EXPECT_EQ(system.streams[1].streamId, 0xBD);
  EXPECT_EQ(system.streams[1].boundScale, 0);
  EXPECT_EQ(system.audioBound, 1u);
  EXPECT_EQ(system.videoBound, 1u);
  EXPECT_EQ(b.buffer.BitPosition(), 18u * 8);
}

// A row of the PES table. Times are in 90 kHz ticks with -1 for none. A `subStream` of 0 means it
// is not checked, while -1 expects the reader to report no sub-stream. Rows that expect a failure
// leave the payload's place at 0.
struct PesCase {
  const char* name;
  std::vector<uint8_t> bytes;
  HRESULT result;
  uint32_t payloadByte;  // where the payload starts
  int64_t pts, dts;
  int32_t subStream;
};

// The length field counts what follows the six bytes of start code and length, so it is the header
// fields and the payload together.
std::vector<uint8_t> Pes(uint8_t id, std::vector<uint8_t> fields, size_t payload) {
  const size_t length = fields.size() + payload;
  std::vector<uint8_t> out = {0, 0, 1, id, uint8_t(length >> 8), uint8_t(length)};
  out.insert(out.end(), fields.begin(), fields.end());
  out.insert(out.end(), payload, 0x11);
  return out;
}

// A time stamp's five bytes by themselves, to be joined into header fields; the prefix is the four
// bits that tell a lone PTS (2), a PTS with a DTS after it (3) and that DTS (1) apart.
std::vector<uint8_t> Stamp(uint8_t prefix, int64_t t) {
  std::vector<uint8_t> out;
  PutTimeStamp(out, prefix, t);
  return out;
}

std::vector<uint8_t> Join(std::vector<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(MpegSystemHeaders, PesHeadersAndSubStreams) {
  // Both times need all 33 bits of a time stamp, so losing the top bit, which is coded apart from
  // the rest, would show.
  const int64_t t = 0x123456789ll, d = 0x123450000ll;
  const std::vector<uint8_t> lpcm = {0xA0, 1, 0, 4, 0x0F, 0x01, 0x80};
  const std::vector<uint8_t> lpcmReserved = {0xA1, 1, 0, 4, 0x2F, 0x01, 0x80};  // a reserved bit set
  // The payload's place is the sum of the headers. For LPCM it is 6 bytes, 3 of flags and length,
  // 5 of PTS and 7 of sound header: 21. With a reserved bit set in the sound header the packet is
  // still accepted, but those seven bytes stay in the payload, which then starts at 9, and no
  // sub-stream is named.
  const PesCase cases[] = {
      {"no time stamp", Pes(0xE0, {0x81, 0x00, 0x00}, 20), S_OK, 9, -1, -1, 0},
      {"PTS", Pes(0xE0, Join({{0x81, 0x80, 0x05}, Stamp(2, t)}), 20), S_OK, 14, t, -1, 0},
      {"PTS and DTS", Pes(0xE0, Join({{0x81, 0xC0, 0x0A}, Stamp(3, t), Stamp(1, d)}), 20), S_OK, 19, t, d, 0},
      {"stuffing in the header", Pes(0xE0, {0x81, 0x00, 0x03, 0xFF, 0xFF, 0xFF}, 20), S_OK, 12, -1, -1, 0},
      {"PTS_DTS_flags 1", Pes(0xE0, Join({{0x81, 0x40, 0x05}, Stamp(2, t)}), 20), MPEG_E_BAD_SYNTAX, 0, -1, -1, 0},
      {"wrong PTS prefix", Pes(0xE0, Join({{0x81, 0x80, 0x05}, Stamp(3, t)}), 20), MPEG_E_BAD_SYNTAX, 0, -1, -1, 0},
      {"header past its packet", Pes(0xE0, {0x81, 0x00, 0x40}, 4), MPEG_E_BAD_SYNTAX, 0, -1, -1, 0},
      {"MPEG-1 with PTS", Pes(0xC0, Join({{0xFF, 0xFF}, Stamp(2, t)}), 20), S_OK, 13, t, -1, 0},
      {"MPEG-1 without", Pes(0xC0, {0x0F}, 20), S_OK, 7, -1, -1, 0},
      {"MPEG-1 bad", Pes(0xC0, {0x07}, 20), MPEG_E_BAD_SYNTAX, 0, -1, -1, 0},
      {"LPCM", Pes(0xBD, Join({{0x81, 0x80, 0x05}, Stamp(2, t), lpcm}), 20), S_OK, 21, t, -1, 0xA0},
      {"LPCM with a reserved bit", Pes(0xBD, Join({{0x81, 0x00, 0x00}, lpcmReserved}), 20), S_OK, 9, -1, -1, -1},
      {"AC-3", Pes(0xBD, Join({{0x81, 0x00, 0x00}, {0x80, 2, 0, 1}}), 20), S_OK, 13, -1, -1, 0x80},
      {"sub-picture", Pes(0xBD, Join({{0x81, 0x00, 0x00}, {0x21}}), 20), S_OK, 10, -1, -1, 0x21},
      {"navigation", Pes(0xBF, {0x01}, 20), S_OK, 6, -1, -1, 1},
      {"padding", Pes(0xBE, {}, 20), S_OK, 6, -1, -1, 0},
      {"directory", Pes(0xFF, {0x00, 0x01}, 20), S_OK, 6, -1, -1, 0},
  };
  for (const PesCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderBytes b(c.bytes);
    MPEG_PES_HEADER pes;
    uint32_t packKind = 0;
    ASSERT_EQ(Mpeg_ReadPesHeader(&b.buffer, &pes, &packKind), c.result);
    // After a refusal the header's fields have no expected values.
    if (FAILED(c.result)) continue;
    EXPECT_EQ(pes.payloadPosition, uint64_t(c.payloadByte) * 8);
    // The payload reaches the packet's end: the LPCM row has 41 bytes in all, 21 of them headers,
    // which leaves the 20 that were put in.
    EXPECT_EQ(pes.payloadLength, c.bytes.size() - c.payloadByte);
    EXPECT_EQ(pes.totalLength, c.bytes.size());
    EXPECT_EQ(pes.pts, c.pts < 0 ? -1 : c.pts * kTicksPer90k);
    EXPECT_EQ(pes.dts, c.dts < 0 ? -1 : c.dts * kTicksPer90k);
    if (c.subStream) {
      EXPECT_EQ(pes.subStreamId, c.subStream);
    }
  }
}

// ---- the file reader and its index ----

TEST(MpegFileReader, SyncsPastLeadingGarbage) {
  PsMakerOptions o;
  o.leadingGarbage = 10000;
  const std::vector<uint8_t> ps = MakeProgramStream(IntraStream(3), o);
  PsReader r(ps);
  ASSERT_EQ(r.file->SyncToPacket(CQzMpegFileReader::kSyncLimitBytes), S_OK);
  // The cursor is left on the first pack's start code, not after it, so the pack can be read next.
  EXPECT_EQ(r.file->Source()->BitPosition(), 10000u * 8);
  EXPECT_EQ(r.file->SystemKind(), 2u);
  // Too short a limit finds nothing.
  r.file->Source()->SetBitPosition(0, false);
  // The limit is in bytes from the cursor, which had to go back to 0 first: 5,000 bytes end inside
  // the 10,000 of garbage.
  EXPECT_EQ(r.file->SyncToPacket(5000), MPEG_E_NOT_FOUND);
}

TEST(MpegFileReader, LooksUpPacketsByTime) {
  constexpr int kFrames = 60;
  PsMakerOptions o;
  o.lpcmEvery = 3;
  const std::vector<uint8_t> ps = MakeProgramStream(IntraStream(kFrames), o);
  ASSERT_GT(ps.size(), 200000u);  // enough for the bisection to probe
  PsReader r(ps);
  struct Case {
    int64_t time;  // 90 kHz
    int64_t expected;
  };
  // Pictures are 3,600 ticks apart, 90,000 / 25, so the last of 60 is 59 * 3,600 = 212,400 ticks
  // after the first.
  const int64_t first = o.firstTime, last = o.firstTime + (kFrames - 1) * 3600;
  // A lookup gives the last packet at or before the time: 100 ticks past picture 17 still finds
  // picture 17. A time before the first packet gives the first. The largest case is divided by 300
  // here so that the multiplication below does not overflow.
  for (const Case& c : {Case{0, first}, Case{first, first}, Case{first + 3600 * 17, first + 3600 * 17},
                        Case{first + 3600 * 17 + 100, first + 3600 * 17}, Case{last, last},
                        Case{last + 1000000, last}, Case{INT64_MAX / kTicksPer90k, last}}) {
    MPEG_PES_HEADER h;
    ASSERT_EQ(r.file->LookupTime(&h, c.time * kTicksPer90k, kVideo, CQzMpegFileReader::kNoSubStream), S_OK)
        << c.time;
    EXPECT_EQ(h.pts, c.expected * kTicksPer90k) << c.time;
    EXPECT_EQ(h.streamId, 0xE0u);
    // A lookup also moves the source, leaving it at the first payload byte of the packet it found.
    EXPECT_EQ(r.file->Source()->BitPosition(), h.payloadPosition);
  }
  // The sound packets by their sub-stream only.
  EXPECT_EQ(r.file->StreamExists(0x1BD, 0xA0), S_OK);
  // All private-stream packets share 0x1BD, so the stream id alone does not tell which sound is
  // there; the sub-stream id decides.
  EXPECT_EQ(r.file->StreamExists(0x1BD, 0xA1), MPEG_E_NOT_FOUND);
  EXPECT_EQ(r.file->StreamExists(0x1C0, CQzMpegFileReader::kNoSubStream), MPEG_E_NOT_FOUND);
  MPEG_PES_HEADER h;
  ASSERT_EQ(r.file->LookupTime(&h, (first + 3600 * 5) * kTicksPer90k, 0x1BD, 0xA0), S_OK);
  EXPECT_EQ(h.subStreamId, 0xA0);
  EXPECT_EQ(h.pts, (first + 3600 * 5) * kTicksPer90k);
}

TEST(MpegDemuxBuffer, DeliversThePayloadsAsOneStream) {
  const std::vector<uint8_t> video = IntraStream(10);
  PsMakerOptions o;
  o.lpcmEvery = 2;
  const std::vector<uint8_t> ps = MakeProgramStream(video, o);
  PsReader r(ps, true);
  // The buffer reads through the file reader of `r`, which has to stay alive until SelfDelete
  // below.
  auto* demux = new CQzMpegReadStreamBufferMux(r.file, kVideo, CQzMpegFileReader::kNoSubStream, 0);
  // The 100 spare bytes leave room for the piece that asks for more than the stream still has.
  std::vector<uint8_t> got(video.size() + 100);
  uint32_t delivered = 0;
  // In odd pieces, backwards and forwards: each piece is the stream's bytes there.
  for (const auto& [at, n] : {std::pair{size_t(0), size_t(7)}, std::pair{size_t(5000), size_t(3000)},
                              std::pair{size_t(100), size_t(2020)}, std::pair{size_t(2019), size_t(2)},
                              std::pair{video.size() - 10, size_t(100)}}) {
    ASSERT_EQ(demux->Read(got.data(), at, uint32_t(n), &delivered), S_OK) << at;
    // The last piece asks for 100 bytes where 10 are left: a short read still succeeds, and the
    // count tells how much came.
    const size_t expected = std::min(n, video.size() - at);
    ASSERT_EQ(delivered, expected) << at;
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + long(expected), video.begin() + long(at))) << at;
  }
  // Starting exactly at the end is different from running into it: nothing is delivered and the
  // status says so.
  EXPECT_EQ(demux->Read(got.data(), video.size(), 10, &delivered), MPEG_E_END_OF_DATA);
  EXPECT_EQ(delivered, 0u);
  // The packet list names the packet that delivered a byte.
  ASSERT_EQ(demux->Read(got.data(), 0, 5000, &delivered), S_OK);
  MPEG_PES_HEADER h;
  // The position is in bits of the video stream, so this asks for byte 10, which lies in the first
  // packet and gets that packet's time.
  ASSERT_EQ(demux->PacketAt(8 * 10, &h), S_OK);
  EXPECT_EQ(h.pts, o.firstTime * kTicksPer90k);
  ASSERT_EQ(demux->PacketAt(8 * 2025, &h), S_OK);
  EXPECT_EQ(h.startPosition, (2048u + 14) * 8);  // the second pack's packet, after its pack header
  EXPECT_EQ(demux->PacketAt(8 * 6100, &h), S_FALSE);  // in the fourth packet, which the read did not reach
  demux->SelfDelete();
}

TEST(MpegVideoTiming, LoadsTimesAndSeeksOnAllIntraStream) {
  constexpr int kFrames = 40;
  const std::vector<uint8_t> ps = MakeProgramStream(IntraStream(kFrames));
  PsReader r(ps);
  VideoOver v(r.file);
  ASSERT_EQ(v.hr, S_OK);
  // The times have to be loaded before the getters below mean anything; a reader without them
  // reports TimesKnown as false.
  ASSERT_EQ(v.reader->LoadTimes(), S_OK);
  EXPECT_TRUE(v.reader->TimesKnown());
  EXPECT_EQ(v.reader->FirstPresentationTime(), 45000 * kTicksPer90k);
  EXPECT_EQ(v.reader->DurationFrames(), uint64_t(kFrames));
  // The end is when the last picture stops showing: 45,000 + 40 * 3,600 = 189,000 ticks, 2.1
  // seconds.
  EXPECT_EQ(v.reader->EndTime(), (45000 + kFrames * 3600) * kTicksPer90k);
  // After LoadTimes the stream reads from its start.
  EXPECT_EQ(WalkAll(v.reader, 1000).types.size(), size_t(kFrames));
  // Every picture is intra here, so a seek can land on the very frame asked for, the first and the
  // last included.
  for (uint32_t target : {0u, 3u, 17u, 39u}) {
    // 99 is no frame of this 40-picture stream, so a seek that succeeds without setting its result
    // fails the comparison.
    uint32_t found = 99;
    ASSERT_EQ(v.reader->SeekToFrame(target, &found), S_OK) << target;
    EXPECT_EQ(found, target);
    // The cursor is on that picture: the rest of the walk counts what follows.
    EXPECT_EQ(WalkAll(v.reader, 1000).types.size(), size_t(kFrames) - target) << target;
  }
  EXPECT_EQ(v.reader->SeekToFrame(3, nullptr), E_INVALIDARG);
}

TEST(MpegVideoTiming, WithoutADemultiplexingBufferTimingDoesNothing) {
  const std::vector<uint8_t> es = IntraStream(2);
  // The reader sits directly on an elementary stream, which carries no packets and so no time
  // stamps.
  auto* reader = new CQzMpegVideoStreamReader(new CQzMpegReadMemoryStream(es.data(), es.size()), kVideo,
                                              CQzMpegStreamReader::kNoEnd);
  // Missing times are not an error of LoadTimes; a caller has to ask TimesKnown. Seeking does need
  // them and fails.
  EXPECT_EQ(reader->LoadTimes(), S_OK);
  EXPECT_FALSE(reader->TimesKnown());
  EXPECT_EQ(reader->DurationFrames(), 0u);
  uint32_t found = 0;
  EXPECT_EQ(reader->SeekToFrame(1, &found), E_FAIL);
  reader->Release();
}

TEST(MpegOpenStreams, OpensByTheFirstBytes) {
  wchar_t folder[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  // The process id keeps two test runs at the same time from writing each other's files.
  const std::wstring base = std::wstring(folder) + L"tavro_openstreams_" + std::to_wstring(GetCurrentProcessId());
  const std::vector<uint8_t> es = IntraStream(4);
  struct Case {
    const wchar_t* suffix;
    std::vector<uint8_t> bytes;
    HRESULT result;
    bool programStream;
  };
  // The kind must come from the content: one video is given both packed and plain and has to yield
  // its four pictures either way, while five stray bytes and an empty file are refused.
  const Case cases[] = {{L".mpg", MakeProgramStream(es), S_OK, true},
                        {L".m2v", es, S_OK, false},
                        {L".bin", {1, 2, 3, 4, 5}, E_FAIL, false},
                        {L".empty", {}, E_FAIL, false}};
  for (const Case& c : cases) {
    const std::wstring path = base + c.suffix;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, c.bytes.data(), DWORD(c.bytes.size()), &written, nullptr);
    // The file was opened without sharing, so it must be closed before the library can open it.
    CloseHandle(f);
    EXPECT_EQ(Mpeg_IsProgramStreamFile(path.c_str()), c.programStream);
    CQzMpegVideoStreamReader* reader = nullptr;
    EXPECT_EQ(Mpeg_OpenVideo(path.c_str(), &reader, 0, false), c.result);
    if (reader) {
      EXPECT_EQ(WalkAll(reader, 100).types.size(), 4u);
      reader->Release();
    }
    if (c.programStream) {  // a stream the file does not hold
      // `reader` still holds the pointer released above, so the null check after this call shows
      // that a failed open clears its output.
      EXPECT_EQ(Mpeg_OpenVideo(path.c_str(), &reader, 1, false), MPEG_E_NOT_FOUND);
      EXPECT_EQ(reader, nullptr);
    }
    // Comes after the reader's release, since an open handle may keep the file from being deleted.
    DeleteFileW(path.c_str());
  }
}

TEST(MpegIStreamReader, AReaderAsAReadOnlyStream) {
  const std::vector<uint8_t> es = IntraStream(3);
  wchar_t folder[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  const std::wstring path = std::wstring(folder) + L"tavro_istream_" + std::to_wstring(GetCurrentProcessId()) + L".mpg";
  const std::vector<uint8_t> ps = MakeProgramStream(es);
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(f, ps.data(), DWORD(ps.size()), &written, nullptr);
  CloseHandle(f);
  CQzMpegVideoStreamReader* reader = nullptr;
  ASSERT_EQ(Mpeg_OpenVideo(path.c_str(), &reader, 0, false), S_OK);
  IStream* stream = nullptr;
  EXPECT_EQ(Mpeg_CreateIStream(reader, nullptr), E_INVALIDARG);
  ASSERT_EQ(Mpeg_CreateIStream(reader, &stream), S_OK);
  reader->Release();  // the stream holds its own reference
  // The stream's bytes are the video's, from wherever the cursor is set.
  std::vector<uint8_t> got(es.size() + 10);
  ULONG read = 0;
  ULARGE_INTEGER at{};
  LARGE_INTEGER move{};
  move.QuadPart = 100;
  ASSERT_EQ(stream->Seek(move, STREAM_SEEK_SET, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 100u);
  ASSERT_EQ(stream->Read(got.data(), 50, &read), S_OK);
  EXPECT_EQ(read, 50u);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 50, es.begin() + 100));
  // The cursor stood at 150 after the read of 50 bytes from 100, so 20 back is 130.
  move.QuadPart = -20;
  ASSERT_EQ(stream->Seek(move, STREAM_SEEK_CUR, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 130u);
  // Seeking from the end is refused.
  EXPECT_EQ(stream->Seek(move, STREAM_SEEK_END, &at), STG_E_INVALIDFUNCTION);
  move.QuadPart = 0;
  stream->Seek(move, STREAM_SEEK_SET, nullptr);
  // Unlike the demultiplexing buffer's read, a read cut short by the end reports end of data even
  // though it delivered bytes, so the count has to be looked at whatever the status.
  EXPECT_EQ(stream->Read(got.data(), ULONG(got.size()), &read), MPEG_E_END_OF_DATA);
  EXPECT_EQ(read, es.size());
  EXPECT_EQ(stream->Read(nullptr, 4, &read), STG_E_INVALIDPOINTER);
  STATSTG stat;
  // The default flag asks for the stream's name as well, which is not offered; without the name
  // the call works.
  EXPECT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), E_NOTIMPL);
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.type, DWORD(STGTY_LOCKBYTES));
  // The size is that of the whole program stream file, headers and all, not the number of video
  // bytes Read can deliver.
  EXPECT_EQ(stat.cbSize.QuadPart, ps.size());
  EXPECT_EQ(stream->Write(got.data(), 1, nullptr), E_NOTIMPL);
  // Starts as a valid address, so the check below shows that the refusing call sets it to null.
  void* other = &stat;
  EXPECT_EQ(stream->QueryInterface(IID_IStream, &other), E_NOTIMPL);
  EXPECT_EQ(other, nullptr);
  // A count of 0 shows that this was the last reference, the creator's own having been released
  // above, so the file can now be deleted.
  EXPECT_EQ(stream->Release(), 0u);
  DeleteFileW(path.c_str());
}

// ---- ffmpeg's program streams against ffprobe ----

// "pictures I P B" and one "pts dts" line (90 kHz) per video packet that
// carries its own time stamps.
struct Probed {
  int pictures = 0, i = 0, p = 0, b = 0;
  std::vector<std::pair<int64_t, int64_t>> packets;
  // Decode times of the packets flagged as key pictures, in file order; the seek check below
  // relies on them rising.
  std::vector<int64_t> keyDts;
};

// Loads the two text files stored beside a fixture. A missing file reads as empty, so the first
// extraction fails and the result is false. It is also false without any packet, because the
// callers take the first one unchecked.
bool ReadProbed(const std::wstring& path, Probed* probed) {
  const std::vector<uint8_t> types = ReadWholeFile(path + L".types");
  std::istringstream t(std::string(types.begin(), types.end()));
  if (!(t >> probed->pictures >> probed->i >> probed->p >> probed->b)) return false;
  const std::vector<uint8_t> packets = ReadWholeFile(path + L".packets");
  std::istringstream p(std::string(packets.begin(), packets.end()));
  int64_t pts = 0, dts = 0;
  std::string flags;
  // Stops at the end or at the first line that is not two numbers and a word; a word starting with
  // K marks a key picture.
  while (p >> pts >> dts >> flags) {
    probed->packets.push_back({pts, dts});
    if (flags[0] == 'K') probed->keyDts.push_back(dts);
  }
  return !probed->packets.empty();
}

TEST(MpegProgramStreamPeer, FfmpegsProgramStreamsAsFfprobeReadsThem) {
  const std::wstring folder = DiscMpegFixtures();
  if (folder.empty()) GTEST_SKIP() << "TAVRO_DISCMPEG_FIXTURES names no fixtures";
  struct Case {
    const wchar_t* file;
    bool mpeg2;
    uint32_t systemKind;
  };
  // dvd.vob holds a DVD's navigation packs, which the video's reads pass over.
  for (const Case& c : {Case{L"vob.mpg", true, 2}, Case{L"mpeg1.mpg", false, 1}, Case{L"dvd.vob", true, 2}}) {
    SCOPED_TRACE(std::string(c.file, c.file + wcslen(c.file)));
    const std::wstring path = folder + c.file;
    Probed probed;
    ASSERT_TRUE(ReadProbed(path, &probed));
    CQzMpegVideoStreamReader* reader = nullptr;
    ASSERT_EQ(Mpeg_OpenVideo(path.c_str(), &reader, 0, false), S_OK);
    EXPECT_EQ(reader->IsMpeg2(), c.mpeg2);
    const PictureWalk walk = WalkAll(reader, 100000);
    EXPECT_EQ(walk.end, MPEG_E_END_OF_DATA);
    ASSERT_EQ(walk.types.size(), size_t(probed.pictures));
    // The coding types count 1 for I, 2 for P and 3 for B pictures.
    EXPECT_EQ(std::count(walk.types.begin(), walk.types.end(), 1u), probed.i);
    EXPECT_EQ(std::count(walk.types.begin(), walk.types.end(), 2u), probed.p);
    EXPECT_EQ(std::count(walk.types.begin(), walk.types.end(), 3u), probed.b);
    ASSERT_EQ(reader->LoadTimes(), S_OK);
    EXPECT_EQ(reader->FirstPresentationTime(), probed.packets.front().first * kTicksPer90k);
    EXPECT_EQ(reader->FirstDecodeTime(), probed.packets.front().second * kTicksPer90k);
    EXPECT_EQ(reader->DurationFrames(), uint64_t(probed.pictures));
    // The stamped packets of the video stream, in order.
    auto* demux = static_cast<CQzMpegReadStreamBufferMux*>(reader->Buffer());
    CQzMpegFileReader* file = demux->FileReader();
    EXPECT_EQ(file->SystemKind(), c.systemKind);
    // The walk and the time index moved the shared source, so the packet scan has to start over.
    file->Source()->SetBitPosition(0, false);
    std::vector<std::pair<int64_t, int64_t>> stamped;
    MPEG_PES_HEADER h;
    while (SUCCEEDED(file->FindPacket(&h, kVideo, CQzMpegFileReader::kNoSubStream, -1, false))) {
      // A packet without a time stamp has -1 and is left out, as in the list it is compared with.
      if (h.pts >= 0) stamped.push_back({h.pts / kTicksPer90k, h.DecodeTime() / kTicksPer90k});
      // Jumps to the packet's end in bits, so the search neither finds the same packet again nor
      // looks for start codes inside its payload.
      file->Source()->SetBitPosition(h.startPosition + uint64_t(h.totalLength) * 8, false);
    }
    EXPECT_EQ(stamped, probed.packets);
    // Seeking: the last key picture that decodes no later than the frame.
    const int64_t frame90k = 3600;
    for (uint32_t target : {0u, 5u, 13u, 30u, uint32_t(probed.pictures - 1)}) {
      int64_t expected = 0;
      // Frames are counted in decode order from the first packet's decode time. If key pictures
      // decode at frames 0 and 12, say, target 13 allows 13 * 3,600 = 46,800 ticks; the key at
      // 43,200 is the last within it, so 12 is expected.
      for (int64_t dts : probed.keyDts)
        if (dts <= probed.packets.front().second + int64_t(target) * frame90k)
          expected = (dts - probed.packets.front().second) / frame90k;
      uint32_t found = 999;
      ASSERT_EQ(reader->SeekToFrame(target, &found), S_OK) << target;
      EXPECT_EQ(found, uint32_t(expected)) << target;
      MpegPictureFound picture;
      ASSERT_EQ(reader->NextPicture(&picture), S_OK);
      EXPECT_EQ(picture.codingType, 1u) << target;
    }
    reader->Release();
  }
  // The DVD's sound is the LPCM sub-stream 0.
  CQzMpegFileReader* vob = CQzMpegFileReader::Create(false);
  ASSERT_EQ(vob->OpenFile((folder + L"vob.mpg").c_str(), CQzMpegReadBitStream::kNoEnd), S_OK);
  EXPECT_EQ(vob->StreamExists(0x1BD, 0xA0), S_OK);
  EXPECT_EQ(vob->StreamExists(0x1BD, 0x80), MPEG_E_NOT_FOUND);
  vob->Release();
}

// Our DVD multiplexer's video object through the program-stream reader:
// every picture in order, the navigation packs passed over, the LPCM
// sub-stream 0 there, the time index and seeks to its frames.
TEST(MpegProgramStream, OurDvdVideoObjectReadsBack) {
  constexpr int kFrames = 30;
  const std::vector<uint8_t> vob = IntraTestVideoObject(kFrames, 12);
  PsReader r(vob);
  EXPECT_EQ(r.file->StreamExists(0x1BD, 0xA0), S_OK);
  VideoOver v(r.file);
  ASSERT_EQ(v.hr, S_OK);
  // Five more than the stream holds, so the walk can reach the end of data and any surplus picture
  // would show.
  const PictureWalk walk = WalkAll(v.reader, kFrames + 5);
  EXPECT_EQ(walk.end, MPEG_E_END_OF_DATA);
  EXPECT_EQ(walk.types, std::vector<uint32_t>(kFrames, 1u)) << "intra pictures";
  ASSERT_EQ(v.reader->LoadTimes(), S_OK);
  // Frames 11 and 12 lie on either side of a group's start (groups are 12 long), and 29 is the
  // last. As all pictures are intra, each is found exactly, not just the first of its group.
  for (uint32_t target : {0u, 11u, 12u, 29u}) {
    uint32_t found = 0;
    ASSERT_EQ(v.reader->SeekToFrame(target, &found), S_OK) << target;
    EXPECT_EQ(found, target);
  }
}

// ---- damaged streams ----


// Seeded mutations (bytes changed, bits flipped, start codes planted) and
// truncations of program streams: opening, walking, the index and seeking
// end in the library's statuses, never a crash or an endless walk.
TEST(MpegProgramStreamMutations, DamagedStreamsEndInTheLibrarysStatuses) {
  PsMakerOptions o;
  o.lpcmEvery = 4;
  std::vector<std::vector<uint8_t>> sources = {MakeProgramStream(IntraStream(12), o), IntraTestVideoObject(30, 12)};
  // The fixtures change the number of sources, and the source is chosen by a remainder of that
  // number, so the same seed and mutation give different bytes with and without them. To repeat a
  // failure, keep the folder setting as it was.
  if (!DiscMpegFixtures().empty()) {
    sources.push_back(FixtureHead(L"vob.mpg", 160000));
    sources.push_back(FixtureHead(L"mpeg1.mpg", 120000));
    sources.push_back(FixtureHead(L"dvd.vob", 160000));
  }
  constexpr int kMutationsPerSeed = 2500;
  for (unsigned seed : {11u, 12u, 13u, 14u}) {
    std::mt19937 random(seed);
    for (int m = 0; m < kMutationsPerSeed; ++m) {
      StreamDamage damage;
      // 0xB9 + 0x47 = 0x100, so the range ends with 0xFF, the highest value a start code can have.
      damage.mostChanges = 12, damage.lowestCode = 0xB9, damage.codeRange = 0x47;  // system codes and packets
      // Kept in a local for the whole round, since the readers below work on these bytes and are
      // destroyed before them.
      const std::vector<uint8_t> bytes = DamagedCopy(random, sources[size_t(random()) % sources.size()], damage);
      SCOPED_TRACE("seed " + std::to_string(seed) + " mutation " + std::to_string(m));
      PsReader r(bytes);
      VideoOver v(r.file);
      ASSERT_TRUE(IsMpegLibraryStatus(v.hr)) << std::hex << v.hr;
      // A damaged stream may be refused at opening, which leaves no reader to test.
      if (FAILED(v.hr)) continue;
      // A picture needs at least its four-byte start code, so a quarter of the size bounds the
      // number of pictures: 40,002 for 160,000 bytes. A reader that stops advancing reaches the
      // limit, and the E_UNEXPECTED it yields fails the next check.
      const PictureWalk walk = WalkAll(v.reader, bytes.size() / 4 + 2);
      // Narrower than the library's set of statuses: after a successful opening, not-found is no
      // valid way to end a walk.
      ASSERT_TRUE(walk.end == MPEG_E_END_OF_DATA || walk.end == MPEG_E_BAD_SYNTAX) << std::hex << walk.end;
      // The index and the seek run even when the walk ended on bad syntax, so they also start from
      // the state a failed read leaves behind.
      const HRESULT times = v.reader->LoadTimes();
      ASSERT_TRUE(IsMpegLibraryStatus(times)) << std::hex << times;
      uint32_t found = 0;
      // Targets go up to 39, beyond the 12 and 30 pictures of the streams made in memory, so seeks
      // past the end are covered as well.
      const HRESULT seek = v.reader->SeekToFrame(uint32_t(random() % 40), &found);
      ASSERT_TRUE(IsMpegLibraryStatus(seek)) << std::hex << seek;
    }
  }
}

}  // namespace
