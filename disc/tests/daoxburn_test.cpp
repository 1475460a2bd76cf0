// The disc-at-once burn on an image recorder: the image holds the reader's
// samples sector by sector and the cue sheet the layout's sectors; a write
// failure, a cancel, a used or missing disc and a disc too small leave the
// disc as it was; a used rewritable disc is erased first.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "disc/drivelib/daoxburn.h"
#include "disc/drivelib/discanswers.h"
#include "disc/drivelib/imagerecorder.h"
#include "disc/tests/imagedisc.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "model/core/cdlayout.h"

namespace {

using disctest::Exists;
using disctest::FreshFolder;
using disctest::RampReader;
using disctest::ReadAll;

constexpr int64_t kSecond = 10000000;

// Cancels (as a confirmed Cancel does) once `cancelAt` positions were reported.
class CountingProgress final : public IQZCDIProgressEx {
 public:
  explicit CountingProgress(int cancelAt = -1) : cancelAt_(cancelAt) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Begin() override { return finished_ = false, S_OK; }
  HRESULT STDMETHODCALLTYPE SetText(const wchar_t*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetRange(uint32_t total, uint32_t) override { return range = total, S_OK; }
  HRESULT STDMETHODCALLTYPE SetPos(uint32_t position, uint32_t) override { return ++positions, last = position, S_OK; }
  HRESULT STDMETHODCALLTYPE SetBufferRange(uint32_t, uint32_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetBufferPos(uint32_t, uint32_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CheckCancel() override {
    if (cancelAt_ < 0 || positions < cancelAt_) return S_OK;
    if (released) SetEvent(released);
    return QZ_E_CANCELLED;
  }
  HRESULT STDMETHODCALLTYPE GetState(HRESULT* result) override {
    if (result) *result = result_;
    return finished_ ? 0 : 1;
  }
  HRESULT STDMETHODCALLTYPE SetDone(HRESULT result) override { return result_ = result, finished_ = true, S_OK; }
  int positions = 0;
  uint32_t range = 0, last = 0;
  HANDLE released = nullptr;  // set when it cancels

 private:
  int cancelAt_;
  bool finished_ = false;
  HRESULT result_ = S_OK;
};

// Two tracks at 2 s and 6 s of a 10.5-second disc (positions as the program
// hands them: a unit past the sector).
class DaoxBurnOnImage : public ::testing::Test {
 protected:
  void SetUp() override {
    markers_[0].position = 2 * kSecond + 1, markers_[0].length = 4 * kSecond, markers_[0].flags = QZMARKER_F_REGION;
    markers_[1].position = 6 * kSecond + 1, markers_[1].length = 4 * kSecond + kSecond / 2;
    markers_[1].flags = QZMARKER_F_REGION;
    pointers_[0] = &markers_[0], pointers_[1] = &markers_[1];
    list_ = tQZLIST{2, static_cast<int32_t>(sizeof(_qzmarker*)), pointers_};
    block_.reader = &reader_;
    block_.tracks = &list_;
  }
  static constexpr int64_t kSamples = 463050 - 100;  // 10.5 s less 100 samples: the last sector is padded
  RampReader reader_{kSamples};
  _qzmarker markers_[2] = {};
  _qzmarker* pointers_[2] = {};
  tQZLIST list_{};
  QzDaoxBurn block_;
};

TEST_F(DaoxBurnOnImage, TheImageHoldsTheSamplesAndTheCueTheLayout) {
  const std::wstring folder = FreshFolder(L"whole");
  CountingProgress progress;
  ASSERT_EQ(DaoxBurn_Run(&block_, folder, &progress), S_OK);
  const std::string bin = ReadAll(ImageRecorder_DiscFile(folder, kImageRecorderBin));
  const int64_t sectors = (kSamples + 587) / 588;
  ASSERT_EQ(int64_t(bin.size()), sectors * kCdBytesPerSector);
  const auto* samples = reinterpret_cast<const int16_t*>(bin.data());
  for (int64_t n = 0; n < kSamples; n += 997) {
    ASSERT_EQ(samples[2 * n], static_cast<int16_t>(n)) << "sample " << n;
    ASSERT_EQ(samples[2 * n + 1], static_cast<int16_t>(-n)) << "sample " << n;
  }
  for (int64_t n = kSamples; n < sectors * 588; ++n) ASSERT_EQ(samples[2 * n], 0) << "padding " << n;
  EXPECT_EQ(ReadAll(ImageRecorder_DiscFile(folder, kImageRecorderCue)),
            "FILE \"disc.bin\" BINARY\r\n"
            "  TRACK 01 AUDIO\r\n    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n"
            "  TRACK 02 AUDIO\r\n    INDEX 01 00:06:00\r\n");
  EXPECT_FALSE(ImageRecorder_ReadState(folder).blank);
  // The written CD-R takes no second disc.
  RampReader again(kSamples);
  block_.reader = &again;
  EXPECT_EQ(DaoxBurn_Run(&block_, folder, nullptr), kDiscE_MediumUnusable);
}

TEST_F(DaoxBurnOnImage, FailuresAndACancelLeaveTheDiscBlank) {
  struct Case {
    const wchar_t* name;
    ImageRecorderState state;
    int cancelAt;
    HRESULT result;
  } cases[] = {
      {L"fails", {ImageDisc::kCdR, true, kImageRecorderDefaultSectors, 50}, -1, kDiscE_WriteFailed},
      {L"cancelled", {ImageDisc::kCdR, true, kImageRecorderDefaultSectors, 0}, 1, QZ_E_CANCELLED},
      {L"no disc", {ImageDisc::kNone, true, kImageRecorderDefaultSectors, 0}, -1, kDiscE_NoMedium},
      {L"too small", {ImageDisc::kCdR, true, 700, 0}, -1, E_ABORT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
    const std::wstring folder = FreshFolder(c.name);
    ASSERT_EQ(ImageRecorder_WriteState(folder, c.state), S_OK);
    RampReader reader(kSamples);
    block_.reader = &reader;
    CountingProgress progress(c.cancelAt);
    // A cancel comes while the job still writes: its reads wait for it.
    const HANDLE cancelled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (c.cancelAt >= 0) reader.HoldAfterFirstRead(cancelled), progress.released = cancelled;
    EXPECT_EQ(DaoxBurn_Run(&block_, folder, &progress), c.result);
    CloseHandle(cancelled);
    EXPECT_FALSE(Exists(ImageRecorder_DiscFile(folder, kImageRecorderBin)));
    EXPECT_FALSE(Exists(ImageRecorder_DiscFile(folder, kImageRecorderCue)));
    EXPECT_FALSE(Exists(ImageRecorder_DiscFile(folder, L"disc.bin.writing~")));
    EXPECT_TRUE(ImageRecorder_ReadState(folder).blank);
  }
}

// A drive that cannot report its capacity takes the disc for 359,998
// sectors; the state file keeps that it cannot.
TEST(ImageRecorderCapacity, AnUnknownCapacityAcceptsUpTo359998Sectors) {
  const struct {
    int64_t capacity, image;
    HRESULT result;
  } kCases[] = {
      {kImageRecorderUnknownSectors, 359998, S_OK},
      {kImageRecorderUnknownSectors, 359999, E_ABORT},
      {700, 700, S_OK},
      {700, 701, E_ABORT},
  };
  for (const auto& c : kCases) {
    ImageRecorderState state;
    state.sectors = c.capacity;
    EXPECT_EQ(ImageRecorder_CheckDisc(state, c.image), c.result) << c.capacity << " " << c.image;
  }
  const std::wstring folder = FreshFolder(L"unknown capacity");
  ImageRecorderState unknown;
  unknown.sectors = kImageRecorderUnknownSectors;
  ASSERT_EQ(ImageRecorder_WriteState(folder, unknown), S_OK);
  EXPECT_NE(ReadAll(ImageRecorder_DiscFile(folder, kImageRecorderStateFile)).find("sectors=unknown"), std::string::npos);
  EXPECT_EQ(ImageRecorder_ReadState(folder).sectors, kImageRecorderUnknownSectors);
}

TEST_F(DaoxBurnOnImage, AUsedRewritableDiscIsErasedFirst) {
  const std::wstring folder = FreshFolder(L"rewritable");
  ASSERT_EQ(ImageRecorder_WriteState(folder, {ImageDisc::kCdRw, false, kImageRecorderDefaultSectors, 0}), S_OK);
  {
    std::ofstream old(ImageRecorder_DiscFile(folder, kImageRecorderBin).c_str(), std::ios::binary);
    old << std::string(5000000, 'x');
  }
  ASSERT_EQ(DaoxBurn_Run(&block_, folder, nullptr), S_OK);
  EXPECT_EQ(ReadAll(ImageRecorder_DiscFile(folder, kImageRecorderBin)).size(), size_t((kSamples + 587) / 588 * 2352));
  const ImageRecorderState state = ImageRecorder_ReadState(folder);
  EXPECT_EQ(state.disc, ImageDisc::kCdRw);
  EXPECT_FALSE(state.blank);
}

// A used write-once disc is refused, never erased: what it holds stays.
TEST_F(DaoxBurnOnImage, AUsedWriteOnceDiscIsRefusedAndNotErased) {
  const std::wstring folder = FreshFolder(L"write once");
  ASSERT_EQ(ImageRecorder_WriteState(folder, {ImageDisc::kCdR, false, kImageRecorderDefaultSectors, 0}), S_OK);
  const std::string before(5000, 'x');
  {
    std::ofstream old(ImageRecorder_DiscFile(folder, kImageRecorderBin).c_str(), std::ios::binary);
    old << before;
  }
  EXPECT_EQ(DaoxBurn_Run(&block_, folder, nullptr), kDiscE_MediumUnusable);
  EXPECT_EQ(ReadAll(ImageRecorder_DiscFile(folder, kImageRecorderBin)), before);
  const ImageRecorderState state = ImageRecorder_ReadState(folder);
  EXPECT_EQ(state.disc, ImageDisc::kCdR);
  EXPECT_FALSE(state.blank);
}

// A test write reads the whole mix and writes nothing: a blank disc stays
// blank, a used rewritable one is not erased. A drive that cannot simulate
// refuses it before anything is read, and its state file says so.
TEST_F(DaoxBurnOnImage, ATestWriteReadsTheMixAndLeavesTheDiscAsItWas) {
  block_.testWrite = TRUE;
  const struct {
    const wchar_t* name;
    ImageDisc disc;
    bool blank, canTest;
    HRESULT result;
  } kCases[] = {
      {L"test blank", ImageDisc::kCdR, true, true, S_OK},
      {L"test used rw", ImageDisc::kCdRw, false, true, S_OK},
      {L"test cannot", ImageDisc::kCdR, true, false, kDiscE_NoTestWrite},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
    const std::wstring folder = FreshFolder(c.name);
    ImageRecorderState state{c.disc, c.blank, kImageRecorderDefaultSectors, 0};
    state.canTestWrite = c.canTest;
    ASSERT_EQ(ImageRecorder_WriteState(folder, state), S_OK);
    const std::string before = c.blank ? std::string() : std::string(5000, 'x');
    if (!c.blank) {
      std::ofstream old(ImageRecorder_DiscFile(folder, kImageRecorderBin).c_str(), std::ios::binary);
      old << before;
    }
    RampReader reader(kSamples);
    block_.reader = &reader;
    CountingProgress progress;
    EXPECT_EQ(DaoxBurn_Run(&block_, folder, &progress), c.result);
    EXPECT_EQ(reader.SamplesRead(), SUCCEEDED(c.result) ? kSamples : 0);
    if (SUCCEEDED(c.result)) EXPECT_EQ(progress.last, progress.range) << "the progress reaches its end";
    EXPECT_EQ(ReadAll(ImageRecorder_DiscFile(folder, kImageRecorderBin)), before);
    EXPECT_FALSE(Exists(ImageRecorder_DiscFile(folder, kImageRecorderCue)));
    EXPECT_FALSE(Exists(ImageRecorder_DiscFile(folder, L"disc.bin.writing~")));
    const ImageRecorderState after = ImageRecorder_ReadState(folder);
    EXPECT_EQ(after.blank, c.blank);
    EXPECT_EQ(after.canTestWrite, c.canTest);
  }
}

// The dialog's burn modes, the dialog answered in its place: a burn makes
// one progress window, a test only one of a test (whose Cancel asks the
// test's question) and writes nothing, test then burn a test's window and
// then a burn's, writing the disc after the test; a test the drive cannot
// make ends both. The block keeps the mode the user chose.
struct BurnAnswers final : IDiscAnswers {
  HRESULT AnswerBurnDialog(bool) override { return S_OK; }
};
// The library's error boxes, counted and closed with OK.
struct CountedBoxes final : IQzErrorBox {
  int Show(HWND, const wchar_t*, const wchar_t*, UINT) override { return ++shown, IDOK; }
  int shown = 0;
};

std::vector<BOOL> g_progressTests;  // the test flag of each progress window made
IQZCDIProgressEx* RecordProgress(HWND, const wchar_t*, BOOL testWrite) {
  g_progressTests.push_back(testWrite);
  return nullptr;
}

TEST_F(DaoxBurnOnImage, TheDialogsBurnModesTestBurnOrTestThenBurn) {
  const struct {
    const wchar_t* name;
    BOOL test, burnAfterTest, canTest;
    HRESULT result;
    std::vector<BOOL> progress;
    bool written;
  } kCases[] = {
      {L"mode burn", FALSE, FALSE, TRUE, S_OK, {FALSE}, true},
      {L"mode test only", TRUE, FALSE, TRUE, S_OK, {TRUE}, false},
      {L"mode test then burn", TRUE, TRUE, TRUE, S_OK, {TRUE, FALSE}, true},
      {L"mode test then burn cannot", TRUE, TRUE, FALSE, kDiscE_NoTestWrite, {TRUE}, false},
  };
  BurnAnswers answers;
  IDiscAnswers* previous = Disc_InstallAnswers(&answers);
  CountedBoxes boxes;
  IQzErrorBox* previousBox = QzErrorHandler_InstallBox(&boxes);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
    const std::wstring folder = FreshFolder(c.name);
    ImageRecorderState state{ImageDisc::kCdR, true, kImageRecorderDefaultSectors, 0};
    state.canTestWrite = c.canTest;
    ASSERT_EQ(ImageRecorder_WriteState(folder, state), S_OK);
    SetEnvironmentVariableW(L"TAVRO_IMAGE_RECORDER", folder.c_str());
    RampReader reader(kSamples);
    block_.reader = &reader;
    block_.recorder = 0;
    block_.testWrite = c.test;
    block_.burnAfterTest = c.burnAfterTest;
    block_.createProgress = &RecordProgress;
    g_progressTests.clear();
    boxes.shown = 0;
    EXPECT_EQ(QzDAOX_Dialog(nullptr, &block_), c.result);
    EXPECT_EQ(boxes.shown, SUCCEEDED(c.result) ? 0 : 1) << "a failure shows the library's box once";
    EXPECT_EQ(g_progressTests, c.progress);
    EXPECT_EQ(Exists(ImageRecorder_DiscFile(folder, kImageRecorderCue)), c.written);
    if (c.written) {
      const std::string bin = ReadAll(ImageRecorder_DiscFile(folder, kImageRecorderBin));
      ASSERT_EQ(int64_t(bin.size()), (kSamples + 587) / 588 * kCdBytesPerSector);
      const auto* samples = reinterpret_cast<const int16_t*>(bin.data());
      EXPECT_EQ(samples[2 * 1000], 1000) << "the burn after a test reads the mix from its start";
    }
    EXPECT_EQ(ImageRecorder_ReadState(folder).blank, !c.written);
    EXPECT_EQ(block_.testWrite, c.test) << "the chosen mode stays in the block";
  }
  SetEnvironmentVariableW(L"TAVRO_IMAGE_RECORDER", nullptr);
  QzErrorHandler_InstallBox(previousBox);
  Disc_InstallAnswers(previous);
  g_progressTests.clear();
}

// The dialog keeps the disc's image only for a burn after its test, which
// then reads the disc from it: a plain burn and a test only keep none.
TEST_F(DaoxBurnOnImage, TheDialogKeepsTheImageOnlyForABurnAfterItsTest) {
  const struct {
    const wchar_t* name;
    BOOL test, burnAfterTest;
    bool kept;
  } kCases[] = {
      {L"image burn", FALSE, FALSE, false},
      {L"image test only", TRUE, FALSE, false},
      {L"image test then burn", TRUE, TRUE, true},
  };
  BurnAnswers answers;
  IDiscAnswers* previous = Disc_InstallAnswers(&answers);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
    const std::wstring folder = FreshFolder(c.name);
    const std::wstring cachePath = folder + L"\\daotemp.dat";
    DeleteFileW(cachePath.c_str());
    ImageRecorderState state{ImageDisc::kCdR, true, kImageRecorderDefaultSectors, 0};
    state.canTestWrite = true;
    ASSERT_EQ(ImageRecorder_WriteState(folder, state), S_OK);
    SetEnvironmentVariableW(L"TAVRO_IMAGE_RECORDER", folder.c_str());
    RampReader reader(kSamples);
    block_.reader = &reader;
    block_.recorder = 0;
    block_.testWrite = c.test;
    block_.burnAfterTest = c.burnAfterTest;
    block_.createProgress = nullptr;
    block_.imageCachePath = cachePath.c_str();
    EXPECT_EQ(QzDAOX_Dialog(nullptr, &block_), S_OK);
    EXPECT_EQ(Exists(cachePath), c.kept);
    EXPECT_EQ(block_.imageCachePath, cachePath.c_str()) << "the block keeps the program's path";
    // The burn after the test read the image, not the mix it opened again.
    if (c.kept) EXPECT_EQ(reader.SamplesRead(), 0);
  }
  SetEnvironmentVariableW(L"TAVRO_IMAGE_RECORDER", nullptr);
  Disc_InstallAnswers(previous);
  block_.imageCachePath = nullptr;
}

TEST(DaoxLayOut, IndexPointsAndGapsBetweenTracks) {
  QZCDTRACKEXTRA index{kCdDataIndexMarker, {}, 0};
  _qzmarker m[3] = {};
  m[0].position = 2 * kSecond + 1, m[0].length = 4 * kSecond, m[0].flags = QZMARKER_F_REGION;
  m[1].position = 3 * kSecond + 1, m[1].tag = QZMARKER_TAG_CDTRACK, m[1].extra = &index;
  m[2].position = 8 * kSecond + 1, m[2].length = 4 * kSecond, m[2].flags = QZMARKER_F_REGION;
  _qzmarker* p[3] = {&m[0], &m[1], &m[2]};
  const tQZLIST list{3, static_cast<int32_t>(sizeof(_qzmarker*)), p};
  std::vector<CueTrack> tracks;
  ASSERT_EQ(DaoxBurn_LayOut(&list, 1, 900, &tracks), S_OK);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].startSector, 150);
  EXPECT_EQ(tracks[0].pregapSector, 0);
  EXPECT_EQ(tracks[0].indexSectors, std::vector<int64_t>{225});
  EXPECT_EQ(tracks[1].number, 2);
  EXPECT_EQ(tracks[1].startSector, 600);
  EXPECT_EQ(tracks[1].pregapSector, 450) << "the gap after the first track is the second's pregap";
  const tQZLIST empty{0, static_cast<int32_t>(sizeof(_qzmarker*)), nullptr};
  EXPECT_EQ(DaoxBurn_LayOut(&empty, 1, 900, &tracks), E_INVALIDARG);
}

// The Red Book's limits on a laid-out disc: tracks of four seconds and more
// from their start to the next track's gap (or the disc's end), 99 at most.
TEST(DaoxRedBook, ShortTracksAndTooManyTracksAreRefused) {
  auto track = [](int64_t start, int64_t pregap = -1) {
    CueTrack t;
    t.startSector = start;
    t.pregapSector = pregap;
    return t;
  };
  struct Case {
    const char* name;
    std::vector<CueTrack> layout;
    int64_t sectors;
    HRESULT expected;
  };
  std::vector<CueTrack> ninetyNine, hundred;
  for (int i = 0; i < 100; ++i) (i < 99 ? ninetyNine : hundred).push_back(track(150 + 300 * int64_t(i)));
  hundred.insert(hundred.begin(), ninetyNine.begin(), ninetyNine.end());
  const Case cases[] = {
      {"two tracks of four seconds", {track(150), track(450)}, 750, S_OK},
      {"the last track a sector short", {track(150), track(450)}, 749, kDiscE_NotRedBook},
      {"the first ends at the second's gap", {track(150), track(500, 449)}, 900, kDiscE_NotRedBook},
      {"a gap after four seconds", {track(150), track(500, 450)}, 900, S_OK},
      {"99 tracks", ninetyNine, 150 + 300 * 99, S_OK},
      {"100 tracks", hundred, 150 + 300 * 100, kDiscE_NotRedBook},
  };
  for (const Case& c : cases) EXPECT_EQ(DaoxBurn_CheckRedBook(c.layout, c.sectors), c.expected) << c.name;
}

// A second track of one second: the strict verification refuses the disc
// before anything is written; without it the disc is burned.
TEST_F(DaoxBurnOnImage, StrictRedBookRefusesAShortTrackBeforeWriting) {
  for (const uint32_t strict : {1u, 0u}) {
    SCOPED_TRACE(strict ? "strict" : "not strict");
    const std::wstring folder = FreshFolder(strict ? L"red book strict" : L"red book loose");
    RampReader reader(7 * 44100);
    block_.reader = &reader;
    block_.strictRedBook = strict;
    CountingProgress progress;
    EXPECT_EQ(DaoxBurn_Run(&block_, folder, &progress), strict ? kDiscE_NotRedBook : S_OK);
    EXPECT_EQ(Exists(ImageRecorder_DiscFile(folder, kImageRecorderCue)), !strict);
    EXPECT_FALSE(Exists(ImageRecorder_DiscFile(folder, kImageRecorderBin) + L".writing~"));
    EXPECT_EQ(ImageRecorder_ReadState(folder).blank, strict != 0);
  }
}

}  // namespace

// The passes of one burn share the disc's image through the cache file: the
// pass that renders the mix leaves it whole (a test write too), a pass
// after it reads the disc from it without reading the mix, an image of
// another size is made anew, and a pass that fails keeps none.
TEST_F(DaoxBurnOnImage, ThePassesOfABurnShareTheImageThroughItsCache) {
  const int64_t imageBytes = (kSamples + 587) / 588 * kCdBytesPerSector;
  const struct {
    const wchar_t* name;
    std::string cachedBefore;  // "": none
    int failAtPercent;
    HRESULT result;
  } kCases[] = {
      {L"cache none", "", 0, S_OK},
      {L"cache another size", std::string(5000, 'x'), 0, S_OK},
      {L"cache fails", "", 50, kDiscE_WriteFailed},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
    const std::wstring folder = FreshFolder(c.name);
    const std::wstring cachePath = folder + L"\\daotemp.dat";
    DeleteFileW(cachePath.c_str());
    if (!c.cachedBefore.empty()) std::ofstream(cachePath.c_str(), std::ios::binary) << c.cachedBefore;
    ImageRecorderState state{ImageDisc::kCdR, true, kImageRecorderDefaultSectors, c.failAtPercent};
    ASSERT_EQ(ImageRecorder_WriteState(folder, state), S_OK);
    block_.imageCachePath = cachePath.c_str();
    block_.testWrite = TRUE;
    RampReader test(kSamples);
    block_.reader = &test;
    EXPECT_EQ(DaoxBurn_Run(&block_, folder, nullptr), c.result);
    EXPECT_FALSE(Exists(cachePath + L".writing~"));
    if (FAILED(c.result)) {
      EXPECT_EQ(Exists(cachePath), !c.cachedBefore.empty()) << "a failed pass keeps no image";
      continue;
    }
    const std::string cached = ReadAll(cachePath);
    ASSERT_EQ(int64_t(cached.size()), imageBytes) << "the test's pass left the whole image";
    // The burn after the test: the disc is the cached image, the mix unread.
    block_.testWrite = FALSE;
    RampReader burn(kSamples);
    block_.reader = &burn;
    ASSERT_EQ(DaoxBurn_Run(&block_, folder, nullptr), S_OK);
    EXPECT_EQ(burn.SamplesRead(), 0) << "the burn read the mix again";
    const std::string bin = ReadAll(ImageRecorder_DiscFile(folder, kImageRecorderBin));
    EXPECT_TRUE(bin == cached) << "the disc is not the image the test read";
    const auto* samples = reinterpret_cast<const int16_t*>(bin.data());
    EXPECT_EQ(samples[2 * 1000], 1000);
    EXPECT_EQ(samples[2 * 1000 + 1], -1000);
  }
  block_.imageCachePath = nullptr;
}
