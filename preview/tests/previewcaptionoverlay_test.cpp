// Caption markers of the project drawn over the Video Preview at their times:
// the CC1 caption chosen from the overlays menu, the cursor moved past the
// marker, and the picture compared with the same frame without captions.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio/tests/transportfixture.h"
#include "audio/transportoperations.h"
#include "kernel/base/qzlist.h"
#include "model/core/commandmarker.h"
#include "model/core/markers.h"
#include "model/core/projectaccessors.h"
#include "preview/previewobject/previewcaptions.h"
#include "preview/previewobject/previewobject.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/tests/previewfixture.h"

namespace {

using previewtest::kFrame;

// Puts caption command markers into a project, shows it in a preview window and judges the result
// by the pixels read back or by a count of caption decodes. The still fixture moves a cursor and
// compares pictures, while the playback fixture runs the transport and compares the decode counter
// before and after. In both, the markers go in before the window opens and the toolbar command
// switches captions on, so a plain picture has to be read before that command is sent. Marker
// times are frame numbers multiplied by kFrame.
constexpr wchar_t kCaption[] = L"CAPTIONS OVER THE PREVIEW";

// CC1 has its marker at frame 20 and CC2 at frame 60, so frame 10 lies before both, frame 30 has
// CC1 alone, and a CC2 lookup at frame 70 shows that the channels are kept apart.
class PreviewCaptionOverlayTest : public previewtest::PreviewProjectFixture {
 protected:
  void SetUp() override {
    previewtest::PreviewProjectFixture::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function; without this
    // check the lines below would use a project that may not exist.
    if (IsSkipped() || HasFatalFailure()) return;
    BuildTwoTracks();
    AddCaptionMarker(20 * kFrame, L"608CC1", kCaption);
    AddCaptionMarker(60 * kFrame, L"608CC2", L"ANOTHER CHANNEL");
    OpenWindow();
  }
  void AddCaptionMarker(int64_t at, const wchar_t* command, const wchar_t* text) {
    wchar_t stored[512];
    ASSERT_EQ(CommandMarker_JoinText(stored, 512, command, text), S_OK);
    _qzmarker* marker = nullptr;
    ASSERT_EQ(Marker_Create(&marker, at, 0, 0, nullptr, stored), S_OK);
    tQZLIST* list = Project_GetCommandMarkerList(project_->get());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(QzList_InsertList(list, list->count, &marker, 1), S_OK);
  }
  std::vector<uint32_t> PictureAt(int64_t frame) {
    MoveCursorAndWait(frame);
    // The cursor being followed is not enough: the output's worker must also be idle, or the
    // pixels read could still be those of an earlier picture.
    SettleOutput();
    return ShownPicture();
  }
};

TEST_F(PreviewCaptionOverlayTest, CaptionMarkerTextIsDrawnInItsCellsFromItsTimeOn) {
  const std::vector<uint32_t> plainEarly = PictureAt(10);
  const std::vector<uint32_t> before = PictureAt(30);
  // Captions CC1 from the overlays menu as the toolbar sends it to its host.
  SendMessageW(window_->toolbarHost, WM_COMMAND, kPreviewCmdCaptionFirst, 0);
  EXPECT_EQ(window_->captionChannel, 0);
  EXPECT_EQ(window_->overlaysOn, 1);
  EXPECT_EQ(VideoPreview_CaptionTextAt(project_->get(), 0, 10 * kFrame), L"");
  EXPECT_EQ(VideoPreview_CaptionTextAt(project_->get(), 0, 30 * kFrame), kCaption);
  EXPECT_EQ(VideoPreview_CaptionTextAt(project_->get(), 1, 70 * kFrame), L"ANOTHER CHANNEL");
  SetCursorFrame(0);
  const std::vector<uint32_t> with = PictureAt(30);
  const RECT picture = PreviewOutputArea_PictureRect(window_);
  const int w = picture.right - picture.left, h = picture.bottom - picture.top;
  // These size checks are fatal because the loops below index both pictures up to w * h.
  ASSERT_EQ(with.size(), static_cast<size_t>(w) * h);
  ASSERT_EQ(before.size(), with.size());
  // Where the text must be: the decoded screen through the geometry of the shown picture.
  CCLib::CC608Screen decoder;
  CaptionScreen screen{};
  ASSERT_TRUE(Caption_DecodeText(&decoder, Caption_MarkupOf(kCaption).c_str(), 0, 25.0, &screen));
  // The scan goes row by row, so row and first come from the first visible character and last from
  // the final one. The three describe one box only while the caption fits on a single row.
  int row = -1, first = -1, last = -1;
  for (int r = 0; r < CCLib::kCc608ScreenRows; ++r)
    for (int c = 0; c < CCLib::kCc608ScreenColumns; ++c)
      if (screen.memory[0].ch[r][c] && screen.memory[0].ch[r][c] != L' ') {
        if (first < 0) first = c, row = r;
        last = c;
      }
  ASSERT_GE(row, 0);
  const CaptionGeometry g = Caption_Geometry(w, h);
  const int top = g.top + row * g.cellHeight, bottom = top + g.cellHeight;
  // The box has one padding cell on each side, and right is exclusive. With 18-pixel cells, g.left
  // 72 and text in columns 3 to 27, left is 72 + 2 * 18 = 108 and right is 72 + 29 * 18 = 594,
  // which is 27 cells for 25 characters.
  const int left = g.left + (first - 1) * g.cellWidth, right = g.left + (last + 2) * g.cellWidth;
  int outside = 0, inside = 0, white = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      const bool in = y >= top && y < bottom && x >= left && x < right;
      // A box pixel that happens to equal the plain picture is not counted, so the check below
      // asks for more than half of the box and not for all of it.
      if (with[i] != before[i]) (in ? inside : outside)++;
      // The mask accepts a pixel only when red, green and blue are each at least 240.
      if (in && (with[i] & 0xF0F0F0u) == 0xF0F0F0u) ++white;
    }
  EXPECT_EQ(outside, 0) << "the overlay drew outside the caption's cells";
  EXPECT_GT(inside, (right - left) * (bottom - top) / 2) << "the caption's box is missing";
  EXPECT_GT(white, 100) << "no caption text";
  // The picture as the window shows it, for a look (a BMP beside the snapshots).
  wchar_t dir[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"TAVRO_SNAPSHOT_OUT", dir, MAX_PATH)) {
    CreateDirectoryW(dir, nullptr);
    const std::wstring path = std::wstring(dir) + L"\\caption-overlay.bmp";
    if (FILE* f = _wfopen(path.c_str(), L"wb")) {
      // The negative height marks the rows as stored top-down, the order the loops above use. At
      // 32 bits a pixel the rows need no padding, so the pixels can be written in one block.
      BITMAPINFOHEADER bi{sizeof(bi), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
      BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(sizeof(fh) + sizeof(bi) + with.size() * 4), 0, 0,
                          static_cast<DWORD>(sizeof(fh) + sizeof(bi))};
      std::fwrite(&fh, sizeof(fh), 1, f);
      std::fwrite(&bi, sizeof(bi), 1, f);
      std::fwrite(with.data(), 4, with.size(), f);
      std::fclose(f);
    }
  }
  std::printf("caption row %d, columns %d..%d: box %d,%d..%d,%d of a %dx%d picture\n", row, first, last, left, top,
              right, bottom, w, h);
  // Before the marker's time there is no caption.
  EXPECT_TRUE(PictureAt(10) == plainEarly) << "a caption shows before its marker";
}

// Playing, the caption follows the played frames: each marker passed is
// decoded onto the caption screen once, with the cursor left where it was.
class PreviewCaptionPlaybackTest : public previewtest::PreviewProjectFixtureT<TransportFixture> {
 protected:
  void SetUp() override {
    PreviewProjectFixtureT::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    BuildTwoTracks();
    for (const auto& [frame, text] : {std::pair<int64_t, const wchar_t*>{15, L"FIRST CAPTION"},
                                      std::pair<int64_t, const wchar_t*>{40, L"SECOND CAPTION"}}) {
      wchar_t stored[512];
      ASSERT_EQ(CommandMarker_JoinText(stored, 512, L"608CC1", text), S_OK);
      _qzmarker* marker = nullptr;
      ASSERT_EQ(Marker_Create(&marker, frame * kFrame, 0, 0, nullptr, stored), S_OK);
      tQZLIST* list = Project_GetCommandMarkerList(project_->get());
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(QzList_InsertList(list, list->count, &marker, 1), S_OK);
    }
    OpenWindow();
  }
  // The cast is unchecked and holds only while the output is a CQzAXVideoPreview2; a null output
  // stays null, which the test asserts against before using it.
  CQzAXVideoPreview2* Output() { return static_cast<CQzAXVideoPreview2*>(VideoPreview_GetOutputObject(0)); }
};

TEST_F(PreviewCaptionPlaybackTest, PlayedFramesCarryTheCaptionsOfTheirTimes) {
  MoveCursorAndWait(0);
  SendMessageW(window_->toolbarHost, WM_COMMAND, kPreviewCmdCaptionFirst, 0);
  ASSERT_EQ(window_->captionChannel, 0);
  SettleOutput();
  ASSERT_NE(Output(), nullptr);
  // The counter also holds what was decoded before playing, so only the difference is judged.
  const int32_t before = Output()->CaptionDecodes();
  ASSERT_EQ(S_OK, TransportClient_Play(project_->get(), 0, 3 * kSecond, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitStopped());
  PumpPending();
  SettleOutput();
  const int32_t decoded = Output()->CaptionDecodes() - before;
  std::printf("caption texts decoded while playing: %d\n", decoded);
  // Three seconds are 75 frames and pass the markers at 15 and 40. Decoding again for each frame
  // shown would give far more than two, and a missed marker fewer.
  EXPECT_EQ(decoded, 2) << "the played frames did not carry both captions";
}

}  // namespace
