// Help > About in tavro.exe, opened from the menu with the keys: the box
// over the frame on its program page (the splash picture above the
// program's name, version and maker), its tabs clicked with the mouse show
// the component report (the program's own path and the file-format
// plug-ins it loaded) and the drives page (the drive the drive library found,
// with its disc); OK closes it. Opened with Shift
// held, the report is the long one: the plug-ins numbered, with their ids.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/screenpixels.h"

namespace journey {
namespace {

constexpr wchar_t kAboutTitle[] = L"About Tavro Raz";
constexpr int kAboutBoxTabs = 1101, kAboutBoxProgramText = 1102, kAboutBoxReportText = 1103, kAboutBoxDrivesText = 1104, kAboutBoxPicture = 1105;
constexpr DWORD kAboutBoxTabClickMs = 2000;

// A text longer than the harness's own reader takes (the report runs to
// thousands of characters).
std::wstring AboutBoxLongText(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return L"";
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 5000,
                      &copied);
  text.resize(static_cast<size_t>(copied));
  return text;
}

// Opens Help > About as a user does from the keyboard: Alt+H, then Up to the
// menu's last item, About..., and Return (with Shift held when asked).
HWND OpenAbout(RunningProgram& program, bool withShift) {
  program.AllowBoxes(true);  // the box is a dialog of the program's
  program.PressKeys({VK_MENU, 'H'});
  std::vector<INPUT> keys;
  if (withShift) keys.push_back(KeyInput(VK_SHIFT, false));
  for (WORD key : {VK_UP, VK_RETURN}) {
    keys.push_back(KeyInput(key, false));
    keys.push_back(KeyInput(key, true));
  }
  SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
  HWND box = nullptr;
  program.WaitUntil([&] {
    box = program.FindOwnWindow(kAboutTitle);
    return box && IsWindowVisible(box);
  });
  if (withShift) {
    INPUT up = KeyInput(VK_SHIFT, true);
    SendInput(1, &up, sizeof(INPUT));
  }
  return box;
}

int AboutBoxShownPage(HWND box) {
  int shown = -1;
  const int texts[] = {kAboutBoxProgramText, kAboutBoxReportText, kAboutBoxDrivesText};
  for (int page = 0; page < 3; ++page) {
    if (IsWindowVisible(GetDlgItem(box, texts[page]))) {
      if (shown != -1) return -2;  // two at once
      shown = page;
    }
  }
  return shown;
}

// Clicks a tab with the mouse until its page shows.
bool AboutBoxShowTab(RunningProgram& program, HWND box, int index) {
  HWND tabs = GetDlgItem(box, kAboutBoxTabs);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < kStepTimeoutMs) {
    RECT tab{};
    if (!program.AskRect(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), &tab)) return false;
    program.Click(tabs, {(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
    if (program.WaitUntil([&] { return AboutBoxShownPage(box) == index; }, kAboutBoxTabClickMs)) return true;
    if (!IsWindow(box)) return false;
  }
  return false;
}

// How many colours the screen shows over a window (on a display only).
size_t AboutBoxColoursShownOver(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  const std::vector<uint32_t> pixels = ScreenPixels(r.left, r.top, r.right - r.left, r.bottom - r.top);
  return std::set<uint32_t>(pixels.begin(), pixels.end()).size();
}

void AboutBoxStartToIdle(RunningProgram& program) {
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
}

std::wstring AboutBoxFileName(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

// The drive library's drive for the programs this test starts: an image
// recorder holding a blank CD-RW of 333,000 sectors.
class AboutBoxRecorder {
 public:
  AboutBoxRecorder() : folder_(WorkFolder(L"about box drives") + L"Recorder") {
    CreateDirectoryW(folder_.c_str(), nullptr);
    const std::wstring path = folder_ + L"\\drive.state";
    HANDLE state = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const char text[] = "media=cd-rw\nblank=1\nsectors=333000\n";
    DWORD written = 0;
    if (state != INVALID_HANDLE_VALUE) {
      WriteFile(state, text, sizeof(text) - 1, &written, nullptr);
      CloseHandle(state);
    }
    SetEnvironmentVariableW(L"TAVRO_IMAGE_RECORDER", folder_.c_str());
  }
  ~AboutBoxRecorder() { SetEnvironmentVariableW(L"TAVRO_IMAGE_RECORDER", nullptr); }
  const std::wstring& Folder() const { return folder_; }

 private:
  std::wstring folder_;
};

TEST(AboutBoxJourney, TheMenusAboutShowsTheProgramTheComponentsAndTheDrivesByTheirTabs) {
  const AboutBoxRecorder recorder;
  RunningProgram program;
  AboutBoxStartToIdle(program);
  HWND box = OpenAbout(program, false);
  ASSERT_TRUE(box) << "Help > About showed no box; " << program.Failure();
  EXPECT_EQ(GetWindow(box, GW_OWNER), program.Frame()) << "the box is the frame's";

  // The program page: the picture above the lines that name the program.
  EXPECT_EQ(AboutBoxShownPage(box), 0);
  const std::wstring lines = AboutBoxLongText(GetDlgItem(box, kAboutBoxProgramText));
  EXPECT_NE(lines.find(L"Tavro Raz"), std::wstring::npos) << Narrow(lines);
  HWND picture = GetDlgItem(box, kAboutBoxPicture);
  ASSERT_TRUE(picture);
  EXPECT_TRUE(IsWindowVisible(picture));
  RECT pictureRect{}, linesRect{};
  GetWindowRect(picture, &pictureRect);
  GetWindowRect(GetDlgItem(box, kAboutBoxProgramText), &linesRect);
  EXPECT_GT(pictureRect.right - pictureRect.left, 40) << "the splash picture has its size";
  EXPECT_GT(pictureRect.bottom - pictureRect.top, 20);
  EXPECT_LE(pictureRect.bottom, linesRect.top) << "the lines come below the picture";
  if (OnADisplay()) {
    EXPECT_GT(AboutBoxColoursShownOver(picture), 16u) << "the splash picture shows, not a plain fill";
  }

  // The components page: this program's path and the file-format plug-ins,
  // in the short form (no ids).
  ASSERT_TRUE(AboutBoxShowTab(program, box, 1)) << program.Failure();
  EXPECT_FALSE(IsWindowVisible(picture)) << "the picture belongs to the program page";
  const std::wstring report = AboutBoxLongText(GetDlgItem(box, kAboutBoxReportText));
  EXPECT_EQ(report.rfind(L"Application\r\n", 0), 0u) << Narrow(report.substr(0, 200));
  EXPECT_NE(report.find(AboutBoxFileName(ProgramPath())), std::wstring::npos) << "the program's own path";
  const size_t plugins = report.find(L"File I/O Plug-Ins");
  ASSERT_NE(plugins, std::wstring::npos) << Narrow(report.substr(0, 400));
  EXPECT_NE(report.find(L"version:", plugins), std::wstring::npos) << "a plug-in with its version";
  EXPECT_EQ(report.find(L"guidPlugin:"), std::wstring::npos) << "the short report names no ids";

  // The drives page names the drive the drive library found, where its disc
  // is kept and the disc it holds.
  ASSERT_TRUE(AboutBoxShowTab(program, box, 2)) << program.Failure();
  const std::wstring drives = AboutBoxLongText(GetDlgItem(box, kAboutBoxDrivesText));
  EXPECT_NE(drives.find(L"Image Recorder 1 (Recorder)"), std::wstring::npos) << Narrow(drives);
  EXPECT_NE(drives.find(recorder.Folder()), std::wstring::npos) << Narrow(drives);
  EXPECT_NE(drives.find(L"Disc: blank CD-RW, 333000 sectors (74 minutes)"), std::wstring::npos) << Narrow(drives);

  program.ClickBoxButton(box, IDOK);
  EXPECT_TRUE(program.WaitUntil([&] { return !IsWindow(box); })) << "OK closes the box";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(AboutBoxJourney, WithShiftHeldTheReportNumbersThePlugInsWithTheirIds) {
  RunningProgram program;
  AboutBoxStartToIdle(program);
  HWND box = OpenAbout(program, true);
  ASSERT_TRUE(box) << "Shift+Help > About showed no box; " << program.Failure();
  ASSERT_TRUE(AboutBoxShowTab(program, box, 1)) << program.Failure();
  const std::wstring report = AboutBoxLongText(GetDlgItem(box, kAboutBoxReportText));
  const size_t plugins = report.find(L"File I/O Plug-Ins");
  ASSERT_NE(plugins, std::wstring::npos) << Narrow(report.substr(0, 400));
  EXPECT_NE(report.find(L"1  ", plugins), std::wstring::npos) << "the first plug-in is numbered";
  EXPECT_NE(report.find(L"guidPlugin: {", plugins), std::wstring::npos) << Narrow(report.substr(plugins, 600));
  EXPECT_NE(report.find(L"Name (Eng): '", plugins), std::wstring::npos) << "a reader's or writer's names";
  program.ClickBoxButton(box, IDOK);
  EXPECT_TRUE(program.WaitUntil([&] { return !IsWindow(box); }));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}


// Help's last item as the display shows it (Alt+H opens the menu): it names
// the program ("About Tavro Raz...", not a bare "About..."). The lines of
// dark pixels in the menu, from the bottom: the About item's, then Validate
// Disc-At-Once Markers', then Force Allocation Failures'; the About line's ink
// stands to the Force line's as the two texts' widths do in the menu font.
constexpr int kAboutMenuInkLevel = 240;   // channels summed: below is text ink
constexpr int kAboutMenuLineGap = 2;      // blank rows inside one line (the mnemonic's underline)
constexpr double kAboutMenuRatioSlack = 0.1;

struct InkLine {
  int top = -1, bottom = -1, left = -1, right = -1;
  int Width() const { return right - left + 1; }
};

// The lines of rows holding ink, from the bottom up, with their columns' extent.
std::vector<InkLine> AboutMenuInkLines(const std::vector<uint32_t>& pixels, int width, int height) {
  const auto ink = [&](int x, int y) {
    const uint32_t p = pixels[size_t(y) * width + x];
    return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF) < kAboutMenuInkLevel;
  };
  std::vector<InkLine> lines;
  int blank = kAboutMenuLineGap + 1;
  for (int y = height - 1; y >= 0; --y) {
    int left = -1, right = -1;
    for (int x = 0; x < width; ++x) {
      if (!ink(x, y)) continue;
      if (left < 0) left = x;
      right = x;
    }
    if (left < 0) {
      ++blank;
      continue;
    }
    if (blank > kAboutMenuLineGap) lines.push_back(InkLine{y, y, left, right});
    InkLine& line = lines.back();
    line.top = y;
    line.left = std::min(line.left, left);
    line.right = std::max(line.right, right);
    blank = 0;
  }
  return lines;
}

int AboutMenuTextWidth(const wchar_t* text) {
  NONCLIENTMETRICSW metrics{sizeof(metrics)};
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  HDC screen = GetDC(nullptr);
  HFONT font = CreateFontIndirectW(&metrics.lfMenuFont);
  HGDIOBJ old = SelectObject(screen, font);
  SIZE size{};
  GetTextExtentPoint32W(screen, text, lstrlenW(text), &size);
  SelectObject(screen, old);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  return size.cx;
}

TEST(AboutMenuJourney, HelpsLastItemNamesTheProgram) {
  if (!OnADisplay()) GTEST_SKIP() << "the menu is read from the screen";
  RunningProgram program;
  AboutBoxStartToIdle(program);
  program.PressKeys({VK_MENU, 'H'});
  HWND popup = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    popup = FindWindowW(L"#32768", nullptr);
    return popup && IsWindowVisible(popup);
  })) << "Alt+H opened no menu";
  const double force = AboutMenuTextWidth(L"Force Allocation Failures");
  const double named = AboutMenuTextWidth(L"About Tavro Raz...") / force;
  const double bare = AboutMenuTextWidth(L"About...") / force;
  ASSERT_GT(named - bare, 4 * kAboutMenuRatioSlack) << "the two texts differ in width";
  std::vector<InkLine> lines;
  double ratio = 0;
  EXPECT_TRUE(program.WaitUntil([&] {
    RECT r{};
    GetWindowRect(popup, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    const std::vector<uint32_t> pixels = ScreenPixels(r.left, r.top, width, height);
    lines = pixels.empty() ? std::vector<InkLine>{} : AboutMenuInkLines(pixels, width, height);
    if (lines.size() < 3) return false;
    ratio = double(lines[0].Width()) / lines[2].Width();
    return std::abs(ratio - named) < kAboutMenuRatioSlack;
  })) << lines.size() << " lines of ink; the last one's width to the Force line's is " << ratio
      << ": for \"About Tavro Raz...\" " << named << ", for \"About...\" " << bare;
  // Up from the first item to the last, and Return: the box it names opens.
  program.AllowBoxes(true);
  program.PressKeysHere({VK_UP});
  program.PressKeysHere({VK_RETURN});
  HWND box = nullptr;
  EXPECT_TRUE(program.WaitUntil([&] {
    box = program.FindOwnWindow(kAboutTitle);
    return box && IsWindowVisible(box);
  })) << "the item opened no about box";
  if (box) program.ClickBoxButton(box, IDOK);
  EXPECT_TRUE(program.WaitUntil([&] { return !box || !IsWindow(box); }));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
