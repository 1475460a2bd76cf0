// The bext reader against ffprobe's reading of files ffmpeg wrote, and
// seeded mutations of such a file (flipped bytes, chunk sizes past the end,
// cut files): every read ends with one of the reader's results.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "interchange/bwf/bwfchunk.h"
#include "kernel/vocabulary/results.h"

namespace {

// Gives an empty string when the variable is unset or its value does not fit: for a short buffer
// GetEnvironmentVariableW returns the size it needs, which is then at least MAX_PATH. The
// separator is added only after that check, so empty always means no folder.
std::wstring Fixtures() {
  wchar_t folder[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"TAVRO_BWF_FIXTURES", folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return L"";
  return std::wstring(folder) + L"\\";
}

struct Probed {
  std::string reference;  // "none" without a bext chunk
  uint32_t rate = 0, channels = 0;
  uint64_t samples = 0;
};

// Each line holds a name, reference, rate, channel count and sample count, parted by white space.
// A file that does not open gives an empty map, which the caller's minimum size check turns into a
// failure.
std::map<std::string, Probed> ReadProbe() {
  std::map<std::string, Probed> out;
  std::ifstream in((Fixtures() + L"ffprobe.txt").c_str());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name;
    Probed p;
    words >> name >> p.reference >> p.rate >> p.channels >> p.samples;
    out[name] = p;
  }
  return out;
}

std::vector<uint8_t> Bytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BwfChunkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Fixtures().empty()) GTEST_SKIP() << "TAVRO_BWF_FIXTURES names no folder";
  }
};

TEST_F(BwfChunkTest, TheTimeReferenceAndFormatAreWhatFfprobeReads) {
  const auto probe = ReadProbe();
  ASSERT_GE(probe.size(), 6u);
  // What the reader found, for the host's check with npm wavefile (check_bext_peer.js).
  std::string read;
  for (const auto& [name, p] : probe) {
    SCOPED_TRACE(name);
    BwfInfo info;
    const HRESULT hr = BwfFile_ReadInfo((Fixtures() + std::wstring(name.begin(), name.end()) + L".wav").c_str(), &info);
    read += name + " " + (hr == S_OK ? std::to_string(info.timeReference) : std::string("none")) + " " +
            std::to_string(info.sampleRate) + " " + std::to_string(info.channels) + " " + std::to_string(info.frames) +
            "\n";
    // The format is compared before the bext branch, so the reader has to fill rate, channels and
    // frames even when it answers BWF_E_NOBEXT.
    EXPECT_EQ(info.sampleRate, p.rate);
    EXPECT_EQ(info.channels, p.channels);
    EXPECT_EQ(info.frames, p.samples);
    if (p.reference == "none") {
      EXPECT_EQ(hr, BWF_E_NOBEXT);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(info.timeReference, std::stoull(p.reference));
    EXPECT_TRUE(info.flags & kBwfHasTime);
    EXPECT_EQ(info.originator, L"tavro-tests");
    EXPECT_EQ(info.time, L"10:00:00");
    // The stamp counts units of 100 ns, rounded down: 480000 samples at 48000 Hz give 100000000,
    // which is ten seconds.
    EXPECT_EQ(Bwf_TimeStamp(info), static_cast<int64_t>(std::stoull(p.reference) * 10000000ull / p.rate));
  }
  std::ofstream((Fixtures() + L"tavro_read.txt").c_str(), std::ios::binary) << read;
}

TEST_F(BwfChunkTest, MutatedFilesGiveOneOfTheReadersResults) {
  const std::vector<uint8_t> good = Bytes(Fixtures() + L"ts10.wav");
  // More than 700 bytes keeps every fixed offset below inside the buffer; the furthest is the
  // insertion at 12 + 599.
  ASSERT_GT(good.size(), 700u);
  for (uint32_t seed = 1; seed <= 500; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Each seed starts its own generator, so the seed shown in the trace is enough to repeat one
    // failing mutation.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes = good;
    switch (seed % 4) {
      case 0:  // flipped bytes in the headers and the bext chunk
        // The mask runs from 1 to 255 and is never 0, so each pass really changes the byte it
        // hits.
        for (int i = 0; i < 1 + static_cast<int>(random() % 8); ++i) bytes[random() % 700] ^= static_cast<uint8_t>(1 + random() % 255);
        break;
      case 1: {  // a chunk size far past the end
        // Offsets run from 16, the size field of the first chunk after the RIFF header, to 412 in
        // steps of four.
        const size_t at = 16 + 4 * (random() % 100);
        for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(random());
        break;
      }
      case 2:
        // The new length may be 0, so the empty buffer is among the inputs.
        bytes.resize(random() % bytes.size());
        break;
      default:
        // One extra byte shifts all that follows it, so later chunks no longer start where the
        // sizes say. The first 12 bytes stay as they were.
        bytes.insert(bytes.begin() + 12 + random() % 600, static_cast<uint8_t>(random()));
        break;
    }
    BwfInfo info;
    const HRESULT hr = BwfBytes_ReadInfo(bytes.data(), bytes.size(), &info);
    ASSERT_TRUE(hr == S_OK || hr == BWF_E_NOBEXT || hr == QZ_E_MALFORMED) << std::hex << hr;
    if (hr == S_OK) {
      ASSERT_GT(info.sampleRate, 0u);
      // A frame takes at least one byte, so a larger count would be a length the data cannot hold.
      ASSERT_LE(info.frames, bytes.size());
      ASSERT_GE(Bwf_TimeStamp(info), 0);
    }
  }
}

}  // namespace
