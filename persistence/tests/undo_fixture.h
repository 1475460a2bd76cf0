// A project whose undo files live in a folder of the test's own, with the
// project's stored form (its record and every track with its events and
// envelopes) for comparing states byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "framework/memorystream.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/storage/projectstream.h"
#include "model/storage/trackstream.h"
#include "model/tests/storedform.h"
#include "persistence/undobuffer.h"
#include "shell/startup/programservices.h"
#include "model/lifecycle/projectlifecycle.h"

// A fresh folder under the temporary folder, removed with what is left in it.
class ScratchFolder {
 public:
  explicit ScratchFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + name + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~ScratchFolder() {
    for (const std::wstring& f : Files()) DeleteFileW((path_ + L"\\" + f).c_str());
    RemoveDirectoryW(path_.c_str());
  }
  const std::wstring& Path() const { return path_; }
  std::vector<std::wstring> Files() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE walk = FindFirstFileW((path_ + L"\\*").c_str(), &found);
    if (walk == INVALID_HANDLE_VALUE) return names;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileW(walk, &found));
    FindClose(walk);
    return names;
  }

 private:
  std::wstring path_;
};

class UndoTest : public ::testing::Test {
 protected:
  UndoTest() : folder_(L"tavro-undo-") {}
  void SetUp() override {
    ProgramServices_InstallTimelineServices();
    // No undo test may leave a modal box open: boxes are counted instead.
    QzErrorHandler_InstallBox(&countingBox_);
    saved_ = g_appPrefs;
    g_appPrefs.audioQuickFadeOn = 0;
    UndoFiles_SetFolder(folder_.Path().c_str());
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
    ASSERT_NE(UndoBuffer_Store(project), nullptr);
  }
  void TearDown() override {
    Project_Destroy(project, TRUE, TRUE);
    UndoFiles_SetFolder(nullptr);
    g_appPrefs = saved_;
    // A failure the test left pending would show with the next test's job.
    QzErrorHandler_SetLastError(S_OK);
    QzErrorHandler_DetailsInit();
    QzErrorHandler_InstallBox(nullptr);
    ProgramServices_UninstallTimelineServices();
  }
  // Counts the error boxes.
  struct CountingBox final : IQzErrorBox {
    explicit CountingBox(int* count) : count(count) {}
    int Show(HWND, const wchar_t*, const wchar_t*, UINT) override { return ++*count, IDOK; }
    int* count;
  };

  UndoStore* Store() { return UndoBuffer_Store(project); }

  // The project's stored form, the tracks' segment-rebuild bit left out.
  std::string Stored() { return ProjectStoredForm(project); }

  QZTRACK* TrackAt(int i) { return *QzList_Item<QZTRACK*>(project->tracks, i); }

  QZPROJECT* project = nullptr;
  int errorBoxes = 0;  // error boxes the test raised
  CountingBox countingBox_{&errorBoxes};
  ScratchFolder folder_;

 private:
  AppPrefs saved_;
};
