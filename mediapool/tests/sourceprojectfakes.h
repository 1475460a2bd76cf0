// Edit Source Project's test parts: the link side file a render leaves
// beside its file, and an opener of this program's projects that keeps what
// it was asked to open (installed for its life).
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/fileio/qzlinkprojectinfo.h"
#include "kernel/fileio/qzprojectlinkriff.h"
#include "mediapool/explorer/sourceproject.h"

namespace pool_test {

// A rendered file's link side file naming the project it came from.
inline void WriteProjectLink(const std::wstring& media, const std::wstring& project) {
  CQzLinkProjectInfo info;
  ASSERT_EQ(info.Init(), S_OK);
  ASSERT_EQ(info.SetProjectPath(project.c_str()), S_OK);
  HANDLE file = CreateFileW((media + kQzProjectLinkSuffix).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ProjectLinkRiff_SaveInfo(file, &info), S_OK);
  CloseHandle(file);
}

class RecordingProjectOpener final : public IMediaPoolProjectOpener {
 public:
  RecordingProjectOpener() : previous_(MediaPool_InstallProjectOpener(this)) {}
  ~RecordingProjectOpener() { MediaPool_InstallProjectOpener(previous_); }
  RecordingProjectOpener(const RecordingProjectOpener&) = delete;
  RecordingProjectOpener& operator=(const RecordingProjectOpener&) = delete;
  HRESULT OpenProject(const wchar_t* path) override {
    opened.push_back(path);
    return S_OK;
  }
  std::vector<std::wstring> opened;

 private:
  IMediaPoolProjectOpener* previous_;
};

}  // namespace pool_test
