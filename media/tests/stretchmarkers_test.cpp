// Stretch markers: the stored stream read back as written, damaged streams
// refused over a table of seeds, and the loop setup of a WAV file's stream
// for each loop type.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "media/mediaopen.h"
#include "media/stretchmarkers.h"
#include "media/tests/fileiomanager.h"
#include "media/tests/wavfile.h"

namespace {

// Three beats and two transients, five records in all, which the size and count checks below build
// on. 0.5 and 0.25 are exact in binary, so they can be compared for equality after reading back.
StretchInfo Sample() {
  StretchInfo info;
  info.loop = LoopInfo_Default();
  info.loop.beats = 8;
  info.beats = {{0, 0}, {1, 24000}, {2, 48000}};
  info.transients = {{12000, 0.5, 1, 0}, {30000, 0.25, 3, 0}};
  return info;
}

// The stream owns its memory, because it was created with TRUE, and frees it on the last Release.
// The bytes are therefore copied out first.
std::vector<uint8_t> BytesOf(const StretchInfo& info) {
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  EXPECT_EQ(StretchMarkers_Write(info, stream), S_OK);
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  std::vector<uint8_t> bytes(size_t(stat.cbSize.QuadPart));
  LARGE_INTEGER zero{};
  // Writing leaves the position at the end; without going back, the read would deliver nothing.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  stream->Read(bytes.data(), ULONG(bytes.size()), &read);
  stream->Release();
  return bytes;
}

// Returns the result of StretchMarkers_Read unchanged, so refusals reach the test. An empty vector
// becomes an empty stream.
HRESULT ReadBytes(const std::vector<uint8_t>& bytes, StretchInfo* info) {
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ULONG written = 0;
  if (!bytes.empty()) stream->Write(bytes.data(), ULONG(bytes.size()), &written);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  const HRESULT hr = StretchMarkers_Read(stream, info);
  stream->Release();
  return hr;
}

}  // namespace

TEST(StretchMarkersTest, TheStoredStreamReadsBackAndValidationDropsMarkersPastTheEnd) {
  const StretchInfo written = Sample();
  const std::vector<uint8_t> bytes = BytesOf(written);
  // A loop record of 24 bytes, a header of 12 and five markers of 32 bytes: 196 in all. The
  // offsets in the damage table below rest on this layout.
  ASSERT_EQ(bytes.size(), 24u + 12u + 5u * 32u);
  StretchInfo read;
  ASSERT_EQ(ReadBytes(bytes, &read), S_OK);
  ASSERT_EQ(read.beats.size(), 3u);
  EXPECT_EQ(read.beats[1].beat, 1u);
  EXPECT_EQ(read.beats[1].position, 24000u);
  ASSERT_EQ(read.transients.size(), 2u);
  EXPECT_EQ(read.transients[1].position, 30000);
  EXPECT_EQ(read.transients[1].value, 0.25);
  EXPECT_EQ(read.transients[1].kind, 3);
  EXPECT_EQ(read.loop.beats, 8u);
  // A marker must lie before the length: the beat at 48000 goes, and so does the transient at
  // exactly 30000, while 24000 and 12000 stay.
  StretchMarkers_Validate(&read, 30000);
  EXPECT_EQ(read.beats.size(), 2u);
  EXPECT_EQ(read.transients.size(), 1u);
}

// Cut or changed bytes give an HRESULT or a stream that still reads; a
// refused stream leaves the caller's markers as they were.
TEST(StretchMarkersTest, DamagedStreamsAreRefusedNeverOverrun) {
  const std::vector<uint8_t> good = BytesOf(Sample());
  // Each row keeps the first cut bytes and then overwrites the byte at offset at. The header
  // starts at 24 and the markers at 36, so 36 + 40 leaves one whole marker and 8 bytes of the
  // next. Bytes 31 and 36 + 15 are the top bytes of their little-endian fields, which makes the
  // count huge and the position negative.
  const struct {
    const char* what;
    size_t cut;
    size_t at;
    uint8_t value;
  } fixed[] = {{"empty", 0, 0, 0},          {"half a loop record", 12, 0, 0}, {"no record header", 30, 0, 0},
               {"a record cut", 36 + 40, 0, 0}, {"version", good.size(), 24, 9}, {"record size", good.size(), 32, 31},
               {"huge count", good.size(), 31, 0x7F}, {"negative position", good.size(), 36 + 15, 0x80}};
  for (const auto& c : fixed) {
    std::vector<uint8_t> bytes(good.begin(), good.begin() + c.cut);
    if (c.at < bytes.size()) bytes[c.at] = c.value;
    StretchInfo info = Sample();
    EXPECT_EQ(ReadBytes(bytes, &info), QZ_E_STRETCHDAMAGED) << c.what;
    EXPECT_EQ(info.beats.size(), 3u) << c.what;
  }
  for (uint32_t seed : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u, 55u, 89u, 144u, 233u}) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes = good;
    for (int i = 0; i < 6; ++i) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    // The + 1 allows the full length too, so some streams may be changed without being cut; length
    // 0 is possible as well.
    bytes.resize(random() % (bytes.size() + 1));
    StretchInfo info;
    const HRESULT hr = ReadBytes(bytes, &info);
    EXPECT_TRUE(hr == S_OK || hr == QZ_E_STRETCHDAMAGED) << "seed " << seed;
    // The bytes have room for no more than the five original markers, so a stream that is accepted
    // cannot yield more, whatever count it claims.
    if (hr == S_OK) EXPECT_LE(info.beats.size() + info.transients.size(), 5u) << "seed " << seed;
  }
}

// A 10 s WAV without loop information: the default record with beats for
// its length, and each loop type's flags.
TEST(StretchMarkersTest, LoopSetupOfAWavStreamForEachType) {
  test_media::FileIOManagerScope files;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path = std::wstring(temp) + L"tavro_stretch_" + std::to_wstring(GetCurrentProcessId()) + L".wav";
  // 80000 mono samples at 8000 Hz make the 10 s that the beat count below is worked out from.
  ASSERT_TRUE(test_wav::WriteBytes(path, test_wav::PcmBytes(8000, 1, 80000, 1)));
  QZMEDIA* media = nullptr;
  ASSERT_EQ(Media_Create(path.c_str(), nullptr, &media, nullptr, 0), S_OK);
  // All bits in set must be present and all bits in clear absent. The last two rows mirror each
  // other: what a one-shot sets, a beat-mapped loop clears, and the other way round. The first row
  // checks no flags.
  const struct {
    int type;
    uint32_t set, clear;
  } cases[] = {{kLoopTypeLoop, 0, 0},
               {kLoopTypeOneShot, LOOPINFO_F_ONESHOT, 0x1C},
               {kLoopTypeBeatMapped, 0x1C, LOOPINFO_F_ONESHOT}};
  for (const auto& c : cases) {
    MediaLoopData loop{};
    StretchInfo info;
    ASSERT_EQ(Media_InitStretchInfo(media, c.type, &loop, &info), S_OK) << c.type;
    EXPECT_EQ(loop.hasInfo, 0);
    EXPECT_EQ(loop.info.rootNote, kLoopDefaultRootNote);
    EXPECT_EQ(loop.info.flags & c.set, c.set) << c.type;
    EXPECT_EQ(loop.info.flags & c.clear, 0u) << c.type;
    // Over 10 s, 4 beats are 24 BPM, 8 are 48 and 16 are 96, the first doubling that reaches 75.
    if (c.type == kLoopTypeLoop) EXPECT_EQ(loop.info.beats, 16u);  // 4 beats doubled until 75 BPM: 96 BPM
    EXPECT_TRUE(info.beats.empty() && info.transients.empty());  // the WAV carries no stretch markers
    MediaLoopData_Free(&loop);
  }
  MediaLoopData unused{};
  StretchInfo info;
  EXPECT_EQ(Media_InitStretchInfo(media, 3, &unused, &info), E_INVALIDARG);
  // The media is destroyed before its file is deleted, so no reader still holds the file open.
  Media_Destroy(media);
  DeleteFileW(path.c_str());
}
