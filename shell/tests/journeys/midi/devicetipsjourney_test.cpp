// Options > MIDI Devices: each file and program command (a button of the
// editor's two toolbars) names itself in a tip while the user's pointer
// rests on it, offered or not (Delete and Save
// first, with nothing chosen or changed; then the port's definition listed, a
// program chosen and one added, so that every command is offered).
#include <gtest/gtest.h>

#include <commctrl.h>
#include <mmsystem.h>

#include <string>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/tooltips.h"
#include "shell/tests/journeys/peers/midicapture.h"

namespace journey {
namespace {

constexpr wchar_t kTipsPortKey[] = L"Software\\Tavro Raz\\10.0\\Application\\MIDI\\Outputs\\Tavro Loopback 1";
constexpr wchar_t kTipsPortSubKey[] = L"MIDI\\Outputs\\Tavro Loopback 1";  // below the settings key
constexpr wchar_t kTipsLoopback[] = L"Tavro Loopback 1";
constexpr wchar_t kTipsDefinitionFileValue[] = L"14";
constexpr int kTipsProgramsList = 1077, kTipsAddProgram = 300;
constexpr int kTipsFileCommands = 1926, kTipsProgramCommands = 1927;  // the editor's two toolbars
constexpr int kTipsFirstProgramCommand = 300;
constexpr DWORD kDeviceTipsTipWaitMs = 5000;
constexpr DWORD kDeviceTipsRepressMs = 500;

constexpr char kTipsDefinition[] =
    "<?xml version=\"1.0\"?>\n"
    "<mididevice devicename=\"Tip Synth\" version=\"1\" desc=\"\">\n"
    "  <patchmap mapname=\"Tip Synth\" version=\"1\" patches=\"1\">\n"
    "    <patch name=\"Piano\"><value>0</value><group>-1</group></patch>\n"
    "  </patchmap>\n"
    "  <groups version=\"1\" num=\"0\"></groups>\n"
    "</mididevice>\n";

struct DeviceTipsCommandTipCase {
  int command;
  const wchar_t* tip;
};

const DeviceTipsCommandTipCase kDeviceTipsCommandTipCases[] = {
    {200, L"Create New Program Map..."}, {202, L"Import Program Map Template..."},
    {203, L"Save"},                      {201, L"Save as"},
    {300, L"Add New Program"},           {301, L"Add New Drum Program"},
    {302, L"Delete Selected Program(s)"},
};

bool DeviceTipsHasLoopback() {
  for (UINT id = 0; id < midiOutGetNumDevs(); ++id) {
    MIDIOUTCAPSW caps = {};
    if (midiOutGetDevCapsW(id, &caps, sizeof caps) == MMSYSERR_NOERROR && lstrcmpW(caps.szPname, kTipsLoopback) == 0)
      return true;
  }
  return false;
}

bool DeviceTipsIsCellEditor(HWND window) {
  wchar_t name[32] = {};
  return window && GetClassNameW(window, name, 32) && lstrcmpiW(name, L"RichEdit20W") == 0;
}

// The toolbar that holds the command's button.
HWND DeviceTipsToolbar(HWND dialog, int command) {
  return GetDlgItem(dialog, command >= kTipsFirstProgramCommand ? kTipsProgramCommands : kTipsFileCommands);
}

// The centre of the command's button (its toolbar's client coordinates), as the program lays it out.
POINT DeviceTipsButtonCentre(RunningProgram& program, HWND dialog, int command) {
  RECT r{};
  program.AskRect(DeviceTipsToolbar(dialog, command), TB_GETRECT, WPARAM(command), &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool DeviceTipsOffered(HWND dialog, int command) {
  return SendMessageW(DeviceTipsToolbar(dialog, command), TB_ISBUTTONENABLED, WPARAM(command), 0) != 0;
}

void DeviceTipsPress(HWND window, WORD key) {
  PostMessageW(window, WM_KEYDOWN, key, 1);
  PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

TEST(MidiDeviceTipsJourney, EachCommandButtonShowsItsTip) {
  ASSERT_TRUE(DeviceTipsHasLoopback()) << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring work = WorkFolder(L"midi device tips");
  const std::wstring file = work + L"tips.xml";
  WriteText(file, kTipsDefinition);
  const KeyTreeSnapshot portSettings(kTipsPortSubKey);  // the port's stored settings put back as they came
  HKEY key = nullptr;
  RegDeleteTreeW(HKEY_CURRENT_USER, kTipsPortKey);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kTipsPortKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, kTipsDefinitionFileValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                 DWORD((file.size() + 1) * 2));
  RegCloseKey(key);

  RunningProgram program;
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_OPTIONS_MIDI_DEVICES, 0), 0);
  HWND dialog = nullptr;
  // The dialog is found by its title as soon as it is made; it shows once it
  // has laid itself out and set up its tips.
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.FindOwnWindow(L"MIDI Devices");
    return dialog && IsWindowVisible(dialog);
  })) << program.Failure();
  SetForegroundWindow(dialog);
  // Before anything is chosen or changed, Delete and Save are not offered,
  // and still name themselves under the pointer.
  const auto tipShown = [&](int command, const wchar_t* tip) {
    HWND toolbar = DeviceTipsToolbar(dialog, command);
    const POINT at = DeviceTipsButtonCentre(program, dialog, command);
    std::wstring shown;
    program.MoveMouse(toolbar, at);
    program.MoveMouse(toolbar, POINT{at.x + 1, at.y});
    const bool seen = program.WaitUntil([&] { return (shown = ShownToolTipText(program)) == tip; }, kDeviceTipsTipWaitMs);
    // Away from the buttons, so that the next tip is one of its own.
    program.MoveMouse(dialog, POINT{4, 4});
    return seen ? ::testing::AssertionSuccess()
                : ::testing::AssertionFailure() << "command " << command << " showed [" << Narrow(shown) << "]";
  };
  for (const DeviceTipsCommandTipCase& c : {kDeviceTipsCommandTipCases[6], kDeviceTipsCommandTipCases[2]}) {
    ASSERT_FALSE(DeviceTipsOffered(dialog, c.command)) << "command " << c.command << " offered at first";
    EXPECT_TRUE(tipShown(c.command, c.tip)) << "(disabled) " << program.Failure();
  }
  // A program chosen offers Delete; one added makes the device modified, which offers Save.
  HWND list = GetDlgItem(dialog, kTipsProgramsList);
  DeviceTipsPress(list, VK_END);
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED) == 0; }))
      << program.Failure();
  program.Click(DeviceTipsToolbar(dialog, kTipsAddProgram), DeviceTipsButtonCentre(program, dialog, kTipsAddProgram));
  // The new program's name cell opens in place: Enter keeps the name it proposes.
  HWND cell = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 2 && DeviceTipsIsCellEditor(cell = program.FocusWindow());
  })) << program.Failure();
  // (A key that reaches the cell before it has taken the focus is lost: pressed again after a while.)
  DWORD pressed = 0;
  ASSERT_TRUE(program.WaitUntil([&] {
    if (!IsWindow(cell) || !DeviceTipsIsCellEditor(program.FocusWindow())) return true;
    if (GetTickCount() - pressed > kDeviceTipsRepressMs) {
      DeviceTipsPress(cell, VK_RETURN);
      pressed = GetTickCount();
    }
    return false;
  })) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) > 0; })) << program.Failure();

  for (const DeviceTipsCommandTipCase& c : kDeviceTipsCommandTipCases) {
    HWND toolbar = DeviceTipsToolbar(dialog, c.command);
    ASSERT_TRUE(toolbar) << c.command;
    ASSERT_TRUE(DeviceTipsOffered(dialog, c.command)) << "command " << c.command << " not offered";
    const POINT at = DeviceTipsButtonCentre(program, dialog, c.command);
    std::wstring shown;
    program.MoveMouse(toolbar, at);
    program.MoveMouse(toolbar, POINT{at.x + 1, at.y});
    EXPECT_TRUE(program.WaitUntil([&] { return (shown = ShownToolTipText(program)) == c.tip; }, kDeviceTipsTipWaitMs))
        << "command " << c.command << " showed [" << Narrow(shown) << "] " << program.Failure();
  }

  // Cancel asks whether to save the added program: No.
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  std::wstring asked;
  ASSERT_TRUE(program.WaitUntil([&] {
    HWND box = program.OpenBox();
    if (box && box != dialog) asked = program.BoxText(box);
    if (box && box != dialog && asked.find(L"save all changes") != std::wstring::npos) program.ClickBoxButton(box, IDNO);
    return !IsWindow(dialog);
  })) << program.Failure() << " box: " << Narrow(asked);
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& t) { return t.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  RegDeleteTreeW(HKEY_CURRENT_USER, kTipsPortKey);
}

}  // namespace
}  // namespace journey
