// Line-21 captions: the extraction's pairs of both fields against ffmpeg's
// decode of the same NTSC video, and the SCC side file the extraction job writes and reads
// back as caption markers. (The line decoder's own cases are in
// captions/tests.)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kernel/fileio/qzfileiomgr.h"
#include "media/captionextract.h"
#include "captions/files/captionrows.h"
#include "captions/files/sccreader.h"
#include "media/medialist.h"
#include "media/mediamarkers.h"
#include "media/tests/heldjobs.h"

namespace {

constexpr double kNtscRate = 30000.0 / 1001.0;

// Cuts each wide character down to one char, which keeps ASCII intact. It is used only for the
// text of failure messages, so nothing is compared through it.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::wstring FixtureFolder() {
  wchar_t dir[MAX_PATH] = {};
  // An unset variable makes the call return 0, and the empty string that follows is what SetUp
  // takes as the sign to skip.
  if (!GetEnvironmentVariableW(L"TAVRO_READER_FIXTURES", dir, MAX_PATH)) return {};
  return dir;
}

// ffmpeg's pairs of one field's row (1 or 2), one "frame pair" line each.
std::vector<std::pair<int64_t, uint16_t>> PeerPairs(const std::wstring& folder, int field) {
  std::vector<std::pair<int64_t, uint16_t>> pairs;
  FILE* in = _wfopen((folder + L"\\line21_field" + std::to_wstring(field) + L".txt").c_str(), L"r");
  // A file that can't be opened gives an empty list, which the caller sees as a wrong pair count
  // rather than as an error of its own.
  if (!in) return pairs;
  long long frame = 0;
  // The second column is read as hexadecimal. Reading ends at the first line that doesn't hold
  // both values, so a malformed line shortens the list.
  unsigned word = 0;
  while (std::fscanf(in, "%lld %x", &frame, &word) == 2) pairs.emplace_back(frame, static_cast<uint16_t>(word));
  std::fclose(in);
  return pairs;
}

// The fixture video through the file readers.
class Line21VideoTest : public ::testing::Test {
 protected:
  // The skip comes before the manager is created, so a machine without the fixtures changes no
  // global state. The earlier instance is fetched before ours replaces it, because TearDown has to
  // put it back.
  void SetUp() override {
    folder_ = FixtureFolder();
    if (folder_.empty()) GTEST_SKIP() << "TAVRO_READER_FIXTURES is not set";
    ASSERT_EQ(QzFileIOMgr_Create(0, &manager_), S_OK);
    if (FAILED(QzFileIOMgr_GetInstance(&previous_))) previous_ = nullptr;
    QzFileIOMgr_SetInstance(manager_);
  }
  void TearDown() override {
    // TearDown runs after a skipped or failed SetUp too; a null manager means there is nothing to
    // restore.
    if (!manager_) return;
    // The earlier manager goes back in before ours is shut down, so the global pointer doesn't
    // refer to a manager that is closing.
    QzFileIOMgr_SetInstance(previous_);
    if (previous_) previous_->Release();
    manager_->Shutdown();
    manager_->Release();
  }
  std::wstring folder_;
  IQzFileIOMgrForApp* manager_ = nullptr;

 private:
  IQzFileIOMgrForApp* previous_ = nullptr;
};

// Builds one side file from the video and a second from ffmpeg's pairs, compares them byte for
// byte, then parses the extracted one back into captions. The comparison covers the pairs and
// their frames, the parse covers what they mean.
TEST_F(Line21VideoTest, ExtractedPairsAreThePeersAndReadBackAsTheCaption) {
  const auto peer1 = PeerPairs(folder_, 1), peer2 = PeerPairs(folder_, 2);
  ASSERT_EQ(peer1.size(), 30u);
  ASSERT_EQ(peer2.size(), 30u);
  IQzReadFile* file = nullptr;
  ASSERT_EQ(manager_->OpenFile((folder_ + L"\\line21.avi").c_str(), &file, 0), S_OK);
  IQzReadStream* base = nullptr;
  ASSERT_EQ(file->OpenStream(&base, QZSTREAM_VIDEO, 0, 0, nullptr), S_OK);
  IQzReadVideoStream* video = nullptr;
  ASSERT_EQ(base->QueryInterface(IID_IQzReadVideoStream, reinterpret_cast<void**>(&video)), S_OK);
  int64_t frames = 0;
  video->GetFrameCount(&frames);
  ASSERT_EQ(frames, 30);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring ours = std::wstring(temp) + L"tavro_line21_ours_" + std::to_wstring(GetCurrentProcessId()) + L".scc";
  const std::wstring theirs = ours + L".peer.scc";
  bool captions = false;
  {
    CCLib::CaptionSideFile side;
    ASSERT_EQ(side.Open(ours.c_str(), kNtscRate), S_OK);
    ASSERT_EQ(Line21_ExtractCaptions(video, frames, 0, nullptr, nullptr, &side, &captions), S_OK);
    ASSERT_EQ(side.Commit(), S_OK);
  }
  EXPECT_TRUE(captions);
  // The same file made from ffmpeg's pairs.
  {
    CCLib::CaptionSideFile side;
    ASSERT_EQ(side.Open(theirs.c_str(), kNtscRate), S_OK);
    // The two fields are interleaved, field 1 and then field 2 for each index, instead of writing
    // one field after the other. Both lists were checked to hold 30 entries, so one index serves
    // both.
    for (size_t i = 0; i < peer1.size(); ++i) {
      for (const auto& [peer, tag] : {std::pair{&peer1, CCLib::kTagCea608Field1}, {&peer2, CCLib::kTagCea608Field2}}) {
        const auto& [frame, word] = (*peer)[i];
        // The high byte is the first of the pair on the line: a word of 0x9420 is added as 0x94,
        // 0x20.
        const uint8_t pair[2] = {uint8_t(word >> 8), uint8_t(word & 0xFF)};
        ASSERT_EQ(side.AddFrame(frame, tag, pair, 2), S_OK);
      }
    }
    ASSERT_EQ(side.Commit(), S_OK);
  }
  // Opened in binary so that line ends are compared as written. A file that can't be opened reads
  // as an empty string.
  auto text = [](const std::wstring& path) {
    std::string s;
    if (FILE* in = _wfopen(path.c_str(), L"rb")) {
      char buffer[4096];
      for (size_t n; (n = fread(buffer, 1, sizeof(buffer), in)) > 0;) s.append(buffer, n);
      fclose(in);
    }
    return s;
  };
  const std::string scc = text(ours);
  EXPECT_EQ(scc, text(theirs));
  // Both texts are in memory by now, so the files can go before the remaining checks, which work
  // on scc.
  DeleteFileW(ours.c_str());
  DeleteFileW(theirs.c_str());
  // Read back as the program reads side files: "HELLO" on CC1 (the field-1
  // row), "WORLD" on CC3 (the field-2 row), in the order they start.
  std::vector<std::pair<std::wstring, uint32_t>> read;
  CCLib::CaptionReader reader;
  reader.frameRate = kNtscRate;
  reader.user = &read;
  // The callback owns each record and frees it, also when the record has no plain text and is left
  // out of the list.
  reader.callback = [](CCLib::CaptionData* record, void* user) -> HRESULT {
    const std::wstring rows = CCLib::CaptionRecord_PlainRows(*record);
    if (!rows.empty())
      static_cast<std::vector<std::pair<std::wstring, uint32_t>>*>(user)->emplace_back(rows, record->channel);
    free(record);
    return S_OK;
  };
  ASSERT_EQ(CCLib::CaptionReader_ReadScc(reader, {reinterpret_cast<const uint8_t*>(scc.data()), scc.size()}), S_OK);
  ASSERT_EQ(read.size(), 2u) << scc;
  // The channel counts from zero: 0 is CC1 and 2 is CC3.
  EXPECT_EQ(read[0], std::pair(std::wstring(L"HELLO"), 0u));
  EXPECT_EQ(read[1], std::pair(std::wstring(L"WORLD"), 2u));
  // Cancelled in the full pass: nothing is kept.
  CCLib::CaptionSideFile cancelled;
  ASSERT_EQ(cancelled.Open(ours.c_str(), kNtscRate), S_OK);
  // The progress callback answers TRUE on its first call, which ends the extraction with the
  // cancel code. Commit is not called for this side file.
  EXPECT_EQ(Line21_ExtractCaptions(video, frames, 0, [](void*, int) { return TRUE; }, nullptr, &cancelled, &captions),
            QZ_E_CANCELLED);
  video->Release();
  base->Release();
  file->Release();
}

// Follows a media from its first read without captions, through the queued extraction, to a read
// that is answered from the side file.
TEST_F(Line21VideoTest, TheMediaGetsItsCaptionsFromAnExtractionJob) {
  // HeldJobs keeps queued jobs until RunAll, so the state between asking for captions and having
  // them can be checked without timing.
  HeldJobs jobs;
  MediaServices_SetJobs(&jobs);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // Works on a copy because the job writes its side file next to the media, as the copy's full
  // name plus ".scc"; the fixture folder stays as it was.
  const std::wstring copy = std::wstring(temp) + L"tavro_line21_" + std::to_wstring(GetCurrentProcessId()) + L".avi";
  ASSERT_TRUE(CopyFileW((folder_ + L"\\line21.avi").c_str(), copy.c_str(), FALSE));
  QZMEDIA* media = nullptr;
  int added = 0;
  ASSERT_EQ(MediaList_GetGlobal()->FindOrCreate(copy.c_str(), nullptr, &media, 0, &added, 0), S_OK);
  MediaList_GetGlobal()->AddRef(media, 1);
  MediaMarkerList markers;
  // This read finds no side file, so it returns no markers and queues the extraction as a side
  // effect.
  media->ReadMediaMarkers(&markers, TRUE);
  EXPECT_TRUE(markers.empty());
  ASSERT_EQ(jobs.jobs.size(), 1u);
  media->ReadMediaMarkers(&markers, TRUE);
  EXPECT_EQ(jobs.jobs.size(), 1u);  // one extraction at a time
  jobs.RunAll();
  // The finished job flags the media as changed, and the next read picks up the new side file.
  EXPECT_TRUE(media->flags & QZMEDIA_F_CHANGED);
  ASSERT_EQ(media->ReadMediaMarkers(&markers, TRUE), S_OK);
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0].name, L"HELLO");
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(markers[0].comment.rfind(L"608CC1:", 0), 0u) << Narrow(markers[0].comment);
  EXPECT_EQ(markers[1].name, L"WORLD");
  EXPECT_EQ(markers[1].comment.rfind(L"608CC3:", 0), 0u) << Narrow(markers[1].comment);
  EXPECT_TRUE(jobs.jobs.empty());  // the side file answers now
  MediaList_GetGlobal()->Release(media);
  MediaList_GetGlobal()->Clear();
  // jobs is a local object, so the global pointer to it is cleared before the test returns.
  MediaServices_SetJobs(nullptr);
  DeleteFileW((copy + L".scc").c_str());
  DeleteFileW(copy.c_str());
}

TEST(Line21Video, OnlyNtscSizedVideoQualifies) {
  // Width, height and rate must all fit. An exact 30.0 is refused although it is only 0.1 percent
  // away from 30000/1001, and 484 lines are refused where 486 pass.
  const struct {
    int32_t width, height;
    double rate;
    bool qualifies;
  } cases[] = {{720, 486, kNtscRate, true}, {720, 575, kNtscRate, true}, {720, 484, kNtscRate, false},
               {720, 480, 25.0, false},     {704, 486, kNtscRate, false}, {720, 486, 30.0, false}};
  for (const auto& c : cases)
    EXPECT_EQ(Line21_VideoQualifies(c.width, c.height, c.rate), c.qualifies) << c.width << "x" << c.height << " " << c.rate;
}

}  // namespace
