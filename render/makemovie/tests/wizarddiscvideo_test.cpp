// Make Movie's disc pages with the MPEG-2 encoder installed, as the program
// runs: a Blu-ray disc's video stream is rendered beside its sound and both
// are handed to the authoring application; the video stream's pictures are
// walked by the MPEG video reader (which ffmpeg's streams check, disc/mpeg).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disc/mpeg/videostreamreader.h"
#include "framework/appprefs.h"
#include "kernel/fileio/mpeg2codecservice.h"
#include "kernel/vocabulary/commandids.h"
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
  void SetUp() override {
    WizardTest::SetUp();
    previous_ = QzFio_GetMpeg2CodecService();
    QzFio_InstallMpeg2Codec(Mpeg2_FileCodecService());
  }
  void TearDown() override {
    QzFio_InstallMpeg2Codec(previous_);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kAuthoringKey);
    WizardTest::TearDown();
  }

 private:
  IQzMpeg2CodecService* previous_ = nullptr;
};

TEST_F(WizardDiscVideo, ABluRayDiscsVideoStreamIsRenderedWithItsSound) {
  ASSERT_NO_FATAL_FAILURE(Content(1.0, true));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAuthoringKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  wchar_t self[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(self),
                 static_cast<DWORD>((lstrlenW(self) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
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

}  // namespace
}  // namespace wizardtest
