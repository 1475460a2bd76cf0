// Captions from a caption text stream: each frame's packets give their
// pair of each field to the caption side file, CEA-708 data are passed over, damaged packets are refused, and a record with such a stream gets
// its captions through the extraction job.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kernel/fileio/qztextstreamface.h"
#include "captions/streams/captiontext.h"
#include "media/mediajobs.h"
#include "media/medialist.h"
#include "media/mediamarkers.h"
#include "media/mediarecord.h"
#include "media/tests/heldjobs.h"

namespace {

struct Packet {
  DWORD tag;
  std::vector<uint8_t> data;
  uint32_t statedSize = UINT32_MAX;  // the header's size when it lies
};

// A caption text stream whose frames carry the given packets.
class FakeCaptionData final : public QzTextStreamFace {
 public:
  explicit FakeCaptionData(std::map<int64_t, std::vector<Packet>> frames) : frames_(std::move(frames)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IQzReadStream && iid != IID_IQzReadTextStream) return E_NOINTERFACE;
    *out = static_cast<IQzReadTextStream*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE ReadCaptionBytes(IStream* packets, int64_t frame, uint32_t, int64_t* frameOut,
                                             QzCaptionReadInfo*) override {
    if (frameOut) *frameOut = frame;
    LARGE_INTEGER zero{};
    packets->Seek(zero, STREAM_SEEK_SET, nullptr);
    auto it = frames_.find(frame);
    if (it == frames_.end()) return S_OK;
    for (const Packet& p : it->second) {
      const CaptionPacketHeader header{p.tag, p.statedSize == UINT32_MAX ? uint32_t(p.data.size()) : p.statedSize};
      ULONG written = 0;
      packets->Write(&header, sizeof(header), &written);
      if (!p.data.empty()) packets->Write(p.data.data(), ULONG(p.data.size()), &written);
    }
    return S_OK;
  }

 private:
  ~FakeCaptionData() override = default;
  ULONG refs_ = 1;
  std::map<int64_t, std::vector<Packet>> frames_;
};

// "HELLO" as a pop-on caption on CC1, control codes sent twice: frames 1 to
// 7; with `cc3`, "HI" on CC3 (field 2) from frame 0 to 4, which the
// segmenter finishes after the CC1 caption.
std::map<int64_t, std::vector<Packet>> Hello(bool cc3 = false) {
  const uint8_t pairs[][2] = {{0x94, 0x20}, {0x94, 0x20}, {0xc8, 0x45}, {0x4c, 0x4c},
                              {0x4f, 0x80}, {0x94, 0x2f}, {0x94, 0x2f}};
  const uint8_t third[][2] = {{0x15, 0x20}, {0x15, 0x20}, {0xc8, 0x49}, {0x15, 0x2f}, {0x15, 0x2f}};
  std::map<int64_t, std::vector<Packet>> frames;
  for (int i = 0; i < 7; ++i) {
    frames[i + 1].push_back({kCaptionTagField1, {pairs[i][0], pairs[i][1]}});
    frames[i + 1].push_back({0x64383037 /* "708d" */, {1, 2, 3, 4, 5}});
  }
  for (int i = 0; cc3 && i < 5; ++i) frames[i].push_back({kCaptionTagField2, {third[i][0], third[i][1]}});
  return frames;
}

// The extraction into a side file; `scc` is the committed file's text.
HRESULT Extract(std::map<int64_t, std::vector<Packet>> frames, int64_t count, std::string* scc, bool* captions) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path = std::wstring(temp) + L"tavro_captext_side_" + std::to_wstring(GetCurrentProcessId()) + L".scc";
  DeleteFileW(path.c_str());
  auto* data = new FakeCaptionData(std::move(frames));
  CCLib::CaptionSideFile file;
  HRESULT hr = file.Open(path.c_str(), 30000.0 / 1001.0);
  if (SUCCEEDED(hr)) hr = CaptionText_ExtractCaptions(data, count, nullptr, nullptr, &file, captions);
  data->Release();
  if (hr == S_OK) hr = file.Commit();
  scc->clear();
  if (FILE* in = _wfopen(path.c_str(), L"rb")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), in)) > 0;) scc->append(buffer, n);
    fclose(in);
  }
  DeleteFileW(path.c_str());
  return hr;
}

}  // namespace

TEST(CaptionTextTest, ThePairsOfEachFrameBecomeTheSccLinesInTheOrderTheyStart) {
  std::string scc;
  bool captions = false;
  ASSERT_EQ(Extract(Hello(), 30, &scc, &captions), S_OK);
  EXPECT_TRUE(captions);
  EXPECT_EQ(scc, "Scenarist_SCC V1.0\r\n\r\n00:00:00;01\t9420 9420 c845 4c4c 4f80 942f 942f\r\n");
  // The second field's caption (CC3) has its own line, before the CC1 one
  // that starts after it.
  ASSERT_EQ(Extract(Hello(true), 30, &scc, &captions), S_OK);
  EXPECT_EQ(scc,
            "Scenarist_SCC V1.0\r\n\r\n00:00:00;00\t1520 1520 c849 152f 152f\r\n"
            "\r\n00:00:00;01\t9420 9420 c845 4c4c 4f80 942f 942f\r\n");
  ASSERT_EQ(Extract({}, 30, &scc, &captions), S_FALSE);  // no frame carries any
  EXPECT_FALSE(captions);
  EXPECT_EQ(scc, "");  // and no side file is left
}

TEST(CaptionTextTest, DamagedPacketsAreRefused) {
  const struct {
    const char* what;
    Packet packet;
    HRESULT result;
  } cases[] = {{"larger than a frame holds", {kCaptionTagField1, std::vector<uint8_t>(4002, 0x80)}, E_FAIL},
               {"data cut short", {kCaptionTagField1, {0x94, 0x20}, 40}, E_FAIL},
               {"an odd number of bytes", {kCaptionTagField1, {0x94, 0x20, 0x94}}, E_UNEXPECTED}};
  for (const auto& c : cases) {
    std::string scc = "left";
    bool captions = true;
    EXPECT_EQ(Extract({{3, {c.packet}}}, 10, &scc, &captions), c.result) << c.what;
    EXPECT_FALSE(captions) << c.what;
  }
  // Random packets: an answer for each, never an overrun.
  for (uint32_t seed : {3u, 7u, 11u, 19u, 23u, 42u, 77u, 101u}) {
    std::mt19937 random(seed);
    std::map<int64_t, std::vector<Packet>> frames;
    for (int f = 0; f < 8; ++f) {
      const DWORD tags[] = {kCaptionTagField1, kCaptionTagField2, DWORD(random())};
      Packet p{tags[random() % 3], std::vector<uint8_t>(random() % 9)};
      for (uint8_t& b : p.data) b = uint8_t(random());
      if (random() % 3 == 0) p.statedSize = random() % 6000;
      frames[f].push_back(p);
    }
    std::string scc;
    bool captions = false;
    const HRESULT hr = Extract(frames, 8, &scc, &captions);
    EXPECT_TRUE(hr == S_OK || hr == S_FALSE || hr == E_FAIL || hr == E_UNEXPECTED) << "seed " << seed;
  }
}

TEST(CaptionTextTest, ARecordWithACaptionTextStreamGetsItsCaptionsFromTheJob) {
  HeldJobs jobs;
  MediaServices_SetJobs(&jobs);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path = std::wstring(temp) + L"tavro_captext_" + std::to_wstring(GetCurrentProcessId()) + L".mxf";
  DeleteFileW((path + L".scc").c_str());
  QZMEDIA* media = Media_Create(path.c_str());
  ASSERT_NE(media, nullptr);
  ASSERT_EQ(MediaList_GetGlobal()->AddRef(media, 1), S_OK);
  MediaStream* text = media->AddStream(kMediaStreamText, 10000000);  // one second
  ASSERT_NE(text, nullptr);
  text->typedInterface = new FakeCaptionData(Hello());
  MediaMarkerList markers;
  media->ReadMediaMarkers(&markers, TRUE);
  EXPECT_TRUE(markers.empty());
  ASSERT_EQ(jobs.jobs.size(), 1u);
  jobs.RunAll();
  ASSERT_EQ(media->ReadMediaMarkers(&markers, TRUE), S_OK);
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].name, L"HELLO");
  EXPECT_TRUE(jobs.jobs.empty());
  MediaList_GetGlobal()->Release(media);
  MediaList_GetGlobal()->Clear();
  MediaServices_SetJobs(nullptr);
  DeleteFileW((path + L".scc").c_str());
}
