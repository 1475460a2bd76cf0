// A skin for the shell's tests of the done bars: it skins dialog controls and
// gives the done bar a bar fill with a one-pixel edge, a chunk over the part
// done and a text colour. Loaded into a manager of its own, installed with
// the dialog skin service for the object's life.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "skins/tests/canvas.h"
#include "skins/tests/skinfolder.h"
#include "skins/tests/teststart.h"
#include "skins/wskyndialogskin.h"
#include "skins/wskynlook.h"
#include "skins/wskynmanager.h"

class BarSkin {
 public:
  static constexpr uint32_t kBar = 0x204020, kChunk = 0x40E040, kInk = 0xFFFF00;

  // Loads the skin and installs it; a fatal failure when it does not load.
  void Load() {
    const WSKYN_START start = TestStartRecord();
    ASSERT_EQ(S_OK, manager_.Init(&start));
    folder_ = std::wstring(manager_.SkinsFolder()) + L"barskin-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(manager_.SkinsFolder(), nullptr);
    CreateDirectoryW(folder_.c_str(), nullptr);
    ASSERT_NO_FATAL_FAILURE(SkinTest_LoadDescription(
        manager_, folder_,
        "<Skyns><SKYN-LIST>"
        "<SKYN type=\"Metric\" name=\"System.Dialog.Controls.Skynned.Metric\" value=\"1\"/>"
        "<SKYN type=\"Fill\" mode=\"Color\" name=\"System.DoneBar.Bar.Fill\"><COLOR>#204020</COLOR>"
        "<CONTENT-RECT>1,1,1,1</CONTENT-RECT></SKYN>"
        "<SKYN type=\"Fill\" mode=\"Color\" name=\"System.DoneBar.Chunk.Fill\"><COLOR>#40E040</COLOR></SKYN>"
        "<SKYN type=\"Metric\" name=\"System.DoneBar.Chunk.Space.Metric\" value=\"0\"/>"
        "<SKYN type=\"Text\" name=\"System.DoneBar.Text\"><COLOR>#FFFF00</COLOR></SKYN>"
        "</SKYN-LIST></Skyns>"));
    previousManager_ = WSkyn_SkinLook()->Manager();
    WSkyn_SkinLook()->SetManager(&manager_);
    previousService_ = QzDialogSkinService_Install(WSkyn_DialogSkinService());
    installed_ = true;
  }
  // The built-in look again (the windows still skinned let their controls go when they look again).
  void Unload() { manager_.LoadSkin(L"", nullptr); }
  ~BarSkin() {
    if (installed_) {
      QzDialogSkinService_Install(previousService_);
      WSkyn_SkinLook()->SetManager(previousManager_);
    }
    manager_.Cleanup();
    if (!folder_.empty()) {
      DeleteFileW((folder_ + L"\\Skyns.xml").c_str());
      RemoveDirectoryW(folder_.c_str());
    }
  }

 private:
  CQzWSkynManager manager_;
  std::wstring folder_;
  CQzWSkynManager* previousManager_ = nullptr;
  IQzDialogSkinService* previousService_ = nullptr;
  bool installed_ = false;
};
