// Snapshots of the preview window over DV media, taken with its toolbar's
// commands: the clipboard copy read back through the clipboard, files under
// the proposed name (Shift) and through the save dialog's answer, the
// thumbnail the render code asks for with its EXIF block. The files are left
// with what they must be in TAVRO_SNAPSHOT_OUT for ffprobe and ImageMagick
// (check_snapshots.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "model/video/videocontext.h"
#include "preview/previewobject/previewsnapshot.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewsnapshots.h"
#include "preview/tests/previewfixture.h"

namespace {

std::wstring g_lastMedia;
void RememberMedia(const wchar_t* path) { g_lastMedia = path; }

std::wstring OutFolder() {
  wchar_t dir[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"TAVRO_SNAPSHOT_OUT", dir, MAX_PATH) == 0) {
    GetTempPathW(MAX_PATH, dir);
    const std::wstring temp = std::wstring(dir) + L"tavro_snapshots";
    CreateDirectoryW(temp.c_str(), nullptr);
    return temp + L"\\";
  }
  CreateDirectoryW(dir, nullptr);
  std::wstring s = dir;
  if (s.back() != L'\\') s += L'\\';
  return s;
}

void WriteExpect(const std::wstring& folder, const std::wstring& file, int width, int height, const char* codec,
                 const char* make) {
  const std::wstring path = folder + file + L".expect";
  FILE* f = _wfopen(path.c_str(), L"wb");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "file=%ls\nwidth=%d\nheight=%d\ncodec=%s\nmake=%s\n", file.c_str(), width, height, codec, make);
  std::fclose(f);
}

std::vector<uint8_t> ReadBytes(const std::wstring& path) {
  std::vector<uint8_t> d;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return d;
  std::fseek(f, 0, SEEK_END);
  d.resize(static_cast<size_t>(std::ftell(f)));
  std::fseek(f, 0, SEEK_SET);
  if (std::fread(d.data(), 1, d.size(), f) != d.size()) d.clear();
  std::fclose(f);
  return d;
}

class PreviewSnapshotTest : public previewtest::PreviewProjectFixture {
 protected:
  void SetUp() override {
    previewtest::PreviewProjectFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    BuildTwoTracks();
    OpenWindow();
    folder_ = OutFolder();
    VideoPreview_SetSnapshotFolder(folder_.c_str());
    previousProgram_ = PreviewProgram_Install(&media_);
    g_lastMedia.clear();
    savedPrefs_ = g_snapshotPrefs;
    MoveCursorAndWait(40);
  }
  void TearDown() override {
    VideoPreview_InstallSnapshotDialog(nullptr);
    PreviewProgram_Install(previousProgram_);
    VideoPreview_SetSnapshotFolder(nullptr);
    g_snapshotPrefs = savedPrefs_;
    previewtest::PreviewProjectFixture::TearDown();
  }
  // A click on a toolbar button: the command as the toolbar sends it, Shift held or not.
  void Command(UINT id, bool shift) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    SendMessageW(window_->toolbarHost, WM_COMMAND, id, 0);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
  }
  // Runs messages until the request was taken and its completion handled.
  bool WaitForSnapshot() {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < previewtest::kGuardMs) {
      SettleOutput();
      if (!g_snapshotRequest.copyToClipboard && !g_snapshotRequest.saveToFile &&
          !PreviewSnapshot_RestoreQualityPending())
        return true;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return false;
  }
  void RemoveSnapshots() {
    for (const wchar_t* ext : {L"jpg", L"png"})
      for (int n = 1; n < 10; ++n) {
        const std::wstring p = folder_ + L"Image" + std::to_wstring(n) + L"." + ext;
        DeleteFileW(p.c_str());
      }
  }
  std::wstring folder_;
  SnapshotPrefs savedPrefs_;
  previewtest::SnapshotMediaProgram media_{&RememberMedia};
  IPreviewProgram* previousProgram_ = nullptr;
  previewtest::SnapshotDialogAnswer dialog_;
};

// The clipboard holds the frame at the cursor, its width corrected for the
// pixel aspect; at Preview quality the window switches to Good for it and back.
TEST_F(PreviewSnapshotTest, ClipboardCopyReadsBackAtTheAspectCorrectedSize) {
  const int32_t before = Project_GetPreviewQuality(project_->get(), 0, TRUE) & 0xF;
  Command(kPreviewCmdSnapshotClipboard, false);
  ASSERT_TRUE(WaitForSnapshot()) << "the snapshot was not taken";
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_DIB);
  ASSERT_NE(data, nullptr);
  const BITMAPINFOHEADER* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->biWidth, static_cast<LONG>(std::lround(720 * previewtest::kDvAspect)));
  EXPECT_EQ(std::abs(h->biHeight), 576);
  EXPECT_EQ(h->biBitCount, 32);
  const uint8_t* px = reinterpret_cast<const uint8_t*>(h + 1);
  int64_t sum = 0;
  for (LONG i = 0; i < h->biWidth * 576; ++i) sum += px[i * 4] + px[i * 4 + 1] + px[i * 4 + 2];
  EXPECT_GT(sum / (h->biWidth * 576), 10) << "the copied picture is black";
  GlobalUnlock(data);
  CloseClipboard();
  EXPECT_EQ(Project_GetPreviewQuality(project_->get(), 0, TRUE) & 0xF, before) << "the quality was not restored";
}

// Shift + the save button: the proposed name, no dialog, added to the media; the next name counts on.
TEST_F(PreviewSnapshotTest, ShiftSaveWritesTheProposedNamesAndAddsThemToTheMedia) {
  RemoveSnapshots();
  g_snapshotPrefs.savePng = 0;
  Command(kPreviewCmdSnapshotFile, true);
  ASSERT_TRUE(WaitForSnapshot());
  const std::wstring first = folder_ + L"Image1.jpg";
  EXPECT_EQ(g_lastMedia, first);
  const std::vector<uint8_t> jpeg = ReadBytes(first);
  ASSERT_GT(jpeg.size(), 100u);
  EXPECT_TRUE(jpeg[0] == 0xFF && jpeg[1] == 0xD8);
  WriteExpect(folder_, L"Image1.jpg", 787, 576, "mjpeg", "");
  wchar_t next[MAX_PATH];
  VideoPreview_NextSnapshotName(folder_.c_str(), next, MAX_PATH);
  EXPECT_EQ(std::wstring(next), folder_ + L"Image2.jpg");
  g_snapshotPrefs.savePng = 1;
  VideoPreview_NextSnapshotName(folder_.c_str(), next, MAX_PATH);
  EXPECT_EQ(std::wstring(next), folder_ + L"Image1.png");
}

// The save dialog's answer: PNG chosen, written there and remembered.
TEST_F(PreviewSnapshotTest, SaveDialogChoosingPngWritesAPng) {
  g_snapshotPrefs.savePng = 0;
  static std::wstring chosen;
  chosen = folder_ + L"chosen.png";
  dialog_.answer = [](wchar_t* path, int capacity, bool* png) {
    wcsncpy(path, chosen.c_str(), capacity - 1);
    *png = true;
    return true;
  };
  VideoPreview_InstallSnapshotDialog(&dialog_);
  Command(kPreviewCmdSnapshotFile, false);
  ASSERT_TRUE(WaitForSnapshot());
  EXPECT_EQ(g_snapshotPrefs.savePng, 1);
  const std::vector<uint8_t> png = ReadBytes(chosen);
  ASSERT_GT(png.size(), 100u);
  EXPECT_EQ(png[1], 'P');
  WriteExpect(folder_, L"chosen.png", 787, 576, "png", "");
  // A name with its own extension is written in that format whatever filter
  // the dialog had; a name without one takes the filter's.
  const struct {
    const wchar_t* name;
    bool filterPng;
    char marker;  // the second byte: 'P' of PNG, 0xD8 of a JPEG's start marker
  } cases[] = {{L"typed.png", false, 'P'}, {L"typed.jpg", true, char(0xD8)}, {L"TYPED.JPEG", true, char(0xD8)}};
  for (const auto& c : cases) {
    static std::wstring typed;
    static bool filter;
    typed = folder_ + c.name;
    filter = c.filterPng;
    dialog_.answer = [](wchar_t* path, int capacity, bool* png) {
      wcsncpy(path, typed.c_str(), capacity - 1);
      *png = filter;
      return true;
    };
    VideoPreview_InstallSnapshotDialog(&dialog_);
    Command(kPreviewCmdSnapshotFile, false);
    ASSERT_TRUE(WaitForSnapshot()) << c.name;
    const std::vector<uint8_t> bytes = ReadBytes(typed);
    ASSERT_GT(bytes.size(), 100u) << c.name;
    EXPECT_EQ(char(bytes[1]), c.marker) << c.name;
    EXPECT_EQ(g_snapshotPrefs.savePng, c.marker == 'P' ? 1 : 0) << "the format remembered follows the file";
  }
  // A cancelled dialog takes nothing.
  dialog_.answer = [](wchar_t*, int, bool*) { return false; };
  Command(kPreviewCmdSnapshotFile, false);
  EXPECT_EQ(g_snapshotRequest.saveToFile, 0);
}

// The render code's thumbnail: 160 x 120, the frame centred, JPEG with the
// camera make, the title and the date-time in EXIF; PNG stays off.
TEST_F(PreviewSnapshotTest, ThumbnailForARenderIsACentredJpegWithExif) {
  const std::wstring thm = folder_ + L"render.THM";
  DeleteFileW(thm.c_str());
  g_snapshotPrefs.savePng = 0;
  ASSERT_EQ(VideoPreview_SaveSnapshotAs(160, 120, 1, 1, thm.c_str()), S_OK);
  ASSERT_TRUE(WaitForSnapshot());
  EXPECT_EQ(g_snapshotPrefs.savePng, 0);
  EXPECT_TRUE(g_lastMedia.empty()) << "a thumbnail is not added to the media";
  const std::vector<uint8_t> d = ReadBytes(thm);
  ASSERT_GT(d.size(), 40u);
  ASSERT_TRUE(d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF && d[3] == 0xE1);
  const std::string body(d.begin(), d.begin() + std::min<size_t>(d.size(), 400));
  EXPECT_EQ(body.substr(6, 4), "Exif");
  EXPECT_NE(body.find("ULVO"), std::string::npos);
  EXPECT_NE(body.find("Tavro"), std::string::npos);
  WriteExpect(folder_, L"render.THM", 160, 120, "mjpeg", "ULVO");
}

// The request between the two threads: the worker takes what is asked as a
// frame comes while the GUI thread withdraws it around a quality switch and
// gives it back. However the two meet, each request is taken once: never
// lost, never copied a second time after the withdraw gave it back.
TEST(SnapshotRequestHandOver, EachRequestGoesToTheWorkerOnceThoughTheGuiWithdrawsIt) {
  constexpr int kRequests = 20000;
  std::atomic<bool> stop{false};
  std::atomic<int> taken{0};
  std::thread worker([&] {
    while (!stop.load()) taken += Snapshot_TakeRequest().copyToClipboard;
  });
  for (int i = 0; i < kRequests; ++i) {
    g_snapshotRequest.copyToClipboard = 1;
    Snapshot_GiveBack(Snapshot_TakeRequest());
    while (g_snapshotRequest.copyToClipboard.load()) std::this_thread::yield();
  }
  stop = true;
  worker.join();
  EXPECT_EQ(taken.load(), kRequests);
  EXPECT_EQ(g_snapshotRequest.copyToClipboard.load(), 0);
}

TEST(SnapshotGeometry, AspectCorrectionAndBoxFitting) {
  SIZE picture{};
  RECT placed{};
  const POINT none[2] = {{0, 0}, {0, 0}};
  ASSERT_TRUE(Snapshot_PictureGeometry(720, 480, 0.9091, none, false, true, &picture, &placed));
  EXPECT_EQ(picture.cx, 655);
  EXPECT_EQ(picture.cy, 480);
  EXPECT_FALSE(Snapshot_PictureGeometry(720, 480, 0.9091, none, false, false, &picture, &placed));
  const POINT box[2] = {{0, 0}, {400, 400}};
  ASSERT_TRUE(Snapshot_PictureGeometry(1920, 1080, 1.0, box, true, true, &picture, &placed));
  EXPECT_EQ(picture.cx, 400);
  EXPECT_EQ(picture.cy, 400);
  EXPECT_EQ(placed.top, 87);
  EXPECT_EQ(400 - placed.bottom, 88);
  EXPECT_EQ(placed.right - placed.left, 400);
  ASSERT_TRUE(Snapshot_PictureGeometry(1920, 1080, 1.0, box, false, true, &picture, &placed));
  EXPECT_EQ(picture.cx, 400);
  EXPECT_EQ(picture.cy, 225);
}

}  // namespace
