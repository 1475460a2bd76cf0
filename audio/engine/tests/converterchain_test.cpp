/*
 * Builds converter chains over a synthetic stream, and once over a WAV file, and checks the frames
 * they deliver against values worked out separately. A test fills a request, has the chain built
 * from it and then pulls spans of output frames, which the chain's stages produce from the disk
 * reader's blocks. The reader and the converter pool belong to the fixture and outlive the chains
 * declared in the test bodies. A chain must be built before it is pulled, and built again after a
 * flush or a change of reader. Counters in the stream and the resampler show whether state was
 * kept between pulls, which the samples alone would not reveal.
 */
#include "audio/engine/graph/converterchain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "audio/engine/graph/formatstages.h"
#include "audio/engine/graph/resampleworker.h"
#include "audio/engine/graph/timestretchstage.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "kernel/audio/qzaudioresample.h"
#include "kernel/fileio/qzfileiomgr.h"

namespace {

// One second in the 100-ns ticks that a request's mediaStart counts in.
constexpr int64_t kConverterChainSecond = 10000000;
// Dividing a 16-bit sample by this power of two is exact in float, so unprocessed audio can be
// compared with equality instead of a tolerance.
constexpr float kScale16 = 32768.0f;

class ChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DiskReaderSettings s;
    // Blocks are kept small: 8192 bytes hold 2048 stereo 16-bit frames, so a pull of 3000 frames
    // cannot be served from a single block.
    s.bufferBytes = 8192;
    s.poolMinBytes = 8192 * 16;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_PLAYBACK, &s, &reader));
    ASSERT_EQ(S_OK, ConverterPool_Create(&pool));
  }
  // Runs after the test body's locals are gone, so no chain is left that could still use the pool
  // or the reader.
  void TearDown() override {
    ConverterPool_Destroy(pool);
    DiskReader_Destroy(&reader);
  }
  // Pulls a span and returns a copy, so results of several pulls can be compared even after a
  // flush or rebuild. It reads the data as float, so it suits only chains whose request asks for
  // float output. The checks are EXPECTs because gtest's ASSERTs cannot be used in a function that
  // returns a value.
  std::vector<float> PullAll(ConverterChain& c, int64_t at, int32_t frames, uint32_t flags = CONVERTER_FLAG_WAITDISK) {
    void* data = nullptr;
    int32_t got = 0;
    EXPECT_EQ(S_OK, c.Pull(pool, at, 0, frames, flags, &data, &got));
    EXPECT_EQ(frames, got);
    const int channels = c.GetRequest().outputFormat.nChannels;
    const float* f = static_cast<const float*>(data);
    // Samples are interleaved: in stereo, frame f has its left sample at 2 * f and its right at 2
    // * f + 1.
    return std::vector<float>(f, f + size_t(got) * channels);
  }
  DiskReader* reader = nullptr;
  ConverterPool* pool = nullptr;
};

// The float expected for a stream frame, with silence before frame 0. The end of the stream is not
// handled here, so callers wrap or limit the frame themselves.
float Fake(int64_t frame, int channel) { return frame < 0 ? 0.0f : FakeSample(frame, channel) / kScale16; }

TEST_F(ChainTest, StagesFollowInTheOrderTheRequestCallsFor) {
  using K = ConverterStageKind;
  // Read a kinds list from its end to follow the samples: the reader comes last, the stage that
  // hands out the result first. A channel swap runs on whichever side of the resampler has fewer
  // frames: after it from 48000 to 44100, before it from 48000 to 96000. A negative pitch plays
  // backwards; -1.0 needs only the reverse stage, while -2.0 needs a resampler as well.
  struct Case {
    const char* name;
    uint16_t channels;
    uint32_t sourceRate, outRate, mode;
    double pitch, tempo;
    std::vector<K> kinds;  // head first
  } cases[] = {
      {"plain", 2, 48000, 48000, 1000, 1.0, 1.0, {STAGE_READER}},
      {"near-unity pitch", 2, 48000, 48000, 1000, 0.999999999995, 1.0, {STAGE_READER}},
      {"left only, lower rate", 2, 48000, 44100, 1002, 1.0, 1.0, {STAGE_MONOMAPPER, STAGE_RESAMPLE, STAGE_REMAP, STAGE_READER}},
      {"swapped, lower rate", 2, 48000, 44100, 1006, 1.0, 1.0, {STAGE_REMAP, STAGE_RESAMPLE, STAGE_READER}},
      {"swapped, higher rate", 2, 48000, 96000, 1006, 1.0, 1.0, {STAGE_RESAMPLE, STAGE_REMAP, STAGE_READER}},
      {"mono mix", 2, 48000, 48000, 1005, 1.0, 1.0, {STAGE_MONOMAPPER, STAGE_REMAP, STAGE_READER}},
      {"backwards", 2, 48000, 48000, 1000, -1.0, 0.0, {STAGE_REVERSE, STAGE_READER}},
      {"backwards, double speed", 2, 48000, 48000, 1000, -2.0, 0.0, {STAGE_RESAMPLE, STAGE_REVERSE, STAGE_READER}},
      {"mono source", 1, 44100, 44100, 1002, 1.0, 1.0, {STAGE_MONOMAPPER, STAGE_READER}},
      {"six channels", 6, 48000, 48000, 1000, 1.0, 1.0, {STAGE_MULTICHANNEL, STAGE_READER}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAudioStream stream(48000, c.sourceRate, c.channels);
    WAVEFORMATEX out = ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, c.outRate);
    ConverterRequest r = ConverterRequest_Make(&stream, &out);
    r.channelMode = c.mode;
    r.pitchFactor = c.pitch;
    r.tempoFactor = c.tempo;
    ConverterChain chain(reader);
    EXPECT_EQ(S_OK, chain.Build(&r));
    // Eight slots leave room beyond the longest expected list of four, so a surplus stage shows up
    // as a mismatch.
    K kinds[8];
    const int32_t n = chain.GetStageKinds(kinds, 8);
    EXPECT_EQ(c.kinds, std::vector<K>(kinds, kinds + n));
    // The head delivers the two channels asked for, whether the source has one, two or six.
    EXPECT_EQ(2, chain.GetHead()->format.nChannels);
    // A speed change leaves the audio's own rate scaled by the speed.
    EXPECT_EQ(uint32_t(c.outRate / std::fabs(c.pitch) + 0.5), chain.GetHead()->format.nSamplesPerSec);
  }
}

// A track's reader data converter is a chain: made without a reader it
// builds nothing; given one it builds, and a flush through the model's
// interface tears it down (the next build reads again from the start).
TEST_F(ChainTest, ATracksConverterIsAChainThatAFlushTearsDown) {
  FakeAudioStream stream(10000, 48000, 2);
  WAVEFORMATEX out = ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, 48000);
  ConverterRequest r = ConverterRequest_Make(&stream, &out);
  ConverterChain chain(nullptr);
  // Flushing through the base pointer shows that the model's interface reaches the chain's own
  // teardown.
  CQzReaderDataConverter* converter = &chain;
  EXPECT_EQ(E_INVALIDARG, chain.Build(&r)) << "no reader yet";
  chain.SetReader(reader);
  ASSERT_EQ(S_OK, chain.Build(&r));
  std::vector<float> first = PullAll(chain, 500, 256);
  converter->Flush();
  EXPECT_EQ(1, converter->Flushes());
  EXPECT_FALSE(chain.IsBuilt());
  void* data = nullptr;
  int32_t got = 0;
  EXPECT_TRUE(FAILED(chain.Pull(pool, 500, 0, 256, CONVERTER_FLAG_WAITDISK, &data, &got))) << "torn down";
  ASSERT_EQ(S_OK, chain.Build(&r));
  EXPECT_EQ(first, PullAll(chain, 500, 256));
  // A new reader tears the chain down too: its stages read through the old one.
  DiskReader* other = nullptr;
  DiskReaderSettings s;
  ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_PLAYBACK, &s, &other));
  chain.SetReader(other);
  EXPECT_FALSE(chain.IsBuilt());
  // The chain outlives the second reader, so it is pointed back at the fixture's reader before
  // that one is destroyed.
  chain.SetReader(reader);
  DiskReader_Destroy(&other);
}

TEST_F(ChainTest, TheReaderGivesSilenceBeforeTheStartAndLoopsAcrossTheEnd) {
  FakeAudioStream stream(10000, 48000, 2);
  WAVEFORMATEX out = ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, 48000);
  ConverterRequest r = ConverterRequest_Make(&stream, &out);
  ConverterChain chain(reader);
  ASSERT_EQ(S_OK, chain.Build(&r));
  // Output frames 0 to 99 lie before the stream and are silent; output frame 100 is stream frame
  // 0.
  std::vector<float> a = PullAll(chain, -100, 3000);
  for (int f = 0; f < 3000; ++f) {
    ASSERT_EQ(Fake(f - 100, 0), a[2 * f]) << f;
    ASSERT_EQ(Fake(f - 100, 1), a[2 * f + 1]) << f;
  }
  std::vector<float> tail = PullAll(chain, 9900, 300);
  // Output frame 99 is stream frame 9999, the last one; the next lies past the end.
  EXPECT_EQ(Fake(9999, 0), tail[2 * 99]);
  EXPECT_EQ(0.0f, tail[2 * 100]) << "past the end is silence";
  // The changed request takes effect through another Build, which may be called on a chain that is
  // already built.
  r.loopFlag = 1;
  ASSERT_EQ(S_OK, chain.Build(&r));
  std::vector<float> looped = PullAll(chain, 9900, 300);
  // With the loop on, output frame 100 falls on stream frame 10000 and wraps to frame 0.
  for (int f = 0; f < 300; ++f) ASSERT_EQ(Fake((9900 + f) % 10000, 0), looped[2 * f]) << f;
}

TEST_F(ChainTest, MatchingSampleTypesAreHandedOutFromTheDiskBlock) {
  FakeAudioStream stream(10000, 48000, 2);
  // 16-bit stereo at 48000 is what the stream already holds, so no stage has to convert anything.
  // The pulls below are made directly because PullAll would read the samples as floats.
  WAVEFORMATEX out = ConverterFormat_Make(QZSAMPLE_PCM16, 2, 48000);
  ConverterRequest r = ConverterRequest_Make(&stream, &out);
  ConverterChain chain(reader);
  ASSERT_EQ(S_OK, chain.Build(&r));
  void* data = nullptr;
  int32_t got = 0;
  ASSERT_EQ(S_OK, chain.Pull(pool, 100, 0, 500, CONVERTER_FLAG_WAITDISK, &data, &got));
  // The output is the cached disk block itself, so it is marked read-only: writing to it would
  // alter what later pulls read.
  EXPECT_EQ(1, chain.GetHead()->output.readOnly);
  EXPECT_EQ(-1, chain.GetHead()->output.index);
  const auto* s = static_cast<const int16_t*>(data);
  for (int f = 0; f < 500; ++f) ASSERT_EQ(FakeSample(100 + f, 1), s[2 * f + 1]);
  const int reads = stream.reads.load();
  // Frames 600 to 1099 follow the first pull's 100 to 599, and both spans fit in the first 2048
  // frames.
  ASSERT_EQ(S_OK, chain.Pull(pool, 600, 0, 500, CONVERTER_FLAG_WAITDISK, &data, &got));
  EXPECT_EQ(reads, stream.reads.load()) << "the next pull inside the same block reads nothing";
}

TEST_F(ChainTest, ABlockNotYetReadIsSilenceUnlessThePullWaits) {
  FakeAudioStream stream(10000, 48000, 2);
  WAVEFORMATEX out = ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, 48000);
  ConverterRequest r = ConverterRequest_Make(&stream, &out);
  r.diskLoadMode = DISKREADER_LOAD_THREAD;
  ConverterChain chain(reader);
  ASSERT_EQ(S_OK, chain.Build(&r));
  // While the reader is busy its thread takes no queued load, so the block is sure to be missing
  // at the first pull.
  DiskReader_SetBusy(reader, 1);
  // Without the wait flag the pull still succeeds and delivers its full frame count; only the
  // content is silence.
  std::vector<float> quiet = PullAll(chain, 0, 256, 0);
  for (float v : quiet) ASSERT_EQ(0.0f, v);
  // The reader is still busy here, so the waiting pull must get its block without the thread being
  // released. The chain is not rebuilt, which shows that the earlier silence was not kept.
  std::vector<float> waited = PullAll(chain, 0, 256, CONVERTER_FLAG_WAITDISK);
  DiskReader_SetBusy(reader, 0);
  for (int f = 0; f < 256; ++f) ASSERT_EQ(Fake(f, 0), waited[2 * f]) << f;
}

TEST_F(ChainTest, ChannelModesAndWideSourcesReachTheMixAsTheModeSays) {
  // leftFrom and rightFrom name the source channel heard on each side, -1 meaning silence; with
  // average set, both sides carry the mean of channels 0 and 1. In the six-channel case first is
  // 2, so the pair heard is channels 2 and 3.
  struct Case { uint16_t channels; uint32_t mode; uint16_t first; int leftFrom, rightFrom; bool average; } cases[] = {
      {2, 1000, 0, 0, 1, false}, {2, 1001, 0, 1, 1, false}, {2, 1002, 0, 0, 0, false},
      {2, 1003, 0, -1, 1, false}, {2, 1004, 0, 0, -1, false}, {2, 1006, 0, 1, 0, false},
      {2, 1005, 0, 0, 0, true},  {6, 1000, 2, 2, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, mode " << c.mode);
    FakeAudioStream stream(4000, 48000, c.channels);
    WAVEFORMATEX out = ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, 48000);
    ConverterRequest r = ConverterRequest_Make(&stream, &out);
    r.channelMode = c.mode;
    r.firstChannel = c.first;
    r.channelCount = 2;
    ConverterChain chain(reader);
    ASSERT_EQ(S_OK, chain.Build(&r));
    std::vector<float> a = PullAll(chain, 10, 100);
    for (int f = 0; f < 100; f += 7) {
      const int64_t m = 10 + f;
      if (c.average) {
        const double mean = (double(Fake(m, 0)) + Fake(m, 1)) / 2;
        // The mean is computed, so it gets a small tolerance; the other modes only move samples or
        // silence them and must match exactly.
        EXPECT_NEAR(mean, a[2 * f], 1e-7);
        EXPECT_NEAR(mean, a[2 * f + 1], 1e-7);
        continue;
      }
      EXPECT_EQ(c.leftFrom < 0 ? 0.0f : Fake(m, c.leftFrom), a[2 * f]) << f;
      EXPECT_EQ(c.rightFrom < 0 ? 0.0f : Fake(m, c.rightFrom), a[2 * f + 1]) << f;
    }
    // The next case's stream may get this one's address: its cached blocks go.
    DiskReader_Purge(reader, &stream);
  }
}

TEST_F(ChainTest, PlayingBackwardsReadsTheMirroredBlockLastFrameFirst) {
  FakeAudioStream stream(96000, 48000, 2);
  WAVEFORMATEX out = ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, 48000);
  ConverterRequest r = ConverterRequest_Make(&stream, &out);
  r.pitchFactor = -1.0;
  r.tempoFactor = 0.0;
  r.mediaStart = kConverterChainSecond;  // frame 48,000
  ConverterChain chain(reader);
  ASSERT_EQ(S_OK, chain.Build(&r));
  std::vector<float> a = PullAll(chain, 0, 100);
  // Position f plays stream frame 47999 - f: position 0 gives 47999 and position 99 gives 47900.
  for (int f = 0; f < 100; ++f) ASSERT_EQ(Fake(48000 - 1 - f, 0), a[2 * f]) << f;
  std::vector<float> b = PullAll(chain, 100, 100);
  // b[1] is the right sample of position 100, which is stream frame 47899.
  EXPECT_EQ(Fake(48000 - 101, 1), b[1]) << "the next block continues backwards";
}

TEST_F(ChainTest, ResampledAudioMatchesTheKernelRunOnTheSamplesReadDirectly) {
  const int64_t length = 40000;
  FakeAudioStream stream(length, 48000, 2);
  WAVEFORMATEX out = ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, 44100);
  ConverterRequest r = ConverterRequest_Make(&stream, &out);
  r.resampleQuality = RESAMPLE_BEST;
  ConverterChain chain(reader);
  ASSERT_EQ(S_OK, chain.Build(&r));
  // The reference: the whole stream read in one go, resampled from silence before it.
  std::vector<float> source(size_t(length) * 2);
  for (int64_t f = 0; f < length; ++f) source[2 * f] = Fake(f, 0), source[2 * f + 1] = Fake(f, 1);
  QZRESAMPLE2 k = nullptr;
  ASSERT_EQ(S_OK, QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, 2, 44100.0 / 48000.0, QZRESAMPLE_QUALITY_BEST, &k));
  // 40000 source frames would make about 36750 at the lower rate, so the room for 36000 ends the
  // reference before the source does.
  std::vector<float> want(2 * 36000);
  const int made = QzAudio_Resample2Process(k, source.data(), uint32_t(length), want.data(), 36000);
  QzAudio_Resample2Close(k);
  ASSERT_GT(made, 30000);
  for (uint32_t seed : {31u, 32u, 33u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    // Building again for each seed gives a new resampler whose counters start over.
    ASSERT_EQ(S_OK, chain.Build(&r));
    // The resampler is the head because this request changes only rate and sample type. The
    // pointer holds only until the next Build.
    auto* resampler = static_cast<CQzResampleWorker*>(chain.GetHead());
    int64_t at = 0;
    while (at < 30000) {
      // Irregular lengths from 1 to 2000 put the pull boundaries at many different points between
      // source frames, where state carried over wrongly would show.
      const int32_t n = int32_t(1 + rng() % 2000);
      std::vector<float> got = PullAll(chain, at, n);
      for (int32_t f = 0; f < n && at + f < made; ++f)
        ASSERT_NEAR(want[2 * (at + f)], got[2 * f], 2e-6) << "frame " << at + f;
      at += n;
    }
    EXPECT_EQ(1, resampler->primes) << "consecutive pulls never re-prime";
    const int64_t history = 64 + 1 + 6;  // at most the filter's history on top of the frames consumed
    // For 30000 output frames the limit is 32654 + 128 + 71 = 32853 source frames. Reading the
    // history again at each of some thirty pulls would exceed it.
    EXPECT_LE(resampler->sourceFramesPulled, int64_t(std::ceil(at * 48000.0 / 44100.0)) + 2 * 64 + history);
    // A jump re-primes, and the frames there still match.
    std::vector<float> jumped = PullAll(chain, 20000, 64);
    EXPECT_EQ(2, resampler->primes);
    for (int f = 0; f < 64; ++f) ASSERT_NEAR(want[2 * (20000 + f)], jumped[2 * f], 2e-5) << f;
  }
}

TEST_F(ChainTest, RefusesPullsWithoutAChainAndBadRequests) {
  ConverterChain chain(reader);
  // Both outputs start with values that are neither null nor zero, so the checks below prove that
  // a refused pull clears them.
  void* data = reinterpret_cast<void*>(1);
  int32_t got = 5;
  EXPECT_EQ(E_UNEXPECTED, chain.Pull(pool, 0, 0, 10, 0, &data, &got));
  EXPECT_EQ(nullptr, data);
  EXPECT_EQ(0, got);
  FakeAudioStream stream(100, 48000, 2);
  WAVEFORMATEX adpcm = {WAVE_FORMAT_ADPCM, 2, 48000, 0, 4, 4, 0};
  ConverterRequest r = ConverterRequest_Make(&stream, &adpcm);
  EXPECT_EQ(E_INVALIDARG, chain.Build(&r));
  EXPECT_FALSE(chain.IsBuilt());
  EXPECT_EQ(E_INVALIDARG, chain.Build(nullptr));
  WAVEFORMATEX out = ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, 48000);
  r = ConverterRequest_Make(&stream, &out);
  // Changing the tempo alone puts the time stretcher at the head, in front of the reader.
  r.tempoFactor = 2.0;
  EXPECT_EQ(S_OK, chain.Build(&r));
  ConverterStageKind kinds[4];
  ASSERT_EQ(2, chain.GetStageKinds(kinds, 4));
  EXPECT_EQ(STAGE_TIMESTRETCH, kinds[0]);
  // 16-bit frames are more than the stretcher takes: the chain is built without it.
  const WAVEFORMATEX pcm = ConverterFormat_Make(QZSAMPLE_PCM16, 2, 48000);
  r = ConverterRequest_Make(&stream, &pcm);
  r.tempoFactor = 2.0;
  // This failure code still leaves a working chain that plays without the stretch, unlike the
  // E_INVALIDARG cases, so a caller has to ask IsBuilt rather than go by the result alone.
  EXPECT_EQ(E_NOTIMPL, chain.Build(&r)) << "a stretch of samples the stretcher cannot take";
  EXPECT_TRUE(chain.IsBuilt());
  ASSERT_EQ(1, chain.GetStageKinds(kinds, 4));
  EXPECT_EQ(STAGE_READER, kinds[0]);
}

// A WAV file through the file-I/O manager's reader: the chain's frames are the
// file's samples as the stream reads them.
TEST_F(ChainTest, WaveMediaReadThroughTheFileReaderArriveAsTheirSamples) {
  wchar_t dir[MAX_PATH], path[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  // With 0 as its number, GetTempFileNameW creates an empty file to reserve the name. The test
  // uses that name with .wav added, so the placeholder is deleted.
  GetTempFileNameW(dir, L"tvr", 0, path);
  std::wstring wav = std::wstring(path) + L".wav";
  DeleteFileW(path);
  const int frames = 5000;
  std::vector<int16_t> pcm(2 * frames);
  // Left rises from -12000 to 12995 and right falls from 9000 to -5997: both stay within 16 bits,
  // and a shift by a frame changes each of them.
  for (int f = 0; f < frames; ++f) pcm[2 * f] = int16_t(f * 5 - 12000), pcm[2 * f + 1] = int16_t(9000 - f * 3);
  {
    const uint32_t dataBytes = uint32_t(pcm.size() * 2);
    std::vector<uint8_t> file;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) file.push_back(uint8_t(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { file.push_back(uint8_t(v)); file.push_back(uint8_t(v >> 8)); };
    auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) file.push_back(uint8_t(t[i])); };
    // The RIFF size leaves out its own first 8 bytes: the 44-byte header and 20000 data bytes give
    // 20036.
    tag("RIFF"); put32(36 + dataBytes); tag("WAVE");
    tag("fmt "); put32(16); put16(1); put16(2); put32(44100); put32(44100 * 4); put16(4); put16(16);
    tag("data"); put32(dataBytes);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pcm.data());
    file.insert(file.end(), p, p + dataBytes);
    HANDLE h = CreateFileW(wav.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD written = 0;
    WriteFile(h, file.data(), DWORD(file.size()), &written, nullptr);
    // The handle was opened without sharing, so it must be closed before the manager can open the
    // file.
    CloseHandle(h);
  }
  IQzFileIOMgrForApp* manager = nullptr;
  ASSERT_EQ(S_OK, QzFileIOMgr_Create(0, &manager));
  IQzReadFile* file = nullptr;
  ASSERT_EQ(S_OK, manager->OpenFile(wav.c_str(), &file, 0));
  IQzReadStream* s = nullptr;
  ASSERT_EQ(S_OK, file->OpenStream(&s, QZSTREAM_AUDIO, 0, 0, nullptr));
  IQzReadAudioStream* audio = nullptr;
  ASSERT_EQ(S_OK, s->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&audio)));
  {
    WAVEFORMATEX out = ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, 44100);
    ConverterRequest r = ConverterRequest_Make(audio, &out);
    ConverterChain chain(reader);
    ASSERT_EQ(S_OK, chain.Build(&r));
    // The 50 extra frames run past the end of the file and must come back as silence, not shorten
    // the pull.
    std::vector<float> a = PullAll(chain, 0, frames + 50);
    for (int f = 0; f < frames; ++f) {
      ASSERT_EQ(pcm[2 * f] / kScale16, a[2 * f]) << f;
      ASSERT_EQ(pcm[2 * f + 1] / kScale16, a[2 * f + 1]) << f;
    }
    EXPECT_EQ(0.0f, a[2 * frames]);
    // The reader outlives this stream, so its cached blocks are dropped while the stream still
    // exists.
    DiskReader_Purge(reader, audio);
  }
  audio->Release();
  s->Release();
  file->Close();
  file->Release();
  manager->Shutdown();
  manager->Release();
  // The file is deleted last, after the stream, file and manager that had it open are done with
  // it.
  DeleteFileW(wav.c_str());
}

}  // namespace

namespace {

TEST_F(ChainTest, PreparingAnEventKeepsItsChainWhileTheRequestIsUnchangedAndSparesThePairedEvent) {
  FakeAudioStream stream(100000, 48000, 2);
  WAVEFORMATEX out = ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, 44100);
  ConverterChain first(reader), second(reader);
  ConverterChain* chains[2] = {&first, &second};
  ConverterRequest a = ConverterRequest_Make(&stream, &out);
  a.eventKey[0] = 7;
  ConverterRequest b = a;
  b.eventKey[0] = 8;
  // A key that matches neither event here, so no chain is held back for a partner.
  const uint32_t none[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  const uint32_t keyA[2] = {7, 0};
  HRESULT hr;
  ASSERT_EQ(&first, ConverterChain_Prepare(chains, &a, none, &hr));
  EXPECT_EQ(S_OK, hr);
  PullAll(first, 0, 1000);
  auto* resampler = static_cast<CQzResampleWorker*>(first.GetHead());
  // The same request again: the same chain, its stages' state kept (no new priming).
  ASSERT_EQ(&first, ConverterChain_Prepare(chains, &a, none, &hr));
  // S_FALSE reports a chain kept as it was, S_OK one that was built.
  EXPECT_EQ(S_FALSE, hr);
  EXPECT_EQ(resampler, first.GetHead());
  PullAll(first, 1000, 1000);
  EXPECT_EQ(1, resampler->primes);
  // The other event of a crossfade pair takes the second chain.
  EXPECT_EQ(&second, ConverterChain_Prepare(chains, &b, keyA, &hr));
  EXPECT_EQ(&first, ConverterChain_Prepare(chains, &a, none, &hr));
  EXPECT_EQ(S_FALSE, hr);
  // A changed request rebuilds the event's own chain.
  a.channelMode = CHANNELMODE_SWAPPED;
  EXPECT_EQ(&first, ConverterChain_Prepare(chains, &a, none, &hr));
  EXPECT_EQ(S_OK, hr);
  // At this lower rate a swap is done after resampling, so a head that is no longer the resampler
  // proves the chain was rebuilt.
  EXPECT_NE(STAGE_RESAMPLE, first.GetHead()->GetKind());
  ConverterRequest invalid = a;
  invalid.valid = 0;
  // An invalid request does not even equal itself, so equality cannot make it pass for an
  // unchanged one.
  EXPECT_FALSE(ConverterRequest_Equal(invalid, invalid));
}

}  // namespace

namespace {

TEST_F(ChainTest, PullingBackwardsThroughTheResamplerGivesTheFramesForwardPullsGive) {
  FakeAudioStream stream(40000, 48000, 2);
  for (uint32_t outRate : {24000u, 96000u}) {
    WAVEFORMATEX out = ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, outRate);
    ConverterRequest r = ConverterRequest_Make(&stream, &out);
    r.resampleQuality = RESAMPLE_BEST;
    ConverterChain chain(reader);
    ASSERT_EQ(S_OK, chain.Build(&r));
    // These spans use 24000 and 20000 source frames, well short of the stream's 40000, so its end
    // plays no part.
    const int64_t end = outRate == 24000u ? 12000 : 40000;
    std::vector<float> forward = PullAll(chain, 0, int32_t(end));
    for (uint32_t seed : {51u, 52u}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " rate " << outRate);
      std::mt19937 rng(seed);
      int64_t top = end - 1000;
      int pulls = 0;
      while (top > 2000) {
        const int32_t n = int32_t(1 + rng() % 900);
        // Each pull covers the n frames just below top. Only the order of the pulls runs
        // backwards; inside a block the frames still ascend, so back[2 * f] belongs to frame top -
        // n + f.
        std::vector<float> back =
            PullAll(chain, top - n, n, CONVERTER_FLAG_WAITDISK | CONVERTER_FLAG_BACKWARD);
        for (int32_t f = 0; f < n; ++f) {
          ASSERT_NEAR(forward[2 * (top - n + f)], back[2 * f], 1e-5) << "frame " << top - n + f;
          ASSERT_NEAR(forward[2 * (top - n + f) + 1], back[2 * f + 1], 1e-5) << "frame " << top - n + f;
        }
        top -= n;
        ++pulls;
      }
      EXPECT_GT(pulls, 3);
      // The chain is not rebuilt between seeds, so the count adds up: 2 after seed 51 and 3 after
      // seed 52.
      EXPECT_EQ(1 + seed - 50, static_cast<CQzResampleWorker*>(chain.GetHead())->primes)
          << "one priming for the forward run and one per backward run";
    }
  }
}

}  // namespace
