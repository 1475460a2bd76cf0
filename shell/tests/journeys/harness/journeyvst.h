// The journeys' VST folder (the tests' own "Tavro Test VST Gain" and the
// modules that are no effect) and the program's stored VST folders.
#pragma once

#include <windows.h>

#include <string>

namespace journey {

// The tests' VST folder with the system's separators.
std::wstring TestVstFolder();

// The VST folders the program keeps (the plug-in tree's setting), "" when
// none are stored.
std::wstring StoredVstFolders();
void StoreVstFolders(const std::wstring& folders);

// The stored VST folders set to `folders` while this lives, then put back
// as they were.
class StoredVstFoldersForTheJourney {
 public:
  explicit StoredVstFoldersForTheJourney(const std::wstring& folders) : kept_(StoredVstFolders()) {
    StoreVstFolders(folders);
  }
  ~StoredVstFoldersForTheJourney() { StoreVstFolders(kept_); }
  StoredVstFoldersForTheJourney(const StoredVstFoldersForTheJourney&) = delete;
  StoredVstFoldersForTheJourney& operator=(const StoredVstFoldersForTheJourney&) = delete;

 private:
  std::wstring kept_;
};

// The test VST gain put on the first audio track of the project at `path`
// (the tests' folder scanned in this process as in the program), saved as
// `saveAs`.
HRESULT PutTestVstOnFirstAudioTrack(const std::wstring& path, const std::wstring& saveAs);

}  // namespace journey
