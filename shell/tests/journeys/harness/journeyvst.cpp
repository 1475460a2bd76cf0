/*
 * Keeps the stored VST folder list in the current user's registry and makes a project file whose
 * first audio track holds the test gain. The two jobs are separate: PutTestVstOnFirstAudioTrack
 * hands the tests' folder straight to QzVst_SetFolders and does not go through StoreVstFolders.
 * StoredVstFolders and StoreVstFolders work on the same value, which is what lets
 * StoredVstFoldersForTheJourney read it first and write it back later.
 */
#include "shell/tests/journeys/harness/journeyvst.h"

#include "audio/projectmixer.h"
#include "effectsui/plugintree/plugintreenode.h"
#include "kernel/audio/qzvstscan.h"
#include "kernel/audio/tests/testgainvst.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/trackfx.h"
#include "model/services/hostmixer.h"
#include "persistence/projectsave.h"
#include "prefs/pages/vstfolderspage.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"

namespace journey {
namespace {

// Where the program keeps the VST folders: the plug-in tree's settings key.
constexpr wchar_t kVstSettingsKey[] = L"Software\\Tavro Raz\\10.0\\Application\\Plug-In Manager.1";
constexpr DWORD kStoredFoldersChars = 4096;

std::wstring VstFoldersValueName() { return std::to_wstring(int(kPlugInMetricVstFolders)); }

}  // namespace

std::wstring TestVstFolder() {
  std::wstring folder = TAVRO_TEST_VST_FOLDER;
  for (wchar_t& c : folder)
    if (c == L'/') c = L'\\';
  return folder;
}

std::wstring StoredVstFolders() {
  wchar_t text[kStoredFoldersChars] = L"";
  // The size is in bytes, not characters: 4096 two-byte characters give 8192, terminator included.
  DWORD bytes = sizeof text;
  if (RegGetValueW(HKEY_CURRENT_USER, kVstSettingsKey, VstFoldersValueName().c_str(), RRF_RT_REG_SZ, nullptr, text,
                   &bytes) != ERROR_SUCCESS)
    return L"";
  return text;
}

void StoreVstFolders(const std::wstring& folders) {
  // REG_SZ data counts its terminator, so a four-character folder is written as (4 + 1) * 2 = 10
  // bytes.
  RegSetKeyValueW(HKEY_CURRENT_USER, kVstSettingsKey, VstFoldersValueName().c_str(), REG_SZ, folders.c_str(),
                  DWORD((folders.size() + 1) * sizeof(wchar_t)));
}

HRESULT PutTestVstOnFirstAudioTrack(const std::wstring& path, const std::wstring& saveAs) {
  HostMixerForEdits host;
  if (!host.Up()) return E_FAIL;
  QzVst_SetFolders(TestVstFolder().c_str());
  QzPlugIn_AddVstPlugIns(nullptr, QZVSTLIST_SCAN, nullptr, 0, 0);
  QZPROJECT* project = nullptr;
  HRESULT hr = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (SUCCEEDED(hr) && project) {
    HostMixer_TakeProject(project, nullptr);
    // The open's success is forgotten here, so a project without an audio track reports failure
    // and nothing is saved.
    hr = E_FAIL;
    for (int t = 0; t < Project_GetTrackCount(project); ++t) {
      QZTRACK* track = Project_GetTrackAt(project, t);
      if (!track || track->type != QZTRACK_AUDIO) continue;
      hr = Track_AddAudioFxByClassId(project, track, QzVst_ClassId(testgainvst::kUniqueId, testgainvst::kName), FALSE,
                                     FALSE);
      if (SUCCEEDED(hr)) hr = Project_SaveToPath(project, saveAs.c_str(), kProjectSaveNormal, nullptr, FALSE);
      break;
    }
    // Taken down in the reverse of the set-up: project, plug-in list, folders, and the host mixer
    // last as it leaves scope.
    Project_Destroy(project, TRUE, FALSE);
  }
  QzPlugIn_FreeVstPlugIns();
  QzVst_SetFolders(nullptr);
  return hr;
}

}  // namespace journey
