#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "midi/devices/deviceeditor.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/tests/menuletters.h"
#include "midi/devices/devicefilecommands.h"
#include "midi/devices/devicemanager.h"
#include "midi/tests/deviceequality.h"
#include "ui/tests/dialogdriver.h"

namespace {

using patchvalue::Make;

TEST(DeviceEditorProposal, NewProgramTakesTheFirstFreeValueFromTheSelection) {
  MidiPatchDevice device;
  for (uint32_t v : {Make(127, 5, 0), Make(0, 6, 0), Make(127, 127, 0), Make(3, 0, 0)}) {
    MidiPatch p;
    p.value = v;
    device.AddPatch(p, nullptr);
  }
  struct Case {
    uint32_t start;
    bool drum;
    uint32_t proposed;
  };
  const Case cases[] = {
      {Make(127, 5, 0), false, Make(1, 6, 0)},    // 0/6/0 is taken as well
      {Make(127, 127, 0), false, Make(0, 0, 1)},  // MSB 127 too: on to the next LSB
      {Make(2, 0, 0), false, Make(2, 0, 0)},      // free as it is
      {Make(3, 0, 0), true, Make(4, 0, 0, true)}, // the drum mark makes no other program
  };
  for (const Case& c : cases) {
    uint32_t value = 0;
    ASSERT_TRUE(DeviceEditor_ProposeProgram(device, c.start, c.drum, &value));
    EXPECT_EQ(c.proposed, value) << std::hex << c.start;
  }
}

// The command's toolbar button pressed with the mouse, as a user does.
void ClickCommand(HWND dialog, int toolbarId, int command) {
  HWND toolbar = GetDlgItem(dialog, toolbarId);
  RECT button{};
  SendMessageW(toolbar, TB_GETRECT, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&button));
  const LPARAM at = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  PostMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(toolbar, WM_LBUTTONUP, 0, at);
}

std::wstring TempFile(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"tavro-deviceeditor-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
}

std::string ReadBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class DeviceEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    ASSERT_EQ(S_OK, MIDIDeviceManager_Create());
    for (const wchar_t* file : {L"a.xml", L"b.xml"}) {
      paths_.push_back(TempFile(file));
      DeleteFileW(paths_.back().c_str());
    }
  }
  void TearDown() override {
    MIDIDeviceManager_Destroy();
    for (const std::wstring& p : paths_) DeleteFileW(p.c_str());
    CoUninitialize();
  }
  MidiPatchDevice* UserDevice(const wchar_t* name, const std::wstring& path) {
    MidiPatchDevice* device = nullptr;
    EXPECT_EQ(S_OK, MIDIDeviceManager_CreateUserDevice(name, &device));
    device->SetName(name);
    device->SetFilePath(path);
    for (uint32_t program : {0u, 1u}) {
      MidiPatch p;
      p.value = Make(program, 0, 0);
      p.name = std::wstring(name) + L" " + std::to_wstring(program);
      device->AddPatch(p, nullptr);
    }
    device->SetModified(false);
    return device;
  }
  std::vector<std::wstring> paths_;
};

// Two devices side by side, each edited, both written by OK; a device
// without a file stays unwritten; the built-in device is not offered.
TEST_F(DeviceEditorTest, OkSavesEveryModifiedUserDeviceThatHasAFile) {
  MidiPatchDevice* a = UserDevice(L"Alpha", paths_[0]);
  MidiPatchDevice* b = UserDevice(L"Beta", paths_[1]);
  MidiPatchDevice* c = UserDevice(L"Gamma", L"");
  LRESULT listed = -1, simpleAt = -1;
  DialogDriver driver({
      [&](HWND dialog) {
        HWND devices = GetDlgItem(dialog, kDeviceEditorDevices);
        listed = SendMessageW(devices, CB_GETCOUNT, 0, 0);
        simpleAt = SendMessageW(devices, CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(kSimplePatchDeviceName));
        DialogDriver::Type(dialog, kDeviceEditorDescription, L"edited");
      },
      [&](HWND dialog) {
        // Leaving the description box hands the text to the device.
        SetFocus(GetDlgItem(dialog, kDeviceEditorPrograms));
        HWND devices = GetDlgItem(dialog, kDeviceEditorDevices);
        SendMessageW(devices, CB_SETCURSEL, SendMessageW(devices, CB_FINDSTRINGEXACT, -1, (LPARAM)L"Beta"), 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kDeviceEditorDevices, CBN_SELCHANGE), (LPARAM)devices);
      },
      [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kDeviceEditorPrograms);
        ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SendMessageW(list, WM_KEYDOWN, VK_DELETE, 0);
      },
      [&](HWND dialog) {
        HWND devices = GetDlgItem(dialog, kDeviceEditorDevices);
        SendMessageW(devices, CB_SETCURSEL, SendMessageW(devices, CB_FINDSTRINGEXACT, -1, (LPARAM)L"Gamma"), 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kDeviceEditorDevices, CBN_SELCHANGE), (LPARAM)devices);
        ClickCommand(dialog, kDeviceEditorProgramCommands, kDeviceEditorNewProgram);
      },
      // The new program's name cell is open: Enter keeps "New Program".
      [&](HWND) { PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1); },
      [&](HWND dialog) { DialogDriver::Click(dialog, IDOK); },
  });
  EXPECT_EQ(S_OK, MIDIDeviceDialog_Run(nullptr, L"Alpha"));
  EXPECT_FALSE(driver.gaveUp());
  EXPECT_EQ(3, listed);
  EXPECT_EQ(CB_ERR, simpleAt);

  EXPECT_EQ(L"edited", a->Description());
  EXPECT_EQ(1, b->PatchCount());
  EXPECT_EQ(3, c->PatchCount());
  EXPECT_FALSE(a->IsModified());
  EXPECT_FALSE(b->IsModified());
  EXPECT_TRUE(c->IsModified()) << "nowhere to save it";
  EXPECT_NE(std::string::npos, ReadBytes(paths_[0]).find("desc=\"edited\""));
  const std::string beta = ReadBytes(paths_[1]);
  EXPECT_NE(std::string::npos, beta.find("patches=\"1\""));
  EXPECT_EQ(std::string::npos, beta.find("Beta 0"));
}

// Add Program after 127/5/0 offers 0/6/0 (program 127 is the last of its
// bank, so the next MSB); letters typed over the program cell keep the
// number it had, and OK writes the new program.
TEST_F(DeviceEditorTest, NewAfterTheLastProgramOfABankOffersTheNextBankAndLettersKeepTheNumber) {
  MidiPatchDevice* a = UserDevice(L"Alpha", paths_[0]);
  MidiPatch last;
  last.value = Make(127, 5, 0);
  last.name = L"Last";
  a->AddPatch(last, nullptr);
  a->SetModified(false);
  std::wstring cells[3];
  DialogDriver driver({
      [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kDeviceEditorPrograms);
        LVFINDINFOW find{LVFI_PARAM};
        find.lParam = static_cast<LPARAM>(Make(127, 5, 0));
        const int row = ListView_FindItem(list, -1, &find);
        ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ClickCommand(dialog, kDeviceEditorProgramCommands, kDeviceEditorNewProgram);
      },
      // The name cell is open: Tab on to the program cell.
      [&](HWND) { PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1); },
      [&](HWND) {
        HWND edit = GetFocus();
        SendMessageW(edit, EM_SETSEL, 0, -1);
        for (wchar_t c : std::wstring(L"xy")) PostMessageW(edit, WM_CHAR, c, 1);
        PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
      },
      [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kDeviceEditorPrograms);
        const int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
        const int columns[3] = {2, 3, 4};  // program, MSB, LSB
        for (int i = 0; i < 3; ++i) {
          wchar_t text[16] = {};
          ListView_GetItemText(list, row, columns[i], text, 16);
          cells[i] = text;
        }
        DialogDriver::Click(dialog, IDOK);
      },
  });
  EXPECT_EQ(S_OK, MIDIDeviceDialog_Run(nullptr, L"Alpha"));
  EXPECT_FALSE(driver.gaveUp());
  EXPECT_EQ(L"0", cells[0]);
  EXPECT_EQ(L"6", cells[1]);
  EXPECT_EQ(L"0", cells[2]);
  ASSERT_EQ(4, a->PatchCount());
  const int32_t added = a->FindPatch(Make(0, 6, 0));
  ASSERT_GE(added, 0);
  EXPECT_EQ(Make(0, 6, 0), a->Patch(added)->value);
  EXPECT_EQ(kDeviceEditorNewProgramName, a->Patch(added)->name);
  EXPECT_FALSE(a->IsModified());
  EXPECT_NE(std::string::npos, ReadBytes(paths_[0]).find("<value>393216</value>"));
}

// The group box as the user sees it: its entries and the chosen one.
struct GroupBoxView {
  LRESULT entries = -1;
  std::wstring chosen;
  LRESULT rows = -1;  // the programs listed under it
};

GroupBoxView ViewGroups(HWND dialog) {
  HWND box = GetDlgItem(dialog, kDeviceEditorGroups);
  GroupBoxView view;
  view.entries = SendMessageW(box, CB_GETCOUNT, 0, 0);
  wchar_t text[64] = {};
  SendMessageW(box, CB_GETLBTEXT, SendMessageW(box, CB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(text));
  view.chosen = text;
  view.rows = ListView_GetItemCount(GetDlgItem(dialog, kDeviceEditorPrograms));
  return view;
}

void ChooseGroup(HWND dialog, const wchar_t* name) {
  HWND box = GetDlgItem(dialog, kDeviceEditorGroups);
  SendMessageW(box, CB_SETCURSEL, SendMessageW(box, CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(name)), 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kDeviceEditorGroups, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
}

void DeleteFirstRow(HWND dialog) {
  HWND list = GetDlgItem(dialog, kDeviceEditorPrograms);
  ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SendMessageW(list, WM_KEYDOWN, VK_DELETE, 0);
}

// Deleting the only program of the chosen group takes the group out of the
// group box (all programs are listed then); deleting one of two keeps the
// group chosen with the program left.
TEST_F(DeviceEditorTest, DeletingAGroupsLastProgramTakesItOutOfTheGroupBoxElseTheGroupStaysChosen) {
  MidiPatchDevice* a = UserDevice(L"Alpha", paths_[0]);
  int32_t keys = -1, pads = -1;
  ASSERT_EQ(S_OK, a->AddGroup(L"Keys", &keys));
  ASSERT_EQ(S_OK, a->AddGroup(L"Pads", &pads));
  for (int32_t i = 0; i < 2; ++i) {
    MidiPatch p = *a->Patch(i);
    p.group = i == 0 ? keys : pads;
    ASSERT_EQ(S_OK, a->SetPatch(i, p));
  }
  MidiPatch third;
  third.value = Make(2, 0, 0);
  third.name = L"Alpha 2";
  third.group = pads;
  a->AddPatch(third, nullptr);
  a->SetModified(false);
  GroupBoxView views[4];
  DialogDriver driver({
      [&](HWND dialog) { ChooseGroup(dialog, L"Keys"); },
      [&](HWND dialog) {
        views[0] = ViewGroups(dialog);
        DeleteFirstRow(dialog);
      },
      [&](HWND dialog) {
        views[1] = ViewGroups(dialog);
        ChooseGroup(dialog, L"Pads");
      },
      [&](HWND dialog) {
        views[2] = ViewGroups(dialog);
        DeleteFirstRow(dialog);
      },
      [&](HWND dialog) {
        views[3] = ViewGroups(dialog);
        DialogDriver::Click(dialog, IDOK);
      },
  });
  EXPECT_EQ(S_OK, MIDIDeviceDialog_Run(nullptr, L"Alpha"));
  EXPECT_FALSE(driver.gaveUp());
  struct Expected {
    LRESULT entries;
    const wchar_t* chosen;
    LRESULT rows;
  };
  const Expected expected[4] = {{3, L"Keys", 1}, {2, L"All Programs", 2}, {2, L"Pads", 2}, {2, L"Pads", 1}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].entries, views[i].entries);
    EXPECT_EQ(expected[i].chosen, views[i].chosen);
    EXPECT_EQ(expected[i].rows, views[i].rows);
  }
  ASSERT_EQ(1, a->PatchCount());
  EXPECT_EQ(Make(2, 0, 0), a->Patch(0)->value);
  ASSERT_EQ(1, a->GroupCount());
  EXPECT_EQ(L"Pads", *a->Group(0));
  EXPECT_EQ(0, a->Patch(0)->group);
  EXPECT_NE(std::string::npos, ReadBytes(paths_[0]).find("num=\"1\""));
}

// The device box's text names the device once the box is left; Save then
// writes the new name, and Cancel has nothing left to ask about.
TEST_F(DeviceEditorTest, RenamingInTheDeviceBoxNamesTheDefinitionAndSaveWritesIt) {
  MidiPatchDevice* a = UserDevice(L"Alpha", paths_[0]);
  LRESULT listed = -1;
  DialogDriver driver({
      [&](HWND dialog) {
        HWND devices = GetDlgItem(dialog, kDeviceEditorDevices);
        SetFocus(devices);
        SetWindowTextW(devices, L"Omega");
        SetFocus(GetDlgItem(dialog, kDeviceEditorPrograms));
      },
      [&](HWND dialog) {
        listed = SendMessageW(GetDlgItem(dialog, kDeviceEditorDevices), CB_FINDSTRINGEXACT, -1, (LPARAM)L"Omega");
        ClickCommand(dialog, kDeviceEditorFileCommands, kDeviceEditorSave);
      },
      [&](HWND dialog) { DialogDriver::Click(dialog, IDCANCEL); },
  });
  EXPECT_EQ(S_FALSE, MIDIDeviceDialog_Run(nullptr, nullptr));
  EXPECT_FALSE(driver.gaveUp());
  EXPECT_EQ(0, listed);
  EXPECT_EQ(L"Omega", a->Name());
  EXPECT_FALSE(a->IsModified());
  EXPECT_NE(std::string::npos, ReadBytes(paths_[0]).find("devicename=\"Omega\""));
}

// The menus of a program's row, as the user opens them with the right
// button and picks with the keys.
void RightClickCell(HWND list, int row, int column) {
  RECT cell{};
  ListView_GetSubItemRect(list, row, column, column == 0 ? LVIR_LABEL : LVIR_BOUNDS, &cell);
  const LPARAM at = MAKELPARAM(cell.left + 4, (cell.top + cell.bottom) / 2);
  PostMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, at);
  PostMessageW(list, WM_RBUTTONUP, 0, at);
}

// Picks the n-th item of the open menu (separators skipped) with the keys.
std::vector<std::string> g_menuClashes;  // the letters the menus picked from give twice

void PickMenuItem(int n) {
  HWND menu = FindWindowW(L"#32768", nullptr);
  for (const std::string& clash :
       menuletters::Clashes(reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0)), "row menu"))
    g_menuClashes.push_back(clash);
  for (int i = 0; i < n; ++i) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 1);
  PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 1);
}

// The file and program commands are toolbar buttons: Save waits for an
// edit, Delete for a selected program, and each button's tip (the toolbar's
// own tooltip) names it, a disabled one too.
TEST_F(DeviceEditorTest, TheCommandToolbarsEnableWhatTheSelectionAllowsAndNameEachButtonInATip) {
  UserDevice(L"Alpha", paths_[0]);
  struct Shown {
    int toolbar, command;
    bool enabledAtOpen, enabledWithARow;
    const wchar_t* tip;  // null: the language's text (no language here; the journey reads it)
  };
  const Shown shown[] = {
      {kDeviceEditorFileCommands, kDeviceEditorNewDefinition, true, true, L"Create New Program Map..."},
      {kDeviceEditorFileCommands, kDeviceEditorImport, true, true, L"Import Program Map Template..."},
      {kDeviceEditorFileCommands, kDeviceEditorSave, false, false, nullptr},
      {kDeviceEditorFileCommands, kDeviceEditorSaveAs, true, true, nullptr},
      {kDeviceEditorProgramCommands, kDeviceEditorNewProgram, true, true, L"Add New Program"},
      {kDeviceEditorProgramCommands, kDeviceEditorNewDrumProgram, true, true, L"Add New Drum Program"},
      {kDeviceEditorProgramCommands, kDeviceEditorDeletePrograms, false, true, L"Delete Selected Program(s)"},
  };
  auto enabled = [](HWND dialog, const Shown& s) {
    return SendMessageW(GetDlgItem(dialog, s.toolbar), TB_ISBUTTONENABLED, WPARAM(s.command), 0) != 0;
  };
  auto tip = [](HWND dialog, const Shown& s) {
    HWND toolbar = GetDlgItem(dialog, s.toolbar);
    HWND tips = reinterpret_cast<HWND>(SendMessageW(toolbar, TB_GETTOOLTIPS, 0, 0));
    wchar_t text[80] = L"";
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = toolbar;
    tool.uId = UINT_PTR(s.command);
    tool.lpszText = text;
    SendMessageW(tips, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
    return std::wstring(text);
  };
  DialogDriver driver({
      [&](HWND dialog) {
        EXPECT_EQ(nullptr, FindWindowExW(dialog, nullptr, L"Button", L"&Save")) << "no push buttons are left";
        for (const Shown& s : shown) {
          EXPECT_EQ(s.enabledAtOpen, enabled(dialog, s)) << s.command;
          if (s.tip) {
            EXPECT_EQ(s.tip, tip(dialog, s)) << s.command;
          }
        }
        ListView_SetItemState(GetDlgItem(dialog, kDeviceEditorPrograms), 0, LVIS_SELECTED, LVIS_SELECTED);
      },
      [&](HWND dialog) {
        for (const Shown& s : shown) EXPECT_EQ(s.enabledWithARow, enabled(dialog, s)) << s.command;
        DialogDriver::Click(dialog, IDCANCEL);
      },
  });
  EXPECT_EQ(S_FALSE, MIDIDeviceDialog_Run(nullptr, nullptr));
  EXPECT_FALSE(driver.gaveUp());
}

// Tab reaches the program commands' toolbar, its first button lit; Right
// lights the next (the drum program's) and Enter presses it, not the
// dialog's OK.
TEST_F(DeviceEditorTest, TheProgramCommandsAreReachedFromTheKeyboard) {
  MidiPatchDevice* a = UserDevice(L"Alpha", paths_[0]);
  LRESULT rows = -1;
  HWND focused = nullptr, toolbar = nullptr;
  DialogDriver driver({
      [&](HWND dialog) {
        toolbar = GetDlgItem(dialog, kDeviceEditorProgramCommands);
        SetFocus(GetDlgItem(dialog, kDeviceEditorGroups));
        PostMessageW(dialog, WM_KEYDOWN, VK_TAB, 1);
      },
      [&](HWND) {
        focused = GetFocus();
        PostMessageW(toolbar, WM_KEYDOWN, VK_RIGHT, 1);
        PostMessageW(toolbar, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageW(toolbar, WM_KEYUP, VK_RETURN, 1);
      },
      // The new row's name cell is open (a window of its own): Enter keeps the name.
      [&](HWND) {
        rows = ListView_GetItemCount(GetDlgItem(GetParent(toolbar), kDeviceEditorPrograms));
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
      },
      [&](HWND dialog) { DialogDriver::Click(dialog, IDOK); },
  });
  EXPECT_EQ(S_OK, MIDIDeviceDialog_Run(nullptr, nullptr));
  EXPECT_FALSE(driver.gaveUp());
  EXPECT_EQ(toolbar, focused);
  EXPECT_EQ(3, rows);
  ASSERT_EQ(3, a->PatchCount());
  EXPECT_TRUE(patchvalue::IsDrumKit(a->Patch(2)->value)) << std::hex << a->Patch(2)->value;
}

TEST_F(DeviceEditorTest, TheRowMenusMarkDrumKitsAndAssignNewGroups) {
  MidiPatchDevice* a = UserDevice(L"Alpha", paths_[0]);
  g_menuClashes.clear();
  DialogDriver driver({
      [&](HWND dialog) { RightClickCell(GetDlgItem(dialog, kDeviceEditorPrograms), 1, 0); },
      [&](HWND) { PickMenuItem(3); },  // Rename, Delete, Drum Kit
      [&](HWND dialog) { RightClickCell(GetDlgItem(dialog, kDeviceEditorPrograms), 0, 1); },
      [&](HWND) { PickMenuItem(2); },  // None, Add New Group
      [&](HWND) {
        // The group's name is edited in place: Enter keeps the typed name.
        HWND edit = GetFocus();
        SendMessageW(edit, EM_SETSEL, 0, -1);
        for (wchar_t c : std::wstring(L"Leads")) PostMessageW(edit, WM_CHAR, c, 1);
        PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
      },
      [&](HWND dialog) { DialogDriver::Click(dialog, IDOK); },
  });
  EXPECT_EQ(S_OK, MIDIDeviceDialog_Run(nullptr, L"Alpha"));
  EXPECT_FALSE(driver.gaveUp());
  ASSERT_EQ(2, a->PatchCount());
  EXPECT_EQ(Make(0, 0, 0), a->Patch(0)->value);
  EXPECT_EQ(Make(1, 0, 0, true), a->Patch(1)->value) << "program 1 is a drum kit now";
  ASSERT_EQ(1, a->GroupCount());
  EXPECT_EQ(L"Leads", *a->Group(0));
  EXPECT_EQ(0, a->Patch(0)->group);
  const std::string saved = ReadBytes(paths_[0]);
  EXPECT_NE(std::string::npos, saved.find("<group name=\"Leads\">"));
  EXPECT_NE(std::string::npos, saved.find("<value>2147483649</value>"));
  for (const std::string& clash : g_menuClashes) ADD_FAILURE() << clash;
}

// Answers the question box as the test says and remembers what it asked.
class AnsweringBox final : public IQzErrorBox {
 public:
  explicit AnsweringBox(int answer) : answer_(answer) { previous_ = QzErrorHandler_InstallBox(this); }
  ~AnsweringBox() { QzErrorHandler_InstallBox(previous_); }
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT) override {
    asked.push_back(text);
    return answer_;
  }
  std::vector<std::wstring> asked;

 private:
  int answer_;
  IQzErrorBox* previous_ = nullptr;
};

// Cancel asks once whether the edits are to be saved: Yes writes them, No
// leaves the file as it was (the devices keep their edits, marked).
TEST_F(DeviceEditorTest, CancelAsksOnceBeforeSavingTheEdits) {
  for (int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer);
    MIDIDeviceManager_Destroy();
    ASSERT_EQ(S_OK, MIDIDeviceManager_Create());
    DeleteFileW(paths_[0].c_str());
    DeleteFileW(paths_[1].c_str());
    MidiPatchDevice* a = UserDevice(L"Alpha", paths_[0]);
    MidiPatchDevice* b = UserDevice(L"Beta", paths_[1]);
    a->SetDescription(L"changed");
    a->SetModified(true);
    b->SetModified(true);
    AnsweringBox box(answer);
    DialogDriver driver({[&](HWND dialog) { DialogDriver::Click(dialog, IDCANCEL); }});
    EXPECT_EQ(S_FALSE, MIDIDeviceDialog_Run(nullptr, nullptr));
    EXPECT_EQ(1u, box.asked.size());
    const bool saved = answer == IDYES;
    EXPECT_EQ(saved, ReadBytes(paths_[0]).find("desc=\"changed\"") != std::string::npos);
    EXPECT_EQ(saved, !ReadBytes(paths_[1]).empty());
    EXPECT_EQ(!saved, a->IsModified());
  }
}

// A file that cannot be written is told in a box and the dialog stays open
// with the edits kept.
TEST_F(DeviceEditorTest, AFailedSaveOnOkKeepsTheDialogOpenAndTheEdits) {
  MidiPatchDevice* a = UserDevice(L"Alpha", TempFile(L"no such folder\\alpha.xml"));
  a->SetModified(true);
  AnsweringBox box(IDNO);  // the error's OK, then No to saving on Cancel
  bool openAfterOk = false;
  DialogDriver driver({
      [&](HWND dialog) { DialogDriver::Click(dialog, IDOK); },
      [&](HWND dialog) {
        openAfterOk = IsWindowVisible(dialog) != FALSE;
        DialogDriver::Click(dialog, IDCANCEL);
      },
  });
  EXPECT_EQ(S_FALSE, MIDIDeviceDialog_Run(nullptr, nullptr));
  EXPECT_TRUE(openAfterOk);
  ASSERT_EQ(2u, box.asked.size());
  EXPECT_NE(std::wstring::npos, box.asked[0].find(L"could not be saved"));
  EXPECT_TRUE(a->IsModified());
}

// The editor's file commands once a file is named: each adds or rewrites a
// device only when its file worked, and what Save As wrote is what Import
// reads back (a port device on that file takes it again).
TEST_F(DeviceEditorTest, TheFileCommandsChangeTheListOnlyWhenTheirFileWorked) {
  const std::wstring nowhere = TempFile(L"no such folder\\x.xml"), notXml = TempFile(L"b.xml");
  std::ofstream(notXml.c_str(), std::ios::binary) << "not a definition";
  const int32_t before = MIDIDeviceManager_GetDeviceCount();
  struct Failing {
    const char* what;
    HRESULT (*run)(const wchar_t*, int32_t*);
    std::wstring path;
  };
  for (const Failing& f : {Failing{"new in a missing folder", &MIDIDeviceFile_New, nowhere},
                           Failing{"import of a missing file", &MIDIDeviceFile_Import, nowhere},
                           Failing{"import of a file that is no definition", &MIDIDeviceFile_Import, notXml}}) {
    int32_t index = 7;
    EXPECT_NE(S_OK, f.run(f.path.c_str(), &index)) << f.what;
    EXPECT_EQ(-1, index) << f.what;
    EXPECT_EQ(before, MIDIDeviceManager_GetDeviceCount()) << f.what;
  }

  // New: an empty definition named after its file, written there.
  int32_t made = -1;
  ASSERT_EQ(S_OK, MIDIDeviceFile_New(paths_[0].c_str(), &made));
  const MidiPatchDevice* fresh = MIDIDeviceManager_GetDevice(made);
  ASSERT_NE(nullptr, fresh);
  EXPECT_TRUE(fresh->IsUser());
  EXPECT_EQ(MIDIDeviceFile_NameOf(paths_[0]), fresh->DisplayName());
  EXPECT_EQ(L"a", MIDIDeviceFile_NameOf(L"C:\\maps.d\\a.xml"));
  EXPECT_EQ(paths_[0], fresh->FilePath());
  EXPECT_EQ(0, fresh->PatchCount());
  EXPECT_FALSE(fresh->IsModified());
  EXPECT_NE(std::string::npos, ReadBytes(paths_[0]).find("devicename=\"" + std::string("tavro-deviceeditor-")));

  // Save As: the device takes the file; a failed one keeps its old file and mark.
  MidiPatchDevice* a = UserDevice(L"Alpha", paths_[0]);
  a->AddGroup(L"Keys", nullptr);
  a->SetDescription(L"rack");
  a->SetModified(true);
  EXPECT_FALSE(SUCCEEDED(MIDIDeviceFile_SaveAs(a, nowhere.c_str())));
  EXPECT_EQ(paths_[0], a->FilePath());
  EXPECT_TRUE(a->IsModified());
  MidiPatchDevice* port = nullptr;
  ASSERT_EQ(S_OK, MIDIDeviceManager_CreateUserDevice(L"unused", &port));  // a place for the port device below
  *port = MidiPatchDevice(L"Out 1");
  port->SetFilePath(paths_[1]);
  ASSERT_EQ(S_OK, MIDIDeviceFile_SaveAs(a, paths_[1].c_str()));
  EXPECT_EQ(paths_[1], a->FilePath());
  EXPECT_FALSE(a->IsModified());
  EXPECT_EQ(L"Alpha", port->Name()) << "the port device on the file did not read it again";
  EXPECT_EQ(2, port->PatchCount());

  // Import reads back what Save As wrote.
  int32_t imported = -1;
  ASSERT_EQ(S_OK, MIDIDeviceFile_Import(paths_[1].c_str(), &imported));
  const MidiPatchDevice* back = MIDIDeviceManager_GetDevice(imported);
  ASSERT_NE(nullptr, back);
  EXPECT_TRUE(SameDevice(*a, *back));
  EXPECT_EQ(L"Alpha", back->DisplayName());
}

// A port's device takes a file's definition in place of its own (a file that
// does not read leaves it as it was), and the editor gets one user device of
// that name however often the file is loaded.
TEST_F(DeviceEditorTest, APortDeviceTakesAFilesDefinitionAndTheEditorListsItOnce) {
  MidiPatchDevice* written = UserDevice(L"Studio", paths_[0]);
  ASSERT_EQ(S_OK, MIDIDeviceManager_SaveDevice(written, nullptr));
  written->SetName(L"Renamed");  // the listed device of the file's name is the one made below
  written->SetDisplayName(L"Renamed");
  std::ofstream(paths_[1].c_str(), std::ios::binary) << "not a definition";
  MidiPatchDevice* port = nullptr;
  ASSERT_EQ(S_OK, MIDIDeviceManager_CreateUserDevice(L"unused", &port));
  *port = MidiPatchDevice(L"Out 1");
  MidiPatch old;
  old.value = Make(9, 0, 0);
  old.name = L"Old";
  port->AddPatch(old, nullptr);
  port->SetName(L"Old definition");
  const MidiPatchDevice before = *port;
  EXPECT_NE(S_OK, MIDIDeviceFile_LoadIntoPort(port, paths_[1].c_str()));
  EXPECT_TRUE(SameDevice(before, *port));
  const int32_t count = MIDIDeviceManager_GetDeviceCount();
  for (int load = 0; load < 2; ++load) {
    ASSERT_EQ(S_OK, MIDIDeviceFile_LoadIntoPort(port, paths_[0].c_str())) << "load " << load;
    EXPECT_TRUE(port->IsPort());
    EXPECT_EQ(L"Out 1", port->PortName());
    EXPECT_EQ(L"Studio", port->Name());
    EXPECT_EQ(paths_[0], port->FilePath());
    ASSERT_EQ(2, port->PatchCount()) << "the old program stayed";
    EXPECT_EQ(L"Studio 0", port->Patch(0)->name);
    EXPECT_EQ(count + 1, MIDIDeviceManager_GetDeviceCount()) << "load " << load;
  }
  const MidiPatchDevice* user = MIDIDeviceManager_GetDevice(count);
  EXPECT_TRUE(user->IsUser());
  EXPECT_EQ(L"Studio", user->DisplayName());
  EXPECT_EQ(2, user->PatchCount());
}

}  // namespace
