// The audio stream readers: MPEG audio frame sync on elementary streams
// with garbage before them, the WAV source's byte order at each depth, and
// ffmpeg's program streams: the DVD's LPCM against ffmpeg's decode of it,
// the MPEG-1 stream's Layer II frames against ffmpeg's copy of them, and
// ffmpeg's AC-3 (elementary, byte-swapped, prefixed, in a DVD's program
// stream) against ffprobe's frames; then seeded mutations through the audio
// readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "disc/mpeg/ac3streamreader.h"
#include "disc/mpeg/audiostreamreader.h"
#include "disc/mpeg/openstreams.h"
#include "disc/mpeg/pcmstreamreader.h"
#include "disc/mpeg/programstreamreader.h"
#include "disc/mpeg/tests/fixturefiles.h"
#include "disc/mpeg/tests/streammutations.h"
#include "disc/mpeg/tests/programstreammaker.h"
#include "disc/mpeg/wavsource.h"

namespace {

// Bytes are kept before the status is looked at, so what a failing Read delivered still counts.
// The loop ends on a failure, on an empty read, or once more than `most` bytes are held; the
// result can therefore pass `most` by up to one block, and a reader that keeps delivering still
// comes to an end.
std::vector<uint8_t> ReadAllFrom(CQzMpegStreamReader* reader, size_t most) {
  std::vector<uint8_t> all;
  uint8_t block[65536];
  for (;;) {
    uint32_t got = 0;
    const HRESULT hr = reader->Read(block, sizeof block, &got);
    all.insert(all.end(), block, block + got);
    if (FAILED(hr) || got == 0 || all.size() > most) return all;
  }
}

// The process id keeps test runs side by side off each other's files. Within one run the same name
// gives the same path, so the cases delete their file before the next one writes it.
std::wstring TempPath(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"tavro_audiostreams_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
}

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  // CREATE_ALWAYS empties an existing file, which the opener test relies on when it writes six
  // bytes over a longer WAV. The ASSERT below leaves only this helper, and the calling test goes
  // on.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(f);
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

std::vector<uint8_t> Wav(uint16_t bits, uint32_t rate, uint16_t channels, const std::vector<uint8_t>& data,
                         uint16_t tag = 1) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  // The RIFF size counts what follows it: the WAVE tag, then the 16-byte fmt chunk and the data
  // chunk with their 8-byte headings, so 8 data bytes give 44.
  Put32(out, uint32_t(4 + 8 + 16 + 8 + data.size()));
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  const uint16_t align = uint16_t(channels * bits / 8);
  out.insert(out.end(), {uint8_t(tag), uint8_t(tag >> 8), uint8_t(channels), 0});
  Put32(out, rate);
  Put32(out, rate * align);
  out.insert(out.end(), {uint8_t(align), 0, uint8_t(bits), 0, 'd', 'a', 't', 'a'});
  Put32(out, uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

struct WavCase {
  const char* name;
  uint16_t bits;
  uint32_t rate;
  std::vector<uint8_t> data;  // two stereo sample frames, little-endian samples
  HRESULT open;
  uint64_t from;              // output byte position read from
  std::vector<uint8_t> expected;
  uint32_t quantisation;
};

// The disc's order puts the high byte of a sample first. Deeper samples go in groups of two stereo
// frames: the upper two bytes of four samples, then the four low bytes together, which makes 12
// bytes a group.
TEST(MpegWavSource, PutsSamplesInTheDiscsOrder) {
  const std::vector<uint8_t> sixteen = {0x01, 0x02, 0x11, 0x12, 0x21, 0x22, 0x31, 0x32};
  const std::vector<uint8_t> twentyFour = {0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0x31, 0x32, 0x33};
  std::vector<uint8_t> thirtyTwo;
  // The high digit of a byte names its sample and the low digit its place, 1 being the least
  // significant. The expected 32-bit output has no byte ending in 1, which shows that the lowest
  // byte is dropped: 32 bytes in, 24 out.
  for (uint8_t s : {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70})
    thirtyTwo.insert(thirtyTwo.end(), {uint8_t(s | 1), uint8_t(s | 2), uint8_t(s | 3), uint8_t(s | 4)});
  // Reading from 3 begins at the second byte of a swapped pair, and position 12 is the start of
  // the second group. The refusals differ: 20-bit is E_NOTIMPL, while 8-bit and 44.1 kHz are
  // E_FAIL.
  const WavCase cases[] = {
      {"16-bit", 16, 48000, sixteen, S_OK, 0, {0x02, 0x01, 0x12, 0x11, 0x22, 0x21, 0x32, 0x31}, 0},
      {"16-bit from 3", 16, 96000, sixteen, S_OK, 3, {0x11, 0x22, 0x21, 0x32, 0x31}, 0},
      {"24-bit", 24, 48000, twentyFour, S_OK, 0,
       {0x03, 0x02, 0x13, 0x12, 0x23, 0x22, 0x33, 0x32, 0x01, 0x11, 0x21, 0x31}, 2},
      {"32-bit", 32, 48000, thirtyTwo, S_OK, 0,
       {0x04, 0x03, 0x14, 0x13, 0x24, 0x23, 0x34, 0x33, 0x02, 0x12, 0x22, 0x32,
        0x44, 0x43, 0x54, 0x53, 0x64, 0x63, 0x74, 0x73, 0x42, 0x52, 0x62, 0x72}, 2},
      {"32-bit second group", 32, 48000, thirtyTwo, S_OK, 12,
       {0x44, 0x43, 0x54, 0x53, 0x64, 0x63, 0x74, 0x73, 0x42, 0x52, 0x62, 0x72}, 2},
      {"20-bit", 20, 48000, sixteen, E_NOTIMPL, 0, {}, 0},
      {"44.1 kHz", 16, 44100, sixteen, E_FAIL, 0, {}, 0},
      {"8-bit", 8, 48000, sixteen, E_FAIL, 0, {}, 0},
  };
  for (const WavCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring path = TempPath(L"case.wav");
    WriteBytes(path, Wav(c.bits, c.rate, 2, c.data));
    auto wav = std::make_unique<CQzMpegReadStreamBufferWav>();
    ASSERT_EQ(wav->OpenWav(path.c_str()), c.open);
    if (SUCCEEDED(c.open)) {
      EXPECT_EQ(wav->Description().quantisation, c.quantisation);
      EXPECT_EQ(wav->Description().frequency, c.rate == 96000 ? 1u : 0u);
      EXPECT_EQ(wav->Description().channelsLessOne, 1u);
      std::vector<uint8_t> got(64, 0xEE);
      uint32_t delivered = 0;
      // The request for 64 bytes is more than these cases hold; a short delivery is still S_OK,
      // and cutting the vector to it lets one comparison check both count and content.
      EXPECT_EQ(wav->Read(got.data(), c.from, 64, &delivered), S_OK);
      got.resize(delivered);
      EXPECT_EQ(got, c.expected);
      EXPECT_EQ(wav->Read(got.data(), wav->OutputLength(), 4, &delivered), MPEG_E_END_OF_DATA);
    }
    wav.reset();
    DeleteFileW(path.c_str());
  }
  // Through the opener: a WAV is an LPCM reader; a file of neither kind is refused.
  const std::wstring path = TempPath(L"open.wav");
  WriteBytes(path, Wav(16, 48000, 2, sixteen));
  CQzMpegPCMAudioStreamReader* reader = nullptr;
  ASSERT_EQ(Mpeg_OpenLpcm(path.c_str(), &reader, 0), S_OK);
  EXPECT_EQ(reader->Channels(), 2u);
  EXPECT_EQ(reader->SampleRate(), 48000u);
  EXPECT_EQ(ReadAllFrom(reader, 100), (std::vector<uint8_t>{0x02, 0x01, 0x12, 0x11, 0x22, 0x21, 0x32, 0x31}));
  reader->Release();
  WriteBytes(path, {1, 2, 3, 4, 5, 6});
  // `reader` still holds the released pointer here, so the null check after it proves that a
  // refused open clears the output.
  EXPECT_EQ(Mpeg_OpenLpcm(path.c_str(), &reader, 0), E_FAIL);
  EXPECT_EQ(reader, nullptr);
  DeleteFileW(path.c_str());
}

// Layer II frames of 48 kHz stereo at 192 kbit/s: 576 bytes each.
std::vector<uint8_t> LayerTwoFrames(int frames) {
  // The length 576 is 144 * 192000 / 48000, made of 4 header bytes and 572 of fill. The fill has
  // no 0xFF, so no sync can begin inside a frame.
  std::vector<uint8_t> out;
  for (int f = 0; f < frames; ++f) {
    const uint8_t header[] = {0xFF, 0xFD, 0xA4, 0x04};  // no CRC, index 10, 48 kHz, stereo
    out.insert(out.end(), header, header + 4);
    out.insert(out.end(), 572, uint8_t(0x5A));
  }
  return out;
}

TEST(MpegAudioReader, FindsAStableSyncWithinItsLimit) {
  struct Case {
    size_t garbage;
    HRESULT result;
  };
  // With 9000 bytes of garbage the first frame is found and with 9300 it is not, so the last two
  // cases bracket the reader's search limit.
  for (const Case& c : {Case{0, S_OK}, Case{5000, S_OK}, Case{9000, S_OK}, Case{9300, MPEG_E_NOT_FOUND}}) {
    std::vector<uint8_t> bytes(c.garbage, 0x00);
    // A false sync in the garbage: a header whose next frame does not follow.
    if (c.garbage > 100) bytes[50] = 0xFF, bytes[51] = 0xFD, bytes[52] = 0xA4, bytes[53] = 0x04;
    const std::vector<uint8_t> frames = LayerTwoFrames(20);
    bytes.insert(bytes.end(), frames.begin(), frames.end());
    auto* reader = new CQzMpegAudioStreamReader(new CQzMpegReadMemoryStream(bytes.data(), bytes.size()), 0x1C0);
    EXPECT_EQ(reader->OpenAudio(), c.result) << c.garbage;
    if (c.result == S_OK) {
      // The reader has to stand on the first true frame, bit 40000 for 5000 bytes of garbage, and
      // not on the false header at byte 50, whose next frame would begin at byte 626 among zeros.
      EXPECT_EQ(reader->Buffer()->BitPosition(), uint64_t(c.garbage) * 8) << c.garbage;
      EXPECT_EQ(reader->BitRate(), 192000);
      EXPECT_EQ(reader->SampleRate(), 48000);
      EXPECT_EQ(Mpeg_AudioFrameBytes(reader->Header()), 576);
      EXPECT_EQ(ReadAllFrom(reader, 1 << 20), frames);
    }
    reader->Release();
  }
  // Frame lengths by layer.
  MpegAudioFrameHeader h;
  // The layer field is the header's own code, which counts backwards: 3 is Layer I, 2 is Layer II,
  // 1 is Layer III and 0 is reserved.
  h.layer = 3, h.bitRateIndex = 12, h.samplingFrequency = 1, h.padding = true;  // Layer I 384 kbit/s
  EXPECT_EQ(Mpeg_AudioFrameBytes(h), (384000 * 12 / 48000 + 1) * 4);
  h.layer = 1, h.bitRateIndex = 9, h.samplingFrequency = 0, h.padding = false;  // Layer III 128 kbit/s 44.1 kHz
  EXPECT_EQ(Mpeg_AudioFrameBytes(h), 417);
  h.layer = 0;
  EXPECT_EQ(Mpeg_AudioFrameBytes(h), 0);
}

// Stream numbers count from 0 at sub-stream 0xA0, so with sound in 0xA1 alone reader 0 finds
// nothing and reader 1 opens.
TEST(MpegLpcmReader, ReadsOnlyItsSubStream) {
  std::vector<uint8_t> video(30000);
  // The pattern is zero in just one byte of 256, so video taken for sound would show up in the
  // count of zeros below.
  for (size_t i = 0; i < video.size(); ++i) video[i] = uint8_t(i * 7 + 1);
  PsMakerOptions o;
  o.lpcmEvery = 1;
  o.lpcmSubStream = 0xA1;
  const std::vector<uint8_t> ps = MakeProgramStream(video, o);
  CQzMpegFileReader* file = CQzMpegFileReader::Create(false);
  ASSERT_EQ(file->OpenSource(new CQzMpegReadMemoryStream(ps.data(), ps.size())), S_OK);
  CQzMpegPCMAudioStreamReader* lpcm = nullptr;
  EXPECT_EQ(file->CreateLpcmReader(&lpcm, 0), MPEG_E_NOT_FOUND);
  ASSERT_EQ(file->CreateLpcmReader(&lpcm, 1), S_OK);
  EXPECT_EQ(lpcm->Channels(), 2u);
  EXPECT_EQ(lpcm->BitsPerSample(), 16u);
  const std::vector<uint8_t> samples = ReadAllFrom(lpcm, 1 << 20);
  // The 30000 video bytes make 15 pieces of up to 2020, and with lpcmEvery at 1 the test expects
  // 1600 sample bytes for each: 24000 in all.
  EXPECT_EQ(samples.size(), size_t((video.size() + 2019) / 2020) * 1600);
  EXPECT_EQ(std::count(samples.begin(), samples.end(), uint8_t(0)), long(samples.size()));
  lpcm->Release();
  file->Release();
}

struct ProbedAudio {
  int sampleRate = 0, bitRate = 0;
  int64_t firstPts = 0;
};

TEST(MpegAudioReadersPeer, FfmpegsSoundStreamsAsFfmpegReadsThem) {
  const std::wstring folder = DiscMpegFixtures();
  if (folder.empty()) GTEST_SKIP() << "TAVRO_DISCMPEG_FIXTURES names no fixtures";
  auto probed = [&](const wchar_t* file) {
    const std::vector<uint8_t> text = ReadWholeFile(folder + file + L".audio");
    std::istringstream in(std::string(text.begin(), text.end()));
    ProbedAudio a;
    in >> a.sampleRate >> a.bitRate >> a.firstPts;
    return a;
  };
  // The DVD's LPCM: big-endian 16-bit stereo, as ffmpeg decodes it.
  CQzMpegPCMAudioStreamReader* lpcm = nullptr;
  ASSERT_EQ(Mpeg_OpenLpcm((folder + L"vob.mpg").c_str(), &lpcm, 0), S_OK);
  const ProbedAudio vob = probed(L"vob.mpg");
  EXPECT_EQ(lpcm->SampleRate(), uint32_t(vob.sampleRate));
  EXPECT_EQ(lpcm->Channels(), 2u);
  EXPECT_EQ(lpcm->BitsPerSample(), 16u);
  const std::vector<uint8_t> decoded = ReadWholeFile(folder + L"vob.mpg.lpcm");
  // Without this check a missing decode and a reader that gives nothing would compare equal.
  ASSERT_FALSE(decoded.empty());
  EXPECT_TRUE(ReadAllFrom(lpcm, 1 << 24) == decoded);
  lpcm->Release();
  // The MPEG-1 stream's Layer II frames, as ffmpeg copies them out.
  CQzMpegAudioStreamReader* mpa = nullptr;
  ASSERT_EQ(Mpeg_OpenMpegAudio((folder + L"mpeg1.mpg").c_str(), &mpa, 0), S_OK);
  const ProbedAudio mpeg1 = probed(L"mpeg1.mpg");
  EXPECT_EQ(mpa->SampleRate(), mpeg1.sampleRate);
  EXPECT_EQ(mpa->BitRate(), mpeg1.bitRate);
  EXPECT_EQ(mpa->Header().layer, 2u);
  // The probed PTS counts at 90 kHz and the library at 27 MHz, hence the factor of 300.
  EXPECT_EQ(mpa->FirstPresentationTime(), mpeg1.firstPts * 300);
  const std::vector<uint8_t> copied = ReadWholeFile(folder + L"mpeg1.mpg.mp2");
  ASSERT_FALSE(copied.empty());
  EXPECT_TRUE(ReadAllFrom(mpa, 1 << 24) == copied);
  mpa->Release();
  // The copied frames as an elementary stream open the same.
  ASSERT_EQ(Mpeg_OpenMpegAudio((folder + L"mpeg1.mpg.mp2").c_str(), &mpa, 0), S_OK);
  EXPECT_EQ(mpa->Buffer()->BitPosition(), 0u);
  EXPECT_EQ(mpa->BitRate(), mpeg1.bitRate);
  mpa->Release();
}


// Counts from the reader's present position to the first failure, whose status is left in `end`.
// The count alone does not tell a damaged frame from the end of data.
int CountAc3Frames(CQzMpegDolbyAC3AudioStreamReader* reader, HRESULT* end) {
  int frames = 0;
  while (SUCCEEDED(*end = reader->NextFrame())) ++frames;
  return frames;
}

// ffprobe's "frames first_pts" of a fixture's sound.
std::pair<int, int64_t> ProbedFrames(const std::wstring& path) {
  const std::vector<uint8_t> text = ReadWholeFile(path + L".frames");
  std::istringstream in(std::string(text.begin(), text.end()));
  std::pair<int, int64_t> probed{0, 0};
  in >> probed.first >> probed.second;
  return probed;
}

TEST(MpegAc3ReaderPeer, FfmpegsAc3AsFfprobeCountsIt) {
  const std::wstring folder = DiscMpegFixtures();
  if (folder.empty()) GTEST_SKIP() << "TAVRO_DISCMPEG_FIXTURES names no fixtures";
  const std::vector<uint8_t> plain = ReadWholeFile(folder + L"surround.ac3");
  ASSERT_GT(plain.size(), 1000u);
  const int frames = ProbedFrames(folder + L"surround.ac3").first;
  std::vector<uint8_t> swapped = plain;
  for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  std::vector<uint8_t> prefixed(16, 0x00);
  prefixed.insert(prefixed.end(), plain.begin(), plain.end());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    HRESULT open;
  };
  // The same frames in three wrappings must give the same count. The 44.1 kHz file is refused at
  // opening and leaves `reader` null, so the checks below skip it.
  const Case cases[] = {{"plain", plain, S_OK},
                        {"byte-swapped", swapped, S_OK},
                        {"after a 16-byte block", prefixed, S_OK},
                        {"44.1 kHz", ReadWholeFile(folder + L"cd_rate.ac3"), MPEG_E_BAD_SYNTAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring path = TempPath(L"case.ac3");
    WriteBytes(path, c.bytes);
    CQzMpegDolbyAC3AudioStreamReader* reader = nullptr;
    ASSERT_EQ(Mpeg_OpenAc3(path.c_str(), &reader, 0), c.open);
    if (reader) {
      EXPECT_EQ(reader->BitRate(), 384000);
      if (c.bytes[0] != 0x77) {  // the layout bits of a swapped stream lie in the word after
        // AC-3 mode 7 is three front and two surround channels, so with the LFE this is 5.1 sound.
        EXPECT_EQ(reader->ChannelMode(), 7u);
        EXPECT_TRUE(reader->HasLfe());
      }
      HRESULT end = S_OK;
      EXPECT_EQ(CountAc3Frames(reader, &end), frames);
      EXPECT_EQ(end, MPEG_E_END_OF_DATA);
      reader->Release();
    }
    DeleteFileW(path.c_str());
  }
  // In a DVD's program stream: the times and seeking by samples.
  const std::wstring vob = folder + L"ac3.vob";
  const std::pair<int, int64_t> probed = ProbedFrames(vob);
  CQzMpegDolbyAC3AudioStreamReader* reader = nullptr;
  ASSERT_EQ(Mpeg_OpenAc3(vob.c_str(), &reader, 0), S_OK);
  EXPECT_EQ(reader->ChannelMode(), 2u);
  EXPECT_EQ(reader->BitRate(), 192000);
  HRESULT end = S_OK;
  // The count leaves the reader at the end, so loading the times and the seeks below have to work
  // from there.
  EXPECT_EQ(CountAc3Frames(reader, &end), probed.first);
  ASSERT_EQ(reader->LoadTimes(), S_OK);
  EXPECT_EQ(reader->FirstPresentationTime(), probed.second * 300);
  EXPECT_EQ(reader->DurationSamples(), uint64_t(probed.first) * 1536);
  // The targets are the start, a point inside a frame (48000 lies a quarter into frame 31, which
  // begins at 47616) and the first sample of the last frame.
  for (uint64_t sample : {uint64_t(0), uint64_t(48000), uint64_t(probed.first - 1) * 1536}) {
    uint64_t found = 99;
    ASSERT_EQ(reader->SeekToSample(sample, &found), S_OK) << sample;
    EXPECT_LE(found, sample);
    // A seek lands on a frame at or before the sample, less than three frames back: for 48000 that
    // allows 44544, 46080 and 47616. The bound is an addition because subtracting from sample 0
    // would wrap in unsigned arithmetic.
    EXPECT_GT(found + 3 * 1536, sample) << "within the packet's frames";
    EXPECT_EQ(found % 1536, 0u) << sample;
    // From there the frames left to the end.
    EXPECT_EQ(CountAc3Frames(reader, &end), probed.first - int(found / 1536)) << sample;
  }
  reader->Release();
}

// Seeded mutations and truncations of program streams with sound: opening
// the MPEG audio, LPCM and AC-3 readers, reading and walking them, and the
// AC-3 reader's times and seeks end in the library's statuses, never a
// crash or an endless read.
TEST(MpegAudioReaderMutations, DamagedStreamsEndInTheLibrarysStatuses) {
  // The made stream is there without fixtures; with them the choice among sources changes, so a
  // failure repeats only with the same fixtures present.
  std::vector<std::vector<uint8_t>> sources;
  PsMakerOptions o;
  o.lpcmEvery = 2;
  std::vector<uint8_t> video(40000, 0x33);
  sources.push_back(MakeProgramStream(video, o));
  if (!DiscMpegFixtures().empty()) {
    sources.push_back(FixtureHead(L"mpeg1.mpg", 120000));
    sources.push_back(FixtureHead(L"vob.mpg", 120000));
    sources.push_back(FixtureHead(L"ac3.vob", 120000));
  }
  constexpr int kMutationsPerSeed = 500;
  for (unsigned seed : {21u, 22u, 23u, 24u}) {
    // One generator runs through the 500 mutations of a seed, so repeating mutation 40 means
    // running the 40 before it.
    std::mt19937 random(seed);
    for (int m = 0; m < kMutationsPerSeed; ++m) {
      StreamDamage damage;
      damage.kinds = 3, damage.mostChanges = 12;
      const std::vector<uint8_t> bytes = DamagedCopy(random, sources[size_t(random()) % sources.size()], damage);
      SCOPED_TRACE("seed " + std::to_string(seed) + " mutation " + std::to_string(m));
      CQzMpegFileReader* file = CQzMpegFileReader::Create(true);
      ASSERT_EQ(file->OpenSource(new CQzMpegReadMemoryStream(bytes.data(), bytes.size())), S_OK);
      CQzMpegAudioStreamReader* mpa = nullptr;
      HRESULT hr = file->CreateAudioReader(&mpa, 0);
      ASSERT_TRUE(IsMpegLibraryStatus(hr)) << std::hex << hr;
      if (mpa) {
        ReadAllFrom(mpa, 1 << 22);
        mpa->Release();
      }
      CQzMpegPCMAudioStreamReader* lpcm = nullptr;
      hr = file->CreateLpcmReader(&lpcm, 0);
      ASSERT_TRUE(IsMpegLibraryStatus(hr)) << std::hex << hr;
      if (lpcm) {
        ReadAllFrom(lpcm, 1 << 22);
        lpcm->Release();
      }
      CQzMpegDolbyAC3AudioStreamReader* ac3 = nullptr;
      hr = file->CreateAc3Reader(&ac3, 0);
      ASSERT_TRUE(IsMpegLibraryStatus(hr)) << std::hex << hr;
      if (ac3) {
        HRESULT end = S_OK;
        CountAc3Frames(ac3, &end);
        // The walk is held to a narrower rule than the other calls: the end of data or bad syntax,
        // and no other status.
        ASSERT_TRUE(end == MPEG_E_END_OF_DATA || end == MPEG_E_BAD_SYNTAX) << std::hex << end;
        hr = ac3->LoadTimes();
        ASSERT_TRUE(IsMpegLibraryStatus(hr)) << std::hex << hr;
        uint64_t found = 0;
        // This runs even if LoadTimes failed, and the sample may lie past the end. The number is
        // drawn only when an AC-3 reader opened, so a change in which streams open also changes
        // the mutations that follow under the same seed.
        hr = ac3->SeekToSample(random() % 100000, &found);
        ASSERT_TRUE(IsMpegLibraryStatus(hr)) << std::hex << hr;
        ac3->Release();
      }
      file->Release();
    }
  }
}

}  // namespace
