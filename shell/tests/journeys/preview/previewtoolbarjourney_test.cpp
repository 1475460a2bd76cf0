// The Video Preview's toolbar and window menu as a user meets them in the
// program: the grey ramp's still opened on the command line, the cursor at
// its start. Project Video Properties, clicked with the mouse, opens the
// project's properties on the Video page; Video Output FX opens the plug-in
// chooser of the project's output chain (cancelled with Escape: the chain
// stays empty and the button shows so), and its right click opens the chain's menu at the
// click, whose Plug-In Chooser item opens the chooser again; the picture's right-click menu opens the Preferences
// on the Video page; the external-monitor button, with no device behind it,
// the Preferences on the Preview device page, and stays off. The overlays' drop-down arrow and G (the Grid) draw the
// grid over the picture: its pixels are the engine's frame but on the grid's
// lines, which lie at the tenths of the picture. The window menu's Show
// Toolbar, switched off, stays off after a restart (and on again after the
// next). A snapshot saved as PNG from the Save Snapshot to File dialog is a
// PNG file, and the dialog of the restarted program offers PNG again. The
// split view's menu set to the clipboard and the right half shows the
// picture copied to the clipboard there, and the restarted program shows it
// the same way. A video filter package dropped on the picture goes on the
// video output as one step; a damaged one asks whether to load what it can,
// remove the package or do neither.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/clickedmenu.h"
#include "shell/tests/journeys/harness/clipboardpicture.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/journeypackages.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "kernel/videofx/qzfxpackage.h"
#include "ui/plugindragformat.h"
#include "video/edits/videofxedits.h"
#include "kernel/vocabulary/commandids.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kVideoWidthEdit = 1504;        // the project properties' Video page: the frame width
constexpr int kPrefsRamPreviewEdit = 1537;   // the Preferences' Video page: the RAM preview size
constexpr int kPrefsPreviewDeviceList = 1639;  // the Preferences' Preview device page: its device list
constexpr int kEmptyOutputFxImage = 68;      // the Video Output FX button while the chain is empty
constexpr int kGridLines = 10;               // the grid's columns and rows as the program starts
constexpr uint32_t kGridColour = 0xC0C0C0u;  // the interface pen the grid is drawn with
constexpr wchar_t kChooserTitle[] = L"Plug-In Chooser - Video Output FX";
constexpr int kMenuSlack = 4;                // pixels between a click and the corner of the menu it opens
constexpr UINT kPreviewToolbarJourneyAnswerMs = 5000;  // how long a program that answers messages takes at most


using PreviewToolbarJourneyPicture = CursorFramePicture;

// The preview's record once it shows the frame at the cursor.
bool ReadPicture(const std::vector<uint8_t>& record, PreviewToolbarJourneyPicture* out) {
  return ReadCursorFramePicture(record, out);
}

size_t Differing(const PreviewToolbarJourneyPicture& p) {
  size_t n = 0;
  for (size_t i = 0; i < p.shown.size(); ++i) n += p.shown[i] != p.engine[i];
  return n;
}

// The button's rectangle in the toolbar, asked in the program's own memory.
bool PreviewToolbarJourneyButtonRect(RunningProgram& program, HWND toolbar, int command, RECT* rect) {
  *rect = RECT{};
  return program.AskRect(toolbar, TB_GETRECT, command, rect) && rect->right > rect->left;
}

void PreviewToolbarJourneyClickButton(RunningProgram& program, HWND toolbar, int command, int fromRight = -1) {
  RECT r{};
  ASSERT_TRUE(PreviewToolbarJourneyButtonRect(program, toolbar, command, &r)) << command;
  const int x = fromRight < 0 ? (r.left + r.right) / 2 : r.right - fromRight;
  program.Click(toolbar, POINT{x, (r.top + r.bottom) / 2});
}

// The titles of the program's own windows, for a failure's message.
std::string OwnTitles(RunningProgram& program) {
  struct Search {
    DWORD process;
    std::string titles;
  } search{GetProcessId(program.Process()), {}};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == s->process) { wchar_t c[64] = {}; GetClassNameW(window, c, 64); s->titles += "; \"" + Narrow(WindowText(window)) + "\" " + Narrow(c) + (IsWindowVisible(window) ? " shown" : ""); }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return ", the program's windows:" + search.titles;
}

HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

constexpr wchar_t kApplicationKey[] = L"Software\\Tavro Raz\\10.0\\Application";
constexpr wchar_t kShowToolbarValue[] = L"3910";  // the preview's Show Toolbar

long long StoredValue(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kApplicationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  DWORD value = 0, size = sizeof(value), type = 0;
  const LONG read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long long>(value) : -1;
}

// The view options the preview window stores when the program ends: taken
// away when a journey starts, so that every journey meets the preview as a
// new user does (no grid, a toolbar), and the store put back as it was when
// the journey ends however it ends.
struct PreviewStoreCleared {
  PreviewStoreCleared() { Clear(); }
  static void Clear() {
    for (const wchar_t* name : {L"10182", L"10310", L"10311", L"10885", L"3910", L"3911", L"3912", L"3913", L"3914",
                                L"3915", L"3916", L"3917", L"3918", L"3919", L"3920", L"3921", L"3922", L"3923",
                                L"3924", L"3925", L"3926", L"10553", L"3928", L"3929", L"10619", L"10620",
                                L"10621", L"10622", L"10623", L"10662"})
      DeleteStored(name);
  }

  const StoreSnapshot kept;  // made before the constructor clears
};

TEST(PreviewToolbarJourney, TheToolbarOpensItsDialogsAndTheGridLiesOverTheEnginesFrame) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  PreviewStoreCleared cleared;
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(MediaFolder() + L"ramp.png"))) << program.Failure();
  program.PressKeys({VK_HOME});
  PreviewToolbarJourneyPicture plain;
  ASSERT_STEP(program.WaitUntil([&] { return ReadPicture(program.AskPreviewPicture(), &plain) && !Differing(plain); }),
              program)
      << "the preview never showed the engine's frame";

  HWND host = program.FindChild(kPreviewToolbarHostClass);
  ASSERT_NE(host, nullptr) << "the preview's toolbar";
  HWND toolbar = FindDescendant(host, TOOLBARCLASSNAMEW);
  ASSERT_NE(toolbar, nullptr);
  program.AllowBoxes(true);  // the sheets and the chooser are dialogs of the program's

  // Project Video Properties: the sheet on its Video page; Cancel.
  PreviewToolbarJourneyClickButton(program, toolbar, kPreviewCmdProjectVideoProperties);
  HWND sheet = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
                sheet = program.OpenBox();
                return sheet && CurrentPage(sheet) && GetDlgItem(CurrentPage(sheet), kVideoWidthEdit);
              }),
              program)
      << "no project properties on the Video page";
  program.ClickBoxButton(sheet, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);

  // Video Output FX: the chooser of the output chain; Cancel leaves the chain empty.
  PreviewToolbarJourneyClickButton(program, toolbar, kPreviewCmdOutputFx);
  HWND chooser = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (chooser = program.FindOwnWindow(kChooserTitle)) != nullptr; }), program)
      << "no plug-in chooser for the video output" << OwnTitles(program) << " box: " << Narrow(program.BoxText(program.OpenBox()));
  EXPECT_EQ(WindowText(chooser), kChooserTitle);
  SetForegroundWindow(chooser);
  TapKeys({VK_ESCAPE});
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(chooser); }), program) << "Escape did not cancel the chooser";
  EXPECT_EQ(SendMessageW(toolbar, TB_GETBITMAP, kPreviewCmdOutputFx, 0), kEmptyOutputFxImage)
      << "the button shows an empty chain";

  // Its right click: the chain's menu at the click; its last item (Up from
  // none chosen) opens the chooser again.
  RECT fxButton{};
  ASSERT_TRUE(PreviewToolbarJourneyButtonRect(program, toolbar, kPreviewCmdOutputFx, &fxButton));
  const POINT click{(fxButton.left + fxButton.right) / 2, (fxButton.top + fxButton.bottom) / 2};
  POINT clickOnScreen = click;
  ClientToScreen(toolbar, &clickOnScreen);
  SetForegroundWindow(program.Frame());
  ASSERT_STEP(program.WaitUntil([&] { return WindowFromPoint(clickOnScreen) == toolbar; }), program)
      << "another window lies over the Video Output FX button";
  ASSERT_STEP(ClickUntilMenuUp(program, [&] { program.RightClick(toolbar, click); }), program)
      << "no menu opened on the Video Output FX button";
  HWND menu = FindWindowW(L"#32768", nullptr);
  RECT placed{};
  GetWindowRect(menu, &placed);
  EXPECT_LE(std::abs(placed.left - clickOnScreen.x), kMenuSlack) << "the menu opens at the click";
  EXPECT_LE(std::abs(placed.top - clickOnScreen.y), kMenuSlack);
  TapKeys({VK_UP, VK_RETURN});
  ASSERT_STEP(program.WaitUntil([&] { return (chooser = program.FindOwnWindow(kChooserTitle)) != nullptr; }), program)
      << "the menu's chooser item opened no chooser";
  SetForegroundWindow(chooser);
  TapKeys({VK_ESCAPE});
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(chooser); }), program) << "Escape did not cancel the chooser";

  // The picture's menu: its Video Preview Preferences item by its mnemonic
  // opens the Preferences on the Video page, its last item (Preview Device
  // Preferences) on the Preview device page.
  HWND output = program.FindChild(kPreviewOutputClass);
  ASSERT_NE(output, nullptr);
  RECT client{};
  GetClientRect(output, &client);
  struct PictureMenuPick {
    std::vector<WORD> keys;
    int pageControl;
    const char* page;
  };
  const PictureMenuPick picks[] = {{{'V'}, kPrefsRamPreviewEdit, "Video"},
                                   {{VK_UP, VK_RETURN}, kPrefsPreviewDeviceList, "Preview device"}};
  for (const PictureMenuPick& pick : picks) {
    SetForegroundWindow(program.Frame());
    ASSERT_STEP(ClickUntilMenuUp(program, [&] { program.RightClick(output, POINT{client.right / 2, client.bottom / 2}); }),
                program)
        << "no menu opened on the picture";
    TapKeys(pick.keys);
    ASSERT_STEP(program.WaitUntil([&] {
                  sheet = program.FindOwnWindow(L"Preferences");
                  return sheet && CurrentPage(sheet) && GetDlgItem(CurrentPage(sheet), pick.pageControl);
                }),
                program)
        << "the picture's menu opened no Preferences on the " << pick.page << " page";
    program.ClickBoxButton(sheet, IDCANCEL);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
  }

  // The external monitor with no device behind it: the Preferences on the
  // Preview device page, where a device would be chosen; Cancel leaves the button off.
  PreviewToolbarJourneyClickButton(program, toolbar, kPreviewCmdExternalMonitor);
  ASSERT_STEP(program.WaitUntil([&] {
                sheet = program.FindOwnWindow(L"Preferences");
                return sheet && CurrentPage(sheet) && GetDlgItem(CurrentPage(sheet), kPrefsPreviewDeviceList);
              }),
              program)
      << "the external monitor button opened no Preferences on the Preview device page";
  program.ClickBoxButton(sheet, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
  ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(toolbar, TB_ISBUTTONCHECKED, kPreviewCmdExternalMonitor, 0) == 0; }),
              program)
      << "the button says a monitor shows the video when no device does";
  program.AllowBoxes(false);

  // The overlays' arrow, then G: the grid over the engine's frame.
  RECT overlays{};
  ASSERT_TRUE(PreviewToolbarJourneyButtonRect(program, toolbar, kPreviewCmdOverlays, &overlays));
  ASSERT_STEP(ClickUntilMenuUp(program, [&] { program.Click(toolbar, DropDownArrow(overlays)); }), program)
      << "no overlays menu";
  TapKeys({'G'});
  PreviewToolbarJourneyPicture grid;
  ASSERT_STEP(program.WaitUntil([&] { return ReadPicture(program.AskPreviewPicture(), &grid) && Differing(grid); }),
              program)
      << "no grid was drawn";
  ASSERT_EQ(grid.width, plain.width);
  std::vector<bool> lineColumn(grid.width, false), lineRow(grid.height, false);
  for (int i = 1; i < kGridLines; ++i) {
    lineColumn[MulDiv(grid.width, i, kGridLines)] = true;
    lineRow[MulDiv(grid.height, i, kGridLines)] = true;
  }
  size_t onLines = 0, offLines = 0, linePixels = 0, wrongOnLines = 0, wrongElsewhere = 0;
  for (int y = 0; y < grid.height; ++y)
    for (int x = 0; x < grid.width; ++x) {
      if (lineColumn[x] || lineRow[y]) {
        ++linePixels;
        onLines += grid.Shown(x, y) == kGridColour;
        wrongOnLines += grid.Shown(x, y) != kGridColour;
      } else {
        ++offLines;
        wrongElsewhere += grid.Shown(x, y) != grid.Engine(x, y);
      }
    }
  std::printf("grid %dx%d: %zu of %zu line pixels in the grid's colour, %zu of %zu others differ from the engine's\n",
              grid.width, grid.height, onLines, linePixels, wrongElsewhere, offLines);
  EXPECT_EQ(wrongOnLines, 0u) << "every pixel of the nine lines each way is the grid's";
  EXPECT_EQ(wrongElsewhere, 0u) << "between the lines the picture is the engine's frame";

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}


// The window menu on the picture, and the item of the mnemonic.
bool ChooseFromPictureMenu(RunningProgram& program, WORD mnemonic) {
  HWND output = program.FindChild(kPreviewOutputClass);
  if (!output) return false;
  RECT client{};
  GetClientRect(output, &client);
  SetForegroundWindow(program.Frame());
  if (!ClickUntilMenuUp(program, [&] { program.RightClick(output, POINT{client.right / 2, client.bottom / 2}); }))
    return false;
  TapKeys({mnemonic});
  return true;
}

// The program started on the ramp, its preview showing the engine's frame.
bool StartOnTheRamp(RunningProgram& program) {
  if (!program.StartIdle(Quoted(MediaFolder() + L"ramp.png")))
    return false;
  program.PressKeys({VK_HOME});
  PreviewToolbarJourneyPicture shown;
  return program.WaitUntil([&] { return ReadPicture(program.AskPreviewPicture(), &shown) && !Differing(shown); });
}

// The ramp's computer RGB inverted in the engine's studio RGB: the two codes
// of a pixel before and after sum to 255 x 223 / 219, unless one is cut off
// at black or white.
constexpr double kInvertedSum = 255.0 * 223.0 / 219.0;
constexpr double kInvertedSlack = 2.0;
constexpr int kClippedBelow = 6;
// A drop the picture has not taken by then counts as refused.
constexpr DWORD kRefusalWaitMs = 5000;  // codes this close to black or white may have been cut

// Rows of the picture that are black from side to side: the bars above and
// below a picture kept at its aspect (the ramp's rows hold every grey).
std::vector<bool> BarRows(const PreviewToolbarJourneyPicture& p) {
  std::vector<bool> bars(size_t(p.height), false);
  for (int y = 0; y < p.height; ++y) {
    bool black = true;
    for (int x = 0; x < p.width && black; ++x)
      for (int shift = 0; shift < 24; shift += 8) black = black && int((p.Engine(x, y) >> shift) & 0xFF) < kClippedBelow;
    bars[size_t(y)] = black;
  }
  return bars;
}

// Pixels of the engine's frame whose inverse the other picture does not hold.
// A row beside a bar is left out: its pixels are the picture's edge, covered
// in part and blended with the bar, whose inverse is the part inverted.
size_t NotInverted(const PreviewToolbarJourneyPicture& plain, const PreviewToolbarJourneyPicture& inverted, std::string* first = nullptr) {
  const std::vector<bool> bars = BarRows(plain);
  auto besideBar = [&](int y) {
    return !bars[size_t(y)] && ((y > 0 && bars[size_t(y - 1)]) || (y + 1 < plain.height && bars[size_t(y + 1)]));
  };
  size_t wrong = 0;
  for (size_t i = 0; i < plain.engine.size() && i < inverted.engine.size(); ++i) {
    if (plain.width > 0 && besideBar(int(i / plain.width))) continue;
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = (plain.engine[i] >> shift) & 0xFF, b = (inverted.engine[i] >> shift) & 0xFF;
      if (a < kClippedBelow || a > 255 - kClippedBelow || b < kClippedBelow || b > 255 - kClippedBelow) continue;
      const bool off = std::fabs(a + b - kInvertedSum) > kInvertedSlack;
      if (off && first && first->empty() && plain.width > 0)
        *first = "(" + std::to_string(i % plain.width) + ", " + std::to_string(i / plain.width) + ") " +
                 std::to_string(a) + " and " + std::to_string(b);
      wrong += off;
    }
  }
  return wrong;
}

// What the preview's last record held, for a step that waited in vain: no
// record, the engine's failure or a frame other than the cursor's, or how
// the picture shown and the engine's stood to the plain ramp.
std::string PreviewToolbarJourneyLastShown(const std::vector<uint8_t>& record, const PreviewToolbarJourneyPicture& plain) {
  PreviewPictureHeader head{};
  if (record.size() < sizeof(head)) return "the preview gave no picture";
  std::memcpy(&head, record.data(), sizeof(head));
  PreviewToolbarJourneyPicture last;
  if (!ReadPicture(record, &last)) {
    char text[160];
    std::snprintf(text, sizeof text, "the engine's frame gave 0x%08X; the preview shows %lld with the cursor at %lld",
                  static_cast<unsigned>(head.engineResult), static_cast<long long>(head.shownPosition),
                  static_cast<long long>(head.cursor));
    return text;
  }
  const size_t codesOff = NotInverted(plain, last);
  return std::to_string(Differing(last)) + " pixels shown differ from the engine's frame, which is " +
         (last.engine == plain.engine ? std::string("the plain ramp")
          : codesOff == 0             ? std::string("the ramp inverted")
                                      : "neither (" + std::to_string(codesOff) + " codes off the inverse)");
}

// The test plug-ins (the invert, the wipe) found by the programs started
// while it lives, and the program started on the ramp: the plain picture
// shown, the picture's window and its middle.
struct RampWithTestPlugIns {
  RampWithTestPlugIns() {
    const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
    folder = programFolder + L"..\\plumeengine\\OFX Video Plug-Ins";
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
  }
  ~RampWithTestPlugIns() { SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr); }
  bool Found() const { return FileExists(folder + L"\\invert.ofx") && FileExists(folder + L"\\wipe.ofx"); }
  bool Start(RunningProgram& program) {
    if (!StartOnTheRamp(program) ||
        !program.WaitUntil([&] { return ReadPicture(program.AskPreviewPicture(), &plain) && !Differing(plain); }))
      return false;
    output = program.FindChild(kPreviewOutputClass);
    RECT client{};
    GetClientRect(output, &client);
    middle = POINT{client.right / 2, client.bottom / 2};
    return output != nullptr;
  }
  std::wstring folder;
  PreviewToolbarJourneyPicture plain;
  HWND output = nullptr;
  POINT middle{};
};

// The test plug-ins' invert dragged onto the Video Preview's picture goes on
// the project's video output: the picture (the square-pixel ramp kept at its
// aspect between bars) turns into the ramp's inverse while the bars stay
// black, and Edit > Undo takes the effect off again. A transition dropped
// there is refused.
TEST(PreviewToolbarJourney, AnEffectDroppedOnThePictureGoesOnTheVideoOutputAndTheChainIsRemovedAsAStep) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  PreviewStoreCleared cleared;
  RampWithTestPlugIns ramp;
  ASSERT_TRUE(ramp.Found());
  RunningProgram program;
  ASSERT_STEP(ramp.Start(program), program);
  const PreviewToolbarJourneyPicture& plain = ramp.plain;
  HWND output = ramp.output;
  const POINT middle = ramp.middle;

  IDataObject* refused = EffectDrag(L"{Plume:net.tavro.test.wipe}", L"Wipe", kVideoFxKindTransition);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(program.DropData(output, middle, refused, kRefusalWaitMs), S_FALSE)
      << "a transition is not dropped on the output";
  refused->Release();
  PreviewToolbarJourneyPicture still;
  ASSERT_STEP(program.WaitUntil([&] { return ReadPicture(program.AskPreviewPicture(), &still); }), program);
  EXPECT_EQ(still.engine, plain.engine) << "the refused transition left the picture as it was";

  IDataObject* invert = EffectDrag(L"{Plume:net.tavro.test.invert}", L"Invert", kVideoFxKindEffect);
  ASSERT_NE(invert, nullptr);
  EXPECT_EQ(program.DropData(output, middle, invert), S_OK) << program.Failure();
  invert->Release();
  PreviewToolbarJourneyPicture inverted;
  const bool shownInverted = program.WaitUntil([&] {
    return ReadPicture(program.AskPreviewPicture(), &inverted) && !Differing(inverted) &&
           NotInverted(plain, inverted) == 0;
  });
  // The 720 x 480 square-pixel ramp keeps its aspect between black bars in
  // the 10:11 project: the effect inverts the picture, and the bars it lifts
  // above their transparency stay black.
  std::string first;
  const size_t wrong = shownInverted ? 0 : NotInverted(plain, inverted, &first);
  ASSERT_TRUE(shownInverted) << "the picture never showed the ramp inverted: " << wrong << " codes off, first " << first
                             << ", " << Differing(inverted) << " pixels shown differ; " << program.Failure();
  const std::vector<bool> bars = BarRows(plain);
  ASSERT_NE(std::count(bars.begin(), bars.end(), true), 0) << "the ramp lies between bars";
  EXPECT_EQ(BarRows(inverted), bars) << "the bars stay black under the inverted picture";

  // The picture shown once it is the engine's and plain (or inverted).
  auto showsPlain = [&](PreviewToolbarJourneyPicture* shown, bool plainWanted) {
    return program.WaitUntil([&] {
      return ReadPicture(program.AskPreviewPicture(), shown) && !Differing(*shown) &&
             (plainWanted ? shown->engine == plain.engine : NotInverted(plain, *shown) == 0);
    });
  };
  // The preview window's remove-the-output-chain command takes the effect
  // off as a step of its own: Undo brings it back.
  PostMessageW(GetParent(output), WM_COMMAND, MAKEWPARAM(kPreviewCmdRemoveOutputFx, 0), 0);
  PreviewToolbarJourneyPicture removed;
  ASSERT_STEP(showsPlain(&removed, true), program) << "removing the output chain left the picture inverted";
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  PreviewToolbarJourneyPicture back;
  ASSERT_STEP(showsPlain(&back, false), program) << "Undo did not bring the removed chain back";

  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  PreviewToolbarJourneyPicture undone;
  ASSERT_STEP(showsPlain(&undone, true), program)
      << "Undo did not take the effect off the output: " << Differing(undone)
      << " pixels shown differ from the engine's, which " << (undone.engine == plain.engine ? "is" : "is not")
      << " the plain ramp";
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

constexpr wchar_t kVideoFxClientClass[] = L"Tavro.VFxViewParent";  // the Video FX window's drop target

// Drops the data while a thread of the test answers the first box the drop
// shows (the program shows it inside the drop, which holds the drag); the
// box's text in `boxText`.
HRESULT DropAnswering(RunningProgram& program, HWND window, POINT at, IDataObject* data, int button,
                      std::wstring* boxText) {
  std::atomic<bool> done{false};
  std::thread answerer([&] {
    while (!done) {
      if (HWND box = program.OpenBox()) {
        const std::wstring text = program.BoxText(box);
        if (!text.empty()) {
          *boxText = text;
          program.ClickBoxButton(box, button);
          while (!done && IsWindow(box)) Sleep(20);
          return;
        }
      }
      Sleep(20);
    }
  });
  const HRESULT hr = program.DropData(window, at, data);
  done = true;
  answerer.join();
  return hr;
}

// A video filter package dragged onto the picture goes on the project's video
// output as one step (the picture inverted, one Undo plain again). A damaged
// package asks first: Cancel changes nothing, Yes applies the invert read
// before the damage, No removes the package from the store. The Video FX
// window of the output chain takes the package the same way.
TEST(PreviewToolbarJourney, APackageDroppedOnThePictureGoesOnTheVideoOutputAsOneStepAndADamagedOneAsks) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  PreviewStoreCleared cleared;
  RampWithTestPlugIns ramp;
  ASSERT_TRUE(ramp.Found());
  JourneyPackages packages;
  ASSERT_TRUE(packages.Save(JourneyPackages::kInvertPackage, false) && packages.Save(JourneyPackages::kDamagedPackage, true));
  RunningProgram program;
  ASSERT_STEP(ramp.Start(program), program);
  const PreviewToolbarJourneyPicture& plain = ramp.plain;
  HWND output = ramp.output;
  const POINT middle = ramp.middle;
  auto shows = [&](bool inverted) {
    PreviewToolbarJourneyPicture shown;
    return program.WaitUntil([&] {
      return ReadPicture(program.AskPreviewPicture(), &shown) && !Differing(shown) &&
             (inverted ? NotInverted(plain, shown) == 0 : shown.engine == plain.engine);
    });
  };
  auto undo = [&] { PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0); };

  IDataObject* drag = PackageDrag(JourneyPackages::kInvertPackage);
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(program.DropData(output, middle, drag), S_OK) << program.Failure();
  drag->Release();
  ASSERT_STEP(shows(true), program) << "the package's invert is not on the output";
  undo();
  ASSERT_STEP(shows(false), program) << "one Undo did not take the package off";

  std::wstring text;
  drag = PackageDrag(JourneyPackages::kDamagedPackage);
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(DropAnswering(program, output, middle, drag, IDCANCEL, &text), S_FALSE);
  EXPECT_NE(text.find(JourneyPackages::kDamagedPackage), std::wstring::npos) << Narrow(text);
  ASSERT_STEP(shows(false), program) << "a cancelled package changed the picture";
  EXPECT_TRUE(packages.Exists(JourneyPackages::kDamagedPackage));

  EXPECT_EQ(DropAnswering(program, output, middle, drag, IDYES, &text), S_OK) << program.Failure();
  ASSERT_STEP(shows(true), program) << "Yes did not apply the invert read before the damage";
  undo();
  ASSERT_STEP(shows(false), program);

  EXPECT_EQ(DropAnswering(program, output, middle, drag, IDNO, &text), S_FALSE);
  drag->Release();
  EXPECT_FALSE(packages.Exists(JourneyPackages::kDamagedPackage)) << "No did not remove the package";
  ASSERT_STEP(shows(false), program);

  // The invert dropped as a plug-in opens the Video FX window on the output
  // chain; the invert package dropped there goes after it (two inverts show
  // the ramp plain), and one Undo takes the package's effect off again.
  drag = EffectDrag(L"{Plume:net.tavro.test.invert}", L"Invert", kVideoFxKindEffect);
  EXPECT_EQ(program.DropData(output, middle, drag), S_OK) << program.Failure();
  drag->Release();
  ASSERT_STEP(shows(true), program);
  HWND chainWindow = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (chainWindow = FindProgramWindow(program, kVideoFxClientClass)) != nullptr; }),
              program)
      << "the Video FX window did not open on the output chain";
  RECT chainClient{};
  GetClientRect(chainWindow, &chainClient);
  const POINT chainMiddle{chainClient.right / 2, chainClient.bottom / 2};
  POINT onScreen = chainMiddle;
  ClientToScreen(chainWindow, &onScreen);
  HWND under = WindowFromPoint(onScreen);
  ASSERT_TRUE(under == chainWindow || IsChild(chainWindow, under)) << "the Video FX window is covered where it is dropped on";
  drag = PackageDrag(JourneyPackages::kInvertPackage);
  EXPECT_EQ(program.DropData(chainWindow, chainMiddle, drag), S_OK) << program.Failure();
  drag->Release();
  ASSERT_STEP(shows(false), program) << "the package dropped on the Video FX window is not on the output";
  undo();
  ASSERT_STEP(shows(true), program) << "one Undo did not take the package off the output";
  program.AnswerBoxes([](const std::wstring& t) { return t.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The control-surface recording driver's log: set for the journey, gone after it.
class SurfaceLogNamed {
 public:
  explicit SurfaceLogNamed(const std::wstring& base) : base_(base) {
    DeleteFileW((base_ + L".txt").c_str());
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", base_.c_str());
  }
  ~SurfaceLogNamed() { SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr); }
  // The driver's lines telling it the video output's chain changed as a whole
  // (the object-changed message, the FX chain scope, the video output's bit).
  size_t OutputChainReports() const {
    std::string text;
    if (FILE* f = _wfopen((base_ + L".txt").c_str(), L"rb")) {
      char block[4096];
      for (size_t n; (n = fread(block, 1, sizeof block, f)) > 0;) text.append(block, n);
      fclose(f);
    }
    constexpr char kLine[] = "message A73ECD19 2097152 128 ";
    size_t count = 0;
    for (size_t at = text.find(kLine); at != std::string::npos; at = text.find(kLine, at + 1)) ++count;
    return count;
  }

 private:
  std::wstring base_;
};

// Every edit of the video output's chain reaches the control surfaces, whose
// channel list's anchor stands for the output: an effect dropped on the
// picture, a plug-in dropped on the Video FX window of the output chain (two
// inverts: the ramp plain) and the preview's remove-the-output-chain command
// (the picture plain again after Undo had left one invert), and that Undo,
// each give the recording driver one more report of the output's chain.
TEST(VideoOutputChainSurfaceJourney, EveryEditOfTheOutputChainIsReportedToTheControlSurfaces) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  PreviewStoreCleared cleared;
  SurfaceLogNamed log(WorkFolder(L"video output chain surfaces") + L"driver");
  RampWithTestPlugIns ramp;
  ASSERT_TRUE(ramp.Found());
  RunningProgram program;
  ASSERT_STEP(ramp.Start(program), program);
  const PreviewToolbarJourneyPicture& plain = ramp.plain;
  std::vector<uint8_t> lastRecord;
  auto shows = [&](bool inverted) {
    PreviewToolbarJourneyPicture shown;
    return program.WaitUntil([&] {
      lastRecord = program.AskPreviewPicture();
      return ReadPicture(lastRecord, &shown) && !Differing(shown) &&
             (inverted ? NotInverted(plain, shown) == 0 : shown.engine == plain.engine);
    });
  };
  // With no picture: whether the program still answers messages at all.
  auto lastShown = [&] {
    std::string text = PreviewToolbarJourneyLastShown(lastRecord, plain);
    if (!lastRecord.empty()) return text;
    DWORD_PTR answer = 0;
    const bool answers = SendMessageTimeoutW(program.Frame(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG,
                                             kPreviewToolbarJourneyAnswerMs, &answer) != 0;
    text += answers ? " (the program answers messages)" : " (the program answers no message)";
    // Which of the record's conditions failed: the output window gone or
    // replaced, or grown past the picture drawn when the ramp was shown.
    HWND outputNow = program.FindChild(kPreviewOutputClass);
    RECT client{};
    if (outputNow) GetClientRect(outputNow, &client);
    static constexpr const char* kAnswers[] = {"no answer", "a record", "no preview or output window",
                                               "no output object", "no project", "an empty picture area",
                                               "the picture area outside the surface drawn"};
    const LRESULT pictureAnswer = program.PreviewPictureAnswer();
    char where[300];
    std::snprintf(where, sizeof where,
                  "; the program answered %s; the output window is %s, %ldx%ld now (its middle was %ld,%ld at the "
                  "start)%s",
                  pictureAnswer >= 0 && pictureAnswer < LRESULT(std::size(kAnswers)) ? kAnswers[pictureAnswer] : "something unknown",
                  !outputNow ? "gone" : outputNow == ramp.output ? "the same" : "a new one", client.right,
                  client.bottom, ramp.middle.x, ramp.middle.y,
                  outputNow && IsWindowVisible(outputNow) ? "" : ", not visible");
    return text + where;
  };
  auto reportedAfter = [&](size_t before) { return program.WaitUntil([&] { return log.OutputChainReports() > before; }); };

  size_t before = log.OutputChainReports();
  IDataObject* drag = EffectDrag(L"{Plume:net.tavro.test.invert}", L"Invert", kVideoFxKindEffect);
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(program.DropData(ramp.output, ramp.middle, drag), S_OK) << program.Failure();
  drag->Release();
  ASSERT_STEP(shows(true), program) << "the dropped invert is not on the output: " << lastShown();
  EXPECT_TRUE(reportedAfter(before)) << "the drop on the picture was not reported";

  HWND chainWindow = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (chainWindow = FindProgramWindow(program, kVideoFxClientClass)) != nullptr; }),
              program)
      << "the Video FX window did not open on the output chain";
  RECT chainClient{};
  GetClientRect(chainWindow, &chainClient);
  const POINT chainMiddle{chainClient.right / 2, chainClient.bottom / 2};
  before = log.OutputChainReports();
  drag = EffectDrag(L"{Plume:net.tavro.test.invert}", L"Invert", kVideoFxKindEffect);
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(program.DropData(chainWindow, chainMiddle, drag), S_OK) << program.Failure();
  drag->Release();
  ASSERT_STEP(shows(false), program) << "the invert dropped on the Video FX window is not on the output: " << lastShown();
  EXPECT_TRUE(reportedAfter(before)) << "the Video FX window's chain edit was not reported";

  before = log.OutputChainReports();
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  ASSERT_STEP(shows(true), program) << "Undo did not take the second invert off: " << lastShown();
  EXPECT_TRUE(reportedAfter(before)) << "the undo of the output chain's edit was not reported";
  before = log.OutputChainReports();
  PostMessageW(GetParent(ramp.output), WM_COMMAND, MAKEWPARAM(kPreviewCmdRemoveOutputFx, 0), 0);
  ASSERT_STEP(shows(false), program) << "removing the output chain left the picture inverted: " << lastShown();
  EXPECT_TRUE(reportedAfter(before)) << "the removal of the output chain was not reported";
  program.AnswerBoxes([](const std::wstring& t) { return t.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

bool ToolbarShown(RunningProgram& program) {
  HWND host = program.FindChild(kPreviewToolbarHostClass);
  return host && IsWindowVisible(host);
}

TEST(PreviewToolbarJourney, HidingTheToolbarLastsThroughARestart) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  PreviewStoreCleared cleared;
  auto answerNo = [](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; };
  {
    RunningProgram program;
    ASSERT_STEP(StartOnTheRamp(program), program);
    ASSERT_TRUE(ToolbarShown(program)) << "the toolbar shows at first";
    ASSERT_STEP(ChooseFromPictureMenu(program, 'T'), program);
    ASSERT_STEP(program.WaitUntil([&] { return !ToolbarShown(program); }), program) << "Show Toolbar did not hide it";
    program.AnswerBoxes(answerNo);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredValue(kShowToolbarValue), 0) << "stored off when the program ended";
  {
    RunningProgram again;
    ASSERT_STEP(StartOnTheRamp(again), again);
    EXPECT_FALSE(ToolbarShown(again)) << "the restarted program shows the toolbar again";
    ASSERT_STEP(ChooseFromPictureMenu(again, 'T'), again);
    ASSERT_STEP(again.WaitUntil([&] { return ToolbarShown(again); }), again) << "Show Toolbar did not bring it back";
    again.AnswerBoxes(answerNo);
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
  EXPECT_EQ(StoredValue(kShowToolbarValue), 1);
}

constexpr wchar_t kSplitOnValue[] = L"10619";      // "Enable Video Bypass Selection"
constexpr wchar_t kSplitSourceValue[] = L"10662";  // "Auxilary Video Source"
constexpr uint32_t kCopiedRed = 0xFF0000u;

bool NearColour(uint32_t pixel, uint32_t colour) {
  for (int c = 0; c < 24; c += 8)
    if (std::abs(int((pixel >> c) & 0xFF) - int((colour >> c) & 0xFF)) > 6) return false;
  return true;
}

// The shown picture's right half is the copied red and its left half the grey ramp.
bool ShowsClipboardOnTheRight(RunningProgram& program) {
  PreviewToolbarJourneyPicture p;
  if (!ReadPicture(program.AskPreviewPicture(), &p)) return false;
  const int y = p.height / 2;
  for (int x : {p.width / 2 + 4, 3 * p.width / 4, p.width - 4})
    if (!NearColour(p.Shown(x, y), kCopiedRed)) return false;
  const uint32_t left = p.Shown(p.width / 4, y);
  return ((left >> 16) & 0xFF) == (left & 0xFF);  // grey
}

// The split button's arrow, then a key of its menu.
void ChooseFromSplitMenu(RunningProgram& program, HWND toolbar, WORD key) {
  RECT split{};
  ASSERT_TRUE(PreviewToolbarJourneyButtonRect(program, toolbar, kPreviewCmdSplitScreen, &split));
  ASSERT_STEP(ChooseFromClickedMenu(program, [&] { program.Click(toolbar, DropDownArrow(split)); }, {key}), program)
      << "no split menu, or it stayed up";
}

TEST(PreviewToolbarJourney, TheSplitViewShowsTheClipboardAndKeepsItThroughARestart) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  PreviewStoreCleared cleared;
  ASSERT_TRUE(CopyPictureOfColour(kCopiedRed)) << "the clipboard took no picture";
  auto answerNo = [](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; };
  {
    RunningProgram program;
    ASSERT_STEP(StartOnTheRamp(program), program);
    HWND host = program.FindChild(kPreviewToolbarHostClass);
    HWND toolbar = host ? FindDescendant(host, TOOLBARCLASSNAMEW) : nullptr;
    ASSERT_NE(toolbar, nullptr);
    ChooseFromSplitMenu(program, toolbar, 'C');  // Clipboard
    ChooseFromSplitMenu(program, toolbar, 'R');  // Select Right Half
    ASSERT_STEP(program.WaitUntil([&] { return ShowsClipboardOnTheRight(program); }), program)
        << "the right half does not show the copied picture";
    program.AnswerBoxes(answerNo);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredValue(kSplitOnValue), 1) << "the split view stored on";
  EXPECT_EQ(StoredValue(kSplitSourceValue), 1) << "the clipboard stored as its source";
  {
    RunningProgram again;
    // Its picture is not the engine's plain frame: the split half shows the clipboard.
    ASSERT_TRUE(again.StartIdle(Quoted(MediaFolder() + L"ramp.png"))) << again.Failure();
    again.PressKeys({VK_HOME});
    EXPECT_TRUE(again.WaitUntil([&] { return ShowsClipboardOnTheRight(again); }))
        << "the restarted program does not show the clipboard in the right half" << again.Failure();
    again.AnswerBoxes(answerNo);
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
  EXPECT_EQ(StoredValue(kSplitSourceValue), 1) << "the restarted program read the source and kept it";
}

constexpr int kFileTypeCombo = 0x470, kPreviewToolbarJourneyFileNameCombo = 0x47C, kPreviewToolbarJourneyFileNameEdit = 0x480;
constexpr int kPngFilter = 1;  // the second filter of the dialog's list
constexpr wchar_t kSaveSnapshotTitle[] = L"Save Snapshot to File";

// The save dialog's file type set to PNG as a click in its list does, the name typed, Save.
bool SaveAsPng(RunningProgram& program, HWND dialog, const std::wstring& path) {
  HWND type = GetDlgItem(dialog, kFileTypeCombo);
  if (!type) return false;
  SendMessageW(type, CB_SETCURSEL, kPngFilter, 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kFileTypeCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(type));
  HWND name = GetDlgItem(dialog, kPreviewToolbarJourneyFileNameCombo);
  if (!name) name = GetDlgItem(dialog, kPreviewToolbarJourneyFileNameEdit);
  if (!name) return false;
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  return program.WaitUntil([&] { return !IsWindow(dialog); });
}

bool IsPngFile(const std::wstring& path) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  unsigned char head[8] = {};
  DWORD read = 0;
  const bool ok = ReadFile(file, head, 8, &read, nullptr) && read == 8 && std::memcmp(head, kSignature, 8) == 0;
  CloseHandle(file);
  return ok;
}

HWND OpenSaveSnapshot(RunningProgram& program) {
  HWND host = program.FindChild(kPreviewToolbarHostClass);
  HWND toolbar = host ? FindDescendant(host, TOOLBARCLASSNAMEW) : nullptr;
  if (!toolbar) return nullptr;
  PreviewToolbarJourneyClickButton(program, toolbar, kPreviewCmdSnapshotFile);
  HWND dialog = nullptr;
  program.WaitUntil([&] { return (dialog = program.FindOwnWindow(kSaveSnapshotTitle)) != nullptr && IsWindowVisible(dialog); });
  return dialog;
}

TEST(PreviewToolbarJourney, ASnapshotSavedAsPngIsOfferedAsPngAfterARestart) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  PreviewStoreCleared cleared;
  const std::wstring shot = WorkFolder(L"previewsnapshot") + L"\\shot.png";
  auto answerNo = [](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; };
  {
    RunningProgram program;
    ASSERT_STEP(StartOnTheRamp(program), program);
    program.AllowBoxes(true);
    HWND dialog = OpenSaveSnapshot(program);
    ASSERT_NE(dialog, nullptr) << "no save dialog; " << program.Failure();
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, kFileTypeCombo), CB_GETCURSEL, 0, 0), 0) << "JPEG at first";
    ASSERT_TRUE(SaveAsPng(program, dialog, shot)) << program.Failure();
    ASSERT_STEP(program.WaitUntil([&] { return IsPngFile(shot); }), program) << "no PNG written at " << Narrow(shot) << (FileExists(shot) ? " (a file of another kind is there)" : " (no file)")
      << "; box: " << Narrow(program.BoxText(program.OpenBox()));
    program.AllowBoxes(false);
    program.AnswerBoxes(answerNo);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredValue(L"10553"), 1) << "PNG stored when the program ended";
  {
    RunningProgram again;
    ASSERT_STEP(StartOnTheRamp(again), again);
    again.AllowBoxes(true);
    HWND dialog = OpenSaveSnapshot(again);
    ASSERT_NE(dialog, nullptr) << "no save dialog; " << again.Failure();
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, kFileTypeCombo), CB_GETCURSEL, 0, 0), kPngFilter)
        << "the dialog offers PNG, as it was chosen last";
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_STEP(again.WaitUntil([&] { return !IsWindow(dialog); }), again);
    again.AllowBoxes(false);
    again.AnswerBoxes(answerNo);
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
}

}  // namespace
}  // namespace journey
