// A project and the temporary file it is saved to, for the tests of motion
// that a project file carries: the model services a save and an open reach
// (the marker streams, the folder summary and the motion's own, which the
// test installs) are there from set-up to tear-down.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "model/lifecycle/projectlifecycle.h"
#include "model/services/foldersummary.h"
#include "model/services/markerstreams.h"
#include "persistence/markerstreamsmodelservice.h"

class MotionProjectFileTest : public ::testing::Test {
 protected:
  // The motion's model service in (true) or out.
  virtual void InstallMotion(bool on) = 0;
  // The start of the temporary file's name.
  virtual const wchar_t* FilePrefix() const = 0;

  void SetUp() override {
    InstallMotion(true);
    ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
    ModelServices_SetFolderSummary(FolderSummary_ModelService());
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path = std::wstring(temp) + FilePrefix() + std::to_wstring(GetCurrentProcessId()) + L".tav";
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
  }
  void TearDown() override {
    Project_Destroy(project, TRUE, TRUE);
    if (loaded) Project_Destroy(loaded, TRUE, TRUE);
    DeleteFileW(path.c_str());
    ModelServices_SetFolderSummary(nullptr);
    ModelServices_SetMarkerStreams(nullptr);
    InstallMotion(false);
  }

  std::wstring path;
  QZPROJECT* project = nullptr;
  QZPROJECT* loaded = nullptr;
};
