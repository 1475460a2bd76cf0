/*
 * Builds audio peaks for WAV files written to the temp folder and compares them with minima and
 * maxima taken straight from the samples. A test puts the file into the global media list through
 * Open, EnsureAudioPeaks loads the .qzk file next to it or builds the peaks, and CellPeaks reads
 * them back through the stream's peakReader. Without a job service the peaks are there when
 * EnsureAudioPeaks returns; with HeldJobs the build waits for RunAll, so a test can cancel it or
 * close the file first. Manager, settings, job service and media list are process-wide, so the
 * fixture puts them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel/audio/qzaudiopeak.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/results.h"
#include "media/mediajobs.h"
#include "media/mediaopen.h"
#include "media/medialist.h"
#include "media/mediapeaks.h"
#include "media/mediastreamside.h"
#include "media/tests/diskfiles.h"
#include "media/tests/heldjobs.h"
#include "media/tests/wavfile.h"

namespace {

using namespace test_files;

constexpr uint32_t kRate = 48000;

// A tone with noise on top, 16-bit interleaved, channel c at its own frequency.
std::vector<int16_t> Tone(uint32_t frames, uint32_t channels, uint32_t seed) {
  // A fixed seed gives the same noise on every run, so a failing case can be repeated.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-2000, 2000);
  std::vector<int16_t> samples(size_t(frames) * channels);
  for (uint32_t f = 0; f < frames; ++f)
    for (uint32_t c = 0; c < channels; ++c) {
      // Channel 0 carries 220 Hz and channel 1 440 Hz, so swapped channels show up in the peaks.
      // Tone and noise reach at most 28000 + 2000 = 30000, so the clamp below cuts nothing unless
      // these amplitudes are raised.
      const double v = 28000.0 * std::sin(2 * 3.14159265358979 * (220.0 * (c + 1)) * f / kRate) + noise(random);
      samples[size_t(f) * channels + c] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
  return samples;
}

// A failing ASSERT leaves only this helper: the test is marked as failed, but its body goes on
// after the call.
void WriteWav(const std::wstring& path, const std::vector<int16_t>& samples, uint32_t channels) {
  ASSERT_TRUE(test_wav::WriteBytes(path, test_wav::PcmBytesOf(kRate, static_cast<uint16_t>(channels), samples)));
}

// Per block of 512 frames and channel: minimum, maximum.
std::vector<int16_t> DirectPeaks(const std::vector<int16_t>& samples, uint32_t channels) {
  const size_t frames = samples.size() / channels;
  // Rounds up, so a partial block at the end counts: 513 frames give (513 + 511) / 512 = 2 blocks,
  // the second with a single frame.
  const size_t blocks = (frames + kQzPeakFramesPerBlock - 1) / kQzPeakFramesPerBlock;
  std::vector<int16_t> peaks(blocks * channels * 2);
  for (size_t b = 0; b < blocks; ++b)
    for (uint32_t c = 0; c < channels; ++c) {
      // Starting at the opposite extremes lets the first sample replace both. No block is without
      // a frame, so these start values never end up in the result.
      int16_t lo = 32767, hi = -32768;
      for (size_t f = b * kQzPeakFramesPerBlock; f < std::min(frames, (b + 1) * kQzPeakFramesPerBlock); ++f) {
        lo = std::min(lo, samples[f * channels + c]);
        hi = std::max(hi, samples[f * channels + c]);
      }
      // Blocks, then channels, then minimum before maximum: in stereo, block 1 of channel 1 is at
      // (1 * 2 + 1) * 2 = 6 and 7. The peak file and ReadPeaks use the same order, which the
      // direct comparisons rely on.
      peaks[(b * channels + c) * 2] = lo;
      peaks[(b * channels + c) * 2 + 1] = hi;
    }
  return peaks;
}

// Gives each test its own file manager and the two file paths, and restores the process-wide state
// afterwards. The order in TearDown matters: jobs, then media, then the manager, then the files on
// disk.
class PeaksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager found here comes with a reference, which TearDown gives back after making it the
    // instance again. Null means there was none.
    if (FAILED(QzFileIOMgr_GetInstance(&previous_))) previous_ = nullptr;
    ASSERT_EQ(QzFileIOMgr_Create(0, &manager_), S_OK);
    QzFileIOMgr_SetInstance(manager_);
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // The process id keeps test programs running side by side apart. Tests within one process
    // share the names, so leftovers have to be deleted.
    const std::wstring stem = std::wstring(folder) + L"tavro_peaks_" + std::to_wstring(GetCurrentProcessId());
    path = stem + L".wav";
    peakPath = stem + L".qzk";
    g_mediaSettings.peaks = MediaPeakPrefs{};
  }
  void TearDown() override {
    g_mediaSettings.peaks = MediaPeakPrefs{};  // a test's setting must not reach the tests after it
    // A HeldJobs is a local of the test body and already gone at this point, so the pointer to it
    // is dropped before the media are cleared.
    MediaServices_SetJobs(nullptr);
    // The media let go of their files here, while the manager still works and before the files are
    // deleted below.
    MediaList_GetGlobal()->Clear();
    QzFileIOMgr_SetInstance(previous_);
    if (previous_) previous_->Release();
    manager_->Shutdown();
    manager_->Release();
    DeleteFileW(path.c_str());
    DeleteFileW(peakPath.c_str());
  }
  // The tests do not release this pointer: the list holds the media, and the pointer must not be
  // used after the list is cleared.
  QZMEDIA* Open() {
    QZMEDIA* media = nullptr;
    int added = 0;
    EXPECT_EQ(MediaList_GetGlobal()->FindOrCreate(path.c_str(), nullptr, &media, 0, &added, 0), S_OK);
    return media;
  }
  // The stream's peaks at one cell per block.
  static std::vector<int16_t> CellPeaks(MediaStream* stream, uint32_t channels, int64_t frames) {
    // The last cell may reach past the audio: 20000 frames give 40 cells, and the range asked for
    // below is 40 * 512 = 20480 frames.
    const int cells = static_cast<int>((frames + kQzPeakFramesPerBlock - 1) / kQzPeakFramesPerBlock);
    std::vector<int16_t> values(size_t(cells) * channels * 2, 0);
    // An empty vector differs from any expected peaks, so a build that produced nothing shows up
    // as a failed comparison.
    if (!stream->peakReader) return {};
    // On success the HRESULT is the number of cells filled, not S_OK, so it is compared with the
    // count.
    const HRESULT filled = stream->peakReader->ReadPeaks(0, int64_t(cells) * kQzPeakFramesPerBlock, cells,
                                                         values.data());
    EXPECT_EQ(filled, cells);
    return values;
  }
  std::wstring path, peakPath;

 private:
  IQzFileIOMgrForApp* manager_ = nullptr;
  IQzFileIOMgrForApp* previous_ = nullptr;
};

TEST_F(PeaksTest, PeaksOfAToneMatchItsSamplesAndLandInThePeakFile) {
  // The lengths lie around the block size of 512: a single frame, one short of a block, exactly
  // one and one more. 70001 frames in six channels make 136 whole blocks and one of 369 frames.
  struct Case {
    uint32_t frames, channels;
  } cases[] = {{1, 1}, {511, 2}, {512, 1}, {513, 2}, {48000, 1}, {100000, 2}, {70001, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.channels << " channels");
    const auto samples = Tone(c.frames, c.channels, c.frames);
    WriteWav(path, samples, c.channels);
    // The previous round's peak file has the same name; without it the peaks must come from the
    // new audio.
    DeleteFileW(peakPath.c_str());
    QZMEDIA* media = Open();
    ASSERT_NE(media, nullptr);
    media->EnsureAudioPeaks();
    MediaStream* stream = media->FindStream(kMediaStreamAudio);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(media->ArePeaksReady());
    const auto expected = DirectPeaks(samples, c.channels);
    EXPECT_EQ(CellPeaks(stream, c.channels, c.frames), expected);
    // The peak file holds the same peaks after its 64-byte header.
    const auto file = ReadBytes(peakPath);
    // For 513 stereo frames the body is 2 blocks * 2 channels * 2 values * 2 bytes = 16 bytes,
    // which makes a file of 80.
    ASSERT_EQ(file.size(), kQzPeakHeaderBytes + expected.size() * 2);
    EXPECT_EQ(std::memcmp(file.data() + kQzPeakHeaderBytes, expected.data(), expected.size() * 2), 0);
    MediaList_GetGlobal()->Clear();
  }
}

TEST_F(PeaksTest, AValidPeakFileIsReusedAndAStaleOneRebuilt) {
  const auto samples = Tone(20000, 2, 5);
  WriteWav(path, samples, 2);
  QZMEDIA* media = Open();
  media->EnsureAudioPeaks();
  MediaList_GetGlobal()->Clear();

  // Marked entries in a valid file come back: the file was read, not the audio.
  auto file = ReadBytes(peakPath);
  // These two bytes are the minimum of block 0, channel 0. A block spans more than two periods of
  // the 220 Hz tone, so its true minimum is far below zero and 0x1111 can come only from the file.
  file[kQzPeakHeaderBytes] = 0x11;
  file[kQzPeakHeaderBytes + 1] = 0x11;
  WriteBytes(peakPath, file);
  media = Open();
  media->EnsureAudioPeaks();
  EXPECT_EQ(CellPeaks(media->FindStream(kMediaStreamAudio), 2, 20000)[0], 0x1111);
  MediaList_GetGlobal()->Clear();

  // A new last-write time of the source makes the file stale: rebuilt from the audio.
  MoveTimeStamp(path, 10);
  media = Open();
  media->EnsureAudioPeaks();
  EXPECT_EQ(CellPeaks(media->FindStream(kMediaStreamAudio), 2, 20000), DirectPeaks(samples, 2));
  // The rebuild must also replace the file on disk, not just the peaks in memory.
  EXPECT_NE(ReadBytes(peakPath)[kQzPeakHeaderBytes], 0x11);
}

TEST_F(PeaksTest, AFileOfWholeBlocksIsReusedWithTheLastPartialBlockFromTheAudio) {
  const auto samples = Tone(20000, 2, 7);  // 39 whole blocks and 32 frames
  WriteWav(path, samples, 2);
  QZMEDIA* media = Open();
  media->EnsureAudioPeaks();
  MediaList_GetGlobal()->Clear();

  // As the recorder writes it: the partial block left out; a marked entry shows the file was read.
  auto file = ReadBytes(peakPath);
  // One block takes 4 bytes per channel, a 16-bit minimum and maximum, so this cuts off the
  // fortieth entry and leaves the 39 whole blocks.
  file.resize(file.size() - 2 * 4);
  file[kQzPeakHeaderBytes] = 0x11;
  file[kQzPeakHeaderBytes + 1] = 0x11;
  WriteBytes(peakPath, file);
  media = Open();
  media->EnsureAudioPeaks();
  EXPECT_TRUE(media->ArePeaksReady());
  auto expected = DirectPeaks(samples, 2);
  // Only the marked value differs from the audio. A full rebuild would bring back the true minimum
  // here, and a file taken as it stands would lack the last block.
  expected[0] = 0x1111;
  EXPECT_EQ(CellPeaks(media->FindStream(kMediaStreamAudio), 2, 20000), expected);
}

TEST_F(PeaksTest, DamagedPeakFilesAreRefusedAndRebuilt) {
  const auto samples = Tone(9000, 2, 9);
  WriteWav(path, samples, 2);
  QZMEDIA* media = Open();
  media->EnsureAudioPeaks();
  MediaList_GetGlobal()->Clear();
  const auto good = ReadBytes(peakPath);
  uint32_t dosUtc = 0;
  // QzAudioPeak_ReadFile below needs the source's stamp to tell whether the peak file belongs to
  // it, so it is taken from the WAV file once; the loop never touches that file.
  ASSERT_EQ(QzAudioPeak_SourceStamp(path.c_str(), nullptr, &dosUtc), S_OK);
  const auto expected = DirectPeaks(samples, 2);
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    auto bad = good;
    // Header bytes flipped, the file cut short or grown.
    const int kind = seed % 3;
    if (kind == 0) {
      // The XOR value lies between 1 and 255, so a single flip always changes its byte. Only the
      // header is hit; the entries stay as they were.
      for (int i = 0; i < 3; ++i) bad[random() % kQzPeakHeaderBytes] ^= static_cast<uint8_t>(1 + random() % 255);
    } else if (kind == 1) {
      // The new size runs from 0 to one byte less than before, so an empty file can occur as well.
      bad.resize(random() % bad.size());
    } else {
      // 1 to 7 extra bytes are less than the 8 bytes of one stereo block, so the file never grows
      // by a whole entry.
      bad.resize(bad.size() + 1 + random() % 7, 0x5A);
    }
    WriteBytes(peakPath, bad);
    int16_t* entries = nullptr;
    uint64_t count = 0;
    // On S_OK the caller owns the array and frees it with delete[]. On a refusal the pointer stays
    // null and there is nothing to free.
    const HRESULT hr = QzAudioPeak_ReadFile(peakPath.c_str(), 2, 9000, dosUtc, &entries, &count);
    if (hr == S_OK) {  // a flip of a byte no check covers (the local stamp, the padding)
      EXPECT_EQ(count, expected.size());
      delete[] entries;
    } else {
      EXPECT_EQ(entries, nullptr);
    }
    media = Open();
    media->EnsureAudioPeaks();
    // Only a file the reader refuses has to be rebuilt, so the comparison with the audio is made
    // for those seeds alone.
    if (hr != S_OK) {
      EXPECT_EQ(CellPeaks(media->FindStream(kMediaStreamAudio), 2, 9000), expected);
    }
    MediaList_GetGlobal()->Clear();
  }
}

TEST_F(PeaksTest, ACancelledJobLeavesNoPeaksUntilTheFlagIsReset) {
  HeldJobs jobs;
  MediaServices_SetJobs(&jobs);
  const auto samples = Tone(200000, 1, 3);
  WriteWav(path, samples, 1);
  QZMEDIA* media = Open();
  ASSERT_EQ(MediaList_GetGlobal()->AddRef(media, 1), S_OK);  // a project's use: the job's own use comes and goes
  MediaStream* stream = media->FindStream(kMediaStreamAudio);
  const int usesBefore = MediaList_GetGlobal()->GetRefCount(media);
  media->EnsureAudioPeaks();
  ASSERT_EQ(jobs.jobs.size(), 1u);
  EXPECT_TRUE(MediaStream_PeakJobRunning(stream));
  // The waiting job holds a use of its own, so the media cannot go away before the job has run.
  EXPECT_EQ(MediaList_GetGlobal()->GetRefCount(media), usesBefore + 1);
  media->EnsureAudioPeaks();  // one job per stream
  EXPECT_EQ(jobs.jobs.size(), 1u);

  // The flag is set while the job is still waiting, so the build finds it when RunAll starts it.
  jobs.cancelled = TRUE;
  jobs.RunAll();
  EXPECT_EQ(stream->peakReader, nullptr);
  EXPECT_EQ(MediaStream_GetPeak(stream), nullptr);
  // A cancelled build still counts as tried. That keeps the next EnsureAudioPeaks from starting it
  // again until ResetAudioPeaks clears the mark.
  EXPECT_TRUE(MediaStream_PeaksTried(stream));
  EXPECT_EQ(MediaList_GetGlobal()->GetRefCount(media), usesBefore);
  // No peak file may be left behind, because a later open could take a partial one for the real
  // peaks.
  EXPECT_EQ(GetFileAttributesW(peakPath.c_str()), INVALID_FILE_ATTRIBUTES);

  media->EnsureAudioPeaks();  // tried: not again
  EXPECT_TRUE(jobs.jobs.empty());
  media->ResetAudioPeaks(0, TRUE);
  jobs.cancelled = FALSE;
  media->EnsureAudioPeaks();
  ASSERT_EQ(jobs.jobs.size(), 1u);
  jobs.RunAll();
  EXPECT_EQ(CellPeaks(stream, 1, 200000), DirectPeaks(samples, 1));
  MediaList_GetGlobal()->Release(media);
  ASSERT_FALSE(jobs.values.empty());
  // The last value a finished build passes to the job service is 100.
  EXPECT_EQ(jobs.values.back(), 100);

  // Deleting the peak files drops the peaks and the file.
  media->DeletePeakFiles();
  EXPECT_EQ(stream->peakReader, nullptr);
  EXPECT_EQ(GetFileAttributesW(peakPath.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(media->ArePeaksReady());
}

TEST_F(PeaksTest, AJobTheStreamLetGoTouchesNothing) {
  HeldJobs jobs;
  MediaServices_SetJobs(&jobs);
  WriteWav(path, Tone(5000, 2, 4), 2);
  QZMEDIA* media = Open();
  MediaStream* stream = media->FindStream(kMediaStreamAudio);
  const int usesBefore = MediaList_GetGlobal()->GetRefCount(media);
  media->EnsureAudioPeaks();
  // The stream forgets the job, but HeldJobs still has it queued, so RunAll below runs a job
  // nobody waits for.
  media->ResetAudioPeaks(0, TRUE);
  EXPECT_FALSE(MediaStream_PeakJobRunning(stream));
  jobs.RunAll();
  EXPECT_EQ(stream->peakReader, nullptr);
  // Unlike a cancelled build, a job that was let go does not mark the stream as tried, so a later
  // EnsureAudioPeaks is free to start a new one.
  EXPECT_FALSE(MediaStream_PeaksTried(stream));
  EXPECT_EQ(MediaList_GetGlobal()->GetRefCount(media), usesBefore);
}

// The media's files close while another program is active and this one is
// moved away meanwhile: the build reading it ends without a failure for the
// job service to show, and the peaks are built once the file opens again.
TEST_F(PeaksTest, ABuildWhoseFileClosesUnderItEndsQuietlyAndRunsAgainOnReopen) {
  HeldJobs jobs;
  MediaServices_SetJobs(&jobs);
  const auto samples = Tone(20000, 1, 5);
  WriteWav(path, samples, 1);
  QZMEDIA* media = Open();
  ASSERT_EQ(MediaList_GetGlobal()->AddRef(media, 1), S_OK);  // the project's use
  MediaStream* stream = media->FindStream(kMediaStreamAudio);
  const int usesBefore = MediaList_GetGlobal()->GetRefCount(media);
  media->EnsureAudioPeaks();
  ASSERT_EQ(jobs.jobs.size(), 1u);
  // Closing the readers is what allows the move below: Windows does not rename a file held open
  // without delete sharing.
  ASSERT_EQ(Media_ReleaseReaders(media, TRUE), S_OK);
  const std::wstring moved = path + L".moved";
  ASSERT_TRUE(MoveFileW(path.c_str(), moved.c_str()));
  EXPECT_FALSE(MediaStream_PeakJobRunning(stream));
  jobs.RunAll();
  ASSERT_EQ(jobs.results.size(), 1u);
  EXPECT_FALSE(FAILED(jobs.results[0])) << std::hex << jobs.results[0];
  // The stream does not count as tried, which is why EnsureAudioPeaks builds after the reopen
  // without a reset.
  EXPECT_FALSE(MediaStream_PeaksTried(stream));
  EXPECT_EQ(MediaList_GetGlobal()->GetRefCount(media), usesBefore);

  ASSERT_TRUE(MoveFileW(moved.c_str(), path.c_str()));
  ASSERT_EQ(Media_Reopen(media, FALSE), S_OK);
  // The stream is looked up again, as the pointer from before the reopen need not be the current
  // one.
  stream = media->FindStream(kMediaStreamAudio);
  media->EnsureAudioPeaks();
  ASSERT_EQ(jobs.jobs.size(), 1u);
  jobs.RunAll();
  EXPECT_EQ(CellPeaks(stream, 1, 20000), DirectPeaks(samples, 1));
  MediaList_GetGlobal()->Release(media);
}

// Each way the file a build reads can go away under it on purpose: the
// build ends without a failure for the job service to show, gives the use it
// took back, and the peaks are built again from the file once it is open.
TEST_F(PeaksTest, ABuildWhoseReadsGoAwayOnPurposeEndsQuietly) {
  // What happens between queuing the build and running it. In the last case the build belongs to
  // the sub-clip, while the file goes away under its source.
  enum class Away { kReadersReleased, kReopenedChanged, kSubClipSourceReleased };
  struct Case {
    const char* name;
    Away away;
  };
  const Case cases[] = {
      {"the media's readers let go", Away::kReadersReleased},
      {"the media opened again after its file changed", Away::kReopenedChanged},
      {"the sub-clip's source let go", Away::kSubClipSourceReleased},
  };
  const auto samples = Tone(20000, 1, 6);
  // 10000 frames at 48000 Hz last 0.2083333 s, which is 2083333 units of 100 ns. 10000 / 512 is
  // 19.5, so the clip has 20 cells.
  constexpr int64_t kClipFrames = 10000;  // the sub-clip's range: its first 2083333 units
  constexpr int kClipCells = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldJobs jobs;
    MediaServices_SetJobs(&jobs);
    WriteWav(path, samples, 1);
    QZMEDIA* source = Open();
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(MediaList_GetGlobal()->AddRef(source, 1), S_OK);  // the project's use
    // The media whose peaks are built: the source itself, or the sub-clip made over it in the last
    // case. Uses and results are checked on this one.
    QZMEDIA* built = source;
    if (c.away == Away::kSubClipSourceReleased) {
      // The sub-clip's path holds the source's path in braces and its range in brackets, so the
      // list can make the media from the name alone.
      const std::wstring clipPath = L"META:\\SubClip\\{" + path + L"} (1)[0][2083333][0][0:0:0:0:0:0:0]";
      int added = 0;
      ASSERT_EQ(MediaList_GetGlobal()->FindOrCreate(clipPath.c_str(), nullptr, &built, 0, &added, 0), S_OK);
      ASSERT_NE(built, nullptr);
      ASSERT_EQ(MediaList_GetGlobal()->AddRef(built, 1), S_OK);
    }
    const int usesBefore = MediaList_GetGlobal()->GetRefCount(built);
    built->EnsureAudioPeaks();
    ASSERT_EQ(jobs.jobs.size(), 1u);
    switch (c.away) {
      case Away::kReadersReleased: ASSERT_EQ(Media_ReleaseReaders(source, TRUE), S_OK); break;
      case Away::kReopenedChanged: ASSERT_EQ(Media_Reopen(source, TRUE), S_OK); break;
      case Away::kSubClipSourceReleased: ASSERT_EQ(Media_ReleaseReaders(source, TRUE), S_OK); break;
    }
    jobs.RunAll();
    ASSERT_EQ(jobs.results.size(), 1u);
    EXPECT_FALSE(FAILED(jobs.results[0])) << std::hex << jobs.results[0];
    EXPECT_EQ(MediaList_GetGlobal()->GetRefCount(built), usesBefore);
    // The sub-clip reads again once its own reader is made over the open source.
    if (built != source) ASSERT_EQ(Media_ReleaseReaders(built, TRUE), S_OK);
    // The source is opened before the sub-clip, because the sub-clip reads through it. A media
    // that is not offline is left alone.
    if (source->flags & QZMEDIA_F_OFFLINE) ASSERT_EQ(Media_Reopen(source, FALSE), S_OK);
    if (built != source && (built->flags & QZMEDIA_F_OFFLINE)) ASSERT_EQ(Media_Reopen(built, FALSE), S_OK);
    MediaStream* stream = built->FindStream(kMediaStreamAudio);
    ASSERT_NE(stream, nullptr);
    built->EnsureAudioPeaks();
    jobs.RunAll();
    // The sub-clip is checked by size only: 20 cells * 2 values = 40. Without a peakReader
    // CellPeaks returns nothing, so the size shows that the peaks were built.
    if (built == source) EXPECT_EQ(CellPeaks(stream, 1, 20000), DirectPeaks(samples, 1));
    else EXPECT_EQ(CellPeaks(stream, 1, kClipFrames).size(), size_t(kClipCells) * 2);
    if (built != source) MediaList_GetGlobal()->Release(built);
    MediaList_GetGlobal()->Release(source);
    // The job service lives only until the end of this round, so the pointer to it is taken back
    // before the media are cleared. The peak file goes last, so the next case has to build again.
    MediaServices_SetJobs(nullptr);
    MediaList_GetGlobal()->Clear();
    DeleteFileW(peakPath.c_str());
  }
}

TEST_F(PeaksTest, NoPeaksWhenTheSettingIsNegative) {
  WriteWav(path, Tone(1000, 1, 2), 1);
  // Set before the file is opened, so no step of this media sees the default. StartPeakJob then
  // gives up with E_ABORT and creates no reader.
  g_mediaSettings.peaks.peakSetting = -1;
  QZMEDIA* media = Open();
  EXPECT_EQ(media->FindStream(kMediaStreamAudio)->StartPeakJob(), E_ABORT);
  EXPECT_EQ(media->FindStream(kMediaStreamAudio)->peakReader, nullptr);
}

// Who hears of the files the peak jobs wrote.
struct ToldFiles final : IMediaWrittenFiles {
  void FileWritten(const wchar_t* path) override { told.push_back(path); }
  std::vector<std::wstring> told;
};

TEST_F(PeaksTest, OnlyAJobThatWroteItsPeakFileTellsOfIt) {
  struct Case {
    const char* what;
    BOOL cancelled;
    bool told;
  } const cases[] = {{"built", FALSE, true}, {"cancelled", TRUE, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToldFiles files;
    MediaServices_SetWrittenFiles(&files);
    HeldJobs jobs;
    MediaServices_SetJobs(&jobs);
    WriteWav(path, Tone(30000, 2, 11), 2);
    // With a valid peak file present there would be nothing to build and so nothing to tell of.
    DeleteFileW(peakPath.c_str());
    QZMEDIA* media = Open();
    ASSERT_NE(media, nullptr);
    media->EnsureAudioPeaks();
    ASSERT_EQ(jobs.jobs.size(), 1u);
    EXPECT_TRUE(files.told.empty()) << "told before the job ran";
    jobs.cancelled = c.cancelled;
    jobs.RunAll();
    // Both services are locals of this round; they are taken back before they go out of scope.
    MediaServices_SetWrittenFiles(nullptr);
    MediaServices_SetJobs(nullptr);
    if (c.told) {
      ASSERT_EQ(files.told.size(), 1u);
      // Windows file names ignore case, so the path may be reported in another case than the test
      // wrote it.
      EXPECT_EQ(_wcsicmp(files.told[0].c_str(), peakPath.c_str()), 0);
    } else {
      EXPECT_TRUE(files.told.empty());
    }
    MediaList_GetGlobal()->Clear();
  }
}

}  // namespace
