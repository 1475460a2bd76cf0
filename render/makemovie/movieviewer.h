// The web page that shows a rendered movie in a browser: made from a viewer
// template in the program's folder ("MovieViewer" + player type + ".htm",
// with $$Token$$ placeholders) by putting in the project's summary, the
// movie's file name and the player's size. The wizard writes one beside the
// movie (with the banner image); the data CD writes one onto the disc.
#pragma once

#include <windows.h>

#include <string>

struct QZPROJECT;
struct RenderWizState;

// What the tokens are replaced with.
struct MovieViewerValues {
  std::wstring title, artist, engineer, comments, copyright;
  std::wstring movieFile;
  int width = 0, height = 0;  // the movie's frame; the player is 75 pixels higher
};

// The wizard's page: `pagePath` holds the movie path on entry and the
// page's path on return. The size is the state's template frame.
HRESULT MovieViewer_WritePage(const RenderWizState* state, const wchar_t* moviePath, HWND owner, QZPROJECT* project,
                              wchar_t* pagePath);
// The data CD's page: `pagePath` likewise; the movie is named by its name on the disc.
HRESULT MovieViewer_WritePageForDisc(wchar_t* pagePath, HWND owner, QZPROJECT* project, int width, int height,
                                     const wchar_t* movieDiscName);

// The player type of a movie: its extension as written for MOV and RM (and
// SWF for the wizard), else "WMV".
std::wstring MovieViewer_PlayerType(const wchar_t* moviePath, bool wizard);
// The template's path in the folder; a language other than "enu" whose own
// template exists there gets that one.
std::wstring MovieViewer_TemplatePath(const std::wstring& folder, const std::wstring& playerType,
                                      const std::wstring& languageAbbreviation);
// The page beside the movie: C:\x\Trip.wmv gives C:\x\Trip_wmv.htm.
std::wstring MovieViewer_PagePath(const wchar_t* moviePath);
// The template's text with its tokens replaced (unknown tokens write
// nothing; the values are written as HTML text).
std::string MovieViewer_Expand(const std::string& templateText, const MovieViewerValues& values);

// The folder the templates are read from: the program's own folder unless a
// test names another (null: the program's).
void MovieViewer_SetTemplateFolder(const wchar_t* folder);
std::wstring MovieViewer_TemplateFolder();
// The user interface's three-letter language abbreviation, lower case ("enu", "deu").
std::wstring MovieViewer_LanguageAbbreviation();
