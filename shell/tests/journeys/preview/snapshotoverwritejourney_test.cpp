// The Video Preview's Save Snapshot to File in tavro.exe over a picture the
// timeline shows: two pictures opened on the command line, a blue one and a
// green one, laid one after the other and listed in the Project Media window.
// With the cursor on the green picture, Save Snapshot to File is given the
// blue picture's name and the dialog's replace question is answered Yes. The
// file is written again (the medium lets its file go for the write and reads
// it again after): it holds the green frame as ffmpeg decodes it, no box
// says anything went wrong, the Project Media window still lists the picture,
// and the timeline's first picture, at the start, now shows green too. Held
// open by another program, the file cannot be written: a box names it, and
// the picture stays as it was.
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
#include "shell/tests/journeys/harness/topwindows.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"

namespace journey {
namespace snapshot_overwrite {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

// Pictures of a snapshot's own size: NTSC DV's frame (the project the
// pictures open in) is 655 x 480 square pixels, which they fill.
constexpr char kOverBlue[] = "color=c=0x2040C0:s=656x480:d=1,format=yuvj444p,crop=655:480:0:0";
constexpr char kOverGreen[] = "color=c=0x30C060:s=656x480:d=1,format=yuvj444p,crop=655:480:0:0";
constexpr int kOverWidth = 655, kOverHeight = 480;
constexpr double kOverSameDb = 30.0, kOverShownDb = 25.0, kOverOtherDb = 20.0;
constexpr wchar_t kOverPngMetric[] = L"10553";  // "Save snapshot as PNG"
constexpr int kOverFileNameCombo = 0x47C, kOverFileNameEdit = 0x480;
constexpr wchar_t kOverSaveTitle[] = L"Save Snapshot to File";
constexpr wchar_t kOverFirstName[] = L"first.jpg";
constexpr DWORD kOverKeyTakenMs = 2000;
constexpr SnapshotFileKind kOverJpeg{"mjpeg", kOverWidth, kOverHeight};


PreviewPictureHeader OverHead(RunningProgram& program) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  if (!SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine)) head.cursor = -1;
  return head;
}

// A still picture of one colour that ffmpeg writes; its cells as ffmpeg decodes it.
PictureCells OverPicture(const char* colour, const std::wstring& file, const std::wstring& work) {
  if (RunHostProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i", colour,
                                "-frames:v", "1", "-q:v", "2", UnixPath(file)},
                     work) != 0)
    return {};
  return DecodedFrameCells(file, 0, kOverWidth, kOverHeight, work);
}

// The preview shows the frame at the cursor and it looks like `picture`.
bool OverShows(RunningProgram& program, const PictureCells& picture) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  if (!SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine)) return false;
  if (head.shownPosition != head.cursor || head.width <= 0 || head.height <= 0) return false;
  return CellsPsnr(CellsOfPicture(shown, head.width, head.height), picture) >= kOverShownDb;
}

// What the preview shows, for a failure's message.
std::string OverSeen(RunningProgram& program, const PictureCells& blue, const PictureCells& green) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  if (!SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine)) return "no preview picture";
  const PictureCells cells = CellsOfPicture(shown, head.width, head.height);
  return "cursor " + std::to_string(head.cursor) + ", shown " + std::to_string(head.shownPosition) + ", " +
         std::to_string(CellsPsnr(cells, blue)) + " dB of blue, " + std::to_string(CellsPsnr(cells, green)) +
         " dB of green";
}

// Save Snapshot to File clicked, the name typed into its dialog and the
// dialog's replace question, when it asks one, answered Yes.
void OverSaveAs(RunningProgram& program, HWND toolbar, const std::wstring& file) {
  program.AllowBoxes(true);
  ASSERT_TRUE(ClickSnapshotButton(program, toolbar, kPreviewCmdSnapshotFile, false));
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    return (dialog = program.FindOwnWindow(kOverSaveTitle)) != nullptr && IsWindowVisible(dialog);
  }),
              program)
      << "Save Snapshot to File opened no save dialog";
  HWND name = GetDlgItem(dialog, kOverFileNameCombo);
  if (!name) name = GetDlgItem(dialog, kOverFileNameEdit);
  ASSERT_NE(name, nullptr) << "the save dialog has no name box";
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  const DWORD process = GetProcessId(program.Process());
  ASSERT_STEP(program.WaitUntil([&] {
    if (HWND question = ShownWindowOwnedBy(process, dialog)) program.ClickBoxButton(question, IDYES);
    return !IsWindow(dialog);
  }),
              program)
      << "the save dialog stayed";
  program.AllowBoxes(false);
}

// The two pictures on the timeline, the cursor on the green one.
class SnapshotOverwriteJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = WorkFolder(L"snapshotoverwrite");
    first_ = work_ + kOverFirstName;
    const std::wstring second = work_ + L"second.jpg";
    blue_ = OverPicture(kOverBlue, first_, work_);
    green_ = OverPicture(kOverGreen, second, work_);
    ASSERT_FALSE(blue_.empty() || green_.empty()) << "ffmpeg made no pictures";
    ASSERT_LT(CellsPsnr(blue_, green_), kOverOtherDb) << "the two pictures look alike";
    DeleteStored(kOverPngMetric);
    program_.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program_.Start(Quoted(first_) + L" " + Quoted(second))) << program_.Failure();
    ASSERT_STEP(program_.WaitForStatus(L"Idle"), program_);
    ASSERT_TRUE(program_.WaitUntil([&] {
      pool_ = PoolList(program_);
      return pool_ && FindListItem(program_, pool_, kOverFirstName) >= 0;
    })) << "the Project Media window does not list the first picture; " << program_.Failure();
    // The open leaves the cursor at the end of the second picture, and the
    // key to the left goes back into it a frame at a time.
    ASSERT_STEP(program_.WaitUntil([&] {
      if (OverShows(program_, green_)) return true;
      program_.PressKeys({VK_LEFT});
      return program_.WaitUntil([&] { return OverShows(program_, green_); }, kOverKeyTakenMs);
    }),
                program_)
        << "the preview does not show the second picture: " << OverSeen(program_, blue_, green_);
    HWND host = program_.FindChild(kPreviewToolbarHostClass);
    toolbar_ = host ? FindDescendant(host, TOOLBARCLASSNAMEW) : nullptr;
    ASSERT_NE(toolbar_, nullptr) << "the preview's toolbar";
  }

  // The preview at the timeline's start (Home pressed until it is there) shows `picture`.
  bool StartShows(const PictureCells& picture) {
    return program_.WaitUntil([&] {
      if (OverHead(program_).cursor == 0 && OverShows(program_, picture)) return true;
      program_.PressKeys({VK_HOME});
      return program_.WaitUntil([&] { return OverHead(program_).cursor == 0 && OverShows(program_, picture); },
                                kOverKeyTakenMs);
    });
  }

  // The first picture's file as ffmpeg decodes it looks like `picture`.
  bool FirstLooksLike(const PictureCells& picture) {
    said_.clear();
    const PictureCells saved = SnapshotFileCells(first_, kOverJpeg, work_, &said_);
    return !saved.empty() && CellsPsnr(saved, picture) >= kOverSameDb;
  }

  const StoreSnapshot kept_;
  std::wstring work_, first_;
  std::string said_;
  PictureCells blue_, green_;
  RunningProgram program_;
  HWND pool_ = nullptr;
  HWND toolbar_ = nullptr;
};

TEST_F(SnapshotOverwriteJourney, ASnapshotSavedOverAPictureOnTheTimelineRewritesItAndTheTimelineShowsIt) {
  OverSaveAs(program_, toolbar_, first_);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(program_.WaitUntil([&] { return FirstLooksLike(green_); }))
      << "the snapshot saved over " << Narrow(first_) << " is not the green frame: " << said_ << "; "
      << program_.Failure();
  // The timeline's first picture reads the file again: at the start the preview shows green.
  EXPECT_TRUE(StartShows(green_)) << "the first picture on the timeline does not show the new file ("
                                  << OverSeen(program_, blue_, green_) << "); " << program_.Failure();
  EXPECT_GE(FindListItem(program_, pool_, kOverFirstName), 0) << "the Project Media window lost the picture";
  EXPECT_EQ(program_.OpenBox(), nullptr) << Narrow(program_.BoxText(program_.OpenBox()));
  EXPECT_EQ(program_.Close(), 0u) << program_.Failure();
}

TEST_F(SnapshotOverwriteJourney, ASnapshotThatCannotBeWrittenShowsItsBoxAndLeavesThePicture) {
  // Another program holds the file open and shares nothing: the write cannot take.
  HANDLE held = CreateFileW(first_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << "the first picture could not be held open";
  OverSaveAs(program_, toolbar_, first_);
  HWND box = nullptr;
  program_.AllowBoxes(true);
  const bool shown = program_.WaitUntil([&] {
    box = program_.OpenBox();
    return box && program_.BoxText(box).find(kOverFirstName) != std::wstring::npos;
  });
  const std::wstring text = box ? program_.BoxText(box) : L"";
  if (box) program_.ClickBoxButton(box, IDOK);
  program_.AllowBoxes(false);
  CloseHandle(held);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(shown) << "no box named the file the snapshot could not write; " << program_.Failure();
  EXPECT_TRUE(FirstLooksLike(blue_)) << "the picture held open changed: " << said_ << "; " << Narrow(text);
  // The picture is still the project's, and the timeline still shows it blue.
  EXPECT_GE(FindListItem(program_, pool_, kOverFirstName), 0) << "the Project Media window lost the picture";
  EXPECT_TRUE(StartShows(blue_)) << "the first picture no longer shows its file (" << OverSeen(program_, blue_, green_)
                                 << "); " << program_.Failure();
  EXPECT_EQ(program_.Close(), 0u) << program_.Failure();
}

// The snapshot of a picture saved over that picture's own file: the frame
// the preview captures is the picture itself (its medium read again for the
// frame, not shown offline), so the file keeps what it showed, and the
// timeline still shows it.
TEST_F(SnapshotOverwriteJourney, ASnapshotOfAPictureSavedOverItsOwnFileKeepsThePicture) {
  ASSERT_STEP(StartShows(blue_), program_)
      << "the preview does not show the first picture: " << OverSeen(program_, blue_, green_);
  OverSaveAs(program_, toolbar_, first_);
  if (HasFatalFailure()) return;
  HWND box = nullptr;
  program_.AllowBoxes(true);
  const bool settled = program_.WaitUntil([&] {
    box = program_.OpenBox();
    return box != nullptr || (FirstLooksLike(blue_) && OverShows(program_, blue_));
  });
  const std::wstring text = box ? program_.BoxText(box) : L"";
  if (box) program_.ClickBoxButton(box, IDOK);
  program_.AllowBoxes(false);
  EXPECT_TRUE(settled) << "the picture saved over itself is not the picture: " << said_ << "; "
                       << OverSeen(program_, blue_, green_) << "; " << program_.Failure();
  EXPECT_EQ(text, L"") << "a box: " << Narrow(text);
  EXPECT_TRUE(FirstLooksLike(blue_)) << "the picture's file lost its picture: " << said_;
  EXPECT_GE(FindListItem(program_, pool_, kOverFirstName), 0) << "the Project Media window lost the picture";
  EXPECT_EQ(program_.Close(), 0u) << program_.Failure();
}

}  // namespace snapshot_overwrite
}  // namespace journey
