/*
 * Builds the HTML page that plays a rendered movie. Both entry points collect the values from the
 * project's summary, choose a template by player type, derive the page's path from the movie's
 * path, and hand over to WritePageFile, which asks before overwriting, reads the template and
 * writes the expanded text. The wizard's entry also looks for a template in the user's language
 * and copies the banner image. The template folder is the one piece of shared state.
 */
#include "render/makemovie/movieviewer.h"

#include <cwchar>

#include "kernel/fileio/qzsummary.h"
#include "kernel/text/qzlang.h"
#include "model/core/projectaccessors.h"
#include "render/makemovie/renderwizpaths.h"
#include "render/makemovie/renderwizrender.h"
#include "render/makemovie/renderwizsheet.h"

namespace {

constexpr UINT kMovieViewerStringFileExists = 17579;
constexpr UINT kStringNoTemplate = 17628;
constexpr UINT kStringPageNotWritten = 17629;
// The second button, No, is the default, so pressing Enter at the question keeps the existing
// file.
constexpr UINT kMovieViewerAskOverwrite = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
constexpr int kPlayerExtraHeight = 75;
// The longest text between two "$$" marks that still counts as a token.
constexpr size_t kMaxTokenChars = 1000;
constexpr wchar_t kBanner[] = L"movie_banner.gif";
constexpr wchar_t kEnglish[] = L"enu";

// Empty means the program's own folder, which MovieViewer_TemplateFolder works out on each call.
std::wstring g_templateFolder;

std::string Utf8(const std::wstring& text) {
  // WideCharToMultiByte treats a length of zero as an error, so empty text returns early. The
  // first call measures and the second converts. With an explicit length no terminator is counted,
  // so the string has exactly the text's bytes.
  if (text.empty()) return std::string();
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), bytes, nullptr, nullptr);
  return out;
}

// The value as HTML text: it may stand between tags or inside a quoted attribute.
std::string Html(const std::wstring& value) {
  std::string out;
  // Working on UTF-8 bytes is sound because the four escaped characters are ASCII and no byte of a
  // multi-byte sequence is below 0x80. For example, A<B & C becomes A&lt;B &amp; C.
  for (char c : Utf8(value)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Token names match without regard to case, so $$title$$ works like $$Title$$. Text values are
// escaped, numbers need no escaping, and an unknown name gives an empty string. A movie 480 high
// writes 555 for the player's height.
std::string Replacement(const std::string& token, const MovieViewerValues& v) {
  const auto is = [&](const char* name) { return _stricmp(token.c_str(), name) == 0; };
  if (is("Title")) return Html(v.title);
  if (is("Artist")) return Html(v.artist);
  if (is("Engineer")) return Html(v.engineer);
  if (is("Comments")) return Html(v.comments);
  if (is("Copyright")) return Html(v.copyright);
  if (is("MovieFile")) return Html(v.movieFile);
  if (is("Width")) return std::to_string(v.width);
  if (is("Height")) return std::to_string(v.height + kPlayerExtraHeight);
  return std::string();
}

// The array type admits only four-character codes with their terminator, checked when compiling. A
// missing project, summary or item gives empty text, so the page is still written.
std::wstring SummaryText(QZPROJECT* project, const char (&code)[5]) {
  HQZSUMMARY summary = project ? Project_GetSummaryInfo(project) : nullptr;
  const wchar_t* text = summary ? QzSummary_GetItem(summary, QzSummaryCode(code)) : nullptr;
  return text ? text : L"";
}

// Fills in just the summary texts; the caller must still set the movie's file name and frame size.
MovieViewerValues ValuesOf(QZPROJECT* project) {
  MovieViewerValues v;
  v.title = SummaryText(project, "INAM");
  v.artist = SummaryText(project, "IART");
  v.engineer = SummaryText(project, "IENG");
  v.comments = SummaryText(project, "ICMT");
  v.copyright = SummaryText(project, "ICOP");
  return v;
}

bool MovieViewerExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring Formatted(UINT id, const std::wstring& subject) {
  std::wstring text = RenderWiz_String(id);
  const size_t at = text.find(L"%s");
  // A plain replacement of the first "%s", not a printf call, so percent signs inside a path are
  // never read as formats.
  if (at != std::wstring::npos) text.replace(at, 2, subject);
  return text;
}

// Steps 2 to 5 of a page: the overwrite question, the template, the page.
HRESULT WritePageFile(const std::wstring& templatePath, const std::wstring& pagePath, HWND owner,
                      const MovieViewerValues& values) {
  // The question comes before any reading, and a refusal is E_ABORT, which MovieViewer_WritePage
  // tells apart from a failure.
  if (MovieViewerExists(pagePath) && RenderWiz_AskAbout(owner, kMovieViewerStringFileExists, pagePath.c_str(), kMovieViewerAskOverwrite) != IDYES)
    return E_ABORT;
  std::string text;
  // The whole template is in memory before the page is opened for writing, so a missing template
  // leaves an existing page untouched.
  if (!RenderWiz_ReadFile(templatePath, &text)) {
    RenderWiz_Box(owner, Formatted(kStringNoTemplate, templatePath).c_str(), MB_OK | MB_ICONERROR);
    return E_FAIL;
  }
  if (!RenderWiz_WriteFile(pagePath, MovieViewer_Expand(text, values))) {
    RenderWiz_Box(owner, Formatted(kStringPageNotWritten, pagePath).c_str(), MB_OK | MB_ICONERROR);
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace

void MovieViewer_SetTemplateFolder(const wchar_t* folder) { g_templateFolder = folder ? folder : L""; }

std::wstring MovieViewer_TemplateFolder() {
  if (!g_templateFolder.empty()) return g_templateFolder;
  wchar_t module[MAX_PATH] = L"";
  // An empty folder reports the failure; both page writers turn it into E_FAIL.
  if (!GetModuleFileNameW(nullptr, module, MAX_PATH)) return std::wstring();
  return RenderWiz_FolderOf(module);
}

std::wstring MovieViewer_LanguageAbbreviation() {
  HQZLANG language = QzLang_GetCurrent();
  // Falls back in two steps: without a program language the user's Windows interface language
  // counts, and a locale without an abbreviation counts as English.
  LCID lcid = language ? QzLang_GetLCID(language) : 0;
  if (!lcid) lcid = GetUserDefaultUILanguage();
  wchar_t abbreviation[16] = L"";
  if (!GetLocaleInfoW(lcid, LOCALE_SABBREVLANGNAME, abbreviation, 16)) return kEnglish;
  CharLowerW(abbreviation);
  return abbreviation;
}

std::wstring MovieViewer_PlayerType(const wchar_t* moviePath, bool wizard) {
  std::wstring extension = RenderWiz_ExtensionOf(moviePath ? moviePath : L"");
  // Drops the leading dot. Trip.mov gives "mov" in the case it was written, Trip.avi gives "WMV",
  // and Trip.swf gives "swf" for the wizard but "WMV" for the data CD.
  if (!extension.empty()) extension.erase(0, 1);
  const auto is = [&](const wchar_t* type) { return _wcsicmp(extension.c_str(), type) == 0; };
  if (is(L"MOV") || is(L"RM") || (wizard && is(L"SWF"))) return extension;
  return L"WMV";
}

std::wstring MovieViewer_TemplatePath(const std::wstring& folder, const std::wstring& playerType,
                                      const std::wstring& languageAbbreviation) {
  const std::wstring base = folder + L"\\MovieViewer" + playerType;
  // For "WMV" and "deu" in C:\App this tries C:\App\MovieViewerWMVdeu.htm and falls back to
  // C:\App\MovieViewerWMV.htm. The fallback is not tested here; WritePageFile reports it when it
  // cannot be read.
  if (!languageAbbreviation.empty() && _wcsicmp(languageAbbreviation.c_str(), kEnglish) != 0) {
    const std::wstring own = base + languageAbbreviation + L".htm";
    if (MovieViewerExists(own)) return own;
  }
  return base + L".htm";
}

std::wstring MovieViewer_PagePath(const wchar_t* moviePath) {
  std::wstring page = moviePath ? moviePath : L"";
  const size_t dot = page.find_last_of(L'.');
  const size_t slash = page.find_last_of(L"\\/");
  // A dot counts only after the last separator, so C:\my.films\Trip becomes C:\my.films\Trip_.htm.
  // Keeping the extension in the name gives Trip.wmv and Trip.mov separate pages.
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) page[dot] = L'_';
  else page += L'_';
  return page + L".htm";
}

// Copies text up to each "$$", then the token's value, and goes on after the closing mark. In
// "$$Title$$" the marks stand at 0 and 7, the name is 5 characters long and the scan resumes at 9.
// Inserted values are not scanned again, so a title that contains "$$Width$$" stays as typed.
std::string MovieViewer_Expand(const std::string& text, const MovieViewerValues& values) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find("$$", at);
    if (open == std::string::npos) {
      out.append(text, at, std::string::npos);
      break;
    }
    out.append(text, at, open - at);
    const size_t close = text.find("$$", open + 2);
    if (close == std::string::npos || close - open - 2 > kMaxTokenChars) {
      // Not a token: the rest is text.
      out.append(text, open, std::string::npos);
      break;
    }
    out += Replacement(text.substr(open + 2, close - open - 2), values);
    at = close + 2;
  }
  return out;
}

HRESULT MovieViewer_WritePage(const RenderWizState* state, const wchar_t* moviePath, HWND owner, QZPROJECT* project,
                              wchar_t* pagePath) {
  if (!state || !moviePath || !pagePath) return E_POINTER;
  MovieViewerValues values = ValuesOf(project);
  const std::wstring folder = MovieViewer_TemplateFolder();
  if (folder.empty()) return E_FAIL;
  values.movieFile = RenderWiz_FileNameOf(moviePath);
  values.width = state->templateWidth;
  values.height = state->templateHeight;
  const std::wstring templatePath =
      MovieViewer_TemplatePath(folder, MovieViewer_PlayerType(moviePath, true), MovieViewer_LanguageAbbreviation());
  const std::wstring page = MovieViewer_PagePath(moviePath);
  // The caller learns the page's path even if writing fails or is refused. Each use of moviePath
  // comes before this line, so both parameters may be the same buffer.
  lstrcpynW(pagePath, page.c_str(), MAX_PATH);
  const HRESULT written = WritePageFile(templatePath, page, owner, values);
  if (written == E_ABORT) return written;  // the user keeps the page that is there
  // The page's banner image beside it.
  const std::wstring banner = folder + L"\\" + kBanner;
  const std::wstring copy = RenderWiz_FolderOf(page) + L"\\" + kBanner;
  // When the movie lies in the template folder, source and copy are the same file and there is
  // nothing to copy.
  if (MovieViewerExists(banner) && _wcsicmp(banner.c_str(), copy.c_str()) != 0) {
    if (MovieViewerExists(copy) && RenderWiz_AskAbout(owner, kMovieViewerStringFileExists, copy.c_str(), kMovieViewerAskOverwrite) != IDYES)
      return E_ABORT;
    if (!CopyFileW(banner.c_str(), copy.c_str(), FALSE)) return E_FAIL;
    // CopyFileW carries the attributes over. A read-only banner would make a read-only copy, which
    // the next overwrite could not replace.
    const DWORD attributes = GetFileAttributesW(copy.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
      SetFileAttributesW(copy.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
  return written;
}

HRESULT MovieViewer_WritePageForDisc(wchar_t* pagePath, HWND owner, QZPROJECT* project, int width, int height,
                                     const wchar_t* movieDiscName) {
  if (!pagePath) return E_POINTER;
  MovieViewerValues values = ValuesOf(project);
  const std::wstring folder = MovieViewer_TemplateFolder();
  if (folder.empty()) return E_FAIL;
  // The page sits beside the movie in the disc's root: the name without its root separator.
  std::wstring discName = movieDiscName ? movieDiscName : L"";
  // "\Trip.wmv" becomes "Trip.wmv", a relative name that works whatever drive letter the disc
  // gets.
  if (!discName.empty() && discName.front() == L'\\') discName.erase(0, 1);
  values.movieFile = discName;
  values.width = width;
  values.height = height;
  // A copy of the movie's path, since pagePath is overwritten with the page's path below while the
  // name is still needed.
  const std::wstring moviePath = pagePath;
  const std::wstring templatePath =
      MovieViewer_TemplatePath(folder, MovieViewer_PlayerType(moviePath.c_str(), false), std::wstring());
  const std::wstring page = MovieViewer_PagePath(moviePath.c_str());
  lstrcpynW(pagePath, page.c_str(), MAX_PATH);
  return WritePageFile(templatePath, page, owner, values);
}
