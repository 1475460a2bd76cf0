/*
 * Takes a movie from the dialog's choices through an optional render to a burned disc that starts
 * the movie, or a web page showing it, through an autorun file. DataCd_RenderAndBurn drives the
 * sequence and owns the DataCdJob, which carries the choices, the recorder and the render target
 * from DataCd_InitJob to DataCd_FreeJob. For each pass DataCd_BurnWithAutorun creates the
 * temporary files, lists what goes on the disc, burns it and deletes them again. Names on the disc
 * come from DataCd_DiscName both in the file list and in the autorun text, so the two agree.
 */
#include "render/makemovie/datacd.h"

#include <cwchar>

#include "framework/appprefs.h"
#include "kernel/fileio/qzdirectory.h"
#include "kernel/fileio/writers/renderformat.h"
#include "kernel/vocabulary/results.h"
#include "model/core/folderpaths.h"
#include "model/core/projectaccessors.h"
#include "render/makemovie/makemoviehost.h"
#include "render/makemovie/movieviewer.h"
#include "render/makemovie/renderwizpaths.h"
#include "render/makemovie/renderwizrender.h"

namespace {

// Used both to look up the folder for temporary files and to store the movie's folder after a
// successful burn, so the two calls must keep the same kind.
constexpr int kDataCdFolderKind = 21;
constexpr UINT kStringHelpPages = 17633;  // "Help_me*.htm"
constexpr wchar_t kLogo[] = L"ulklogo.gif";
constexpr wchar_t kAutorunName[] = L"\\Autorun.inf";
constexpr int kMaxTempTries = 1000;

// True for folders too; a path whose attributes can't be read counts as missing.
bool DataCdExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The first file of the folder matching the pattern, or "".
std::wstring FirstMatch(const std::wstring& folder, const std::wstring& pattern) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return std::wstring();
  std::wstring name;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      name = found.cFileName;
      break;
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return name;
}

// A new empty file named "autorun<n>.inf" in the folder.
HRESULT CreateTempInf(const std::wstring& folder, std::wstring* path) {
  for (int n = 0; n < kMaxTempTries; ++n) {
    wchar_t name[MAX_PATH];
    // The number wraps below 100000: a tick count ending in 99999 gives autorun99999.inf, and the
    // next try, at the same tick, autorun0.inf.
    swprintf(name, MAX_PATH, L"%ls\\autorun%u.inf", folder.c_str(), (GetTickCount() + static_cast<unsigned>(n)) % 100000u);
    // CREATE_NEW fails if the name is taken, so an existing file is never overwritten. The empty
    // file left behind reserves the name until the caller writes or deletes it.
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      *path = name;
      return S_OK;
    }
    // Only a name clash is worth another number; other errors, such as a denied folder, would
    // repeat on each try.
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      return HRESULT_FROM_WIN32(GetLastError());
  }
  return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
}

std::string Narrow(const std::wstring& text) {
  // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return std::string();
  // The first call only measures. Passing the explicit length keeps a terminator out of the
  // result; characters missing from the ANSI code page are replaced.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), bytes, nullptr, nullptr);
  return out;
}

std::wstring ProgramFolder() { return MovieViewer_TemplateFolder(); }

}  // namespace

// Sets the starting values that the dialog may then change, many of them from the preferences.
// Pair it with DataCd_FreeJob, which releases the target and the template list.
void DataCd_InitJob(DataCdJob* job, QZPROJECT* project) {
  if (!job) return;
  *job = DataCdJob{};
  job->kind = kRenderWizDataCd;
  job->project = project;
  job->state.kind = kRenderWizDataCd;
  job->state.noTemplates = 1;
  job->state.projectLength = project ? Project_GetLength(project) : 0;
  RenderWizTarget_Init(project, &job->target);
  job->target.render.loopRegionOnly = g_appPrefs.makeMovie.loopRegionOnly;
  job->target.render.stretchToFrame = g_appPrefs.makeMovie.stretchToFrame;
  job->testWrite = g_appPrefs.makeMovie.testWriteBeforeBurn;
  // Matters only when testWrite is on: the test pass is then followed by a real one.
  job->burnAfterTest = 1;
  job->copies = 1;
  job->writeSpeed = g_appPrefs.makeMovie.cdWriteSpeed;
  job->optionBits = g_appPrefs.makeMovie.cdOptionBits;
}

void DataCd_FreeJob(DataCdJob* job) {
  if (!job) return;
  if (job->recorder) DiscLibrary_Get()->CloseRecorder(job->recorder);
  // Cleared so that a second call doesn't close the same recorder again.
  job->recorder = nullptr;
  QzFio_ReleaseTemplateList(&job->state.templates);
  RenderWizTarget_Release(&job->target);
}

// Gives the path from the disc's root, with underscores for spaces: a file named "My Trip.wmv"
// becomes "\My_Trip.wmv".
std::wstring DataCd_DiscName(const std::wstring& path) {
  std::wstring name = RenderWiz_FileNameOf(path);
  for (wchar_t& c : name)
    if (c == L' ') c = L'_';
  return L"\\" + name;
}

std::string DataCd_AutorunText(const std::wstring& moviePath, const std::wstring& openedDiscName) {
  std::wstring label = RenderWiz_FileNameOf(moviePath);
  // Only the last extension goes: "My Trip.v2.wmv" is labelled "My Trip.v2". The label keeps its
  // spaces, unlike the disc name.
  const size_t dot = label.find_last_of(L'.');
  if (dot != std::wstring::npos) label.erase(dot);
  return "[autorun]\r\nlabel=" + Narrow(label) + "\r\nshellexecute=" + Narrow(openedDiscName) + "\r\n";
}

std::vector<DataCdFile> DataCd_FileList(const std::wstring& autorunSource, const std::wstring& moviePath,
                                        bool includeInstaller, const std::wstring& installerPath,
                                        const std::wstring& pageWritten, const std::wstring& programFolder) {
  std::vector<DataCdFile> files;
  // The temporary file's numbered name stays on the hard disk; on the disc it needs the fixed name
  // Autorun.inf in the root for Windows to find it.
  files.push_back({autorunSource, kAutorunName});
  files.push_back({moviePath, DataCd_DiscName(moviePath)});
  if (includeInstaller && !installerPath.empty())
    files.push_back({installerPath, L"\\" + RenderWiz_FileNameOf(installerPath)});
  if (!pageWritten.empty()) {
    files.push_back({pageWritten, DataCd_DiscName(pageWritten)});
  } else {
    // Without a written page, the first matching help page takes its place; if there is none, the
    // disc simply goes without.
    const std::wstring help = FirstMatch(programFolder, RenderWiz_String(kStringHelpPages));
    if (!help.empty()) files.push_back({programFolder + L"\\" + help, L"\\" + help});
  }
  const std::wstring logo = programFolder + L"\\" + kLogo;
  if (DataCdExists(logo)) files.push_back({logo, std::wstring(L"\\") + kLogo});
  return files;
}

HRESULT DataCd_BurnWithAutorun(HWND owner, HDISCRECORDER recorder, QZPROJECT* project, const wchar_t* moviePath,
                               int frameWidth, int frameHeight, BOOL includeInstaller, const wchar_t* installerPath,
                               BOOL makeWebPage, BOOL testWrite, int writeSpeed, int copies, BOOL erase, BOOL eject,
                               BOOL underrunProtection) {
  if (!moviePath) return E_POINTER;
  // The folder of the disc's temporary files; where none is set (a new
  // user's), the folder movies render into.
  wchar_t folder[MAX_PATH] = L"";
  Project_GetFolderPath(folder, MAX_PATH, project, FALSE, kDataCdFolderKind);
  if (!folder[0]) RenderWiz_GetDefaultFolder(folder, TRUE, project, MAX_PATH, kRenderWizHardDisk);
  HRESULT hr = QzCreateDirectory(folder);
  std::wstring autorun;
  if (SUCCEEDED(hr)) hr = CreateTempInf(folder, &autorun);
  if (FAILED(hr)) {
    // Nothing was burned: the library explains why, as it does for a burn.
    DiscLibrary_Get()->ShowErrorBox(owner, hr, recorder);
    return hr;
  }
  std::wstring page;
  const std::wstring movieDiscName = DataCd_DiscName(moviePath);
  if (makeWebPage) {
    wchar_t written[MAX_PATH] = L"";
    lstrcpynW(written, moviePath, MAX_PATH);
    // The buffer goes in with the movie's path and is read back as the page's path. A failure here
    // doesn't stop the burn: page stays empty, and the autorun file opens the movie instead.
    if (SUCCEEDED(MovieViewer_WritePageForDisc(written, owner, project, frameWidth, frameHeight, movieDiscName.c_str())))
      page = written;
  }
  // The list holds only paths, so the autorun file can still be empty here; its text must be
  // written before the burn reads it.
  const std::vector<DataCdFile> files =
      DataCd_FileList(autorun, moviePath, includeInstaller != FALSE, installerPath ? installerPath : L"", page,
                      ProgramFolder());
  const std::wstring opened = page.empty() ? movieDiscName : DataCd_DiscName(page);
  if (!RenderWiz_WriteFile(autorun, DataCd_AutorunText(moviePath, opened))) {
    DeleteFileW(autorun.c_str());
    if (!page.empty()) DeleteFileW(page.c_str());
    DiscLibrary_Get()->ShowErrorBox(owner, HRESULT_FROM_WIN32(ERROR_WRITE_FAULT), recorder);
    return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
  }
  // The volume label: the movie's name up to its last dot.
  std::wstring label = RenderWiz_FileNameOf(moviePath);
  const size_t dot = label.find_last_of(L'.');
  if (dot != std::wstring::npos) label.erase(dot);
  if (label.size() > static_cast<size_t>(kDiscVolumeLabelChars)) label.resize(kDiscVolumeLabelChars);
  hr = DataCd_Burn(owner, recorder, label.c_str(), files, testWrite, writeSpeed, copies, erase, eject,
                   underrunProtection);
  // Both files go whether or not the burn succeeded, so DataCd_Burn must have finished reading
  // them when it returns.
  DeleteFileW(autorun.c_str());
  if (!page.empty()) DeleteFileW(page.c_str());
  return hr;
}

HRESULT Disc_CheckCapacity(HWND owner, HDISCRECORDER recorder, uint64_t bytes) {
  return DiscLibrary_Get()->CheckCapacity(owner, recorder, bytes);
}

// Returns 0 on every path, including a cancelled dialog and a failed render or burn, so the caller
// can't tell the outcome from it.
HRESULT DataCd_RenderAndBurn(HWND owner, QZPROJECT* project) {
  DataCdJob job;
  DataCd_InitJob(&job, project);
  IMakeMovieHost* host = MakeMovie_Host();
  if (DataCdDlg_Run(owner, &job) != S_OK) {
    DataCd_FreeJob(&job);
    return 0;
  }
  DiscRecorder_Remember(job.recorderIndex);
  g_appPrefs.makeMovie.cdOptionBits = job.optionBits;
  // A job that leaves the dialog already marked as rendered goes straight to the burn.
  if (!job.rendered) {
    const HRESULT hr = host->StartRender(project, &job.target.render);
    RenderWizTarget_Release(&job.target);
    host->WaitIdle();
    // A successful start says nothing about the end of the render, so the exit code is read too,
    // and only after WaitIdle.
    if (SUCCEEDED(hr) && host->ExitCode() == 0) {
      job.rendered = 1;
      lstrcpynW(job.moviePath, job.target.render.path, MAX_PATH);
      job.movieSize = RenderWiz_FileSize(job.moviePath);
      g_appPrefs.makeMovie.loopRegionOnly = job.target.render.loopRegionOnly;
      g_appPrefs.makeMovie.stretchToFrame = job.target.render.stretchToFrame;
    }
  }
  if (job.rendered && job.kind == kRenderWizDataCd &&
      SUCCEEDED(Disc_CheckCapacity(owner, job.recorder, job.movieSize + job.installerSize))) {
    host->BeginBusy();
    BOOL test = job.testWrite;
    // With testWrite and burnAfterTest both set this runs twice, first as a test and then for
    // real; otherwise once. A failed test ends the loop before the real burn. Each pass makes its
    // temporary files anew, since the previous one deleted them.
    for (;;) {
      const HRESULT hr = DataCd_BurnWithAutorun(
          owner, job.recorder, project, job.moviePath, job.frameWidth, job.frameHeight, job.includeInstaller,
          g_appPrefs.makeMovie.playerInstaller, job.makeWebPage, test, job.writeSpeed, job.copies,
          (job.optionBits & kDataCdEraseRewritable) != 0, (job.optionBits & kDataCdEject) != 0,
          (job.optionBits & kDataCdUnderrunProtection) != 0);
      if (FAILED(hr)) break;
      // The folder is remembered only for a movie rendered by this job, not for an existing file
      // the user picked.
      if (!job.useExistingFile)
        Project_SetFolderPathRaw(RenderWiz_FolderOf(job.moviePath).c_str(), project, 1, kDataCdFolderKind);
      if (!(test && job.burnAfterTest)) break;
      test = FALSE;
    }
    // The loop is left only by break, so this always balances BeginBusy.
    host->EndBusy();
  }
  DataCd_FreeJob(&job);
  return 0;
}
