// The data CD command: renders the project (or takes a movie file that
// exists) and burns a CD that plays it when inserted: the movie, an
// "Autorun.inf" that opens it or its viewer web page, and optionally a
// player installer, a help page and a logo. The options dialog, the job
// record and the capacity check are the least the command needs of disc
// output; the burn goes through the disc library (render/makemovie/disclibrary.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/makemovie/disclibrary.h"
#include "render/makemovie/renderwizsheet.h"

struct QZPROJECT;

// Option bits (stored in their preference).
enum : uint32_t {
  kDataCdEraseRewritable = 0x1,
  kDataCdEject = 0x2,
  kDataCdUnderrunProtection = 0x4,
};

// One data CD: what the options dialog chose and what the render made.
struct DataCdJob {
  int32_t kind;  // kRenderWizDataCd
  QZPROJECT* project;
  RenderWizState state;    // the render settings' format and template lists
  RenderWizTarget target;
  wchar_t moviePath[MAX_PATH];
  int32_t rendered;
  int32_t useExistingFile;
  int32_t frameWidth, frameHeight;
  int32_t includeInstaller;
  int32_t makeWebPage;
  int32_t testWrite;
  int32_t burnAfterTest;
  int32_t copies;
  int32_t writeSpeed;
  uint64_t movieSize;
  uint64_t installerSize;
  int32_t recorderIndex;
  HDISCRECORDER recorder;
  uint32_t optionBits;
};

// Zeroes the record for the project and takes the preferences' choices.
void DataCd_InitJob(DataCdJob* job, QZPROJECT* project);
void DataCd_FreeJob(DataCdJob* job);
// The options dialog (262): S_OK when confirmed (the record filled),
// QZ_E_CANCELLED when cancelled.
HRESULT DataCdDlg_Run(HWND owner, DataCdJob* job);

// The command body; always 0.
HRESULT DataCd_RenderAndBurn(HWND owner, QZPROJECT* project);

// Whether the disc in the recorder holds `bytes` as data (2,048-byte
// blocks), as the disc library checks it; shows why not and answers a
// failure then (E_ABORT for no room).
HRESULT Disc_CheckCapacity(HWND owner, HDISCRECORDER recorder, uint64_t bytes);

// A file to burn and its name on the disc.
struct DataCdFile {
  std::wstring source;
  std::wstring discName;
};
// The CD's file list (at most five): the autorun file, the movie, the
// installer, the web page or help page, the logo. `pageWritten` is the
// page beside the movie or empty; `programFolder` holds the help page and logo.
std::vector<DataCdFile> DataCd_FileList(const std::wstring& autorunSource, const std::wstring& moviePath,
                                        bool includeInstaller, const std::wstring& installerPath,
                                        const std::wstring& pageWritten, const std::wstring& programFolder);
// "\" and the file name with every space made '_'.
std::wstring DataCd_DiscName(const std::wstring& path);
// The three lines of "Autorun.inf": the label and what the CD opens.
std::string DataCd_AutorunText(const std::wstring& moviePath, const std::wstring& openedDiscName);

HRESULT DataCd_BurnWithAutorun(HWND owner, HDISCRECORDER recorder, QZPROJECT* project, const wchar_t* moviePath,
                               int frameWidth, int frameHeight, BOOL includeInstaller, const wchar_t* installerPath,
                               BOOL makeWebPage, BOOL testWrite, int writeSpeed, int copies, BOOL erase, BOOL eject,
                               BOOL underrunProtection);
HRESULT DataCd_Burn(HWND owner, HDISCRECORDER recorder, const wchar_t* volumeLabel, const std::vector<DataCdFile>& files,
                    BOOL testWrite, int writeSpeed, int copies, BOOL erase, BOOL eject, BOOL underrunProtection);

// The progress text of a burn phase (0 when the phase has none).
UINT DataCd_PhaseText(int32_t phase, bool testWrite);
