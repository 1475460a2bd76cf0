#include "shell/files/openlisthostservice.h"

#include <shlobj.h>

#include "disc/cdextract.h"
#include "framework/appprefs.h"
#include "interchange/aaf/aafimport.h"
#include "interchange/edl/edljobs.h"
#include "interchange/open/recentfiles.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "model/lifecycle/projectlifecycle.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/files/filedialog/filedialog.h"
#include "shell/files/mediaimport.h"
#include "shell/files/openentryjob.h"
#include "shell/files/projectfiles.h"
#include "shell/files/projectloadjob.h"
#include "shell/jobs/jobmanager.h"

namespace {

constexpr UINT kArchiveOverwriteQuestion = 1839;  // "%s already exists.\nDo you want to overwrite?"
constexpr UINT kArchiveNotExtracted = 1841;       // "The archive file cannot be extracted."

class ShellOpenListHost final : public IOpenListHost {
 public:
  HWND Frame() override { return Frame_GetWindow(); }
  HRESULT OpenProject(const wchar_t* path) override {
    const HRESULT hr = App_OpenProjectFile(path);
    // An opened project joins the recent files.
    if (SUCCEEDED(hr) && hr != 1) RecentFiles_Add(Frame_GetWindow(), App_LastFileOperationPath());
    return hr;
  }
  HRESULT AddMediaToProject(const wchar_t* path) override { return MediaImport_AddToProject(path); }
  // The load job adds the loaded project to the recent files itself.
  HRESULT QueueProjectOpen(const wchar_t* path, BOOL followed, BOOL* queued) override {
    *queued = FALSE;
    if (!JobManager_IsStarted()) return OpenProject(path);
    const HRESULT hr = ProjectLoadJob_Queue(path, followed);
    *queued = hr == S_OK;
    return hr;
  }
  HRESULT QueueEntryOpen(const OpenListEntry& entry) override {
    if (!JobManager_IsStarted()) return IOpenListHost::QueueEntryOpen(entry);
    return OpenEntryJob_Queue(entry);
  }
  HRESULT ImportEditList(const wchar_t* path, int openType) override {
    if (!Project_PromptSaveChanges(TRUE)) return QZ_E_CANCELLED;
    QZPROJECT* project = App_CurrentProject;
    if (!project) return QZ_E_NOPROJECT;
    return EDLImport_Queue(path, project, openType, Frame_GetWindow());
  }
  // An interchange file opened becomes a new project in place of the
  // current one (File > Import > AAF adds to the current one).
  HRESULT ImportAAF(const wchar_t* path) override {
    if (!Project_PromptSaveChanges(TRUE)) return QZ_E_CANCELLED;
    QZPROJECT* fresh = Project_Create(TRUE, 0);
    if (!fresh) return E_OUTOFMEMORY;
    return AAFImport_QueueIntoNew(path, fresh, Frame_GetWindow(), &App_AdoptImportedProject);
  }
  HRESULT ExtractCdTrack(wchar_t* path, int size) override {
    return AudioCd_ExtractCdaFile(Frame_GetWindow(), App_CurrentProject, path, size);
  }
  // Started in the projects folder, else the user's documents. A run
  // without a window has nobody to ask: nothing is extracted.
  HRESULT ChooseArchiveFolder(wchar_t* folder, int size) override {
    if (App_HasFlag(APPF_NO_WINDOW)) return QZ_E_NOWINDOW;
    wchar_t start[MAX_PATH] = {};
    lstrcpynW(start, g_appPrefs.startup.projectsFolder, MAX_PATH);
    if (!start[0]) SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, start);
    return FileDialog_Choose(Frame_GetWindow(), FILEDIALOG_CHOOSE_ARCHIVE_FOLDER, start, folder, size);
  }
  int AskOverwrite(const wchar_t* name, const wchar_t* folder) override {
    const wchar_t* format = QzGetString(nullptr, kArchiveOverwriteQuestion);
    const std::wstring text = QzFormat(format && *format ? format : L"%s already exists.\nDo you want to overwrite?",
                                       (std::wstring(folder) + name).c_str());
    return QzErrorHandler_ShowText(Frame_GetWindow(), nullptr, text.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  }
  // Without a window the failure goes into the error details the run reports.
  void ReportArchiveFailure(const wchar_t* path, HRESULT why) override {
    if (App_HasFlag(APPF_NO_WINDOW)) {
      QzErrorHandler_DetailsAddString(why, path);
      return;
    }
    QzErrorHandler_MsgBox(Frame_GetWindow(), MB_ICONERROR, kArchiveNotExtracted, why, path, 0);
  }
  HQZMETRIC SettingsKey() override { return g_appState.applicationKey; }
};

}  // namespace

IOpenListHost* OpenListHost_Service() {
  static ShellOpenListHost host;
  return &host;
}
