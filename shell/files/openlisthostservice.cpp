#include "shell/files/openlisthostservice.h"

#include "interchange/open/recentfiles.h"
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
  HQZMETRIC SettingsKey() override { return g_appState.applicationKey; }
};

}  // namespace

IOpenListHost* OpenListHost_Service() {
  static ShellOpenListHost host;
  return &host;
}
