// The Edit Details window's Save and Delete buttons as the user meets them:
// two picture buttons right of the layout box (the program's Save and Delete
// pictures, each different, on the strip's face), whose tooltips name them
// when the pointer rests on them; a name typed into the layout box and a
// click on Save keeps the layout, which the box lists again after the program
// is started anew, and a click on Delete with it chosen removes it from the
// box and from the stored settings.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kDetailsToolbarClass[] = L"Tavro.Class.EditDetails";
constexpr wchar_t kDetailsToolbarGridClass[] = L"Tavro.Class.DetailsGrid";
constexpr int kDetailsToolbarViewBox = 1210;
constexpr int kDetailsToolbarLayoutBox = 1235;
constexpr int kDetailsToolbarId = 1263;
constexpr UINT kDetailsToolbarSave = 1204;
constexpr UINT kDetailsToolbarDelete = 1445;
constexpr wchar_t kDetailsToolbarLayout[] = L"Journey layout";
// Where the saved layouts' names live: slot 0 of the Markers view is value 28.
constexpr wchar_t kDetailsToolbarNamesKey[] = L"Software\\Tavro Raz\\10.0\\Application\\EditDetails\\EditDetailsLayoutNames";
constexpr wchar_t kDetailsToolbarStoreKey[] = L"Software\\Tavro Raz\\10.0\\Application\\EditDetails";
constexpr wchar_t kDetailsToolbarFirstMarkerSlot[] = L"28";
constexpr int kDetailsToolbarInset = 3;            // inside a button's frame
constexpr size_t kDetailsToolbarPictureDots = 12;  // fewer is no picture
constexpr DWORD kDetailsToolbarTipWaitMs = 15000;

// The stored name of the Markers view's first saved layout, empty when there is none.
std::wstring StoredFirstMarkerLayout() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kDetailsToolbarNamesKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return L"";
  wchar_t text[300] = {};
  DWORD type = 0, size = sizeof(text) - sizeof(wchar_t);
  const LONG read = RegQueryValueExW(key, kDetailsToolbarFirstMarkerSlot, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_SZ ? std::wstring(text) : L"";
}

void ForgetSavedLayouts() { RegDeleteTreeW(HKEY_CURRENT_USER, kDetailsToolbarStoreKey); }

struct DetailsToolbarWindows {
  HWND details = nullptr, viewBox = nullptr, layoutBox = nullptr, toolbar = nullptr;
  std::wstring firstView;  // the view the window opened on
};

bool DetailsShown(RunningProgram& program, DetailsToolbarWindows* w) {
  w->details = FindProgramWindow(program, kDetailsToolbarClass);
  HWND grid = w->details ? FindDescendant(w->details, kDetailsToolbarGridClass) : nullptr;
  return grid && IsWindowVisible(grid);
}

// View > Edit Details (unless the window layout kept from the last run
// brought the window back, which the command would close), then the Markers
// view chosen in the view box.
bool OpenOnMarkers(RunningProgram& program, DetailsToolbarWindows* w, std::string* why) {
  if (!FindProgramWindow(program, kDetailsToolbarClass)) PostMessageW(program.Frame(), WM_COMMAND, CMD_VIEW_EDIT_DETAILS, 0);
  *why = "the window does not show";
  if (!program.WaitUntil([&] { return DetailsShown(program, w); })) return false;
  *why = "the window has no view box, layout box or toolbar";
  w->viewBox = FindControl(w->details, kDetailsToolbarViewBox);
  w->layoutBox = FindControl(w->details, kDetailsToolbarLayoutBox);
  HWND wrapper = FindControl(w->details, kDetailsToolbarId);
  w->toolbar = wrapper ? FindWindowExW(wrapper, nullptr, TOOLBARCLASSNAMEW, nullptr) : nullptr;
  if (!w->viewBox || !w->layoutBox || !w->toolbar) return false;
  w->firstView = WindowText(w->viewBox);
  *why = "the Markers view cannot be chosen";
  return ChooseListItemWithKeys(program, w->viewBox, L"Markers");
}

RECT ButtonRect(RunningProgram& program, HWND toolbar, UINT command) {
  RECT r{};
  program.AskRect(toolbar, TB_GETRECT, command, &r);
  return r;
}

POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

bool Uncovered(HWND window, POINT at) {
  ClientToScreen(window, &at);
  return WindowFromPoint(at) == window;
}

bool Listed(HWND combo, const std::wstring& name) {
  const std::vector<std::wstring> items = ComboItems(combo);
  return std::find(items.begin(), items.end(), name) != items.end();
}

// View > Edit Details again: the window closes (the next run starts without it).
bool CloseDetails(RunningProgram& program) {
  PostMessageW(program.Frame(), WM_COMMAND, CMD_VIEW_EDIT_DETAILS, 0);
  return program.WaitUntil([&] { return FindProgramWindow(program, kDetailsToolbarClass) == nullptr; });
}

// The layout chosen in the layout box's list: its arrow clicked, the list walked with the keys.
bool ChooseLayout(RunningProgram& program, HWND layoutBox, const std::wstring& name) {
  const std::vector<std::wstring> items = ComboItems(layoutBox);
  const auto found = std::find(items.begin(), items.end(), name);
  if (found == items.end()) return false;
  const int index = static_cast<int>(found - items.begin());
  RECT r{};
  GetClientRect(layoutBox, &r);
  program.Click(layoutBox, POINT{r.right - GetSystemMetrics(SM_CXVSCROLL) / 2, r.bottom / 2});
  if (!program.WaitUntil([&] { return SendMessageW(layoutBox, CB_GETDROPPEDSTATE, 0, 0) != 0; })) return false;
  std::vector<WORD> keys{VK_HOME};
  keys.insert(keys.end(), static_cast<size_t>(index), VK_DOWN);
  keys.push_back(VK_RETURN);
  TapKeys(keys);
  return program.WaitUntil([&] {
    return SendMessageW(layoutBox, CB_GETCURSEL, 0, 0) == index && !SendMessageW(layoutBox, CB_GETDROPPEDSTATE, 0, 0);
  });
}

// The text of the program's tooltip that shows, empty while none does.
std::wstring ShownTip(const RunningProgram& program) {
  struct Search {
    DWORD process;
    std::wstring text;
  } search{GetProcessId(program.Process()), L""};
  EnumWindows([](HWND window, LPARAM data) -> BOOL {
    auto* s = reinterpret_cast<Search*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (process != s->process || !IsWindowVisible(window) || lstrcmpiW(name, TOOLTIPS_CLASSW) != 0) return TRUE;
    wchar_t text[128] = {};
    SendMessageTimeoutW(window, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, nullptr);
    s->text = text;
    return s->text.empty();
  }, reinterpret_cast<LPARAM>(&search));
  return search.text;
}

// The pixels of a button that are not the strip's face: its picture.
std::vector<uint32_t> PictureOf(const Picture& p, const RECT& button, uint32_t face, size_t* dots) {
  std::vector<uint32_t> pixels;
  *dots = 0;
  for (int y = button.top + kDetailsToolbarInset; y < button.bottom - kDetailsToolbarInset; ++y) {
    for (int x = button.left + kDetailsToolbarInset; x < button.right - kDetailsToolbarInset; ++x) {
      const uint32_t c = x >= 0 && y >= 0 && x < p.width && y < p.height ? p.pixels[size_t(y) * p.width + x] : face;
      pixels.push_back(c == face ? 0xFFFFFFFF : c);
      if (c != face) ++*dots;
    }
  }
  return pixels;
}

TEST(DetailsToolbarJourney, SaveAndDeleteArePictureButtonsThatKeepAndRemoveALayout) {
  ForgetSavedLayouts();
  struct ForgottenAtTheEnd {
    ~ForgottenAtTheEnd() { ForgetSavedLayouts(); }
  } forgotten;
  std::wstring firstView;
  {
    RunningProgram program;
    ASSERT_STEP(program.Start(L"") && program.WaitForStatus(L"Idle"), program);
    DetailsToolbarWindows w;
    std::string why;
    ASSERT_STEP(OpenOnMarkers(program, &w, &why), program) << why;
    firstView = w.firstView;
    const RECT save = ButtonRect(program, w.toolbar, kDetailsToolbarSave);
    const RECT remove = ButtonRect(program, w.toolbar, kDetailsToolbarDelete);
    ASSERT_FALSE(IsRectEmpty(&save)) << "the toolbar has no Save button";
    ASSERT_FALSE(IsRectEmpty(&remove)) << "the toolbar has no Delete button";

    // Both buttons show a picture, and not the same one.
    const uint32_t face = SystemColour(COLOR_BTNFACE);
    Picture picture;
    std::vector<uint32_t> savePicture, deletePicture;
    size_t saveDots = 0, deleteDots = 0;
    ASSERT_STEP(ReadWindowUntil(program, w.toolbar, [&](const Picture& p) {
      savePicture = PictureOf(p, save, face, &saveDots);
      deletePicture = PictureOf(p, remove, face, &deleteDots);
      return saveDots >= kDetailsToolbarPictureDots && deleteDots >= kDetailsToolbarPictureDots;
    }, &picture), program) << saveDots << " and " << deleteDots << " pixels of the buttons are not the face";
    EXPECT_NE(savePicture, deletePicture) << "Save and Delete show the same picture";
    EXPECT_GT(CountIn(picture, RECT{0, 0, picture.width, picture.height}, face), 0u)
        << "the buttons do not sit on the strip's face";

    // The pointer resting on a button shows its name.
    const struct {
      const RECT* button;
      const wchar_t* tip;
    } tips[] = {{&save, L"Save"}, {&remove, L"Delete"}};
    for (const auto& t : tips) {
      SCOPED_TRACE(testing::PrintToString(std::wstring(t.tip)));
      ASSERT_STEP(program.WaitUntil([&] { return Uncovered(w.toolbar, Middle(*t.button)); }), program)
          << "another window lies over the button";
      program.MoveMouse(w.toolbar, POINT{Middle(*t.button).x + 1, Middle(*t.button).y});
      program.MoveMouse(w.toolbar, Middle(*t.button));
      EXPECT_TRUE(program.WaitUntil([&] { return ShownTip(program) == t.tip; }, kDetailsToolbarTipWaitMs))
          << "the tooltip says " << testing::PrintToString(ShownTip(program));
    }

    // A name typed into the layout box and Save clicked: the box lists the layout.
    HWND edit = FindWindowExW(w.layoutBox, nullptr, L"Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    RECT field{};
    GetClientRect(edit, &field);
    program.Click(edit, Middle(field));
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == edit; }), program) << "the layout box has no keyboard";
    TypeOverField(kDetailsToolbarLayout);
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(w.layoutBox) == kDetailsToolbarLayout; }), program);
    program.Click(w.toolbar, Middle(save));
    ASSERT_STEP(program.WaitUntil([&] { return Listed(w.layoutBox, kDetailsToolbarLayout); }), program)
        << "the layout box does not list the saved layout";
    EXPECT_EQ(StoredFirstMarkerLayout(), kDetailsToolbarLayout);
    EXPECT_EQ(nullptr, program.OpenBox()) << "a box came up";
    ASSERT_STEP(CloseDetails(program), program) << "the window does not close";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  {
    RunningProgram again;
    ASSERT_STEP(again.Start(L"") && again.WaitForStatus(L"Idle"), again);
    DetailsToolbarWindows w;
    std::string why;
    ASSERT_STEP(OpenOnMarkers(again, &w, &why), again) << "after the restart " << why;
    ASSERT_STEP(again.WaitUntil([&] { return Listed(w.layoutBox, kDetailsToolbarLayout); }), again)
        << "the saved layout is gone after the restart";
    ASSERT_STEP(ChooseLayout(again, w.layoutBox, kDetailsToolbarLayout), again) << "the saved layout cannot be chosen";
    const RECT remove = ButtonRect(again, w.toolbar, kDetailsToolbarDelete);
    ASSERT_STEP(again.WaitUntil([&] { return Uncovered(w.toolbar, Middle(remove)); }), again);
    again.Click(w.toolbar, Middle(remove));
    ASSERT_STEP(again.WaitUntil([&] { return !Listed(w.layoutBox, kDetailsToolbarLayout); }), again)
        << "Delete left the layout in the box";
    EXPECT_EQ(StoredFirstMarkerLayout(), L"") << "Delete left the layout stored";
    EXPECT_EQ(nullptr, again.OpenBox()) << "a box came up";
    // The window left as it was found: on its first view, and closed.
    if (!firstView.empty()) EXPECT_TRUE(ChooseListItemWithKeys(again, w.viewBox, firstView)) << again.Failure();
    ASSERT_STEP(CloseDetails(again), again) << "the window does not close";
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
}

}  // namespace
}  // namespace journey
