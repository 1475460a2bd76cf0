// The wizard's targets rendered through the render job: a file on the hard
// disk in a wave and a DV format, at the size the page estimated; a web page
// with its viewer page; an e-mail of a movie that exists (the mail goes to
// the publishing component, which this program lacks); the handheld
// device's page on the cards it finds; the disc streams handed to the
// authoring application. With TAVRO_MAKEMOVIE_PEER_DIR set, the movies and
// pages go there for ffprobe and python's html.parser.
#include <gtest/gtest.h>

#include <dbt.h>
#include <shlobj.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/fileio/qzsummary.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/projectaccessors.h"
#include "render/makemovie/renderwizcontrols.h"
#include "render/makemovie/renderwizkinto.h"
#include "render/makemovie/renderwizpaths.h"
#include "render/makemovie/renderwizrender.h"
#include "render/makemovie/tests/wizardfixture.h"

namespace wizardtest {
namespace {

constexpr wchar_t kAppPathsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\dvdtessary50.exe";

HWND Page(HWND window) { return PropSheet_GetCurrentPageHwnd(window); }

std::wstring Wide(const char* text) { return std::wstring(text, text + strlen(text)); }

void CopyForThePeer(const std::wstring& file, const std::wstring& name) {
  const std::wstring peer = PeerFolder();
  if (!peer.empty()) CopyFileW(file.c_str(), (peer + L"\\" + name).c_str(), FALSE);
}

void WriteForThePeer(const std::wstring& name, const std::string& text) {
  const std::wstring peer = PeerFolder();
  if (!peer.empty()) RenderWiz_WriteFile(peer + L"\\" + name, text);
}

class WizardTargets : public WizardTest {
 protected:
  // Make Movie to the hard disk in the format and template; the estimate the
  // page showed and the movie the finished page names.
  void RenderToFile(const wchar_t* format, const wchar_t* templateName, const char* peerName) {
    uint64_t estimate = 0;
    std::wstring finishedMovie, shownSize;
    WizardScript script({
        OnPage(IDD_RENDERWIZ_DEST),
        ClickOnPage(IDC_DEST_HARDDISK),
        SheetButton(kSheetNext),
        OnPage(IDD_RENDERWIZ_RENDER),
        [&](CRenderWizSheet*, HWND window) {
          return ChooseEntry(Page(window), IDC_RENDER_FORMAT, format) &&
                 ChooseEntry(Page(window), IDC_RENDER_TEMPLATE, templateName);
        },
        Do([&](CRenderWizSheet* sheet, HWND window) {
          estimate = sheet->State().size;
          shownSize = TextOf(GetDlgItem(Page(window), IDC_RENDER_SIZE));
        }),
        SheetButton(kSheetNext),
        OnPage(IDD_RENDERWIZ_FINISH),
        Do([&](CRenderWizSheet*, HWND window) { finishedMovie = TextOf(GetDlgItem(Page(window), IDC_FINISH_MOVIE)); }),
        ClickOnPage(IDC_FINISH_BROWSE),
        SheetButton(kSheetFinish),
    });
    Send(CMD_FILE_MAKE_MOVIE);
    ASSERT_TRUE(script.Finished() && !script.GaveUp());
    for (const std::wstring& box : boxes) ADD_FAILURE() << Narrow(box);
    ASSERT_FALSE(finishedMovie.empty());
    EXPECT_EQ(RenderWiz_FolderOf(finishedMovie), outFolder) << "the render folder";
    const uint64_t made = RenderWiz_FileSize(finishedMovie.c_str());
    ASSERT_GT(made, 0u);
    ASSERT_GT(estimate, 0u);
    EXPECT_FALSE(shownSize.empty());
    EXPECT_LT(std::fabs(double(made) - double(estimate)), 0.2 * double(made)) << made << " made, " << estimate;
    ASSERT_EQ(host->opened.size(), 1u);
    EXPECT_EQ(host->opened[0], outFolder) << "Open the folder opens the movie's folder";
    EXPECT_EQ(g_appPrefs.makeMovie.lastExtension, RenderWiz_ExtensionOf(finishedMovie));
    const std::wstring name = Wide(peerName);
    CopyForThePeer(finishedMovie, name + RenderWiz_ExtensionOf(finishedMovie));
    WriteForThePeer(name + L".movie", "2\n");
  }
};

TEST_F(WizardTargets, AWaveFileIsRenderedAtTheEstimatedSizeForThePeer) {
  ASSERT_NO_FATAL_FAILURE(Content(2.0, false));
  RenderToFile(L"Wave", L"48,000 Hz, 16 Bit, Stereo, PCM", "file_wave");
}

TEST_F(WizardTargets, ADvFileIsRenderedAtTheEstimatedSizeForThePeer) {
  ASSERT_NO_FATAL_FAILURE(Content(2.0, true));
  RenderToFile(L"Video for Windows", L"PAL DV", "file_dv");
}

// The Web Page wizard: the summary, the render, the viewer page beside the
// movie with its banner. The peer parses the page and finds the movie.
TEST_F(WizardTargets, AWebPageNamesTheRenderedMovieForThePeer) {
  ASSERT_NO_FATAL_FAILURE(Content(2.0, true));
  std::wstring movie;
  WizardScript script({
      OnPage(IDD_RENDERWIZ_INFO),
      Do([&](CRenderWizSheet*, HWND window) { Type(GetDlgItem(Page(window), IDC_INFO_TITLE), L"Summer Trip & Sea"); }),
      SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_RENDER),
      [&](CRenderWizSheet*, HWND window) {
        return ChooseEntry(Page(window), IDC_RENDER_FORMAT, L"Video for Windows") &&
               ChooseEntry(Page(window), IDC_RENDER_TEMPLATE, L"PAL DV");
      },
      SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_FINISH),
      Do([&](CRenderWizSheet* sheet, HWND window) {
        movie = sheet->State().moviePath;
        Click(GetDlgItem(Page(window), IDC_FINISH_PLAY));
      }),
      SheetButton(kSheetFinish),
  });
  Send(CMD_FILE_PUBLISH_WEB_PAGE);
  ASSERT_TRUE(script.Finished() && !script.GaveUp());
  for (const std::wstring& box : boxes) ADD_FAILURE() << Narrow(box);
  const std::wstring page = RenderWiz_FolderOf(movie) + L"\\Untitled_avi.htm";
  ASSERT_EQ(host->opened.size(), 1u);
  EXPECT_EQ(host->opened[0], page) << "Play opens the page of a web page";
  std::string html;
  ASSERT_TRUE(RenderWiz_ReadFile(page, &html));
  EXPECT_NE(html.find("<title>Summer Trip &amp; Sea</title>"), std::string::npos);
  EXPECT_NE(GetFileAttributesW((RenderWiz_FolderOf(movie) + L"\\movie_banner.gif").c_str()), INVALID_FILE_ATTRIBUTES);
  CopyForThePeer(movie, L"Untitled.avi");
  CopyForThePeer(page, L"Untitled_avi.htm");
  CopyForThePeer(RenderWiz_FolderOf(movie) + L"\\movie_banner.gif", L"movie_banner.gif");
  WriteForThePeer(L"Untitled_avi.page", "Untitled.avi\nSummer Trip & Sea\n");
  WriteForThePeer(L"Untitled.movie", "2\n");
}

// No template of a web format fits a mail of a project with video here, so
// the user mails a movie that exists; a file above 1 MB asks first; without
// the publishing component the mail fails and the page stays.
TEST_F(WizardTargets, TheMailTakesAnExistingMovieAndSaysWhenItCannotBeSent) {
  ASSERT_NO_FATAL_FAILURE(Content(1.0, true));
  QzSummary_SetItem(Project_GetSummaryInfo(project), QzSummaryCode("INAM"), L"Trip");
  const std::wstring exact = outFolder + L"\\exact.avi", larger = outFolder + L"\\larger.avi";
  RenderWiz_WriteFile(exact, std::string(1048576, 'x'));
  RenderWiz_WriteFile(larger, std::string(1048577, 'x'));
  std::wstring description;
  UINT afterFailure = 0;
  bool backOffered = true;
  WizardScript script({
      OnPage(IDD_RENDERWIZ_RENDER),
      Do([&](CRenderWizSheet*, HWND window) { description = TextOf(GetDlgItem(Page(window), IDC_RENDER_DESCRIPTION)); }),
      // One target: the render page offers no way back.
      Do([&](CRenderWizSheet*, HWND window) { backOffered = IsWindowEnabled(GetDlgItem(window, kSheetBack)) != FALSE; }),
      ClickOnPage(IDC_RENDER_EXISTING),
      Do([&](CRenderWizSheet*, HWND window) { Type(GetDlgItem(Page(window), IDC_RENDER_EXISTING_PATH), exact); }),
      SheetButton(kSheetNext),
      Do([&](CRenderWizSheet* sheet, HWND window) {
        afterFailure = CurrentPage(sheet, window);
        host->mailResult = S_OK;
        Type(GetDlgItem(Page(window), IDC_RENDER_EXISTING_PATH), larger);
      }),
      SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_FINISH),
      SheetButton(kSheetFinish),
  });
  Send(CMD_FILE_SEND_BY_EMAIL);
  ASSERT_TRUE(script.Finished() && !script.GaveUp());
  EXPECT_EQ(description, QzGetString(nullptr, 17581));
  EXPECT_FALSE(backOffered);
  EXPECT_EQ(afterFailure, IDD_RENDERWIZ_RENDER);
  ASSERT_EQ(host->mails.size(), 2u);
  EXPECT_EQ(host->mails[0].attachment, exact);
  EXPECT_EQ(host->mails[1].attachment, larger);
  EXPECT_NE(host->mails[1].subject.find(L"Movie"), std::wstring::npos);
  EXPECT_NE(host->mails[1].body.find(L"Trip"), std::wstring::npos);
  EXPECT_EQ(host->renders, 0);
  ASSERT_EQ(boxes.size(), 2u) << "the failed mail, then the size question of the larger file only";
  EXPECT_EQ(boxes[0], QzGetString(nullptr, 17631));
  EXPECT_NE(boxes[1].find(L"1 MB"), std::wstring::npos);
}

// Drives of a test: folders that stand for the roots of removable drives.
class TestDrives : public IRenderWizDrives {
 public:
  std::vector<std::wstring> Roots() override { return roots; }
  UINT Type(const std::wstring&) override { return DRIVE_REMOVABLE; }
  bool HasFreeSpace(const std::wstring&) override { return true; }
  std::vector<std::wstring> roots;
};

// The handheld page finds the card plugged in while it shows; the device's
// movies are MP4, whose encoder this machine lacks: the page says so and stays.
TEST_F(WizardTargets, TheHandheldPageFindsACardAndTheMovieNeedsItsEncoder) {
  ASSERT_NO_FATAL_FAILURE(Content(1.0, true));
  TestDrives drives;
  IRenderWizDrives* previous = RenderWizKinto_InstallDrives(&drives);
  const std::wstring card = outFolder + L"\\card";
  SHCreateDirectoryExW(nullptr, (card + L"\\VIDEO").c_str(), nullptr);
  g_appPrefs.makeMovie.lastTarget = kRenderWizKintoDevice;
  std::wstring emptyList, found, title;
  bool nextBefore = true, nextAfter = false;
  UINT stayed = 0;
  WizardScript script({
      OnPage(IDD_RENDERWIZ_DEST),
      SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_DEVICE),
      SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_KINTO),
      [&](CRenderWizSheet*, HWND window) {
        emptyList = TextOf(GetDlgItem(Page(window), IDC_KINTO_PATH));
        nextBefore = IsWindowEnabled(GetDlgItem(window, kSheetNext)) != FALSE;
        drives.roots = {card};  // the card goes in
        SendMessageW(Page(window), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
        return true;
      },
      [&](CRenderWizSheet*, HWND window) {
        nextAfter = IsWindowEnabled(GetDlgItem(window, kSheetNext)) != FALSE;
        found = TextOf(GetDlgItem(Page(window), IDC_KINTO_PATH));
        Type(GetDlgItem(Page(window), IDC_KINTO_TITLE), L"Beach");
        return nextAfter;
      },
      SheetButton(kSheetNext),
      Do([&](CRenderWizSheet* sheet, HWND window) { stayed = CurrentPage(sheet, window); }),
      SheetButton(IDCANCEL),
  });
  Send(CMD_FILE_MAKE_MOVIE);
  RenderWizKinto_InstallDrives(previous);
  ASSERT_TRUE(script.Finished() && !script.GaveUp());
  EXPECT_EQ(emptyList, QzGetString(nullptr, 554));
  EXPECT_FALSE(nextBefore) << "no device: no Next";
  EXPECT_EQ(found, card + L"\\VIDEO");
  EXPECT_EQ(stayed, IDD_RENDERWIZ_KINTO);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(L"No plug-in on this computer writes"), std::wstring::npos);
  EXPECT_STREQ(QzSummary_GetItem(Project_GetSummaryInfo(project), QzSummaryCode("INAM")), L"Beach")
      << "the title goes into the summary";
}

// With the authoring application: the Blu-ray disc's audio stream alone is
// rendered (the video path cleared), and Send hands both paths to it; a
// DVD's video stream needs the MPEG-2 encoder this machine lacks.
TEST_F(WizardTargets, DiscStreamsAreHandedToTheAuthoringApplicationForThePeer) {
  ASSERT_NO_FATAL_FAILURE(Content(1.0, true));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAppPathsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  wchar_t self[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(self),
                 static_cast<DWORD>((lstrlenW(self) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  g_appPrefs.makeMovie.lastTarget = kRenderWizBluRay;
  std::wstring video, audio;
  bool widescreenShown = true;
  WizardScript script({
      OnPage(IDD_RENDERWIZ_DEST),
      SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_BURNDISC),
      SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_DVD),
      Do([&](CRenderWizSheet*, HWND window) {
        HWND page = Page(window);
        video = TextOf(GetDlgItem(page, IDC_DVD_VIDEO));
        audio = TextOf(GetDlgItem(page, IDC_DVD_AUDIO));
        widescreenShown = IsWindowVisible(GetDlgItem(page, IDC_DVD_WIDESCREEN)) != FALSE;
        Type(GetDlgItem(page, IDC_DVD_VIDEO), L"");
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
  EXPECT_EQ(audio, outFolder + L"\\Untitled.wav");
  EXPECT_FALSE(widescreenShown) << "no widescreen choice for a Blu-ray disc";
  EXPECT_GT(RenderWiz_FileSize(audio.c_str()), 44u);
  ASSERT_EQ(host->started.size(), 1u);
  EXPECT_EQ(_wcsicmp(host->started[0].first.c_str(), self), 0);
  EXPECT_EQ(host->started[0].second, L"/vms(bd, video=\"\", audio=\"" + audio + L"\")");
  CopyForThePeer(audio, L"disc_audio.wav");
  WriteForThePeer(L"disc_audio.movie", "1\n");

  // A DVD: the video stream's encoder is missing; nothing is rendered and the page stays.
  boxes.clear();
  host->renders = 0;
  g_appPrefs.makeMovie.lastTarget = kRenderWizDvd;
  UINT stayed = 0;
  WizardScript dvd({
      OnPage(IDD_RENDERWIZ_DEST),
      SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_BURNDISC),
      SheetButton(kSheetNext),
      OnPage(IDD_RENDERWIZ_DVD),
      SheetButton(kSheetNext),
      Do([&](CRenderWizSheet* sheet, HWND window) { stayed = CurrentPage(sheet, window); }),
      SheetButton(IDCANCEL),
  });
  Send(CMD_FILE_MAKE_MOVIE);
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kAppPathsKey);
  ASSERT_TRUE(dvd.Finished() && !dvd.GaveUp());
  EXPECT_EQ(stayed, IDD_RENDERWIZ_DVD);
  EXPECT_EQ(host->renders, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(L"No plug-in on this computer writes DVD"), std::wstring::npos);
}

}  // namespace
}  // namespace wizardtest
