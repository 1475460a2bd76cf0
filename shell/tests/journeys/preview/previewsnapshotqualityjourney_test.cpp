// The Video Preview's Save Snapshot to File in tavro.exe while the preview
// runs at Draft quality and Auto size (as the user left it in an earlier
// run): a 640 x 480 clip opened on the command line, the cursor at its start.
// The button, clicked with the mouse, asks for a file: the JPEG saved there is
// the clip's whole frame as ffmpeg decodes it (the preview switched to its
// full size and a better quality for the capture, not the small Draft picture
// it shows), and the Project Media window lists it (the timeline and its
// cursor are as they were: the still is not put at the cursor). Clicked
// again with Shift held it asks nothing: the next free "Image" number in the
// folder chosen, the same frame. Each time the preview goes back to Draft and Auto, which the
// program keeps for its next run.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewcommands.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/snapshotbuttons.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"

namespace journey {
namespace preview_snapshot_quality {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

// A square-pixel clip; the project it opens in is NTSC DV's (720 x 480 of
// 0.9091 pixels): its snapshot is 655 x 480 square pixels at full size (at
// most half that high at a reduced preview size), the clip fitted between
// bars at the sides.
constexpr int kShotClipHeight = 480;
constexpr int kShotSquareWidth = 655;
constexpr char kShotClipSource[] = "testsrc2=s=640x480:r=30000/1001:d=2";
constexpr char kShotFitted[] = "select=eq(n\\,0),scale=655:480:force_original_aspect_ratio=decrease,pad=655:480:-1:-1:black";
constexpr double kShotSameDb = 30.0;
constexpr wchar_t kShotQualityMetric[] = L"10182";  // the preview's quality: 1 Draft .. 4 Best
constexpr wchar_t kShotSizeMetric[] = L"3917";      // its size mode: 0 Full, 1 Auto, ...
constexpr wchar_t kShotPngMetric[] = L"10553";      // "Save snapshot as PNG"
constexpr DWORD kShotDraft = 1, kShotAuto = 1;
constexpr int kShotFileNameCombo = 0x47C, kShotFileNameEdit = 0x480;
constexpr wchar_t kShotSaveTitle[] = L"Save Snapshot to File";
constexpr DWORD kShotKeyTakenMs = 2000;


// The preview's record says the cursor is at the start and the preview shows its frame.
bool ShotShowsTheStart(RunningProgram& program) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  return SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine) && head.cursor == 0 &&
         head.shownPosition == 0;
}

// A saved snapshot: a JPEG of the clip's whole frame.
constexpr SnapshotFileKind kShotJpegOfTheFrame{"mjpeg", kShotSquareWidth, kShotClipHeight};

TEST(PreviewSnapshotQualityJourney, ASnapshotAtDraftAutoIsTheWholeFrameAndThePreviewGoesBackToDraftAuto) {
  const StoreSnapshot kept;
  const std::wstring work = WorkFolder(L"previewsnapshotquality");
  const std::wstring clip = work + L"\\pattern.mp4";
  for (const wchar_t* old : {L"\\first.jpg", L"\\Image1.jpg", L"\\Image2.jpg"}) DeleteFileW((work + old).c_str());
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                      kShotClipSource, "-c:v", "libx264", "-pix_fmt", "yuv420p", UnixPath(clip)},
                           work),
            0u);
  // ffmpeg's decode of the first frame fitted into the snapshot's frame.
  const std::wstring fitted = work + L"\\fitted.png";
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", UnixPath(clip),
                                      "-vf", kShotFitted, "-frames:v", "1", UnixPath(fitted)},
                           work),
            0u);
  const PictureCells start = DecodedFrameCells(fitted, 0, kShotSquareWidth, kShotClipHeight, work);
  ASSERT_FALSE(start.empty()) << "ffmpeg did not decode the clip";
  StoreNumber(kShotQualityMetric, kShotDraft);
  StoreNumber(kShotSizeMetric, kShotAuto);
  DeleteStored(kShotPngMetric);

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(Quoted(clip))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  ASSERT_STEP(program.WaitUntil([&] {
    if (ShotShowsTheStart(program)) return true;
    program.PressKeys({VK_HOME});
    return program.WaitUntil([&] { return ShotShowsTheStart(program); }, kShotKeyTakenMs);
  }),
              program)
      << "the cursor at the start";
  HWND host = program.FindChild(kPreviewToolbarHostClass);
  HWND toolbar = host ? FindDescendant(host, TOOLBARCLASSNAMEW) : nullptr;
  ASSERT_NE(toolbar, nullptr) << "the preview's toolbar";

  // The button: the save dialog, a name typed, the file is the whole frame.
  program.AllowBoxes(true);
  ASSERT_TRUE(ClickSnapshotButton(program, toolbar, kPreviewCmdSnapshotFile, false));
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    return (dialog = program.FindOwnWindow(kShotSaveTitle)) != nullptr && IsWindowVisible(dialog);
  }),
              program)
      << "Save Snapshot to File opened no save dialog";
  const std::wstring first = work + L"\\first.jpg";
  HWND name = GetDlgItem(dialog, kShotFileNameCombo);
  if (!name) name = GetDlgItem(dialog, kShotFileNameEdit);
  ASSERT_NE(name, nullptr) << "the save dialog has no name box";
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(first.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  program.AllowBoxes(false);
  std::string said;
  PictureCells saved;
  said.clear();
  EXPECT_TRUE(program.WaitUntil([&] {
    saved = SnapshotFileCells(first, kShotJpegOfTheFrame, work, &said);
    return !saved.empty();
  })) << "no 655 x 480 JPEG snapshot at " << Narrow(first) << ": " << said << "; " << program.Failure();
  if (!saved.empty()) {
    EXPECT_GE(CellsPsnr(saved, start), kShotSameDb) << "the snapshot is not the clip's first frame";
  }
  HWND pool = nullptr;
  EXPECT_TRUE(program.WaitUntil([&] {
    pool = PoolList(program);
    return pool && FindListItem(program, pool, L"first.jpg") >= 0;
  })) << "the Project Media window does not list the snapshot; " << program.Failure();
  // The snapshot joined the media only: nothing went onto the timeline at the
  // cursor, which stays at the start.
  EXPECT_TRUE(ShotShowsTheStart(program)) << "the cursor moved when the snapshot joined the project media";

  // Shift and the button: no dialog, the next free number in the folder chosen.
  const std::wstring next = work + L"\\Image1.jpg";
  ASSERT_TRUE(ClickSnapshotButton(program, toolbar, kPreviewCmdSnapshotFile, true));
  PictureCells quick;
  said.clear();
  EXPECT_TRUE(program.WaitUntil([&] {
    quick = SnapshotFileCells(next, kShotJpegOfTheFrame, work, &said);
    return !quick.empty();
  })) << "Shift+Save Snapshot wrote no 655 x 480 JPEG at " << Narrow(next) << ": " << said << "; "
      << program.Failure();
  EXPECT_EQ(program.FindOwnWindow(kShotSaveTitle), nullptr) << "Shift+Save Snapshot asked for a file";
  if (!quick.empty()) {
    EXPECT_GE(CellsPsnr(quick, start), kShotSameDb) << "the quick snapshot is not the first frame";
  }
  EXPECT_TRUE(program.WaitUntil([&] { return pool && FindListItem(program, pool, L"Image1.jpg") >= 0; }))
      << "the Project Media window does not list the quick snapshot; " << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  // The quality and size the capture switched to were given back.
  EXPECT_EQ(StoredNumber(kShotQualityMetric), long(kShotDraft)) << "the preview did not go back to Draft";
  EXPECT_EQ(StoredNumber(kShotSizeMetric), long(kShotAuto)) << "the preview did not go back to Auto size";
}

}  // namespace preview_snapshot_quality
}  // namespace journey
