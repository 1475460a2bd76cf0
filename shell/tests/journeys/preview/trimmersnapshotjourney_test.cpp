// The Trimmer's snapshots in tavro.exe: a clip (blue for 1.5 s, then colour
// bars) dropped on the Trimmer, the user's toolbar layout (kept from an
// earlier run) showing Copy Frame and Save Frame, and the strip clicked late
// in the clip. Copy Frame, clicked with the mouse, puts the frame at the
// Trimmer's cursor on the clipboard: the bars as ffmpeg decodes them, not the
// blue, at the clip's own 320 x 240 (not the size of the Trimmer's small
// monitor). Save Frame asks for a file in the save dialog: a name typed as
// .png is a PNG of that frame (whatever kind the dialog's list still shows)
// and the Project Media window lists it. Save Frame clicked with Shift held
// (Shift does not start a button drag: the toolbar's buttons move with Alt)
// asks nothing: the next free "Image" number in the folder chosen last, as
// PNG (the kind chosen last), the same frame.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "preview/previewwindow/previewcommands.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/snapshotbuttons.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"

namespace journey {
namespace trimmer_snapshot {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr int kSnapshotClipWidth = 320, kSnapshotClipHeight = 240;
constexpr char kSnapshotFirstPart[] = "color=c=0x2040C0:s=320x240:r=25:d=1.5";
constexpr char kSnapshotLaterPart[] = "smptebars=s=320x240:r=25:d=4.5";
constexpr int kSnapshotFirstFrame = 0, kSnapshotLaterFrame = 100;  // 4 s in: the bars
constexpr double kSnapshotSameDb = 30.0;
constexpr double kSnapshotClickAt = 0.8;  // of the strip's width: well into the bars
constexpr wchar_t kSnapshotToolbarLayout[] = L"3940";
constexpr int kSnapshotToolbarId = 1263;
constexpr int kSnapshotFileTypeCombo = 0x470, kSnapshotFileNameCombo = 0x47C, kSnapshotFileNameEdit = 0x480;
constexpr int kSnapshotPngFilter = 1;  // the second filter of the dialog's list
constexpr wchar_t kSnapshotSaveTitle[] = L"Save Snapshot to File";

// The two snapshot buttons first (the Trimmer starts narrow: buttons past its
// width lie under the window beside it), then the default layout's, as the
// customise dialog stores them (command ids, 0 for a separator).
void StoreLayoutWithSnapshots() {
  const UINT layout[] = {kPreviewCmdSnapshotClipboard, kPreviewCmdSnapshotFile, 0, CMD_TRIMMER_HISTORY_SORT,
                         CMD_TRIMMER_HISTORY_PURGE_UNUSED, CMD_TRIMMER_HISTORY_DELETE, 0, CMD_VIDEO_PREVIEW_TRIMMER_EXTERNAL};
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Tavro Raz\\10.0\\Application", 0, nullptr, 0, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExW(key, kSnapshotToolbarLayout, 0, REG_BINARY, reinterpret_cast<const BYTE*>(layout), sizeof(layout));
  RegCloseKey(key);
}

// The clipboard's bitmap (a 24- or 32-bit DIB) as 0x00RRGGBB pixels, top row first.
bool SnapshotClipboardPixels(std::vector<uint32_t>* px, int* w, int* h) {
  if (!IsClipboardFormatAvailable(CF_DIB) || !OpenClipboard(nullptr)) return false;
  bool ok = false;
  if (HANDLE data = GetClipboardData(CF_DIB)) {
    const auto* head = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
    if (head && (head->biBitCount == 32 || head->biBitCount == 24) && head->biCompression == BI_RGB) {
      const int bytes = head->biBitCount / 8;
      const int width = head->biWidth, rows = std::abs(head->biHeight);
      const int stride = (width * bytes + 3) & ~3;
      const auto* bits = reinterpret_cast<const uint8_t*>(head) + head->biSize;
      px->assign(size_t(width) * rows, 0);
      for (int y = 0; y < rows; ++y) {
        const uint8_t* row = bits + size_t(head->biHeight > 0 ? rows - 1 - y : y) * stride;
        for (int x = 0; x < width; ++x) {
          const uint8_t* p = row + size_t(x) * bytes;
          (*px)[size_t(y) * width + x] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
      }
      *w = width, *h = rows;
      ok = width > 0 && rows > 0;
    }
    if (head) GlobalUnlock(data);
  }
  CloseClipboard();
  return ok;
}

// A saved snapshot: a PNG of the clip's whole frame.
constexpr SnapshotFileKind kSnapshotPngOfTheFrame{"png", kSnapshotClipWidth, kSnapshotClipHeight};

// True when the pointer at both snapshot buttons would reach the toolbar
// (no window beside the Trimmer lies over them).
bool SnapshotButtonUncovered(RunningProgram& program, HWND toolbar) {
  for (int command : {kPreviewCmdSnapshotClipboard, kPreviewCmdSnapshotFile}) {
    RECT r{};
    if (!program.AskRect(toolbar, TB_GETRECT, command, &r) || r.right <= r.left) return false;
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(toolbar, &at);
    if (WindowFromPoint(at) != toolbar) return false;
  }
  return true;
}

// The save dialog's file type set to PNG, the name typed, Save.
bool SaveSnapshotAsPng(RunningProgram& program, HWND dialog, const std::wstring& path) {
  HWND type = GetDlgItem(dialog, kSnapshotFileTypeCombo);
  if (!type) return false;
  SendMessageW(type, CB_SETCURSEL, kSnapshotPngFilter, 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kSnapshotFileTypeCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(type));
  HWND name = GetDlgItem(dialog, kSnapshotFileNameCombo);
  if (!name) name = GetDlgItem(dialog, kSnapshotFileNameEdit);
  if (!name) return false;
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  return program.WaitUntil([&] { return !IsWindow(dialog); });
}

TEST(TrimmerSnapshotJourney, CopyAndSaveFrameTakeTheFrameAtTheTrimmersCursor) {
  const StoreSnapshot kept;
  const std::wstring work = WorkFolder(L"trimmersnapshot");
  const std::wstring clip = work + L"\\blueandbars.mp4";
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                      kSnapshotFirstPart, "-f", "lavfi", "-i", kSnapshotLaterPart, "-filter_complex",
                                      "[0][1]concat=n=2:v=1:a=0", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                      UnixPath(clip)},
                           work),
            0u);
  const PictureCells first =
      DecodedFrameCells(clip, kSnapshotFirstFrame, kSnapshotClipWidth, kSnapshotClipHeight, work);
  const PictureCells later =
      DecodedFrameCells(clip, kSnapshotLaterFrame, kSnapshotClipWidth, kSnapshotClipHeight, work);
  ASSERT_FALSE(first.empty() || later.empty()) << "ffmpeg did not decode the clip";
  StoreLayoutWithSnapshots();

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = ShowTrimmerWithFile(program, clip);
  ASSERT_NE(strip, nullptr) << "the clip is not in the Trimmer; " << program.Failure();
  HWND toolbar = GetDlgItem(program.FindChild(kTrimmerPaneClass), kSnapshotToolbarId);
  ASSERT_NE(toolbar, nullptr) << "the Trimmer has no toolbar";
  ASSERT_STEP(program.WaitUntil([&] { return SnapshotButtonUncovered(program, toolbar); }), program)
      << "the Trimmer's snapshot buttons are covered";
  RECT r{};
  GetClientRect(strip, &r);
  program.Click(strip, POINT{static_cast<LONG>(r.right * kSnapshotClickAt), r.bottom / 2});

  // Copy Frame: the bars reach the clipboard.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  double copiedDb = 0.0, copiedFirstDb = 0.0;
  ASSERT_TRUE(ClickSnapshotButton(program, toolbar, kPreviewCmdSnapshotClipboard, false));
  EXPECT_TRUE(program.WaitUntil([&] {
    if (!SnapshotClipboardPixels(&px, &w, &h)) return false;
    const PictureCells cells = CellsOfPicture(px, w, h);
    copiedDb = CellsPsnr(cells, later), copiedFirstDb = CellsPsnr(cells, first);
    return copiedDb >= kSnapshotSameDb;
  })) << "the clipboard's picture (" << w << " x " << h << ") is " << copiedDb << " dB against the bars, "
      << copiedFirstDb << " dB against the blue; " << program.Failure();
  EXPECT_LT(copiedFirstDb, kSnapshotSameDb) << "the clipboard has the clip's first frame, not the cursor's";
  EXPECT_EQ(w, kSnapshotClipWidth) << "the clipboard's picture is not the clip's whole frame";
  EXPECT_EQ(h, kSnapshotClipHeight);

  // Save Frame: the dialog, PNG, the file is the bars and the project lists it.
  program.AllowBoxes(true);
  ASSERT_TRUE(ClickSnapshotButton(program, toolbar, kPreviewCmdSnapshotFile, false));
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    return (dialog = program.FindOwnWindow(kSnapshotSaveTitle)) != nullptr && IsWindowVisible(dialog);
  }),
              program)
      << "Save Frame opened no save dialog";
  const std::wstring shot = work + L"\\trimmershot.png";
  ASSERT_TRUE(SaveSnapshotAsPng(program, dialog, shot)) << program.Failure();
  program.AllowBoxes(false);
  std::string said;
  PictureCells saved;
  EXPECT_TRUE(program.WaitUntil([&] {
    saved = SnapshotFileCells(shot, kSnapshotPngOfTheFrame, work, &said);
    return !saved.empty();
  })) << "no PNG snapshot at " << Narrow(shot) << ": " << said << "; " << program.Failure();
  if (!saved.empty()) {
    EXPECT_GE(CellsPsnr(saved, later), kSnapshotSameDb) << "the saved snapshot is not the bars: " << said;
  }
  HWND pool = nullptr;
  EXPECT_TRUE(program.WaitUntil([&] {
    pool = PoolList(program);
    return pool && FindListItem(program, pool, L"trimmershot.png") >= 0;
  })) << "the Project Media window does not list the snapshot; " << program.Failure();

  // Save Frame with Shift: no dialog, the next free number in the folder chosen, as PNG.
  const std::wstring next = work + L"\\Image1.png";
  ASSERT_TRUE(ClickSnapshotButton(program, toolbar, kPreviewCmdSnapshotFile, true));
  PictureCells quick;
  EXPECT_TRUE(program.WaitUntil([&] {
    quick = SnapshotFileCells(next, kSnapshotPngOfTheFrame, work, &said);
    return !quick.empty();
  })) << "Shift+Save Frame wrote no " << Narrow(next) << ": " << said << "; " << program.Failure();
  EXPECT_EQ(program.FindOwnWindow(kSnapshotSaveTitle), nullptr) << "Shift+Save Frame asked for a file";
  if (!quick.empty()) {
    EXPECT_GE(CellsPsnr(quick, later), kSnapshotSameDb) << "the quick snapshot is not the bars: " << said;
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace trimmer_snapshot
}  // namespace journey
