// The video reader over streams made three ways: headers written field by
// field for the syntax cases, our own encoder's stream, and ffmpeg's MPEG-1
// and MPEG-2 streams (the fixtures, film flagged for 3:2 pulldown among them)
// whose pictures' types and fields ffprobe gives; then seeded mutations and truncations of them, which must end in
// one of the reader's two statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "disc/mpeg/tests/fixturefiles.h"
#include "disc/mpeg/tests/intrastream.h"
#include "disc/mpeg/tests/streammutations.h"
#include "disc/mpeg/videostreamreader.h"
#include "disc/mpeg/writestreambuffer.h"

namespace {

// The stream code handed to both reader constructions below. 0x1E0 is the start code of the first
// MPEG video stream in a program stream.
constexpr uint32_t kVideoStream = 0x1E0;

// Headers written with the bit writer.
class StreamMaker {
 public:
  // The writer gets a raw pointer into block_, so the vector must keep its 64 KiB size for the
  // maker's whole life; resizing it would leave the writer pointing at freed memory.
  StreamMaker() : block_(1 << 16), w_(std::make_unique<CQzMpegWriteMemoryBitStream>(block_.data(), 1 << 16)) {}
  // Does not align first, so the zeros are whole bytes only where the writer already stands on a
  // byte boundary, as at the start of a stream.
  void Zeros(int bytes) {
    for (int i = 0; i < bytes; ++i) w_->PutBits(0, 8);
  }
  // Start codes must begin on a byte, and the headers here can end inside one: an I-picture header
  // is 32 + 10 + 3 + 16 + 1 = 62 bits, so the next code needs two bits of padding before it.
  void Code(uint32_t code) {
    w_->PadToByte(true);
    w_->PutBits(code, 32);
  }
  // A 352x288 sequence header. The bit rate is in units of 400 bit/s, so the default 5000 means 2
  // Mbit/s. The single 1 bit is the marker, and the last three zeros include both quantiser matrix
  // flags, so no matrix follows the header.
  void Sequence(uint32_t rateCode, uint32_t bitRate = 5000) {
    Code(0x1B3);
    w_->PutBits(352, 12), w_->PutBits(288, 12), w_->PutBits(2, 4), w_->PutBits(rateCode, 4);
    w_->PutBits(bitRate, 18), w_->PutBits(1, 1), w_->PutBits(112, 10), w_->PutBits(0, 3);
  }
  // The extension that makes the stream MPEG-2: identifier 1, main profile at main level, the
  // progressive flag, 4:2:0 chroma. The upper bits of size, bit rate and buffer size stay 0, so
  // the values from Sequence hold as they are.
  void SequenceExtension(bool progressive) {
    Code(0x1B5);
    w_->PutBits(1, 4), w_->PutBits(0x48, 8), w_->PutBits(progressive, 1), w_->PutBits(1, 2), w_->PutBits(0, 4);
    w_->PutBits(0, 12), w_->PutBits(1, 1), w_->PutBits(0, 8), w_->PutBits(0, 1), w_->PutBits(0, 7);
  }
  void Group() {
    Code(0x1B8);
    // The time code is zero except for its marker bit, which sits above the six bits of seconds
    // and six of pictures, hence 1 << 12. The next bit marks the group closed.
    w_->PutBits(1 << 12, 25), w_->PutBits(1, 1), w_->PutBits(0, 6);
  }
  void Picture(uint32_t type) {
    Code(0x100);
    w_->PutBits(0, 10), w_->PutBits(type, 3), w_->PutBits(0xFFFF, 16);
    // P- and B-pictures carry a full-pel flag and a three-bit f_code, 0 and 7 here; a B-picture
    // has a second pair for backward motion. Without these bits the header would be too short for
    // its type.
    if (type == 2 || type == 3) w_->PutBits(0x7, 4);
    if (type == 3) w_->PutBits(0x7, 4);
    w_->PutBits(0, 1);
  }
  // The picture coding extension, which must follow Picture directly. Structure 3 is a whole frame
  // and 1 a top field. The progressive flag is written twice because in 4:2:0 video
  // chroma_420_type has to equal progressive_frame.
  void Coding(uint32_t structure, bool tff, bool rff, bool progressiveFrame) {
    Code(0x1B5);
    w_->PutBits(8, 4), w_->PutBits(0xFFFF, 16), w_->PutBits(0, 2), w_->PutBits(structure, 2);
    w_->PutBits(tff, 1), w_->PutBits(1, 1), w_->PutBits(0, 4), w_->PutBits(rff, 1);
    w_->PutBits(progressiveFrame, 1), w_->PutBits(progressiveFrame, 1), w_->PutBits(0, 1);
  }
  void Slice() {
    Code(0x101);
    // Filler rather than decodable macroblocks. It holds no zero byte, so it cannot be mistaken
    // for the start of another code.
    w_->PutBits(0xA5A5A5, 24);
  }
  // Cuts the fixed block down to the bytes written. The result is a copy, so it outlives the
  // maker.
  std::vector<uint8_t> Bytes() {
    w_->PadToByte(true);
    w_->Flush();
    return std::vector<uint8_t>(block_.begin(), block_.begin() + w_->Offset());
  }

 private:
  std::vector<uint8_t> block_;
  std::unique_ptr<CQzMpegWriteMemoryBitStream> w_;
};

// A reader over a copy of the bytes the caller keeps; released at scope end.
struct Reader {
  // The end limit is a position in bits, not bytes. The vector passed in should be a named one
  // that lives as long as the reader, as in each test here.
  explicit Reader(const std::vector<uint8_t>& bytes, uint64_t endLimit = CQzMpegStreamReader::kNoEnd)
      : reader(new CQzMpegVideoStreamReader(new CQzMpegReadMemoryStream(bytes.data(), bytes.size()), kVideoStream,
                                            endLimit)) {}
  // Releasing here also covers a failed ASSERT, which returns from the test early. A Reader must
  // not be copied, since each copy would release the same object.
  ~Reader() { reader->Release(); }
  CQzMpegVideoStreamReader* reader;
};

struct Walk {
  // The status that stopped the walk, or E_UNEXPECTED when the limit on pictures was reached
  // first.
  HRESULT end = S_OK;
  // Indexed by coding type: 1 for I, 2 for P, 3 for B. Entries 0 and 4 catch values that damaged
  // streams can hold.
  int pictures = 0, types[5] = {};
  std::vector<uint32_t> fields;
  std::vector<std::pair<char, uint32_t>> shown;  // each picture's type letter and fields, in coding order
};

// Calls NextPicture until it fails or has succeeded `most` times. The end is seen only on the call
// after the last picture, so `most` must be greater than the number of pictures expected: with
// exactly that number the walk reports E_UNEXPECTED.
Walk WalkPictures(CQzMpegVideoStreamReader* reader, int most) {
  Walk walk;
  MpegPictureFound found;
  for (int i = 0; i < most; ++i) {
    const HRESULT hr = reader->NextPicture(&found);
    if (FAILED(hr)) {
      walk.end = hr;
      return walk;
    }
    ++walk.pictures;
    // The check keeps a coding type of 5 or more, possible in a three-bit field, from writing past
    // the array; such a picture still counts in the total.
    if (found.codingType < 5) ++walk.types[found.codingType];
    walk.fields.push_back(found.fields);
    // The leading space stands at index 0, so that types 1, 2 and 3 land on I, P and B.
    walk.shown.emplace_back(found.codingType < 4 ? " IPB"[found.codingType] : '?', found.fields);
  }
  walk.end = E_UNEXPECTED;  // more pictures than the stream can hold
  return walk;
}

TEST(MpegVideoReader, RefusesABadRateOrNoBitRate) {
  // Each case spoils one field and leaves the rest valid: rate code 9 lies beyond the eight
  // defined, while rate code 0 and bit rate 0 are forbidden.
  for (const auto& [rateCode, bitRate] : {std::pair{9u, 5000u}, std::pair{0u, 5000u}, std::pair{3u, 0u}}) {
    StreamMaker m;
    m.Sequence(rateCode, bitRate);
    m.SequenceExtension(false);
    m.Group();
    m.Picture(1);
    m.Coding(3, false, false, false);
    const std::vector<uint8_t> bytes = m.Bytes();
    Reader r(bytes);
    EXPECT_EQ(r.reader->ScanVideoHeaders(), MPEG_E_BAD_SYNTAX) << "rate code " << rateCode << " rate " << bitRate;
  }
}

struct FieldCase {
  bool progressiveSequence, progressiveFrame, tff, rff;
  uint32_t structure, fields;
};

TEST(MpegVideoReader, CountsTheFieldsEachPictureLasts) {
  // In a progressive sequence a repeated picture lasts 4 fields, or 6 with top field first as
  // well, and others 2. In an interlaced sequence a progressive frame with the repeat flag lasts 3
  // and other frames 2. A single field picture lasts 1.
  const FieldCase cases[] = {
      {true, true, true, true, 3, 6},    {true, true, false, true, 3, 4}, {true, true, false, false, 3, 2},
      {false, true, true, true, 3, 3},   {false, true, false, false, 3, 2}, {false, false, true, false, 3, 2},
      {false, false, false, false, 1, 1}};
  for (const FieldCase& c : cases) {
    StreamMaker m;
    m.Zeros(5);  // zero bytes before the first header are passed over
    m.Sequence(4);
    m.SequenceExtension(c.progressiveSequence);
    m.Group();
    m.Picture(1);
    m.Coding(c.structure, c.tff, c.rff, c.progressiveFrame);
    m.Slice();
    const std::vector<uint8_t> bytes = m.Bytes();
    Reader r(bytes);
    ASSERT_EQ(r.reader->ScanVideoHeaders(), S_OK);
    EXPECT_TRUE(r.reader->IsMpeg2());
    EXPECT_EQ(r.reader->Width(), 352u);
    // In ticks of 27 MHz: rate code 4 is 30,000/1,001 frames a second, about 59.94 fields, so a
    // field lasts about 450,450 ticks. The expected value is cut to an integer after the same
    // floating-point division.
    EXPECT_EQ(r.reader->FieldPeriod(), uint64_t(27000000.0 / (2 * 30000.0 / 1001.0)));
    MpegPictureFound found;
    ASSERT_EQ(r.reader->NextPicture(&found), S_OK);
    EXPECT_EQ(found.fields, c.fields) << "progressive " << c.progressiveSequence << "/" << c.progressiveFrame
                                      << " tff " << c.tff << " rff " << c.rff << " structure " << c.structure;
    EXPECT_EQ(found.codingType, 1u);
    // Position is in bits and counts from the start of the stream, so the five leading zero bytes
    // are taken off.
    EXPECT_EQ(found.headerBytes, found.position / 8 - 5) << "the headers since the first sequence header";
    // When no further picture is found, the second argument receives the position in bits where
    // the stream ends.
    uint64_t end = 0;
    EXPECT_EQ(r.reader->NextPicture(&found, &end), MPEG_E_END_OF_DATA);
    EXPECT_EQ(end, uint64_t(bytes.size()) * 8);
  }
}

TEST(MpegVideoReader, AnMpeg1StreamEndsItsScanAtThePicture) {
  StreamMaker m;
  // No sequence extension follows, which is what makes this stream MPEG-1.
  m.Sequence(3);
  m.Group();
  m.Picture(1);
  m.Slice();
  m.Picture(2);
  m.Slice();
  const std::vector<uint8_t> bytes = m.Bytes();
  Reader r(bytes);
  ASSERT_EQ(r.reader->ScanVideoHeaders(), S_OK);
  EXPECT_FALSE(r.reader->IsMpeg2());
  EXPECT_EQ(r.reader->Picture().codingType, 1u);
  // Aspect code 2 means a pel ratio of 0.6735 in MPEG-1, whereas MPEG-2 reads the same code as a
  // 4:3 display.
  EXPECT_NEAR(r.reader->PelAspect(), 0.6735, 1e-9);
  // The scan has already parsed the first picture header, yet the walk must still deliver that
  // picture, so two are expected rather than one.
  const Walk walk = WalkPictures(r.reader, 10);
  EXPECT_EQ(walk.end, MPEG_E_END_OF_DATA);
  EXPECT_EQ(walk.pictures, 2);
  EXPECT_EQ(walk.fields, (std::vector<uint32_t>{2, 2}));
}

// Our encoder's film for a DVD (3:2 pulldown): an interlaced sequence at
// 30,000/1,001 whose progressive pictures last three fields and two in turn.
TEST(MpegVideoReader, CountsThePulldownFieldsOfOurFilmStream) {
  Mpeg2StreamSettings s;
  s.width = 176, s.height = 144, s.frameRateCode = 4, s.progressive = true, s.pulldown = true;
  s.groupLength = 15, s.bitRate = 1000000, s.vbvBufferBits = 1835008;
  Mpeg2IntraEncoder encoder;
  ASSERT_TRUE(encoder.Start(s));
  std::vector<uint8_t> bgr(176 * 144 * 3), coded;
  for (int f = 0; f < 18; ++f) {
    // A pattern shifted by 11 for each frame, so neighbouring pictures differ; the values stay
    // within 16 to 215.
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = uint8_t(16 + (i * 5 + size_t(f) * 11) % 200);
    ASSERT_TRUE(encoder.EncodeFrame(bgr.data(), 176 * 3, 24, &coded));
  }
  // Has to come before the reader is built, as it may still add to the coded bytes.
  encoder.Finish(&coded);
  Reader r(coded);
  ASSERT_EQ(r.reader->ScanVideoHeaders(), S_OK);
  EXPECT_TRUE(r.reader->IsMpeg2());
  // The source frames are progressive, but the sequence must not be: three-field pictures exist
  // only in an interlaced sequence, as in a progressive one the repeat flag would give 4 or 6
  // fields.
  EXPECT_FALSE(r.reader->Sequence().progressiveSequence);
  EXPECT_NEAR(r.reader->FrameRate(), 30000.0 / 1001.0, 1e-9);
  const Walk walk = WalkPictures(r.reader, 100);
  EXPECT_EQ(walk.end, MPEG_E_END_OF_DATA);
  EXPECT_EQ(walk.pictures, 18);
  EXPECT_EQ(walk.types[1], 18);
  std::vector<uint32_t> expected;
  // Nine pictures of three fields and nine of two make 45 fields in all.
  for (int f = 0; f < 18; ++f) expected.push_back(f % 2 == 0 ? 3u : 2u);
  EXPECT_EQ(walk.fields, expected);
}

TEST(MpegVideoReader, ReadStopsAtTheEndLimit) {
  std::vector<uint8_t> bytes(100);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
  // The limit is 40 bytes. The first read takes bytes 0 to 29; the second gets only the remaining
  // 10, the last of them 39, along with the end status; the third gets none. A short read thus
  // delivers data and reports the end in one call.
  Reader r(bytes, 40 * 8);
  uint8_t out[64] = {};
  uint32_t delivered = 0;
  EXPECT_EQ(r.reader->Read(out, 30, &delivered), S_OK);
  EXPECT_EQ(delivered, 30u);
  EXPECT_EQ(r.reader->Read(out, 30, &delivered), MPEG_E_END_OF_DATA);
  EXPECT_EQ(delivered, 10u);
  EXPECT_EQ(out[9], 39);
  EXPECT_EQ(r.reader->Read(out, 30, &delivered), MPEG_E_END_OF_DATA);
  EXPECT_EQ(delivered, 0u);
}

std::vector<uint8_t> OurStream(int frames) { return IntraTestStream(frames, 1000000); }

TEST(MpegVideoReader, WalksOurOwnStream) {
  const std::vector<uint8_t> bytes = OurStream(12);
  Reader r(bytes);
  ASSERT_EQ(r.reader->ScanVideoHeaders(), S_OK);
  EXPECT_EQ(r.reader->Width(), 176u);
  EXPECT_EQ(r.reader->Height(), 144u);
  // The reader gives the header's own units of 400 bit/s, so 1,000,000 becomes 2500.
  EXPECT_EQ(r.reader->BitRate(), 1000000u / 400);
  EXPECT_EQ(r.reader->Display().displayHorizontalSize, 176u);
  EXPECT_TRUE(r.reader->Group().closedGop);
  const Walk walk = WalkPictures(r.reader, 100);
  EXPECT_EQ(walk.end, MPEG_E_END_OF_DATA);
  EXPECT_EQ(walk.pictures, 12);
  EXPECT_EQ(walk.types[1], 12);
}

std::wstring Fixtures() { return DiscMpegFixtures(); }
std::vector<uint8_t> ReadFile(const std::wstring& path) { return ReadWholeFile(path); }

// ffprobe's each picture's "type fields" (in the order shown) beside a fixture.
std::vector<std::pair<char, uint32_t>> ProbedPictures(const std::wstring& path) {
  const std::vector<uint8_t> text = ReadFile(path);
  std::istringstream lines(std::string(text.begin(), text.end()));
  std::vector<std::pair<char, uint32_t>> pictures;
  char type = 0;
  uint32_t fields = 0;
  while (lines >> type >> fields) pictures.emplace_back(type, fields);
  return pictures;
}

// ffprobe's "pictures I P B" and each picture's type and fields beside each
// fixture: the same pictures in coding order, or in the order shown where
// there are no B-pictures (film flagged for 3:2 pulldown among them).
TEST(MpegVideoReaderPeer, WalksFfmpegsStreamsAsFfprobeCountsThem) {
  // The fixtures are optional, so a machine without them skips this test instead of failing it.
  if (Fixtures().empty()) GTEST_SKIP() << "TAVRO_DISCMPEG_FIXTURES names no fixtures";
  struct Case {
    const wchar_t* file;
    bool mpeg2, progressive;
    uint32_t width;
    double rate;
  };
  for (const Case& c : {Case{L"mpeg1.m1v", false, true, 352, 25.0}, Case{L"progressive.m2v", true, true, 352, 25.0},
                        Case{L"interlaced.m2v", true, false, 720, 25.0}, Case{L"leadingzeros.m2v", true, true, 352, 25.0},
                        Case{L"pulldown.m2v", true, false, 352, 30000.0 / 1001.0}}) {
    SCOPED_TRACE(std::string(c.file, c.file + wcslen(c.file)));
    const std::wstring path = Fixtures() + c.file;
    const std::vector<uint8_t> counts = ReadFile(path + L".types");
    std::istringstream types(std::string(counts.begin(), counts.end()));
    int pictures = 0, i = 0, p = 0, b = 0;
    ASSERT_TRUE(types >> pictures >> i >> p >> b);
    CQzMpegReadBitStream* file = nullptr;
    ASSERT_EQ(Mpeg_OpenReadBitStream(path.c_str(), &file), S_OK);
    // The reader takes over the file, which is not released separately; the raw pointer is kept
    // for the progress query below.
    CQzMpegVideoStreamReader* reader = new CQzMpegVideoStreamReader(file, kVideoStream, CQzMpegStreamReader::kNoEnd);
    ASSERT_EQ(reader->ScanVideoHeaders(), S_OK);
    EXPECT_EQ(reader->IsMpeg2(), c.mpeg2);
    EXPECT_EQ(reader->Width(), c.width);
    EXPECT_NEAR(reader->FrameRate(), c.rate, 1e-9);
    // MPEG-1 has no progressive flag in its headers, so there is nothing to compare for it.
    if (c.mpeg2) {
      EXPECT_EQ(reader->Sequence().progressiveSequence, c.progressive);
    }
    const Walk walk = WalkPictures(reader, 10000);
    EXPECT_EQ(walk.end, MPEG_E_END_OF_DATA);
    EXPECT_EQ(walk.pictures, pictures);
    EXPECT_EQ(walk.types[1], i);
    EXPECT_EQ(walk.types[2], p);
    EXPECT_EQ(walk.types[3], b);
    std::vector<std::pair<char, uint32_t>> probed = ProbedPictures(path + L".fields");
    ASSERT_EQ(probed.size(), size_t(pictures));
    std::vector<std::pair<char, uint32_t>> walked = walk.shown;
    // Sorting both lists drops the order but still requires the same number of pictures for each
    // pair of type and fields.
    if (b > 0) {  // B-pictures come in another order than shown
      std::sort(probed.begin(), probed.end());
      std::sort(walked.begin(), walked.end());
    }
    EXPECT_EQ(walked, probed);
    // Asked before the reader is released, because the file pointer is not to be used after that.
    uint32_t percent = 0;
    EXPECT_EQ(file->Progress(&percent), S_OK);
    EXPECT_EQ(percent, 100u);
    reader->Release();
  }
  // A file read only up to a limit: a read at the limit delivers nothing.
  HANDLE h = CreateFileW((Fixtures() + L"progressive.m2v").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  auto limited = std::make_unique<CQzMpegReadBitStream>(h, 10);
  uint8_t out[16];
  // Starts at 9 so that the check for 0 proves the failed read wrote the count.
  uint32_t delivered = 9;
  EXPECT_EQ(limited->Read(out, 10, 16, &delivered), MPEG_E_END_OF_DATA);
  EXPECT_EQ(delivered, 0u);
  // From offset 4 up to the limit of 10 only 6 bytes remain of the 16 asked for; a short read that
  // delivers something is still S_OK here.
  EXPECT_EQ(limited->Read(out, 4, 16, &delivered), S_OK);
  EXPECT_EQ(delivered, 6u);
}

// Seeded mutations (bytes changed, runs zeroed or made start codes) and
// truncations: the scan and the walk end in the reader's two statuses (or
// the walk's S_OK end), each after fewer pictures than the bytes could hold.
TEST(MpegVideoReaderMutations, DamagedStreamsEndInTheReadersStatuses) {
  // Our own stream is always among the sources, so the test does real work without the fixtures.
  std::vector<std::vector<uint8_t>> sources = {OurStream(4)};
  if (!Fixtures().empty()) {
    sources.push_back(FixtureHead(L"interlaced.m2v", 120000));  // the first pictures
    sources.push_back(FixtureHead(L"pulldown.m2v", 60000));
  }
  constexpr int kMutationsPerSeed = 2500;
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    for (int m = 0; m < kMutationsPerSeed; ++m) {
      // The source is drawn from the same generator as the damage, so a reported seed and mutation
      // number reproduce a failure only with the same set of sources.
      const std::vector<uint8_t> bytes = DamagedCopy(random, sources[size_t(random()) % sources.size()]);
      Reader r(bytes);
      const HRESULT scan = r.reader->ScanVideoHeaders();
      ASSERT_TRUE(scan == S_OK || scan == MPEG_E_END_OF_DATA || scan == MPEG_E_BAD_SYNTAX)
          << "seed " << seed << " mutation " << m << ": " << std::hex << scan;
      // Runs even when the scan has failed, to try the walk from that state too. A picture needs
      // at least its four-byte start code, so size / 4 + 2 cannot be reached by a walk that moves
      // forward; one that stalls returns E_UNEXPECTED and fails the check below.
      const Walk walk = WalkPictures(r.reader, int(bytes.size() / 4) + 2);
      ASSERT_TRUE(walk.end == MPEG_E_END_OF_DATA || walk.end == MPEG_E_BAD_SYNTAX)
          << "seed " << seed << " mutation " << m << ": " << std::hex << walk.end;
    }
  }
}

}  // namespace
