// The Project Media window's Remove and Delete Files of the file the Trimmer
// shows, in tavro.exe: a project of two clips, one of them dropped from the
// shell onto the Trimmer; both selected in the window with a click and
// Shift+End, the media menu's command, the questions answered as the user
// does (No for the other clip, Yes for the shown one and for deleting its
// file). The Trimmer lets go of the file first: the file is gone from the
// disk and the Trimmer shows nothing, while the other clip and its file stay.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>

#include "mediapool/mediapoolwindow.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"

namespace journey {
namespace {


TEST(PoolTrimmerDeleteJourney, TheTrimmerLetsGoOfAFileThePoolDeletes) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PoolTrimmerDelete");
  const std::wstring kept = work + L"kept.wav", shown = work + L"shown.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), kept.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), shown.c_str(), FALSE));
  const std::wstring made = work + L"made.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(kept) + L" " + Quoted(shown) + L" -SAVEAS:" +
                            Quoted(made) + L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
  HWND strip = ShowTrimmerWithFile(program, shown);
  ASSERT_NE(strip, nullptr) << "the clip is not in the Trimmer; " << program.Failure();
  HWND history = GetDlgItem(GetParent(strip), kTrimmerHistoryCombo);
  ASSERT_NE(history, nullptr);

  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 2; }))
      << "the Project Media window shows the two clips; " << program.Failure();
  HWND pool = PoolWindowOf(list);
  ASSERT_NE(pool, nullptr);
  RECT item{LVIR_LABEL, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(list, LVM_GETITEMRECT, 0, &item));
  program.Click(list, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
  program.PressKeys({VK_SHIFT, VK_END});
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 2; }))
      << SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) << " selected; " << program.Failure();
  std::wstring asked;
  program.AnswerBoxes([&](const std::wstring& text) {
    asked += text + L"\n";
    if (text.find(L"permanently") != std::wstring::npos) return IDYES;
    if (text.find(L"Save") != std::wstring::npos) return IDNO;
    if (text.find(L"Remove this media") == std::wstring::npos) return 0;
    return text.find(L"kept.wav") != std::wstring::npos ? IDNO : IDYES;
  });
  PostMessageW(pool, WM_COMMAND, MAKEWPARAM(kPoolCmdRemoveAndDeleteFiles, 0), 0);
  ASSERT_TRUE(program.WaitUntil([&] { return GetFileAttributesW(shown.c_str()) == INVALID_FILE_ATTRIBUTES; }))
      << "the shown clip's file is still there; " << program.Failure() << "; asked: " << Narrow(asked);
  EXPECT_TRUE(program.WaitUntil([&] { return SendMessageW(history, CB_GETCURSEL, 0, 0) == 0; }))
      << "the Trimmer still shows entry " << SendMessageW(history, CB_GETCURSEL, 0, 0) << "; asked: " << Narrow(asked);
  EXPECT_EQ(asked.find(L"could not be deleted"), std::wstring::npos) << Narrow(asked);
  EXPECT_NE(GetFileAttributesW(kept.c_str()), INVALID_FILE_ATTRIBUTES) << "No keeps the other clip's file";
  EXPECT_TRUE(program.WaitUntil([&] { return ListView_GetItemCount(list) == 1; })) << "the kept clip stays in the pool";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(made.c_str());
}

}  // namespace
}  // namespace journey
