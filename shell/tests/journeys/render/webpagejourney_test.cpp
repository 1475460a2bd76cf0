// File > Publish as a web page as a user reaches it in tavro.exe: the title
// and artist typed on the wizard's first page, the AVI format's PAL
// Uncompressed template chosen, an existing movie Trip.MOV named, Next. The
// viewer page Trip_MOV.htm is written beside the movie from the installed MOV
// template: the typed texts as HTML text, the movie's name, the template's
// frame (720 wide, the player 576 + 75 high), the banner image beside it. A
// second run over the page asks whether to replace it: No keeps the page as
// it was and the wizard on its page; Yes writes it anew.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>

#include "kernel/vocabulary/commandids.h"
#include "render/makemovie/renderwizcontrols.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/matchedproject.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/midicapture.h"

namespace journey {
namespace {

constexpr int kWebPageClipWidth = 1920, kWebPageClipHeight = 1080;
constexpr wchar_t kWebPageSource[] = L"render_hd.mp4";
constexpr wchar_t kWebPageFormat[] = L".avi";
constexpr wchar_t kWebPageTemplate[] = L"PAL Uncompressed";
constexpr wchar_t kWebPageTitle[] = L"Trip & <Coast>";
constexpr char kWebPageTitleHtml[] = "<title>Trip &amp; &lt;Coast&gt;</title>";
constexpr wchar_t kWebPageArtist[] = L"Ana \"Lu\"";
constexpr char kWebPageArtistHtml[] = "By Ana &quot;Lu&quot;.";
constexpr char kWebPagePlayer[] = "src=\"Trip.MOV\" width=\"720\" height=\"651\"";
constexpr char kWebPageKept[] = "the page the user keeps";
constexpr wchar_t kWebPageBanner[] = L"movie_banner.gif";
constexpr wchar_t kWebPageFirstPage[] = L"Movie Information";  // the wizard sheet titled by its first page


// The folder tavro.exe lies in, where the viewer templates and the banner are installed.
std::wstring WebPageProgramFolder() {
  const std::wstring program = ProgramPath();
  return program.substr(0, program.find_last_of(L"\\/") + 1);
}

bool WebPageChecked(HWND page, int id) { return SendMessageW(GetDlgItem(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The wizard opened from the File menu's command, led to its render page
// with the texts typed and the existing movie named; the render page.
HWND WebPageUpToRender(RunningProgram& program, const std::wstring& movie, HWND* sheetOut) {
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_PUBLISH_WEB_PAGE, 0);
  HWND sheet = nullptr;
  if (!program.WaitUntil([&] { return (sheet = program.FindOwnWindow(kWebPageFirstPage)) != nullptr; })) return nullptr;
  *sheetOut = sheet;
  HWND page = WizardPageWith(program, sheet, IDC_INFO_TITLE);
  if (!page) return nullptr;
  SetDlgItemTextW(page, IDC_INFO_TITLE, kWebPageTitle);
  SetDlgItemTextW(page, IDC_INFO_ARTIST, kWebPageArtist);
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  page = WizardPageWith(program, sheet, IDC_RENDER_FORMAT);
  if (!page) return nullptr;
  std::string seen;
  if (!ChooseItem(page, IDC_RENDER_FORMAT, kWebPageFormat, &seen) ||
      !ChooseItem(page, IDC_RENDER_TEMPLATE, kWebPageTemplate, &seen)) {
    ADD_FAILURE() << "no AVI format or PAL template among:" << seen;
    return nullptr;
  }
  program.ClickBoxButton(page, IDC_RENDER_EXISTING);
  if (!program.WaitUntil([&] { return WebPageChecked(page, IDC_RENDER_EXISTING); })) return nullptr;
  SetDlgItemTextW(page, IDC_RENDER_EXISTING_PATH, movie.c_str());
  return page;
}

bool WebPageOnFinish(RunningProgram& program, HWND sheet) {
  return program.WaitUntil([&] {
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    return page && GetDlgItem(page, IDC_FINISH_SEND) && IsWindowVisible(sheet);
  });
}

void WebPageCloseWizard(RunningProgram& program, HWND sheet) {
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(sheet); })) << program.Failure();
}

TEST(WebPageJourney, TheViewerPageShowsTheMovieAndAReplaceIsAsked) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot store;
  const std::wstring work = WorkFolder(L"web page");
  const std::wstring source = MediaFolder() + kWebPageSource;
  const std::wstring movie = work + L"Trip.MOV";
  const std::wstring pagePath = work + L"Trip_MOV.htm";
  const std::wstring banner = work + kWebPageBanner;
  DeleteFileW(pagePath.c_str());
  DeleteFileW(banner.c_str());
  ASSERT_TRUE(CopyFileW(source.c_str(), movie.c_str(), FALSE)) << "the movie's copy";
  std::string failure;
  const std::wstring project = MatchedProject(source, kWebPageClipWidth, kWebPageClipHeight, &failure);
  ASSERT_FALSE(project.empty()) << "the clip's own project: " << failure;

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);

  HWND sheet = nullptr;
  ASSERT_NE(WebPageUpToRender(program, movie, &sheet), nullptr) << program.Failure();
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  ASSERT_TRUE(WebPageOnFinish(program, sheet))
      << program.Failure() << (program.OpenBox() ? " box: " + Narrow(program.BoxText(program.OpenBox())) : "");
  const std::string page = ReadText(pagePath);
  EXPECT_NE(page.find(kWebPageTitleHtml), std::string::npos) << page;
  EXPECT_NE(page.find(kWebPageArtistHtml), std::string::npos) << page;
  EXPECT_NE(page.find(kWebPagePlayer), std::string::npos) << page;
  EXPECT_EQ(page.find("$$"), std::string::npos) << "a token left in the page: " << page;
  ASSERT_TRUE(FileExists(banner)) << "no banner beside the page";
  EXPECT_EQ(ReadText(banner), ReadText(WebPageProgramFolder() + kWebPageBanner)) << "the banner beside the page";
  WebPageCloseWizard(program, sheet);

  // Over the page: No keeps it and the wizard stays on its render page.
  WriteText(pagePath, kWebPageKept);
  HWND render = WebPageUpToRender(program, movie, &sheet);
  ASSERT_NE(render, nullptr) << program.Failure();
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  HWND box = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (box = DialogSaying(program, L"Trip_MOV.htm already exists")) != nullptr; }))
      << program.Failure();
  program.ClickBoxButton(box, IDNO);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(box); })) << program.Failure();
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), render) << "the wizard left its page";
  EXPECT_EQ(ReadText(pagePath), kWebPageKept) << "the page the user kept was written over";

  // Yes writes it anew (the banner beside it is asked about too).
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"already exists") != std::wstring::npos ? IDYES : 0; });
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  ASSERT_TRUE(WebPageOnFinish(program, sheet)) << program.Failure();
  EXPECT_NE(ReadText(pagePath).find(kWebPagePlayer), std::string::npos) << ReadText(pagePath);
  WebPageCloseWizard(program, sheet);
  program.AnswerBoxes(
      [](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
