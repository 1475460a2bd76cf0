// Make Movie's disc pages with the MPEG-2 encoder and the DVD multiplexer
// installed, as the program runs: a Blu-ray disc's video stream is rendered
// beside its sound and both are handed to the authoring application; the
// video stream's pictures are walked by the MPEG video reader (which
// ffmpeg's streams check, disc/mpeg). A DVD's video stream is a DVD video
// object: a navigation pack at the head of each group of 15 pictures (the
// project's NTSC rate) as the disc library's packet readers take it, and its
// pictures through the program-stream reader.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "disc/mpeg/dvdmultiplexer.h"
#include "disc/mpeg/navigationpackets.h"
#include "disc/mpeg/openstreams.h"
#include "disc/mpeg/videostreamreader.h"
#include "kernel/fileio/dvdmuxservice.h"
#include "framework/appprefs.h"
#include "kernel/fileio/mpeg2codecservice.h"
#include "kernel/vocabulary/commandids.h"
#include "model/video/videocontext.h"
#include "mpeg2/filecodecservice.h"
#include "render/makemovie/renderwizcontrols.h"
#include "render/makemovie/renderwizpaths.h"
#include "render/makemovie/renderwizrender.h"
#include "render/makemovie/tests/wizardfixture.h"

namespace wizardtest {
namespace {

constexpr wchar_t kAuthoringKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\dvdtessary50.exe";

class WizardDiscVideo : public WizardTest {
 protected:
  // This test program stands in for the authoring application the disc pages look for.
  void RegisterAuthoring() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAuthoringKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(self),
                   static_cast<DWORD>((lstrlenW(self) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  void SetUp() override {
    WizardTest::SetUp();
    previous_ = QzFio_GetMpeg2CodecService();
    previousMux_ = QzFio_GetDvdMuxService();
    QzFio_InstallMpeg2Codec(Mpeg2_FileCodecService());
    QzFio_InstallDvdMux(DiscMpeg_DvdMuxService());
  }
  void CheckDvdVideoObject(double rate, int pictures, bool pulldown, const wchar_t* peerName = nullptr);
  void TearDown() override {
    QzFio_InstallDvdMux(previousMux_);
    QzFio_InstallMpeg2Codec(previous_);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kAuthoringKey);
    WizardTest::TearDown();
  }

 private:
  IQzMpeg2CodecService* previous_ = nullptr;
  IQzDvdMuxService* previousMux_ = nullptr;
};

TEST_F(WizardDiscVideo, ABluRayDiscsVideoStreamIsRenderedWithItsSound) {
  ASSERT_NO_FATAL_FAILURE(Content(1.0, true));
  ASSERT_NO_FATAL_FAILURE(RegisterAuthoring());
  wchar_t self[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  g_appPrefs.makeMovie.lastTarget = kRenderWizBluRay;
  std::wstring video, audio;
  WizardScript script({
      OnPage(IDD_RENDERWIZ_DEST),
      SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_BURNDISC),
      SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_DVD),
      Do([&](CRenderWizSheet*, HWND window) {
        HWND page = PropSheet_GetCurrentPageHwnd(window);
        video = TextOf(GetDlgItem(page, IDC_DVD_VIDEO));
        audio = TextOf(GetDlgItem(page, IDC_DVD_AUDIO));
      }),
      SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_FINISH),
      ClickOnPage(IDC_FINISH_SEND),
      SheetButton(kSheetFinish),
  });
  Send(CMD_FILE_MAKE_MOVIE);
  ASSERT_TRUE(script.Finished() && !script.GaveUp());
  for (const std::wstring& box : boxes) ADD_FAILURE() << Narrow(box);
  EXPECT_EQ(video, outFolder + L"\\Untitled.m2v");
  EXPECT_GT(RenderWiz_FileSize(audio.c_str()), 44u);
  ASSERT_EQ(host->started.size(), 1u);
  EXPECT_EQ(host->started[0].second, L"/vms(bd, video=\"" + video + L"\", audio=\"" + audio + L"\")");

  CQzMpegReadBitStream* file = nullptr;
  ASSERT_EQ(Mpeg_OpenReadBitStream(video.c_str(), &file), S_OK);
  auto* reader = new CQzMpegVideoStreamReader(file, 0x1E0, CQzMpegStreamReader::kNoEnd);
  ASSERT_EQ(reader->ScanVideoHeaders(), S_OK);
  EXPECT_TRUE(reader->IsMpeg2());
  EXPECT_EQ(reader->Height(), 1080u);
  int pictures = 0;
  MpegPictureFound found;
  HRESULT hr = S_OK;
  while (SUCCEEDED(hr = reader->NextPicture(&found))) {
    ++pictures;
    EXPECT_EQ(found.codingType, 1u);
  }
  EXPECT_EQ(hr, MPEG_E_END_OF_DATA);
  // One second of the project at the Blu-ray template's rate.
  EXPECT_NEAR(pictures, reader->FrameRate(), 1.0);
  reader->Release();
}

// The DVD page's video stream alone (no AC-3 encoder here) of one second
// of the project at `rate`: its navigation packs as the disc library's
// packet readers take them, and its pictures through the program-stream
// reader: their count, the fields each shows and the units of 15.
// With `peerName` the stream is left for the host's peer check
// (makemovie_peer_check.sh) under that name, beside NAME.pulldown.
void WizardDiscVideo::CheckDvdVideoObject(double rate, int pictures, bool pulldown, const wchar_t* peerName) {
  ASSERT_NO_FATAL_FAILURE(Content(1.0, true));
  ASSERT_EQ(Project_SetVideoFormat(project, Project_GetActiveVideoContext(project, FALSE), 0, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, rate),
            S_OK);
  ASSERT_NO_FATAL_FAILURE(RegisterAuthoring());
  g_appPrefs.makeMovie.lastTarget = kRenderWizDvd;
  std::wstring video;
  WizardScript script({
      OnPage(IDD_RENDERWIZ_DEST),
      SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_BURNDISC),
      SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_DVD),
      Do([&](CRenderWizSheet*, HWND window) {
        HWND page = PropSheet_GetCurrentPageHwnd(window);
        video = TextOf(GetDlgItem(page, IDC_DVD_VIDEO));
        SetWindowTextW(GetDlgItem(page, IDC_DVD_AUDIO), L"");
      }),
      SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_FINISH),
      SheetButton(IDCANCEL),
  });
  Send(CMD_FILE_MAKE_MOVIE);
  ASSERT_TRUE(script.Finished() && !script.GaveUp());
  for (const std::wstring& box : boxes) ADD_FAILURE() << Narrow(box);
  EXPECT_EQ(video, outFolder + L"\\Untitled.mpg");

  HANDLE file = CreateFileW(video.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  std::vector<uint8_t> bytes(GetFileSize(file, nullptr));
  DWORD read = 0;
  ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
  CloseHandle(file);
  ASSERT_EQ(bytes.size() % kDvdPackBytes, 0u);
  std::vector<size_t> units;
  for (size_t s = 0; s < bytes.size() / kDvdPackBytes; ++s) {
    const uint8_t* p = bytes.data() + s * kDvdPackBytes;
    ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA) << "sector " << s;
    if (p[17] != 0xBB) continue;
    auto dsiIn = std::make_unique<CQzMpegReadMemoryStream>(p + 1031, kMpegDsiBytes);
    MPEG_DSI_PACKET dsi;
    ASSERT_EQ(Mpeg_ReadDsi(dsiIn.get(), &dsi), S_OK);
    EXPECT_EQ(dsi.packAddress, s);
    if (!units.empty()) EXPECT_EQ(dsi.search[21], (s - units.back()) | 0x80000000u) << "sector " << s;
    units.push_back(s);
  }
  ASSERT_FALSE(units.empty());
  EXPECT_EQ(units.front(), 0u);

  CQzMpegVideoStreamReader* reader = nullptr;
  ASSERT_EQ(Mpeg_OpenVideo(video.c_str(), &reader, 0, false), S_OK);
  EXPECT_EQ(reader->Height(), 480u);
  // A DVD shows NTSC pictures, film among them, at 30,000/1,001 frames a second.
  EXPECT_NEAR(reader->FrameRate(), 30000.0 / 1001.0, 1e-9);
  std::vector<uint32_t> fields;
  MpegPictureFound found;
  while (SUCCEEDED(reader->NextPicture(&found))) fields.push_back(found.fields);
  reader->Release();
  EXPECT_NEAR(double(fields.size()), pictures, 1);
  for (size_t f = 0; f < fields.size(); ++f)
    EXPECT_EQ(fields[f], pulldown && f % 2 == 0 ? 3u : 2u) << "picture " << f;
  EXPECT_EQ(units.size(), (fields.size() + 14) / 15);
  const std::wstring peer = PeerFolder();
  if (peerName && !peer.empty()) {
    const std::wstring name = peer + L"\\" + peerName;
    EXPECT_TRUE(CopyFileW(video.c_str(), (name + L".mpg").c_str(), FALSE));
    EXPECT_TRUE(RenderWiz_WriteFile(name + L".pulldown", std::to_string(fields.size()) + "\n"));
  }
}

TEST_F(WizardDiscVideo, ADvdsVideoStreamIsADvdVideoObject) { CheckDvdVideoObject(30000.0 / 1001.0, 30, false); }

// Film (a project at 23.976 fps takes the disc video table's 24p row) is
// coded as a DVD holds it: 24,000/1,001 pictures a second, shown through
// 3:2 pulldown for three fields and two in turn.
TEST_F(WizardDiscVideo, ADvdsFilmIsShownThroughPulldownForThePeer) {
  CheckDvdVideoObject(24000.0 / 1001.0, 24, true, L"DvdFilm");
}

}  // namespace
}  // namespace wizardtest
