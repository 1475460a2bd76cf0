// The sound inside DV frames as the raw DV and type-1 AVI readers give it:
// frames of varying sample counts in 16- and 12-bit coding written into
// generated DV frames, invalid samples, frames without packs, and seeded
// damage to the audio blocks.
#include <algorithm>
#include <cstring>
#include <random>

#include "dv/audio.h"
#include "kernel/fileio/tests/fixtures.h"

using namespace fileio_test;

namespace {

constexpr size_t kSequenceBytes = 12000, kAudioStart = 480, kAudioStride = 1280, kDataStart = 8;
constexpr size_t kFrame525 = 120000, kFrame625 = 144000;

std::wstring TempPath(const wchar_t* extension) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  wchar_t path[MAX_PATH] = {};
  wsprintfW(path, L"%stavro_dvaudio_%lu%s", folder, GetCurrentProcessId(), extension);
  return path;
}

// The bytes of sample slot n of an area: 2 per 16-bit sample, 3 per 12-bit pair.
uint8_t* Slot(uint8_t* area, bool is625, int n, int slotBytes) {
  int sequence = 0, block = 0, index = 0;
  DVAudio_SamplePlace(is625, n, &sequence, &block, &index);
  return area + sequence * kSequenceBytes + kAudioStart + block * kAudioStride + kDataStart + slotBytes * index;
}

// Rewrites the data of every AAUX SOURCE pack of the frame.
void SetPacks(uint8_t* frame, bool is625, int extra, bool twelveBit) {
  const int sequences = 2 * (is625 ? 6 : 5);
  for (int d = 0; d < sequences; ++d)
    for (int k = 0; k < 9; ++k) {
      uint8_t* b = frame + d * kSequenceBytes + kAudioStart + k * kAudioStride;
      if (b[3] != 0x50) continue;
      b[4] = uint8_t((b[4] & 0xC0) | extra);
      b[7] = uint8_t((b[7] & ~7) | (twelveBit ? 1 : 0));
    }
}

struct AudioOf {
  std::vector<int16_t> samples[2];  // interleaved stereo per stream
};

IQzReadAudioStream* OpenAudio(IQzReadFile* file, int ordinal) {
  IQzReadStream* stream = nullptr;
  if (FAILED(file->OpenStream(&stream, QZSTREAM_AUDIO, ordinal, 0, nullptr))) return nullptr;
  IQzReadAudioStream* audio = nullptr;
  stream->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&audio));
  stream->Release();
  return audio;
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}
void PutTag(std::vector<uint8_t>* out, const char* tag) { out->insert(out->end(), tag, tag + 4); }
// Ends a chunk begun at `start` (its tag and a size to fill).
void EndChunk(std::vector<uint8_t>* out, size_t start) {
  const uint32_t size = uint32_t(out->size() - start - 8);
  for (int i = 0; i < 4; ++i) (*out)[start + 4 + i] = uint8_t(size >> (8 * i));
}
size_t BeginChunk(std::vector<uint8_t>* out, const char* tag, const char* list = nullptr) {
  const size_t start = out->size();
  PutTag(out, tag);
  Put32(out, 0);
  if (list) PutTag(out, list);
  return start;
}

// The frames as an AVI of one DV stream of type `type`: interleaved
// ('iavs', type 1) or a video stream with no audio stream beside it ('vids').
std::vector<uint8_t> DVAvi(const std::vector<uint8_t>& frames, size_t frameBytes, bool is625, const char* type) {
  std::vector<uint8_t> out;
  const size_t riff = BeginChunk(&out, "RIFF", "AVI ");
  const size_t hdrl = BeginChunk(&out, "LIST", "hdrl");
  const size_t avih = BeginChunk(&out, "avih");
  for (int i = 0; i < 14; ++i) Put32(&out, 0);
  EndChunk(&out, avih);
  const size_t strl = BeginChunk(&out, "LIST", "strl");
  const size_t strh = BeginChunk(&out, "strh");
  PutTag(&out, type);
  PutTag(&out, "dvsd");
  Put32(&out, 0);  // flags
  Put32(&out, 0);  // priority and language
  Put32(&out, 0);  // initial frames
  Put32(&out, is625 ? 1 : 1001);
  Put32(&out, is625 ? 25 : 30000);
  for (int i = 0; i < 7; ++i) Put32(&out, 0);
  EndChunk(&out, strh);
  const size_t strf = BeginChunk(&out, "strf");
  for (int i = 0; i < 8; ++i) Put32(&out, 0);
  EndChunk(&out, strf);
  EndChunk(&out, strl);
  EndChunk(&out, hdrl);
  const size_t movi = BeginChunk(&out, "LIST", "movi");
  for (size_t at = 0; at + frameBytes <= frames.size(); at += frameBytes) {
    const size_t chunk = BeginChunk(&out, "00__");
    out.insert(out.end(), frames.begin() + at, frames.begin() + at + frameBytes);
    EndChunk(&out, chunk);
  }
  EndChunk(&out, movi);
  EndChunk(&out, riff);
  return out;
}

// Reads stream `ordinal` whole, in reads of `step` sample frames.
std::vector<int16_t> ReadWhole(IQzReadFile* file, int ordinal, int step) {
  std::vector<int16_t> all;
  IQzReadAudioStream* audio = OpenAudio(file, ordinal);
  if (!audio) return all;
  int64_t samples = 0;
  audio->GetSampleCount(&samples);
  std::vector<uint8_t> got;
  int32_t read = 0;
  for (int64_t at = 0; at < samples; at += read) {
    const HRESULT hr = ReadSamples(audio, at, step, 4, &got, &read);
    EXPECT_EQ(hr, S_OK) << "at " << at;
    if (hr != S_OK || read <= 0) break;
    const size_t was = all.size();
    all.resize(was + size_t(read) * 2);
    std::memcpy(all.data() + was, got.data(), size_t(read) * 4);
  }
  audio->Release();
  return all;
}

class DVAudio : public ReaderTest {};

struct SynthCase {
  const char* file;  // DV frames whose sound is replaced
  bool twelveBit;    // 12 bits: a pair in each area, two streams
  uint32_t seed;
};
const SynthCase kSynth[] = {
    {"dva525_48000.dv", false, 1}, {"dva525_48000.dv", false, 7}, {"dva625_48000.dv", false, 2024},
    {"dva625_32000.dv", true, 1},  {"dva625_32000.dv", true, 7},  {"dva625_32000.dv", true, 2024},
};

// Frames that each carry a different count between the least and most for
// the rate give the written samples back, sequentially, at random positions
// and through AVI files, in 16 bits and in 12-bit pairs of both areas.
TEST_F(DVAudio, FramesOfVaryingCountsReadBackExactly) {
  for (const SynthCase& c : kSynth) {
    std::vector<uint8_t> data = ReadAll(Fixture(c.file));
    ASSERT_FALSE(data.empty()) << c.file;
    const bool is625 = (data[3] & 0x80) != 0;
    const size_t frameBytes = is625 ? kFrame625 : kFrame525;
    const int frames = int(data.size() / frameBytes);
    const int rate = c.twelveBit ? 32000 : 48000;
    int least = 0, most = 0;
    ASSERT_TRUE(DVAudio_FrameLimits(rate, is625, &least, &most, nullptr));
    std::mt19937 random(c.seed);
    AudioOf expect;
    const int streams = c.twelveBit ? 2 : 1;
    for (int f = 0; f < frames; ++f) {
      uint8_t* frame = data.data() + f * frameBytes;
      const int extra = int(random() % uint32_t(most - least + 1));
      const int count = least + extra;
      SetPacks(frame, is625, extra, c.twelveBit);
      uint8_t* areas[2] = {frame, frame + (is625 ? 6 : 5) * kSequenceBytes};
      for (int n = 0; n < count; ++n) {
        if (c.twelveBit) {
          for (int s = 0; s < 2; ++s) {
            int codes[2];
            for (int& code : codes)
              do code = int(random() & 0xFFF); while (code == 0x800);
            uint8_t* p = Slot(areas[s], is625, n, 3);
            p[0] = uint8_t(codes[0] >> 4);
            p[1] = uint8_t(codes[1] >> 4);
            p[2] = uint8_t(((codes[0] & 15) << 4) | (codes[1] & 15));
            expect.samples[s].push_back(DVAudio_Expand12(codes[0]));
            expect.samples[s].push_back(DVAudio_Expand12(codes[1]));
          }
        } else {
          for (int ch = 0; ch < 2; ++ch) {
            int16_t v;
            do v = int16_t(random()); while (v == int16_t(0x8000));
            uint8_t* p = Slot(areas[ch], is625, n, 2);
            p[0] = uint8_t(uint16_t(v) >> 8);
            p[1] = uint8_t(v);
            expect.samples[0].push_back(v);
          }
        }
      }
    }
    const std::wstring paths[3] = {TempPath(L".dv"), TempPath(L"_1.avi"), TempPath(L"_2.avi")};
    const char* kinds[3] = {" raw", " type-1 AVI", " DV AVI without audio stream"};
    ASSERT_TRUE(WriteAll(paths[0], data.data(), data.size()));
    const std::vector<uint8_t> type1 = DVAvi(data, frameBytes, is625, "iavs");
    ASSERT_TRUE(WriteAll(paths[1], type1.data(), type1.size()));
    const std::vector<uint8_t> videoOnly = DVAvi(data, frameBytes, is625, "vids");
    ASSERT_TRUE(WriteAll(paths[2], videoOnly.data(), videoOnly.size()));
    for (const std::wstring& path : paths) {
      const char* kind = kinds[&path - paths];
      IQzReadFile* file = Open(path);
      ASSERT_NE(file, nullptr) << c.file << kind << " seed " << c.seed;
      int32_t mask = 0, index = -1;
      EXPECT_EQ(file->GetStreamTypeMask(&mask), S_OK);
      EXPECT_EQ(mask, QZSTREAMMASK_AUDIO | QZSTREAMMASK_VIDEO);
      EXPECT_EQ(file->GetStreamIndex(streams - 1, QZSTREAM_AUDIO, &index), S_OK) << kind << " seed " << c.seed;
      EXPECT_EQ(file->GetStreamIndex(streams, QZSTREAM_AUDIO, &index), E_INVALIDARG) << kind << " seed " << c.seed;
      for (int s = 0; s < streams; ++s) {
        const std::vector<int16_t>& want = expect.samples[s];
        EXPECT_TRUE(ReadWhole(file, s, 1777) == want) << c.file << kind << " stream " << s << " seed " << c.seed;
        IQzReadAudioStream* audio = OpenAudio(file, s);
        ASSERT_NE(audio, nullptr);
        _QZFILESTREAMFORMATINFOv2 format{};
        format.size = QZFILESTREAMFORMATINFO_SIZE;
        ASSERT_EQ(audio->GetFormat(&format), S_OK);
        EXPECT_EQ(format.format.wave.sampleRate, uint32_t(rate));
        EXPECT_EQ(format.format.wave.channels, 2);
        EXPECT_EQ(format.length, int64_t(want.size() / 2));
        const int64_t total = int64_t(want.size() / 2);
        std::vector<uint8_t> got;
        int32_t read = 0;
        for (int i = 0; i < 100; ++i) {
          const int64_t at = int64_t(random() % uint64_t(total));
          const int32_t count = int32_t(1 + random() % 4000);
          ASSERT_EQ(ReadSamples(audio, at, count, 4, &got, &read), S_OK) << kind << " seed " << c.seed << " at " << at;
          ASSERT_EQ(read, std::min<int64_t>(count, total - at)) << kind << " seed " << c.seed << " at " << at;
          ASSERT_EQ(std::memcmp(got.data(), want.data() + 2 * at, size_t(read) * 4), 0)
              << c.file << kind << " seed " << c.seed << " at " << at;
        }
        audio->Release();
      }
      file->Release();
      DeleteFileW(path.c_str());
    }
  }
}

// Reads the whole first audio stream of a file of altered DV frames.
std::vector<int16_t> ReadAltered(IQzFileIOMgrForApp* manager, const std::vector<uint8_t>& data, HRESULT* opened) {
  const std::wstring path = TempPath(L".dv");
  std::vector<int16_t> all;
  if (!WriteAll(path, data.data(), data.size())) return all;
  IQzReadFile* file = nullptr;
  *opened = manager->OpenFile(path.c_str(), &file, 0);
  if (SUCCEEDED(*opened)) {
    all = ReadWhole(file, 0, 2500);
    file->Release();
  }
  DeleteFileW(path.c_str());
  return all;
}

std::vector<int16_t> AsSamples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

// A sample coded as invalid (80 00) comes out as the mean of its neighbours
// in its channel; the first sample of a frame takes the second's value.
TEST_F(DVAudio, InvalidSamplesAreRepairedFromTheirNeighbours) {
  std::vector<uint8_t> data = ReadAll(Fixture("dva525_48000.dv"));
  const std::vector<int16_t> ref = AsSamples(ReadAll(Fixture("dva525_48000.pcm")));
  ASSERT_FALSE(data.empty());
  ASSERT_FALSE(ref.empty());
  struct Row {
    int frame, sample, channel;
    int16_t want(const std::vector<int16_t>& r, int64_t first) const {
      const int64_t at = first + sample;
      if (sample == 0) return r[size_t(2 * (at + 1) + channel)];
      return int16_t((r[size_t(2 * (at - 1) + channel)] + r[size_t(2 * (at + 1) + channel)]) / 2);
    }
  };
  const Row rows[] = {{0, 0, 0}, {1, 100, 0}, {2, 777, 1}, {4, 1598, 1}};
  int64_t firsts[30] = {};
  for (int f = 1; f < 30; ++f) {
    int count = 0;
    ASSERT_EQ(DVAudio_SamplesPerFrame(48000, DWORD(f - 1), 0, false, &count, nullptr), S_OK);
    firsts[f] = firsts[f - 1] + count;
  }
  for (const Row& r : rows) {
    uint8_t* area = data.data() + r.frame * kFrame525 + r.channel * 5 * kSequenceBytes;
    uint8_t* p = Slot(area, false, r.sample, 2);
    p[0] = 0x80;
    p[1] = 0x00;
  }
  HRESULT opened = E_FAIL;
  const std::vector<int16_t> got = ReadAltered(manager, data, &opened);
  ASSERT_EQ(opened, S_OK);
  ASSERT_EQ(got.size(), ref.size());
  std::vector<int16_t> want = ref;
  for (const Row& r : rows) want[size_t(2 * (firsts[r.frame] + r.sample) + r.channel)] = r.want(ref, firsts[r.frame]);
  EXPECT_TRUE(got == want);
}

// A frame whose AAUX SOURCE packs are all gone is silent for the count a
// locked stream has there; the frames after it read as before.
TEST_F(DVAudio, AFrameWithoutPacksIsSilentForTheLockedCount) {
  std::vector<uint8_t> data = ReadAll(Fixture("dva525_48000.dv"));
  const std::vector<int16_t> ref = AsSamples(ReadAll(Fixture("dva525_48000.pcm")));
  ASSERT_FALSE(data.empty());
  const int silentFrame = 3;
  uint8_t* frame = data.data() + silentFrame * kFrame525;
  for (int d = 0; d < 10; ++d)
    for (int k = 0; k < 9; ++k) {
      uint8_t* b = frame + d * kSequenceBytes + kAudioStart + k * kAudioStride;
      if (b[3] == 0x50) b[3] = 0xFF;
    }
  HRESULT opened = E_FAIL;
  const std::vector<int16_t> got = ReadAltered(manager, data, &opened);
  ASSERT_EQ(opened, S_OK);
  ASSERT_EQ(got.size(), ref.size());
  const size_t from = 2 * (1600 + 1602 + 1602), to = from + 2 * 1602;
  std::vector<int16_t> want = ref;
  std::fill(want.begin() + from, want.begin() + to, int16_t(0));
  EXPECT_TRUE(got == want);
}

// Seeded damage to the audio blocks (ids, packs, samples) of some frames:
// the file opens or answers an HRESULT, its sound reads whole without a
// failure, within the counts DV allows, and the frames before the first
// damaged one read exactly as before.
TEST_F(DVAudio, DamagedAudioBlocksNeverBreakTheStream) {
  const std::vector<uint8_t> original = ReadAll(Fixture("dva525_48000.dv"));
  const std::vector<int16_t> ref = AsSamples(ReadAll(Fixture("dva525_48000.pcm")));
  ASSERT_FALSE(original.empty());
  const int frames = int(original.size() / kFrame525);
  int64_t firsts[64] = {};
  for (int f = 1; f <= frames; ++f) {
    int count = 0;
    ASSERT_EQ(DVAudio_SamplesPerFrame(48000, DWORD(f - 1), 0, false, &count, nullptr), S_OK);
    firsts[f] = firsts[f - 1] + count;
  }
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> data = original;
    int firstDamaged = frames;
    const int hits = 1 + int(random() % 40);
    for (int h = 0; h < hits; ++h) {
      const int f = int(random() % uint32_t(frames)), d = int(random() % 10), k = int(random() % 9);
      // Mostly the block id and the pack, sometimes the samples.
      const int byte = random() % 2 ? int(random() % 8) : int(random() % 80);
      data[f * kFrame525 + d * kSequenceBytes + kAudioStart + k * kAudioStride + byte] = uint8_t(random());
      firstDamaged = std::min(firstDamaged, f);
    }
    HRESULT opened = E_FAIL;
    const std::vector<int16_t> got = ReadAltered(manager, data, &opened);
    if (FAILED(opened)) continue;
    if (HasFailure()) FAIL() << "seed " << seed;
    // The first frame decides the streams: damaged, it may leave no sound
    // stream or another rate, so only a clean read is asked of it.
    if (firstDamaged == 0) continue;
    ASSERT_GE(int64_t(got.size()), 2 * int64_t(frames) * 1580) << "seed " << seed;
    ASSERT_LE(int64_t(got.size()), 2 * int64_t(frames) * 1620) << "seed " << seed;
    const size_t exact = size_t(2 * firsts[firstDamaged]);
    ASSERT_TRUE(std::equal(ref.begin(), ref.begin() + exact, got.begin())) << "seed " << seed;
  }
}

}  // namespace
