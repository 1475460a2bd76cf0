/*
 * Checks the header that RecordFile_BuildHeader puts before recorded audio, in its WAV and Wave64
 * layouts, and how RecordFile_Finalize completes a real file. The header tests take the expected
 * sizes from tables, build one header per row and walk it chunk by chunk, each offset following
 * from the size of the format. The audio has to start at byte 1024 whatever the format, so a
 * filler chunk takes up the space left over. The finalise test writes one temporary file and runs
 * its cases on it in turn, each starting from what the last one left.
 */
#include "audio/engine/recording/recordfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Sizes are copied out with memcpy because their place in the byte array need not be aligned for
// an integer.
uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint64_t U64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// A format with `extra` bytes after the WAVEFORMATEX, each 0xA0 + i.
std::vector<uint8_t> Format(uint16_t extra) {
  std::vector<uint8_t> bytes(sizeof(WAVEFORMATEX) + extra, 0);
  auto* f = reinterpret_cast<WAVEFORMATEX*>(bytes.data());
  f->wFormatTag = extra ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
  f->nChannels = 2;
  f->nSamplesPerSec = 48000;
  f->wBitsPerSample = 24;
  f->nBlockAlign = 6;
  f->nAvgBytesPerSec = 288000;
  f->cbSize = extra;
  // WAVEFORMATEX is packed to 18 bytes, so the extra bytes begin at 18. Their pattern makes a
  // header that lost or shifted them fail the comparison.
  for (uint16_t i = 0; i < extra; ++i) bytes[18 + i] = static_cast<uint8_t>(0xA0 + i);
  return bytes;
}

struct WavCase {
  const char* name;
  uint16_t extra;
  bool bext;
  int64_t data;
  // These follow from the other columns. junkSize is 1016 - 20 - fmtSize - 8, so 970 for an
  // 18-byte format, and 610 less when a bext chunk is present. riffSize is 1016 + data + pad: 1001
  // bytes of audio give 2018.
  uint32_t fmtSize, junkSize, riffSize, pad;
};

class RecordWavHeader : public ::testing::TestWithParam<WavCase> {};

TEST_P(RecordWavHeader, ChunksFillExactlyTheFirstKilobyte) {
  const WavCase& c = GetParam();
  const std::vector<uint8_t> format = Format(c.extra);
  uint8_t h[kRecordHeaderBytes];
  // The time reference is wider than 32 bits, so losing its high half shows up below.
  RecordHeaderInfo info{reinterpret_cast<const WAVEFORMATEX*>(format.data()), 0x123456789LL, c.bext};
  ASSERT_EQ(S_OK, RecordFile_BuildHeader(info, c.data, false, h));
  EXPECT_EQ(0, std::memcmp(h, "RIFF", 4));
  EXPECT_EQ(c.riffSize, U32(h + 4));
  EXPECT_EQ(0, std::memcmp(h + 8, "WAVEfmt ", 8));
  EXPECT_EQ(c.fmtSize, U32(h + 16));
  EXPECT_EQ(0, std::memcmp(h + 20, format.data(), format.size()));
  size_t at = 20 + c.fmtSize;
  if (c.bext) {
    EXPECT_EQ(0, std::memcmp(h + at, "bext", 4));
    EXPECT_EQ(kBextBytes, U32(h + at + 4));
    const uint8_t* body = h + at + 8;
    EXPECT_EQ(0x23456789u, U32(body + 338));  // time reference, low then high
    EXPECT_EQ(0x1u, U32(body + 342));
    EXPECT_EQ(1, body[346]);
    EXPECT_EQ('-', body[324]);  // yyyy-MM-dd
    EXPECT_EQ(':', body[332]);  // HH:mm:ss
    at += 8 + kBextBytes;
  }
  EXPECT_EQ(0, std::memcmp(h + at, "JUNK", 4));
  EXPECT_EQ(c.junkSize, U32(h + at + 4));
  // The filler has to end at 1016, where the 8 bytes of the data chunk's header bring the total to
  // 1024.
  EXPECT_EQ(1016u, at + 8 + c.junkSize);
  EXPECT_EQ(0, std::memcmp(h + 1016, "data", 4));
  EXPECT_EQ(static_cast<uint32_t>(c.data), U32(h + 1020));
  EXPECT_EQ(c.pad, RecordFile_PadBytes(c.data, false));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordWavHeader,
    ::testing::Values(WavCase{"pcm", 0, false, 0, 18, 970, 1016, 0}, WavCase{"pcm_bext", 0, true, 600, 18, 360, 1616, 0},
                      WavCase{"extra22", 22, false, 6000, 40, 948, 7016, 0},
                      WavCase{"extra22_bext", 22, true, 6, 40, 338, 1022, 0},
                      WavCase{"odd", 0, false, 1001, 18, 970, 2018, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct W64Case {
  const char* name;
  uint16_t extra;
  int64_t data;
  // Here a size counts the chunk's own 24-byte header and is rounded up to a multiple of 8: 24 +
  // 18 = 42 becomes 48. junkSize is 1000 - 40 - fmtSize, and riffSize is the whole file, 1024 +
  // 1001 + 7 = 2032.
  uint64_t fmtSize, junkSize, riffSize;
  uint32_t pad;
};

class RecordWave64Header : public ::testing::TestWithParam<W64Case> {};

TEST_P(RecordWave64Header, ChunksFillExactlyTheFirstKilobyte) {
  const W64Case& c = GetParam();
  const std::vector<uint8_t> format = Format(c.extra);
  uint8_t h[kRecordHeaderBytes];
  // A bext chunk is asked for here as well, but the Wave64 layout carries none: junk is expected
  // directly after fmt.
  RecordHeaderInfo info{reinterpret_cast<const WAVEFORMATEX*>(format.data()), 5, TRUE};
  ASSERT_EQ(S_OK, RecordFile_BuildHeader(info, c.data, true, h));
  const uint8_t riff[16] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0, 0};
  EXPECT_EQ(0, std::memcmp(h, riff, 16));
  EXPECT_EQ(c.riffSize, U64(h + 16));
  EXPECT_EQ(0, std::memcmp(h + 24, "wave", 4));
  EXPECT_EQ(0, std::memcmp(h + 40, "fmt ", 4));
  EXPECT_EQ(c.fmtSize, U64(h + 56));
  EXPECT_EQ(0, std::memcmp(h + 64, format.data(), format.size()));
  EXPECT_EQ(0, std::memcmp(h + 40 + c.fmtSize, "junk", 4));
  EXPECT_EQ(c.junkSize, U64(h + 56 + c.fmtSize));
  EXPECT_EQ(0, std::memcmp(h + 1000, "data", 4));
  EXPECT_EQ(uint64_t(c.data + 24), U64(h + 1016));
  EXPECT_EQ(c.pad, RecordFile_PadBytes(c.data, true));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordWave64Header,
                         ::testing::Values(W64Case{"pcm", 0, 4800, 48, 912, 5824, 0},
                                           W64Case{"extra22", 22, 1001, 64, 896, 2032, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// Finalising cuts the tail of silence written past the data and pads an odd size.
TEST(RecordFileFinalize, CutsTheFileAfterTheDataAndItsPad) {
  wchar_t dir[MAX_PATH], path[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  GetTempFileNameW(dir, L"rec", 0, path);
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  std::vector<uint8_t> body(kRecordHeaderBytes + 4096, 0x55);
  DWORD written = 0;
  WriteFile(file, body.data(), DWORD(body.size()), &written, nullptr);
  CloseHandle(file);
  const std::vector<uint8_t> format = Format(0);
  RecordHeaderInfo info{reinterpret_cast<const WAVEFORMATEX*>(format.data()), 0, FALSE};
  // The limit applies to the audio bytes alone and is inclusive: 1000 bytes at a limit of 1000
  // stay WAV, while 1001 turn into Wave64, padded to 1008.
  struct Case {
    int64_t data;
    int64_t limit;
    bool wave64;
    int64_t size;
  } cases[] = {{1001, kDefaultWavSizeLimit, false, 1024 + 1002}, {1001, 1000, true, 1024 + 1008}, {1000, 1000, false, 2024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    // Starting from the wrong answer proves that Finalize sets the flag in both directions.
    bool wave64 = !c.wave64;
    ASSERT_EQ(S_OK, RecordFile_Finalize(path, info, c.data, c.limit, &wave64));
    EXPECT_EQ(c.wave64, wave64);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(path, GetFileExInfoStandard, &data));
    EXPECT_EQ(c.size, int64_t(data.nFileSizeLow));
  }
  // A program reading the file as it was written (sharing it for writing, as
  // the writer shared it for reading) still has it open at the end: the
  // header is written all the same.
  HANDLE reader = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, reader);
  EXPECT_EQ(S_OK, RecordFile_Finalize(path, info, 1000, kDefaultWavSizeLimit, nullptr));
  uint8_t header[kRecordHeaderBytes] = {};
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(reader, header, DWORD(sizeof header), &read, nullptr));
  CloseHandle(reader);
  EXPECT_EQ(0, std::memcmp(header, "RIFF", 4)) << "the header was not written while the file was read";
  DeleteFileW(path);
  // With the file gone the call has to fail, not create a new one.
  EXPECT_EQ(kRecordOpenFailed, RecordFile_Finalize(path, info, 10, kDefaultWavSizeLimit, nullptr));
}

}  // namespace
