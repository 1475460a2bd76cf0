// A snapshot saved from the Video Preview goes into the project media (and
// nowhere on the timeline): the frame's hook adds the file to the media list
// and shows the Project Media window.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/fileio/writers/wicencode.h"
#include "media/medialist.h"
#include "media/tests/fileiomanager.h"
#include "mediapool/mediabins.h"
#include "mediapool/mediabinsmodelservice.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/files/filedropmediapool.h"
#include "shell/frame/videopreviewpane.h"
#include "shell/tests/framesettingsfixture.h"

namespace {

constexpr DWORD kSnapshotMediaVersion = 0x0A0001D5;
const wchar_t kSnapshotMediaProduct[] = L"Tavro Snapshot Media Test";

class SnapshotMediaTest : public framefixture::FrameOwnSettingsTest {
 protected:
  SnapshotMediaTest() : FrameOwnSettingsTest(kSnapshotMediaProduct, kSnapshotMediaVersion) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FrameOwnSettingsTest::SetUp());
    files_ = std::make_unique<test_media::FileIOManagerScope>();
    ModelServices_SetMediaBins(MediaBins_ModelService());
    QZPROJECT* project = App_CurrentProject;
    ASSERT_NE(project, nullptr);
    if (!project->mediaBins) MediaBins_CreateBin(project, nullptr, L"Project Media", &project->mediaBins);
  }
  void TearDown() override {
    // The project whose media came from this manager goes before the manager.
    QZPROJECT* used = App_CurrentProject;
    QZPROJECT* fresh = Project_Create(TRUE, 0);
    if (fresh && fresh->mediaBins) MediaBins_DeleteBin(fresh, fresh->mediaBins);
    App_SetActiveProject(fresh);
    if (used) Project_Destroy(used, TRUE, FALSE);
    ModelServices_SetMediaBins(nullptr);
    files_.reset();
    FrameOwnSettingsTest::TearDown();
  }
  // A 64x48 PNG of a colour ramp, as the preview saves snapshots.
  std::wstring WritePng(const wchar_t* name) {
    constexpr int kW = 64, kH = 48;
    std::vector<uint8_t> bgr(kW * kH * 3);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint8_t* p = &bgr[(y * kW + x) * 3];
        p[0] = static_cast<uint8_t>(x * 4), p[1] = static_cast<uint8_t>(y * 5), p[2] = 200;
      }
    std::vector<uint8_t> png;
    EXPECT_EQ(QzStill_Encode(QzStillCoding::kPng, bgr.data(), kW * 3, kW, kH, 90, &png), S_OK);
    const std::wstring path = TempPath(name);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, png.data(), static_cast<DWORD>(png.size()), &written, nullptr);
    CloseHandle(file);
    return path;
  }
  DockWindow* Pool() { return DockManager_FindKind(Frame_GetContext()->docks, kDockKindProjectMedia); }

  std::unique_ptr<test_media::FileIOManagerScope> files_;
};

TEST_F(SnapshotMediaTest, ASavedSnapshotJoinsTheProjectMediaAndThePoolIsShown) {
  if (DockWindow* open = Pool()) DestroyWindow(open->window);
  ASSERT_EQ(Pool(), nullptr);
  const std::wstring path = WritePng(L"Image1.png");
  VideoPreviewPane_SnapshotToMedia(path.c_str());
  QZMEDIA* media = nullptr;
  EXPECT_TRUE(SUCCEEDED(App_CurrentProject->mediaList.FindByPath(path.c_str(), &media)) && media)
      << "the snapshot is not in the project media";
  EXPECT_NE(Pool(), nullptr) << "the Project Media window was not shown";
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::wstring() : boxes[0]).c_str();
}

// A saved file the media list does not take (not a picture at all): nothing
// joins the project media, and the box names the file instead of saying nothing.
TEST_F(SnapshotMediaTest, ASnapshotFileTheMediaListRefusesIsNamedInTheErrorBox) {
  if (DockWindow* open = Pool()) DestroyWindow(open->window);
  const std::wstring path = TempPath(L"NotAPicture.png");
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  constexpr char kNoPicture[] = "these bytes are no picture of any kind";
  DWORD written = 0;
  WriteFile(file, kNoPicture, sizeof(kNoPicture), &written, nullptr);
  CloseHandle(file);
  const int mediaBefore = App_CurrentProject->mediaList.GetCount();
  VideoPreviewPane_SnapshotToMedia(path.c_str());
  EXPECT_EQ(App_CurrentProject->mediaList.GetCount(), mediaBefore) << "the refused file joined the project media";
  EXPECT_EQ(Pool(), nullptr) << "the Project Media window was shown for nothing added";
  ASSERT_EQ(boxes.size(), 1u) << "the refusal was said in no box";
  EXPECT_NE(boxes[0].find(path), std::wstring::npos) << boxes[0].c_str();
  boxes.clear();
}

}  // namespace
