/*
 * Writes a link side file with the program's own link code, and lists the media names of a saved
 * project opened in this process.
 */
#include "shell/tests/journeys/harness/projectlinkfile.h"

#include <windows.h>

#include "kernel/fileio/qzlinkprojectinfo.h"
#include "kernel/fileio/qzprojectlinkriff.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"

namespace journey {

bool WriteProjectLinkBeside(const std::wstring& media, const std::wstring& project) {
  CQzLinkProjectInfo info;
  if (FAILED(info.Init()) || FAILED(info.SetProjectPath(project.c_str()))) return false;
  // The suffix follows the whole media name, extension included. An earlier link is replaced.
  HANDLE file = CreateFileW((media + kQzProjectLinkSuffix).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const HRESULT hr = ProjectLinkRiff_SaveInfo(file, &info);
  // The close stands first so that it runs even when the save failed.
  return CloseHandle(file) && SUCCEEDED(hr);
}

std::vector<std::wstring> SavedProjectMediaNames(const std::wstring& path) {
  std::vector<std::wstring> names;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return names;
  project->mediaList.ForEach(
      [](QZMEDIA* m, void* c) {
        const std::wstring p = m->path;
        // With no backslash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the
        // whole text; C:\m\a.wav gives a.wav.
        static_cast<std::vector<std::wstring>*>(c)->push_back(p.substr(p.find_last_of(L'\\') + 1));
      },
      &names);
  Project_Destroy(project, TRUE, FALSE);
  return names;
}

}  // namespace journey
