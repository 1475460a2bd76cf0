// The movie viewer page: which template a movie takes, the page's name, the
// tokens put in, and the page written from the templates installed beside
// the program, with its banner; the errors of a missing template and a page
// the user does not want replaced.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kernel/fileio/qzsummary.h"
#include "model/core/projectaccessors.h"
#include "model/lifecycle/projectlifecycle.h"
#include "render/makemovie/movieviewer.h"
#include "render/makemovie/renderwizpaths.h"
#include "render/makemovie/renderwizsheet.h"
#include "render/makemovie/tests/testboxes.h"

namespace {

// The process id in the name keeps two test runs apart. GetTempPathW ends its path with a
// backslash, so the name is appended directly. An existing folder is reused with whatever it
// holds, so a test ends with RemoveFolder.
std::wstring TempFolder(const wchar_t* name) {
  wchar_t base[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, base);
  std::wstring folder = std::wstring(base) + name + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// A failed read is not reported here; the checks on the returned text have to catch it.
std::string ReadText(const std::wstring& path) {
  std::string text;
  RenderWiz_ReadFile(path, &text);
  return text;
}

// Goes one level deep: RemoveDirectoryW removes an empty folder only, so a test that made a
// subfolder would leave the whole folder behind.
void RemoveFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // The search also returns "." and "..", which carry the directory attribute and are skipped
      // by the same test.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    // The search handle keeps the folder in use, so it is closed before the folder is removed.
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

TEST(MovieViewerNames, TheTemplateFollowsThePlayerTypeAndTheLanguage) {
  struct Case {
    const wchar_t* movie;
    bool wizard;
    const wchar_t* type;
  };
  // The flag changes the answer for the same file: Trip.swf has its own type in the wizard and
  // falls back to WMV outside it. A name without an extension gets WMV too.
  const Case cases[] = {
      {L"C:\\x\\Trip.MOV", true, L"MOV"}, {L"C:\\x\\Trip.mp4", true, L"WMV"}, {L"C:\\x\\Trip.swf", true, L"swf"},
      {L"C:\\x\\Trip.swf", false, L"WMV"}, {L"C:\\x\\Trip.rm", false, L"rm"},   {L"C:\\x\\Trip", true, L"WMV"},
  };
  for (const Case& c : cases) EXPECT_EQ(MovieViewer_PlayerType(c.movie, c.wizard), c.type) << Narrow(c.movie);

  const std::wstring folder = TempFolder(L"viewer names ");
  // The order of the writes matters: the German lookup must first run while the general template
  // is alone, to show the fallback, and again once the German one exists.
  RenderWiz_WriteFile(folder + L"\\MovieViewerWMV.htm", "x");
  EXPECT_EQ(MovieViewer_TemplatePath(folder, L"WMV", L"deu"), folder + L"\\MovieViewerWMV.htm") << "none of its own";
  RenderWiz_WriteFile(folder + L"\\MovieViewerWMVdeu.htm", "x");
  EXPECT_EQ(MovieViewer_TemplatePath(folder, L"WMV", L"deu"), folder + L"\\MovieViewerWMVdeu.htm");
  EXPECT_EQ(MovieViewer_TemplatePath(folder, L"WMV", L"enu"), folder + L"\\MovieViewerWMV.htm");
  RemoveFolder(folder);

  // The extension's dot becomes an underscore, so Trip.wmv and Trip.avi in one folder get
  // different pages. In the second path the dot belongs to the folder and must not be taken for an
  // extension, which leaves a bare underscore.
  EXPECT_EQ(MovieViewer_PagePath(L"C:\\x\\Trip.wmv"), L"C:\\x\\Trip_wmv.htm");
  EXPECT_EQ(MovieViewer_PagePath(L"C:\\x.y\\Trip"), L"C:\\x.y\\Trip_.htm");
}

TEST(MovieViewerTokens, TokensAreReplacedAndTheTextAroundThemKept) {
  MovieViewerValues v;
  v.title = L"Tom & Jerry";
  v.artist = L"<Ann>";
  v.movieFile = L"Trip.avi";
  v.width = 320;
  v.height = 240;
  // Four dollar signs in a row are the end of one token and the start of the next, so nothing may
  // appear between the two values.
  EXPECT_EQ(MovieViewer_Expand("<p>$$Title$$$$Artist$$ after</p>", v), "<p>Tom &amp; Jerry&lt;Ann&gt; after</p>");
  // Token names match in any case. The height is the movie's plus 75 for the player: 240 + 75 =
  // 315. An unknown token and an empty value both leave nothing.
  EXPECT_EQ(MovieViewer_Expand("w=$$Width$$ h=$$height$$ $$Nothing$$|$$Engineer$$|", v), "w=320 h=315 ||");
  EXPECT_EQ(MovieViewer_Expand("<a href=\"$$MOVIEFILE$$\">", v), "<a href=\"Trip.avi\">");
  EXPECT_EQ(MovieViewer_Expand("no tokens at all", v), "no tokens at all");
  EXPECT_EQ(MovieViewer_Expand("a lone $$ sign", v), "a lone $$ sign");
}

// Templates damaged at random: a value never reaches the page unescaped, no
// template text is written twice, and a template without a token is copied
// as it is.
TEST(MovieViewerTokens, DamagedTemplatesKeepTheirTextAndEscapeTheValues) {
  // Fixed seeds make mt19937 repeat the same 5 x 400 = 2000 templates on each run, so the seed and
  // mutation number in a message are enough to reproduce a failure.
  constexpr unsigned kSeeds[] = {1u, 77u, 4093u, 65521u, 918273u};
  constexpr int kMutationsPerSeed = 400;
  const std::string base =
      "<title>$$Title$$</title><video src=\"$$MovieFile$$\" width=\"$$Width$$\" height=\"$$Height$$\">"
      "$$Artist$$$$Engineer$$ $$Comments$$ <p>$$Copyright$$</p> $$Unknown$$ end";
  const char kDamage[] = "$<>&\"x";
  MovieViewerValues marked;
  // No capital V occurs in the base text or the damage characters, so "<V&" in a page can come
  // from nothing but an unescaped value.
  marked.title = marked.artist = marked.engineer = marked.comments = marked.copyright = marked.movieFile = L"<V&\">";
  MovieViewerValues empty;
  // With -75 + 75 = 0 the ten characters of $$Height$$ shrink to one digit and the text tokens to
  // nothing, so a page longer than its template must have repeated some text.
  empty.height = -75;  // the player's height written as 0, as the width
  for (unsigned seed : kSeeds) {
    std::mt19937 random(seed);
    for (int m = 0; m < kMutationsPerSeed; ++m) {
      // Each mutation starts again from the undamaged text, so damage does not pile up beyond four
      // edits.
      std::string text = base;
      const int edits = 1 + static_cast<int>(random() % 4);
      for (int e = 0; e < edits && !text.empty(); ++e) {
        // The loop condition keeps the text from being empty here, which would make this a
        // division by zero.
        const size_t at = random() % text.size();
        switch (random() % 3) {
          case 0: text.erase(at, 1 + random() % 3); break;
          // The - 1 leaves out the string's terminating zero.
          case 1: text.insert(at, 1, kDamage[random() % (sizeof(kDamage) - 1)]); break;
          default: text[at] = kDamage[random() % (sizeof(kDamage) - 1)]; break;
        }
      }
      const std::string page = MovieViewer_Expand(text, marked);
      EXPECT_EQ(page.find("<V&"), std::string::npos) << "seed " << seed << " mutation " << m << ": " << text;
      EXPECT_LE(MovieViewer_Expand(text, empty).size(), text.size()) << "seed " << seed << " mutation " << m << ": " << text;
      if (text.find("$$") == std::string::npos)
        EXPECT_EQ(page, text) << "seed " << seed << " mutation " << m;
    }
  }
}

class MovieViewerPage : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = Project_Create(TRUE, 0);
    ASSERT_NE(project_, nullptr);
    HQZSUMMARY summary = Project_GetSummaryInfo(project_);
    QzSummary_SetItem(summary, QzSummaryCode("INAM"), L"Summer Trip");
    QzSummary_SetItem(summary, QzSummaryCode("IART"), L"Ann");
    folder_ = TempFolder(L"viewer page ");
    // These become the page's 320 by 315, the height again with the 75 added.
    state_.templateWidth = 320;
    state_.templateHeight = 240;
  }
  void TearDown() override {
    Project_Destroy(project_, TRUE, FALSE);
    RemoveFolder(folder_);
  }
  QZPROJECT* project_ = nullptr;
  std::wstring folder_;
  RenderWizState state_{};
  TestBoxes boxes_;
};

// The templates and the banner the build put beside the test program.
TEST_F(MovieViewerPage, TheWizardWritesThePageBesideTheMovieWithItsBanner) {
  // The movie itself is never created: writing the page needs its name and not its contents.
  const std::wstring movie = folder_ + L"\\Trip.avi";
  wchar_t page[MAX_PATH] = L"";
  // The buffer goes in holding the movie's path and comes back holding the page's.
  lstrcpynW(page, movie.c_str(), MAX_PATH);
  ASSERT_EQ(MovieViewer_WritePage(&state_, movie.c_str(), nullptr, project_, page), S_OK);
  EXPECT_EQ(std::wstring(page), folder_ + L"\\Trip_avi.htm");
  const std::string html = ReadText(page);
  EXPECT_NE(html.find("<title>Summer Trip</title>"), std::string::npos);
  EXPECT_NE(html.find("src=\"Trip.avi\" width=\"320\" height=\"315\""), std::string::npos);
  EXPECT_EQ(html.find("$$"), std::string::npos) << "every token replaced";
  EXPECT_NE(GetFileAttributesW((folder_ + L"\\movie_banner.gif").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(boxes_.texts.empty());

  // Asked again, the user keeps the page that is there.
  boxes_.answers = {IDNO};
  // The first call left the page's path in the buffer, so the movie's path must be put back before
  // the second.
  lstrcpynW(page, movie.c_str(), MAX_PATH);
  EXPECT_EQ(MovieViewer_WritePage(&state_, movie.c_str(), nullptr, project_, page), E_ABORT);
  // The first write showed no box, so the one counted here is the question about replacing the
  // page.
  ASSERT_EQ(boxes_.texts.size(), 1u);
  EXPECT_NE(boxes_.texts[0].find(L"Trip_avi.htm"), std::wstring::npos);
}

TEST_F(MovieViewerPage, AMissingTemplateIsNamedAndNoPageWritten) {
  // The .MOV extension leads to the MOV template, which is the name the error box must show.
  MovieViewer_SetTemplateFolder(folder_.c_str());  // a folder without templates
  const std::wstring movie = folder_ + L"\\Trip.MOV";
  wchar_t page[MAX_PATH] = L"";
  lstrcpynW(page, movie.c_str(), MAX_PATH);
  EXPECT_EQ(MovieViewer_WritePage(&state_, movie.c_str(), nullptr, project_, page), E_FAIL);
  // The folder setting outlives the fixture. It is reset before the ASSERT below, which could end
  // the test early and leave later tests without the installed templates.
  MovieViewer_SetTemplateFolder(nullptr);
  ASSERT_EQ(boxes_.texts.size(), 1u);
  EXPECT_NE(boxes_.texts[0].find(L"MovieViewerMOV.htm"), std::wstring::npos);
  EXPECT_EQ(GetFileAttributesW(page), INVALID_FILE_ATTRIBUTES);
}

TEST_F(MovieViewerPage, TheDiscPageNamesTheMovieByItsNameOnTheDisc) {
  const std::wstring movie = folder_ + L"\\My trip.swf";
  wchar_t page[MAX_PATH] = L"";
  lstrcpynW(page, movie.c_str(), MAX_PATH);
  // Size and movie name come from the arguments here and not from the wizard's state: 480 + 75 =
  // 555, and the leading backslash of the disc name is dropped in the link.
  ASSERT_EQ(MovieViewer_WritePageForDisc(page, nullptr, project_, 640, 480, L"\\My_trip.swf"), S_OK);
  const std::string html = ReadText(page);
  EXPECT_NE(html.find("<video src=\"My_trip.swf\" width=\"640\" height=\"555\""), std::string::npos)
      << "the WMV template on a disc";
  // Unlike the wizard's page, the disc page does not bring the banner along.
  EXPECT_EQ(GetFileAttributesW((folder_ + L"\\movie_banner.gif").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
