#include "shell/files/openlisthostservice.h"

#include "disc/cdextract.h"
#include "framework/appprefs.h"
#include "interchange/aaf/aafimport.h"
#include "interchange/edl/edljobs.h"
#include "interchange/open/recentfiles.h"
#include "kernel/vocabulary/results.h"
#include "model/lifecycle/projectlifecycle.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/files/mediaimport.h"
#include "shell/files/projectfiles.h"

namespace {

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
  HQZMETRIC SettingsKey() override { return g_appState.applicationKey; }
};

}  // namespace

IOpenListHost* OpenListHost_Service() {
  static ShellOpenListHost host;
  return &host;
}
