// The Project Media window's List view in tavro.exe shows each media's
// file-type icon before its name: a sound opened from the command line, the
// Views menu's List chosen, the selection cleared with a click on the list's
// empty part; the icon box on the screen is the shell's small icon for the
// file's name, pixel for pixel, over the list's background.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "mediapool/mediapoolwindow.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

// The shell's small icon for the name drawn over the background, as
// 0x00RRGGBB pixels, top row first.
std::vector<uint32_t> ShellIconPixels(const wchar_t* name, COLORREF background, int* width, int* height) {
  SHFILEINFOW info{};
  auto images = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(
      name, FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
  if (!images || !ImageList_GetIconSize(images, width, height)) return {};
  HDC screen = GetDC(nullptr);
  HDC drawn = CreateCompatibleDC(screen);
  HBITMAP picture = CreateCompatibleBitmap(screen, *width, *height);
  HGDIOBJ old = SelectObject(drawn, picture);
  HBRUSH fill = CreateSolidBrush(background);
  const RECT whole{0, 0, *width, *height};
  FillRect(drawn, &whole, fill);
  DeleteObject(fill);
  ImageList_Draw(images, info.iIcon, drawn, 0, 0, ILD_NORMAL);
  std::vector<uint32_t> pixels;
  for (int y = 0; y < *height; ++y)
    for (int x = 0; x < *width; ++x) {
      const COLORREF c = GetPixel(drawn, x, y);
      pixels.push_back((uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c));
    }
  SelectObject(drawn, old);
  DeleteObject(picture);
  DeleteDC(drawn);
  ReleaseDC(nullptr, screen);
  return pixels;
}

TEST(PoolFileIconsJourney, TheListViewShowsTheShellsIconBeforeEachName) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PoolFileIcons");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"\"" + tone + L"\"")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 1; }))
      << "the Project Media window shows the tone; " << program.Failure();
  PostMessageW(PoolWindowOf(list), WM_COMMAND, MAKEWPARAM(kPoolCmdViewList, 0), 0);
  ASSERT_TRUE(program.WaitUntil([&] {
    list = PoolList(program);
    return list && (GetWindowLongW(list, GWL_STYLE) & LVS_TYPEMASK) == LVS_LIST;
  })) << "the Views menu's List does not show the list";
  RECT client{};
  GetClientRect(list, &client);
  program.Click(list, POINT{client.right - 4, client.bottom - 4});
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 0; }))
      << "a click on the list's empty part leaves the tone selected";
  int width = 0, height = 0;
  const COLORREF back = ListView_GetBkColor(list);
  const std::vector<uint32_t> wanted = ShellIconPixels(L"tone.wav", back, &width, &height);
  ASSERT_FALSE(wanted.empty()) << "the shell has no small icon for a .wav name";
  const uint32_t backPixel = (uint32_t{GetRValue(back)} << 16) | (uint32_t{GetGValue(back)} << 8) | GetBValue(back);
  ASSERT_GT(std::count_if(wanted.begin(), wanted.end(), [&](uint32_t p) { return p != backPixel; }), width)
      << "the shell's icon is blank: an empty box would pass for it";
  RECT icon{LVIR_ICON, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(list, LVM_GETITEMRECT, 0, &icon));
  POINT corner{icon.left + (icon.right - icon.left - width) / 2, icon.top + (icon.bottom - icon.top - height) / 2};
  MapWindowPoints(list, program.Frame(), &corner, 1);
  const RECT part{corner.x, corner.y, corner.x + width, corner.y + height};
  std::vector<uint32_t> seen;
  int differing = -1;
  // The list paints after the click's repaint: the box is read until it holds the icon.
  program.WaitUntil([&] {
    seen = program.AskFramePart(part);
    if (seen.size() != wanted.size()) return false;
    differing = 0;
    for (size_t i = 0; i < seen.size(); ++i) differing += seen[i] != wanted[i];
    return differing == 0;
  }, 5000);
  EXPECT_EQ(differing, 0) << "of " << wanted.size() << " pixels of the icon box, " << differing
                          << " are not the shell's icon for tone.wav";
  // The opened sound made the untitled project a change to keep or not.
  program.AnswerBoxes(
      [](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
