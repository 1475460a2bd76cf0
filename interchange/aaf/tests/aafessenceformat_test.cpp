// The channels and rate of extracted essence, read from the file's own
// header: well-formed WAVE, AIFF and AIFC files from the fixture's plain
// writers, the failures of broken headers, and seeded mutations.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "interchange/aaf/aafessenceformat.h"
#include "interchange/aaf/tests/aaffixture.h"
#include "kernel/vocabulary/results.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Probe = HRESULT (*)(const uint8_t*, size_t, int*, AAF::Rational*);

// The byte offset of a chunk's id in a file of the fixture's writers.
size_t ChunkAt(const Bytes& b, const char* id) {
  // Starts past the 12 bytes of the form's id, size and type, and goes on byte by byte, not chunk
  // by chunk, so the first four matching bytes win wherever they stand.
  for (size_t at = 12; at + 4 <= b.size(); ++at)
    if (std::memcmp(b.data() + at, id, 4) == 0) return at;
  ADD_FAILURE() << "no chunk " << id;
  return 0;
}

// Takes the bytes by value, so a case's change leaves aifc and wave as they were for the other
// cases.
Bytes Changed(Bytes b, const std::function<void(Bytes&)>& change) {
  change(b);
  return b;
}

TEST(AafEssenceFormat, HeadersGiveChannelsAndRateAndBrokenOnesTheirFailure) {
  const Bytes aifc = aaftest::AifcBytes(1, 48000, 100);
  const Bytes wave = aaftest::WaveBytes(2, 44100, 100);
  // Offsets in the cases count from a chunk's id: four bytes of id, four of size, then the data.
  // AIFF is big-endian, so +7 is the low byte of the COMM size, +9 that of the channel count, and
  // the top bit at +16 is the rate's sign. In the little-endian fmt chunk, +8 + 12 is the low byte
  // of the block alignment. The cut inside COMM leaves 12 bytes of its data.
  const struct {
    const char* name;
    Probe probe;
    Bytes bytes;
    HRESULT result;
    int channels;
    int rate;
  } cases[] = {
      {"mono 48 kHz AIFC", AAF_ReadAiffFormat, aifc, S_OK, 1, 48000},
      {"6 channels at 96 kHz", AAF_ReadAiffFormat, aaftest::AifcBytes(6, 96000, 10), S_OK, 6, 96000},
      {"8 kHz", AAF_ReadAiffFormat, aaftest::AifcBytes(2, 8000, 10), S_OK, 2, 8000},
      {"22,050 Hz", AAF_ReadAiffFormat, aaftest::AifcBytes(1, 22050, 10), S_OK, 1, 22050},
      {"plain AIFF form", AAF_ReadAiffFormat, Changed(aifc, [](Bytes& b) { std::memcpy(&b[8], "AIFF", 4); }), S_OK, 1,
       48000},
      {"a WAVE file as AIFF", AAF_ReadAiffFormat, wave, QZ_E_MALFORMED, 0, 0},
      {"no COMM chunk", AAF_ReadAiffFormat,
       Changed(aifc, [](Bytes& b) { std::memcpy(&b[ChunkAt(b, "COMM")], "COMX", 4); }), QZ_E_NOTFOUND, 0, 0},
      {"COMM of 10 bytes", AAF_ReadAiffFormat, Changed(aifc, [](Bytes& b) { b[ChunkAt(b, "COMM") + 7] = 10; }),
       QZ_E_SHORTRECORD, 0, 0},
      {"cut inside COMM", AAF_ReadAiffFormat, Changed(aifc, [](Bytes& b) { b.resize(ChunkAt(b, "COMM") + 8 + 12); }),
       QZ_E_SHORTRECORD, 0, 0},
      {"0 channels", AAF_ReadAiffFormat, Changed(aifc, [](Bytes& b) { b[ChunkAt(b, "COMM") + 9] = 0; }), QZ_E_MALFORMED,
       0, 0},
      {"negative rate", AAF_ReadAiffFormat, Changed(aifc, [](Bytes& b) { b[ChunkAt(b, "COMM") + 16] |= 0x80; }),
       QZ_E_MALFORMED, 0, 0},
      {"stereo 44.1 kHz WAVE", AAF_ReadWaveFormat, wave, S_OK, 2, 44100},
      {"mono 22,050 Hz WAVE", AAF_ReadWaveFormat, aaftest::WaveBytes(1, 22050, 10), S_OK, 1, 22050},
      {"an AIFC file as WAVE", AAF_ReadWaveFormat, aifc, QZ_E_NOTRIFF, 0, 0},
      {"a RIFF form that is not WAVE", AAF_ReadWaveFormat,
       Changed(wave, [](Bytes& b) { std::memcpy(&b[8], "AVI ", 4); }), QZ_E_MALFORMED, 0, 0},
      {"no data chunk", AAF_ReadWaveFormat,
       Changed(wave, [](Bytes& b) { std::memcpy(&b[ChunkAt(b, "data")], "junk", 4); }), QZ_E_SHORTRECORD, 0, 0},
      {"no fmt chunk", AAF_ReadWaveFormat,
       Changed(wave, [](Bytes& b) { std::memcpy(&b[ChunkAt(b, "fmt ")], "fmtx", 4); }), QZ_E_SHORTRECORD, 0, 0},
      {"PCM of block alignment 0", AAF_ReadWaveFormat,
       Changed(wave, [](Bytes& b) { b[ChunkAt(b, "fmt ") + 8 + 12] = 0; }), QZ_E_MALFORMED, 0, 0},
      {"empty", AAF_ReadWaveFormat, Bytes{}, QZ_E_NOTRIFF, 0, 0},
  };
  for (const auto& c : cases) {
    // Both outputs start at -1, so a channel count written before a failure is noticed would show.
    int channels = -1;
    AAF::Rational rate{-1, -1};
    EXPECT_EQ(c.probe(c.bytes.data(), c.bytes.size(), &channels, &rate), c.result) << c.name;
    if (c.result != S_OK) {
      EXPECT_EQ(channels, -1) << c.name << ": a failure leaves the outputs";
      continue;
    }
    EXPECT_EQ(channels, c.channels) << c.name;
    EXPECT_EQ(rate.num, c.rate) << c.name;
    EXPECT_EQ(rate.den, 1) << c.name;
  }
}

// Flipped bytes, huge and odd chunk sizes and cuts anywhere: each probe
// answers a failure or a channel count and rate in range, never reading
// past the bytes it was given (the copy is exactly as long as the file).
TEST(AafEssenceFormat, SeededMutationsAnswerAFailureOrAValueInRange) {
  const Bytes sources[] = {aaftest::AifcBytes(2, 48000, 64), aaftest::WaveBytes(2, 48000, 64)};
  for (uint32_t seed = 1; seed <= 500; ++seed) {
    std::mt19937 random(seed);
    // Odd seeds start from the WAVE file and even ones from the AIFC file, 250 of each. The same
    // seed gives the same changes, so a reported seed can be run again.
    Bytes b = sources[seed % 2];
    const int changes = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < changes; ++i) {
      // The size is read anew for each change because a cut may have shortened the file. A cut
      // keeps at least one byte, so the remainder is never taken by 0.
      const size_t at = random() % b.size();
      switch (random() % 4) {
        case 0: b[at] ^= static_cast<uint8_t>(1 + random() % 255); break;
        case 1: b[at] = 0xFF; break;
        case 2: b[at] = 0; break;
        // Shortening a vector keeps its allocation, so a read past the new end would still land in
        // memory that b owns. This is why the probes are given a copy.
        case 3: b.resize(at + 1); break;
      }
    }
    // Both probes get the same bytes, so each also meets files of the other format.
    for (Probe probe : {AAF_ReadAiffFormat, AAF_ReadWaveFormat}) {
      const Bytes copy(b);  // its own allocation, exactly the file's length
      int channels = 0;
      AAF::Rational rate{};
      const HRESULT hr = probe(copy.data(), copy.size(), &channels, &rate);
      if (FAILED(hr)) continue;
      EXPECT_GE(channels, 1) << "seed " << seed;
      EXPECT_LE(channels, 64) << "seed " << seed;
      EXPECT_GE(rate.num, 1) << "seed " << seed;
      EXPECT_LE(rate.num, 1536000) << "seed " << seed;
    }
  }
}

}  // namespace
