// The MIDI devices as a user meets them: the stored settings of the test
// prefix's MIDI output "Tavro Loopback 1" name its device definition file,
// so the program gives that port a device read from the file and lists the
// file's definition in Options > MIDI Devices. There the user picks the last
// program, presses Insert for a new one and types its cells in place (Tab
// from cell to cell, letters in the program cell, Enter at the end) and
// closes with OK, which writes the file. The file is read back by xmllint
// and by Python's ElementTree against a plain reference; the port's settings
// written at the end of the run name the device, and the next run shows the
// new program again. On the MIDI page a port's definition is loaded from a
// template, and Reset or All to default take it away again.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <mmsystem.h>

#include <cstddef>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/listviewlines.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/peers/midicapture.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/screenpixels.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/tooltips.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kPortKey[] = L"Software\\Tavro Raz\\10.0\\Application\\MIDI\\Outputs\\Tavro Loopback 1";
constexpr wchar_t kMidiDeviceJourneyLoopbackDevice[] = L"Tavro Loopback 1";
constexpr wchar_t kDisplayNameValue[] = L"13", kDefinitionFileValue[] = L"14";
constexpr int kDevicesBox = 1079, kGroupsBox = 1078, kProgramsList = 1077;
constexpr int kNewDefinition = 200, kSaveAs = 201, kImport = 202, kSave = 203;
constexpr int kNewProgram = 300, kNewDrumProgram = 301, kDeletePrograms = 302;
constexpr int kFileCommands = 1926, kProgramCommands = 1927;  // the editor's two toolbars
constexpr int kMidiDeviceJourneyOutputs = 1659;
constexpr DWORD kMidiDeviceJourneyRepressMs = 500;

// The test prefix's loopback MIDI device is there.
::testing::AssertionResult LoopbackDeviceInstalled() {
  for (UINT id = 0; id < midiOutGetNumDevs(); ++id) {
    MIDIOUTCAPSW caps = {};
    if (midiOutGetDevCapsW(id, &caps, sizeof caps) == MMSYSERR_NOERROR && lstrcmpW(caps.szPname, kMidiDeviceJourneyLoopbackDevice) == 0)
      return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
}

// The port's stored settings, naming the definition file before the run and
// taken away after it.
class StoredPortDevice {
 public:
  explicit StoredPortDevice(const std::wstring& file) {
    RegDeleteTreeW(HKEY_CURRENT_USER, kPortKey);
    RegCreateKeyExW(HKEY_CURRENT_USER, kPortKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr);
    RegSetValueExW(key_, kDefinitionFileValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                   DWORD((file.size() + 1) * 2));
  }
  ~StoredPortDevice() {
    RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, kPortKey);
  }
  static std::wstring Text(const wchar_t* value) {
    wchar_t text[300] = {};
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_CURRENT_USER, kPortKey, value, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
      return L"<none>";
    return text;
  }

 private:
  HKEY key_ = nullptr;
};

// A definition as another program would write it: line feeds, a declaration.
constexpr char kDefinition[] =
    "<?xml version=\"1.0\"?>\n"
    "<mididevice devicename=\"Studio Synth\" version=\"1\" desc=\"Rack unit\">\n"
    "  <patchmap mapname=\"Studio Synth\" version=\"1\" patches=\"3\">\n"
    "    <patch name=\"Piano\"><value>0</value><group>0</group></patch>\n"
    "    <patch name=\"Strings\"><value>48</value><group>0</group></patch>\n"
    "    <patch name=\"Last\"><value>327807</value><group>-1</group></patch>\n"  // 127, MSB 5, LSB 0
    "  </patchmap>\n"
    "  <groups version=\"1\" num=\"1\"><group name=\"Keys\"><index>0</index></group></groups>\n"
    "</mididevice>\n";

// What ElementTree finds in the file: the device, then each patch as name,
// value, program, LSB, MSB, drum flag and group, then the groups.
constexpr char kMidiDeviceJourneyPeerScript[] =
    "import sys, xml.etree.ElementTree as ET\n"
    "root = ET.parse(sys.argv[1]).getroot()\n"
    "print(root.tag, root.get('devicename'), root.get('version'), root.get('desc'), sep='|')\n"
    "pm = root.find('patchmap')\n"
    "print('patches', pm.get('patches'), len(pm.findall('patch')), sep='|')\n"
    "for p in pm.findall('patch'):\n"
    "    v = int(p.find('value').text)\n"
    "    print(p.get('name'), v, v & 255, (v >> 8) & 255, (v >> 16) & 255, v >> 31, p.find('group').text, sep='|')\n"
    "gs = root.find('groups')\n"
    "print('groups', gs.get('num'), sep='|')\n"
    "for g in gs.findall('group'):\n"
    "    print(g.get('name'), g.find('index').text, sep='|')\n";

// The same, worked out by hand: the new program after 127/5/0 is 0/6/0; the
// letters typed into its program cell keep 0, MSB 9 and LSB 3 were typed.
constexpr char kExpectedPeer[] =
    "mididevice|Studio Synth|1|Rack unit\n"
    "patches|4|4\n"
    "Piano|0|0|0|0|0|0\n"
    "Strings|48|48|0|0|0|0\n"
    "Last|327807|127|0|5|0|-1\n"
    "Bells|590592|0|3|9|0|-1\n"
    "groups|1\n"
    "Keys|0\n";

bool IsCellEditor(HWND window) {
  wchar_t name[32] = {};
  return window && GetClassNameW(window, name, 32) && lstrcmpiW(name, L"RichEdit20W") == 0;
}

void Type(HWND window, const std::wstring& text) {
  for (wchar_t c : text) PostMessageW(window, WM_CHAR, c, 1);
}

void Key(HWND window, WORD key) {
  PostMessageW(window, WM_KEYDOWN, key, 1);
  PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

void ClickButton(HWND button) {
  PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
}

LRESULT Count(HWND list) { return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0); }

// The editor is a dialog of the program: while it is open the waits do not
// take it for a box (allowed again once it has closed).
HWND OpenEditor(RunningProgram& program) {
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_OPTIONS_MIDI_DEVICES, 0), 0);
  HWND dialog = nullptr;
  program.WaitUntil([&] { return (dialog = program.FindOwnWindow(L"MIDI Devices")) != nullptr; });
  return dialog;
}

// A program started afresh, then the editor opened: the editor, or a failure.
::testing::AssertionResult StartOnEditor(RunningProgram& program, HWND* dialog) {
  *dialog = nullptr;
  if (!program.Start(L"") || !program.WaitForStatus(L"Idle"))
    return ::testing::AssertionFailure() << "the program did not start; " << program.Failure();
  if (!(*dialog = OpenEditor(program))) return ::testing::AssertionFailure() << "no editor; " << program.Failure();
  return ::testing::AssertionSuccess();
}

// The editor closed with its button (OK or Cancel); the waits take boxes again.
::testing::AssertionResult CloseEditor(RunningProgram& program, HWND dialog, int button) {
  ClickButton(GetDlgItem(dialog, button));
  const bool closed = program.WaitUntil([&] { return !IsWindow(dialog); });
  program.AllowBoxes(false);
  if (!closed) return ::testing::AssertionFailure() << "the editor stayed open; " << program.Failure();
  return ::testing::AssertionSuccess();
}

TEST(MidiDevices, TheEditorAddsAProgramInPlaceAndOkWritesTheDefinitionFile) {
  const KeyTreeSnapshot settings(L"");  // the ports' and drivers' stored settings put back as they came
  ASSERT_TRUE(LoopbackDeviceInstalled());
  const std::wstring work = WorkFolder(L"midi devices");
  const std::wstring file = work + L"studio.xml";
  WriteText(file, kDefinition);
  StoredPortDevice stored(file);
  {
    RunningProgram program;
    HWND dialog = nullptr;
    ASSERT_TRUE(StartOnEditor(program, &dialog));
    HWND devices = GetDlgItem(dialog, kDevicesBox), list = GetDlgItem(dialog, kProgramsList);
    // Only the file's definition: neither the built-in device nor the port's own.
    EXPECT_EQ(1, SendMessageW(devices, CB_GETCOUNT, 0, 0));
    EXPECT_EQ(L"Studio Synth", WindowText(devices));
    ASSERT_EQ(3, Count(list));

    // The last program, then Insert: a new one, its name cell open.
    Key(list, VK_END);
    ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED) == 2; }), program);
    Key(list, VK_INSERT);
    HWND cell = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return Count(list) == 4 && IsCellEditor(cell = program.FocusWindow()); }),
                program);
    // Name, program (letters keep the number), MSB, LSB.
    const wchar_t* typed[] = {L"Bells", L"xy", L"9", L"3"};
    for (int i = 0; i < 4; ++i) {
      SendMessageW(cell, EM_SETSEL, 0, -1);
      Type(cell, typed[i]);
      Key(cell, i < 3 ? VK_TAB : VK_RETURN);
      if (i == 3) break;
      HWND previous = cell;
      ASSERT_STEP(program.WaitUntil([&] {
        cell = program.FocusWindow();
        return IsCellEditor(cell) && cell != previous && IsWindow(cell);
      }),
                  program);
    }
    ASSERT_STEP(program.WaitUntil([&] { return !IsCellEditor(program.FocusWindow()); }), program);

    ASSERT_TRUE(CloseEditor(program, dialog, IDOK));
    EXPECT_NE(std::string::npos, ReadText(file).find("Bells"));
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  // The peers read the file the program wrote.
  EXPECT_EQ(0u, RunHostProgram("xmllint", {"--noout", UnixPath(file)}, work)) << ReadText(work + L"peer.log");
  WriteText(work + L"peer.py", kMidiDeviceJourneyPeerScript);
  ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"peer.py"), UnixPath(file)}, work))
      << ReadText(work + L"peer.log");
  EXPECT_EQ(kExpectedPeer, ReadText(work + L"peer.log"));
  EXPECT_NE(std::string::npos, ReadText(file).find("\r\t\t<patch name=\"Bells\">\r\t\t\t<value>590592</value>"));

  // The port's settings went back to the store when the host mixer stopped.
  EXPECT_EQ(L"Studio Synth", StoredPortDevice::Text(kDisplayNameValue));
  EXPECT_EQ(file, StoredPortDevice::Text(kDefinitionFileValue));

  // The next run finds the new program again.
  RunningProgram again;
  HWND dialog = nullptr;
  ASSERT_TRUE(StartOnEditor(again, &dialog));
  EXPECT_EQ(4, Count(GetDlgItem(dialog, kProgramsList)));
  ASSERT_TRUE(CloseEditor(again, dialog, IDCANCEL));
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

// A definition with a drum kit's program: the user renames the kit in its
// name cell (a double click on it) and closes with OK; the file holds the
// new name with the drum-kit bit, and the next run lists it so.
constexpr char kDrumDefinition[] =
    "<?xml version=\"1.0\"?>\n"
    "<mididevice devicename=\"Drum Machine\" version=\"1\" desc=\"Kits\">\n"
    "  <patchmap mapname=\"Drum Machine\" version=\"1\" patches=\"2\">\n"
    "    <patch name=\"Standard Kit\"><value>2147483648</value><group>-1</group></patch>\n"  // program 0, drum kit
    "    <patch name=\"Bass\"><value>33</value><group>-1</group></patch>\n"
    "  </patchmap>\n"
    "  <groups version=\"1\" num=\"0\"></groups>\n"
    "</mididevice>\n";

constexpr char kDrumPeerScript[] =
    "import sys, xml.etree.ElementTree as ET\n"
    "for p in ET.parse(sys.argv[1]).getroot().find('patchmap').findall('patch'):\n"
    "    v = int(p.find('value').text)\n"
    "    print(p.get('name'), v & 255, v >> 31, sep='|')\n";

// A list view's answers that carry a pointer are not carried across
// processes: the record lives in the program's memory, written and read back.
template <typename Record, typename Fill>
Record AskList(HANDLE process, HWND list, UINT message, WPARAM wparam, Record record, Fill fill) {
  void* remote = VirtualAllocEx(process, nullptr, sizeof(Record), MEM_COMMIT, PAGE_READWRITE);
  if (!remote) return record;
  fill(&record, static_cast<char*>(remote));
  if (WriteProcessMemory(process, remote, &record, sizeof record, nullptr)) {
    SendMessageW(list, message, wparam, reinterpret_cast<LPARAM>(remote));
    ReadProcessMemory(process, remote, &record, sizeof record, nullptr);
  }
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  return record;
}

std::wstring RowName(RunningProgram& program, HWND list, int row, int column = 0) {
  return ListViewCellText(program, list, row, column);
}

int RowNamed(RunningProgram& program, HWND list, const std::wstring& name) {
  for (int row = 0; row < int(Count(list)); ++row)
    if (RowName(program, list, row) == name) return row;
  return -1;
}

RECT RowLabel(RunningProgram& program, HWND list, int row) {
  RECT label{};
  label.left = LVIR_LABEL;
  return AskList(program.Process(), list, LVM_GETITEMRECT, WPARAM(row), label, [](RECT*, char*) {});
}

TEST(MidiDevices, ADrumKitRenamedInTheEditorIsStoredAndShownAfterARestart) {
  const KeyTreeSnapshot settings(L"");  // the ports' and drivers' stored settings put back as they came
  ASSERT_TRUE(LoopbackDeviceInstalled());
  const std::wstring work = WorkFolder(L"midi drum kit");
  const std::wstring file = work + L"drums.xml";
  WriteText(file, kDrumDefinition);
  StoredPortDevice stored(file);
  {
    RunningProgram program;
    HWND dialog = nullptr;
    ASSERT_TRUE(StartOnEditor(program, &dialog));
    HWND list = GetDlgItem(dialog, kProgramsList);
    ASSERT_EQ(2, Count(list));
    const int kit = RowNamed(program, list, L"Standard Kit");
    ASSERT_GE(kit, 0) << "the kit is not listed";
    // A double click on the kit's name opens its cell.
    const RECT cell = RowLabel(program, list, kit);
    ASSERT_GT(cell.bottom, cell.top) << "no place of the kit's row";
    HWND editor = nullptr;
    auto opened = [&] { return IsCellEditor(editor = program.FocusWindow()); };
    for (int attempt = 0; attempt < 3 && !opened(); ++attempt) {
      program.DoubleClick(list, POINT{cell.left + 8, (cell.top + cell.bottom) / 2});
      program.WaitUntil(opened, 3000);
    }
    ASSERT_TRUE(opened()) << "the double click opened no cell: " << program.Failure();
    SendMessageW(editor, EM_SETSEL, 0, -1);
    Type(editor, L"Jazz Kit");
    Key(editor, VK_RETURN);
    ASSERT_STEP(program.WaitUntil([&] {
      return !IsCellEditor(program.FocusWindow()) && RowName(program, list, kit) == L"Jazz Kit";
    }),
                program);
    EXPECT_EQ(-1, RowNamed(program, list, L"Standard Kit"));
    ASSERT_TRUE(CloseEditor(program, dialog, IDOK));
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  // ElementTree reads the kit's new name, its program and the drum-kit bit.
  EXPECT_EQ(0u, RunHostProgram("xmllint", {"--noout", UnixPath(file)}, work)) << ReadText(work + L"peer.log");
  WriteText(work + L"peer.py", kDrumPeerScript);
  ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"peer.py"), UnixPath(file)}, work))
      << ReadText(work + L"peer.log");
  EXPECT_EQ("Bass|33|0\nJazz Kit|0|1\n", ReadText(work + L"peer.log"));  // the file keeps the programs in order

  // The next run shows the kit by its new name.
  RunningProgram again;
  HWND dialog = nullptr;
  ASSERT_TRUE(StartOnEditor(again, &dialog));
  HWND list = GetDlgItem(dialog, kProgramsList);
  ASSERT_EQ(2, Count(list));
  EXPECT_GE(RowNamed(again, list, L"Jazz Kit"), 0) << "the kit's new name is not listed";
  EXPECT_EQ(-1, RowNamed(again, list, L"Standard Kit"));
  ASSERT_TRUE(CloseEditor(again, dialog, IDCANCEL));
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

// The output's device cell right-clicked (the menu's entry at `down` presses
// of Down, then Enter).
::testing::AssertionResult ChooseDeviceMenuEntry(RunningProgram& program, HWND outputs, int down) {
  RECT cell{LVIR_BOUNDS, 1, 0, 0};
  if (!program.AskRect(outputs, LVM_GETSUBITEMRECT, 0, &cell)) return ::testing::AssertionFailure() << "no device cell";
  program.RightClick(outputs, {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  if (!program.WaitUntil([&] { return FindWindowW(L"#32768", nullptr) != nullptr; }))
    return ::testing::AssertionFailure() << "no menu; " << program.Failure();
  std::vector<WORD> keys(size_t(down), VK_DOWN);
  keys.push_back(VK_RETURN);
  TapKeys(keys);
  return ::testing::AssertionSuccess();
}

// The rectangle of a command's button in one of the editor's toolbars
// (toolbar client coordinates), as the program lays it out; empty when none.
RECT CommandButton(RunningProgram& program, HWND editor, int toolbarId, int command) {
  RECT button{};
  if (!program.AskRect(GetDlgItem(editor, toolbarId), TB_GETRECT, WPARAM(command), &button)) return RECT{};
  return button;
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A command's toolbar button clicked with the mouse.
::testing::AssertionResult ClickCommand(RunningProgram& program, HWND editor, int toolbarId, int command) {
  const RECT button = CommandButton(program, editor, toolbarId, command);
  if (IsRectEmpty(&button)) return ::testing::AssertionFailure() << "no button for command " << command;
  program.Click(GetDlgItem(editor, toolbarId), Centre(button));
  return ::testing::AssertionSuccess();
}

// The editor's file command pressed, the file request the program shows
// under the title answered with the path.
::testing::AssertionResult AnswerFileRequest(RunningProgram& program, HWND editor, int button, const wchar_t* title,
                                             const std::wstring& path) {
  if (auto clicked = ClickCommand(program, editor, kFileCommands, button); !clicked) return clicked;
  HWND request = nullptr;
  if (!program.WaitUntil([&] { return (request = program.FindOwnWindow(title)) != nullptr && FileNameBox(request); }))
    return ::testing::AssertionFailure() << "no file request \"" << Narrow(title) << "\"; " << program.Failure();
  return TypeIntoOpenDialog(program, request, path);
}

// The MIDI page's output row shows the definition the port's stored settings
// name; its device cell right-clicked, "Edit Device Program Map..." opens the
// device editor on that definition. There Save As writes it to a new file
// (ElementTree reads the same definition from both files), Import reads
// another file's definition and New writes an empty one named after its file;
// each becomes the editor's choice.
TEST(MidiDevices, TheMidiPageOpensThePortsDefinitionWhoseFileCommandsWriteAndReadFiles) {
  const KeyTreeSnapshot settings(L"");  // the ports' and drivers' stored settings put back as they came
  ASSERT_TRUE(LoopbackDeviceInstalled());
  const std::wstring work = WorkFolder(L"midi device files");
  const std::wstring file = work + L"studio.xml", copy = work + L"copy.xml", drums = work + L"drums.xml",
                     fresh = work + L"Fresh Map.xml";
  WriteText(file, kDefinition);
  WriteText(drums, kDrumDefinition);
  for (const std::wstring& made : {copy, fresh}) DeleteFileW(made.c_str());
  StoredPortDevice stored(file);
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kMidiDeviceJourneyOutputs, &sheet);
    ASSERT_NE(page, nullptr) << "no MIDI page; " << program.Failure();
    HWND outputs = GetDlgItem(page, kMidiDeviceJourneyOutputs);
    ASSERT_EQ(1, Count(outputs));
    EXPECT_EQ(L"Studio Synth", RowName(program, outputs, 0, 1)) << "the output's device column";
    ASSERT_TRUE(ChooseDeviceMenuEntry(program, outputs, 3));  // "Edit Device Program Map..."
    HWND editor = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (editor = program.FindOwnWindow(L"MIDI Devices")) != nullptr; }), program);
    HWND devices = GetDlgItem(editor, kDevicesBox), list = GetDlgItem(editor, kProgramsList);
    EXPECT_EQ(L"Studio Synth", WindowText(devices));
    EXPECT_EQ(3, Count(list));

    ASSERT_TRUE(AnswerFileRequest(program, editor, kSaveAs, L"Save Program Map As", copy));
    ASSERT_STEP(program.WaitUntil([&] { return FileExists(copy); }), program) << "Save As wrote no file";
    ASSERT_TRUE(AnswerFileRequest(program, editor, kImport, L"Import Program Map Template", drums));
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(devices) == L"Drum Machine" && Count(list) == 2; }), program)
        << "the imported definition is not the choice";
    ASSERT_TRUE(AnswerFileRequest(program, editor, kNewDefinition, L"Create New Program Map", fresh));
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(devices) == L"Fresh Map" && Count(list) == 0; }), program)
        << "the new definition is not the choice";
    EXPECT_EQ(3, SendMessageW(devices, CB_GETCOUNT, 0, 0));
    EXPECT_TRUE(FileExists(fresh));

    ClickButton(GetDlgItem(editor, IDCANCEL));  // nothing is left unsaved: no question
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(editor); }), program);
    EXPECT_EQ(L"Studio Synth", RowName(program, outputs, 0, 1));
    ASSERT_STEP(CloseSheet(program, sheet, IDCANCEL), program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  WriteText(work + L"peer.py", kMidiDeviceJourneyPeerScript);
  std::string peers[3];
  const std::wstring read[3] = {file, copy, fresh};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"peer.py"), UnixPath(read[i])}, work))
        << ReadText(work + L"peer.log");
    peers[i] = ReadText(work + L"peer.log");
  }
  EXPECT_EQ(peers[0], peers[1]) << "Save As wrote another definition";
  EXPECT_EQ("mididevice|Fresh Map|1|\npatches|0|0\ngroups|0\n", peers[2]);
}

// The editor's file and program commands as a user meets them: two
// toolbars in the dialog's tab order, worked by the keys too, whose buttons
// show the program's pictures (on a display: each button holds a picture of
// its own), and a tip names each button the
// pointer rests on, a disabled one too (Save before an edit, Delete before
// a selection). The add-program button adds a row whose name cell opens,
// the delete button takes the selected row away again, and OK writes a
// file that ElementTree reads as the definition it was.
TEST(MidiDeviceToolbarJourney, TheEditorsToolbarsShowPicturesNameTheirButtonsAndAddAndDeleteAProgram) {
  const KeyTreeSnapshot settingsTree(L"");  // the ports' and drivers' stored settings put back as they came
  ASSERT_TRUE(LoopbackDeviceInstalled());
  const std::wstring work = WorkFolder(L"midi device toolbars");
  const std::wstring file = work + L"studio.xml", original = work + L"original.xml";
  WriteText(file, kDefinition);
  WriteText(original, kDefinition);
  const StoreSnapshot settings;  // the program's settings written at its end go back after it
  StoredPortDevice stored(file);
  {
    RunningProgram program;
    HWND dialog = nullptr;
    ASSERT_TRUE(StartOnEditor(program, &dialog));
    HWND list = GetDlgItem(dialog, kProgramsList);
    ASSERT_EQ(3, Count(list));
    struct Button {
      int toolbar, command;
      const wchar_t* tip;
      bool enabled;
    };
    const Button buttons[] = {
        {kFileCommands, kNewDefinition, L"Create New Program Map...", true},
        {kFileCommands, kImport, L"Import Program Map Template...", true},
        {kFileCommands, kSave, L"Save", false},  // nothing edited yet
        {kFileCommands, kSaveAs, L"Save as", true},
        {kProgramCommands, kNewProgram, L"Add New Program", true},
        {kProgramCommands, kNewDrumProgram, L"Add New Drum Program", true},
        {kProgramCommands, kDeletePrograms, L"Delete Selected Program(s)", false},  // no row chosen
    };
    for (int id : {kFileCommands, kProgramCommands}) {
      wchar_t name[32] = {};
      GetClassNameW(GetDlgItem(dialog, id), name, 32);
      EXPECT_STREQ(TOOLBARCLASSNAMEW, name) << id;
    }
    // From the device box Tab reaches the file commands, New lit; Right
    // lights Import and Enter presses it (not the dialog's OK): its file
    // request shows, and cancelled it changes nothing. Tab goes on.
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == GetDlgItem(dialog, kDevicesBox) ||
                                               GetParent(program.FocusWindow()) == GetDlgItem(dialog, kDevicesBox); }),
                program)
        << "the device box has no keyboard";
    TapKeys({VK_TAB});
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == GetDlgItem(dialog, kFileCommands); }), program)
        << "Tab does not reach the file commands";
    TapKeys({VK_RIGHT, VK_RETURN});
    HWND request = nullptr;
    ASSERT_STEP(program.WaitUntil([&] {
      return (request = program.FindOwnWindow(L"Import Program Map Template")) != nullptr && FileNameBox(request);
    }),
                program)
        << "Enter on the lit button shows no import request";
    EXPECT_TRUE(IsWindow(dialog)) << "Enter closed the editor";
    PostMessageW(request, WM_COMMAND, IDCANCEL, 0);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(request); }), program);
    EXPECT_EQ(3, Count(list));
    TapKeys({VK_TAB});
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == GetDlgItem(dialog, kGroupsBox); }), program);
    // The pictures first, before the pointer lights a button up.
    if (OnADisplay()) {
      std::vector<std::vector<uint32_t>> pictures;
      for (const Button& b : buttons) {
        if (!b.enabled) continue;
        const RECT r = CommandButton(program, dialog, b.toolbar, b.command);
        ASSERT_FALSE(IsRectEmpty(&r)) << b.command;
        POINT origin{r.left, r.top};
        ClientToScreen(GetDlgItem(dialog, b.toolbar), &origin);
        std::vector<uint32_t> pixels = ScreenPixels(origin.x, origin.y, r.right - r.left, r.bottom - r.top);
        ASSERT_FALSE(pixels.empty()) << b.command;
        const uint32_t face = pixels.front();
        size_t drawn = 0;
        for (uint32_t pixel : pixels) drawn += pixel != face;
        EXPECT_GT(drawn, 20u) << "command " << b.command << " shows no picture";
        for (const auto& other : pictures) EXPECT_NE(other, pixels) << "command " << b.command << " repeats a picture";
        pictures.push_back(std::move(pixels));
      }
    }
    for (const Button& b : buttons) {
      HWND toolbar = GetDlgItem(dialog, b.toolbar);
      EXPECT_EQ(b.enabled, SendMessageW(toolbar, TB_ISBUTTONENABLED, WPARAM(b.command), 0) != 0) << b.command;
      const RECT r = CommandButton(program, dialog, b.toolbar, b.command);
      std::wstring tip;
      program.WaitUntil([&] { return (tip = RestAndReadToolTip(program, toolbar, Centre(r), 1500)) == b.tip; });
      EXPECT_EQ(b.tip, tip) << "the tip of command " << b.command;
    }

    ASSERT_TRUE(ClickCommand(program, dialog, kProgramCommands, kNewProgram));
    HWND cell = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return Count(list) == 4 && IsCellEditor(cell = program.FocusWindow()); }),
                program)
        << "no new row with its name cell open";
    // Enter keeps the proposed name (a key that reaches the cell before it
    // has the focus is lost: pressed again after a while).
    DWORD pressed = 0;
    ASSERT_STEP(program.WaitUntil([&] {
      if (!IsWindow(cell) || !IsCellEditor(program.FocusWindow())) return true;
      if (GetTickCount() - pressed > kMidiDeviceJourneyRepressMs) {
        Key(cell, VK_RETURN);
        pressed = GetTickCount();
      }
      return false;
    }),
                program);
    HWND files = GetDlgItem(dialog, kFileCommands), programs = GetDlgItem(dialog, kProgramCommands);
    ASSERT_STEP(program.WaitUntil([&] {
      return SendMessageW(files, TB_ISBUTTONENABLED, kSave, 0) && SendMessageW(programs, TB_ISBUTTONENABLED, kDeletePrograms, 0);
    }),
                program)
        << "Save and Delete stay disabled after the new row";
    ASSERT_TRUE(ClickCommand(program, dialog, kProgramCommands, kDeletePrograms));
    ASSERT_STEP(program.WaitUntil([&] { return Count(list) == 3; }), program) << "the new row stayed";
    ASSERT_TRUE(CloseEditor(program, dialog, IDOK));
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  WriteText(work + L"peer.py", kMidiDeviceJourneyPeerScript);
  std::string peers[2];
  const std::wstring read[2] = {original, file};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"peer.py"), UnixPath(read[i])}, work))
        << ReadText(work + L"peer.log");
    peers[i] = ReadText(work + L"peer.log");
  }
  EXPECT_EQ(peers[0], peers[1]) << "the program added and deleted left another definition";
  EXPECT_NE(ReadText(original), ReadText(file)) << "OK wrote no file";
}

// The loopback input: its list and its settings, where its own name is kept.
constexpr int kMidiDeviceJourneyInputs = 1663;
constexpr wchar_t kMidiDeviceJourneyInputKey[] = L"Software\\Tavro Raz\\10.0\\Application\\MIDI\\Inputs\\Tavro Loopback 1";

std::wstring MidiDeviceJourneyInputName() {
  wchar_t text[300] = {};
  DWORD size = sizeof text;
  if (RegGetValueW(HKEY_CURRENT_USER, kMidiDeviceJourneyInputKey, kDisplayNameValue, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
    return L"<none>";
  return text;
}

// A port without a definition: its device cell's "Load Device Template..."
// asks for a file and the port takes the file's definition (the cell names
// it); the menu then offers "Edit Device Program Map..." on it. The sheet
// cancelled, the port is without a definition again (its settings written
// at the end of the run name no file); closed with OK, the port's settings
// name the file. As Reset does, the file's definition lets go of the input
// the port was connected to and takes that input's own name away (the input
// cell says None at once); Cancel puts both back.
TEST(MidiDevices, ADefinitionLoadedForAPortOnTheMidiPageIsKeptWithThePortsSettingsOnOk) {
  const KeyTreeSnapshot settings(L"");  // the ports' and drivers' stored settings put back as they came
  ASSERT_TRUE(LoopbackDeviceInstalled());
  const std::wstring work = WorkFolder(L"midi device template");
  const std::wstring file = work + L"studio.xml";
  WriteText(file, kDefinition);
  StoredPortDevice stored(L"");
  constexpr wchar_t kAttachedInputValue[] = L"15";
  const std::wstring input = kMidiDeviceJourneyLoopbackDevice, inputName = L"Keys In";
  for (const int button : {IDCANCEL, IDOK}) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kPortKey, kAttachedInputValue, REG_SZ, input.c_str(), DWORD((input.size() + 1) * 2));
    RegSetKeyValueW(HKEY_CURRENT_USER, kMidiDeviceJourneyInputKey, kDisplayNameValue, REG_SZ, inputName.c_str(),
                    DWORD((inputName.size() + 1) * 2));
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, std::wstring(), kMidiDeviceJourneyOutputs, &sheet);
    ASSERT_NE(page, nullptr) << "no MIDI page; " << program.Failure();
    HWND outputs = GetDlgItem(page, kMidiDeviceJourneyOutputs), inputs = GetDlgItem(page, kMidiDeviceJourneyInputs);
    ASSERT_EQ(1, Count(outputs));
    EXPECT_EQ(L"None", RowName(program, outputs, 0, 1)) << "a port without a definition";
    ASSERT_EQ(inputName, RowName(program, inputs, 0, 1)) << "the input's own name from its settings";
    ASSERT_TRUE(ChooseDeviceMenuEntry(program, outputs, 2));  // "Load Device Template...", after "Reset"
    HWND request = nullptr;
    ASSERT_STEP(program.WaitUntil([&] {
      return (request = program.FindOwnWindow(L"Load Device Template")) != nullptr && FileNameBox(request);
    }),
                program)
        << "no file request";
    ASSERT_TRUE(TypeIntoOpenDialog(program, request, file));
    ASSERT_STEP(program.WaitUntil([&] { return RowName(program, outputs, 0, 1) == L"Studio Synth"; }), program)
        << "the cell shows " << Narrow(RowName(program, outputs, 0, 1));
    EXPECT_EQ(L"None", RowName(program, inputs, 0, 1)) << "the connected input's cell";
    if (button == IDOK) {
      ASSERT_TRUE(ChooseDeviceMenuEntry(program, outputs, 3));  // "Edit Device Program Map..."
      HWND editor = nullptr;
      ASSERT_STEP(program.WaitUntil([&] { return (editor = program.FindOwnWindow(L"MIDI Devices")) != nullptr; }),
                  program);
      EXPECT_EQ(L"Studio Synth", WindowText(GetDlgItem(editor, kDevicesBox)));
      EXPECT_EQ(3, Count(GetDlgItem(editor, kProgramsList)));
      ClickButton(GetDlgItem(editor, IDCANCEL));
      ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(editor); }), program);
    }
    ASSERT_STEP(CloseSheet(program, sheet, button), program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    EXPECT_EQ(button == IDOK ? file : std::wstring(L"<none>"), StoredPortDevice::Text(kDefinitionFileValue));
    EXPECT_EQ(button == IDOK ? L"Studio Synth" : L"<none>", StoredPortDevice::Text(kDisplayNameValue));
    EXPECT_EQ(button == IDOK ? std::wstring(L"<none>") : input, StoredPortDevice::Text(kAttachedInputValue));
    EXPECT_EQ(button == IDOK ? std::wstring(L"<none>") : inputName, MidiDeviceJourneyInputName());
  }
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kMidiDeviceJourneyInputKey, kDisplayNameValue);
}

// A device cell of the MIDI page, renamed in place: a double click on the
// output's definition and on the input's device cell opens an edit box over
// the cell, where the typed name and Enter rename it at once. Cancel puts
// both names back (the port's settings written at the end of the run keep
// the file's name and no name for the input); OK keeps them, written with
// the ports' settings and shown again by the next run.

RECT MidiDeviceJourneyCell(RunningProgram& program, HWND list, int row) {
  RECT cell{};
  cell.top = 1;  // the device column
  cell.left = LVIR_LABEL;
  return AskList(program.Process(), list, LVM_GETSUBITEMRECT, WPARAM(row), cell, [](RECT*, char*) {});
}

bool MidiDeviceJourneyRename(RunningProgram& program, HWND list, const std::wstring& name) {
  const RECT cell = MidiDeviceJourneyCell(program, list, 0);
  program.DoubleClick(list, POINT{cell.left + 6, (cell.top + cell.bottom) / 2});
  HWND edit = nullptr;
  if (!program.WaitUntil([&] { return (edit = FindWindowExW(list, nullptr, L"Edit", nullptr)) != nullptr; })) return false;
  PostMessageW(edit, EM_SETSEL, 0, -1);
  Type(edit, name);
  Key(edit, VK_RETURN);
  return program.WaitUntil([&] { return RowName(program, list, 0, 1) == name && !IsWindow(edit); });
}


// A port's definition taken away on the MIDI page: its device cell's
// "Reset" leaves the port without one at once (the cell says None), lets go
// of the input it was connected to and takes that input's own name away (its
// cell says None at once). Cancel puts all of it back (the port's settings
// written at the end of the run still name its file, its input and the
// input's name); OK keeps the reset (they name none). All to default takes
// every output's definition and every input's name away the same way.
TEST(MidiDevices, ResetAndAllToDefaultTakeThePortsDefinitionAwayUnlessTheSheetIsCancelled) {
  const KeyTreeSnapshot settings(L"");  // the ports' and drivers' stored settings put back as they came
  ASSERT_TRUE(LoopbackDeviceInstalled());
  constexpr int kAllToDefault = 1053;
  constexpr wchar_t kAttachedInputValue[] = L"15";
  const std::wstring work = WorkFolder(L"midi device reset");
  const std::wstring file = work + L"studio.xml";
  WriteText(file, kDefinition);
  StoredPortDevice stored(file);
  struct Case {
    const char* what;
    bool allToDefault;
    int button;
    const wchar_t *fileAfter, *inputAfter, *inputNameAfter;
  };
  const Case cases[] = {{"Reset, Cancel", false, IDCANCEL, file.c_str(), kMidiDeviceJourneyLoopbackDevice, L"Keys In"},
                        {"Reset, OK", false, IDOK, L"<none>", L"<none>", L"<none>"},
                        {"All to default, OK", true, IDOK, L"<none>", L"<none>", L"<none>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegSetKeyValueW(HKEY_CURRENT_USER, kPortKey, kDefinitionFileValue, REG_SZ, file.c_str(), DWORD((file.size() + 1) * 2));
    const std::wstring input = kMidiDeviceJourneyLoopbackDevice, inputName = L"Keys In";
    RegSetKeyValueW(HKEY_CURRENT_USER, kPortKey, kAttachedInputValue, REG_SZ, input.c_str(), DWORD((input.size() + 1) * 2));
    RegSetKeyValueW(HKEY_CURRENT_USER, kMidiDeviceJourneyInputKey, kDisplayNameValue, REG_SZ, inputName.c_str(),
                    DWORD((inputName.size() + 1) * 2));
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, std::wstring(), kMidiDeviceJourneyOutputs, &sheet);
    ASSERT_NE(page, nullptr) << "no MIDI page; " << program.Failure();
    HWND outputs = GetDlgItem(page, kMidiDeviceJourneyOutputs), inputs = GetDlgItem(page, kMidiDeviceJourneyInputs);
    ASSERT_EQ(1, Count(outputs));
    ASSERT_EQ(L"Studio Synth", RowName(program, outputs, 0, 1)) << "the port's definition from its settings";
    ASSERT_EQ(inputName, RowName(program, inputs, 0, 1)) << "the input's own name from its settings";
    if (c.allToDefault) ClickButton(program, page, kAllToDefault);
    else ASSERT_TRUE(ChooseDeviceMenuEntry(program, outputs, 1));  // "Reset"
    ASSERT_STEP(program.WaitUntil([&] { return RowName(program, outputs, 0, 1) == L"None"; }), program)
        << "the cell shows " << Narrow(RowName(program, outputs, 0, 1));
    EXPECT_EQ(L"None", RowName(program, inputs, 0, 1)) << "the connected input's cell";
    ASSERT_STEP(CloseSheet(program, sheet, c.button), program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    EXPECT_EQ(std::wstring(c.fileAfter), StoredPortDevice::Text(kDefinitionFileValue));
    EXPECT_EQ(std::wstring(c.inputAfter), StoredPortDevice::Text(kAttachedInputValue));
    EXPECT_EQ(std::wstring(c.inputNameAfter), MidiDeviceJourneyInputName());
  }
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kPortKey, kAttachedInputValue);
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kMidiDeviceJourneyInputKey, kDisplayNameValue);
}

TEST(MidiDevices, DeviceCellsRenamedInPlaceOnTheMidiPageAreKeptAfterARestartUnlessTheSheetIsCancelled) {
  const KeyTreeSnapshot settings(L"");  // the ports' and drivers' stored settings put back as they came
  ASSERT_TRUE(LoopbackDeviceInstalled());
  const std::wstring work = WorkFolder(L"midi device rename");
  const std::wstring file = work + L"studio.xml";
  WriteText(file, kDefinition);
  StoredPortDevice stored(file);
  struct Case {
    const char* what;
    int button;
    const wchar_t *outputAfter, *inputAfter;
  };
  const Case cases[] = {{"Cancel", IDCANCEL, L"Studio Synth", L"<none>"}, {"OK", IDOK, L"Rack Synth", L"Keys In"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kMidiDeviceJourneyInputKey, kDisplayNameValue);
    {
      RunningProgram program;
      HWND sheet = nullptr;
      HWND page = StartOnPage(program, std::wstring(), kMidiDeviceJourneyOutputs, &sheet);
      ASSERT_NE(page, nullptr) << "no MIDI page; " << program.Failure();
      HWND outputs = GetDlgItem(page, kMidiDeviceJourneyOutputs), inputs = GetDlgItem(page, kMidiDeviceJourneyInputs);
      ASSERT_EQ(1, Count(outputs));
      ASSERT_EQ(1, Count(inputs));
      ASSERT_EQ(L"Studio Synth", RowName(program, outputs, 0, 1));
      ASSERT_EQ(L"None", RowName(program, inputs, 0, 1)) << "an input without a name of its own";
      ASSERT_STEP(MidiDeviceJourneyRename(program, outputs, L"Rack Synth"), program)
          << "the output's cell shows " << Narrow(RowName(program, outputs, 0, 1));
      ASSERT_STEP(MidiDeviceJourneyRename(program, inputs, L"Keys In"), program)
          << "the input's cell shows " << Narrow(RowName(program, inputs, 0, 1));
      ASSERT_STEP(CloseSheet(program, sheet, c.button), program);
      program.AllowBoxes(false);
      EXPECT_EQ(program.Close(), 0u) << program.Failure();
    }
    EXPECT_EQ(std::wstring(c.outputAfter), StoredPortDevice::Text(kDisplayNameValue));
    EXPECT_EQ(std::wstring(c.inputAfter), MidiDeviceJourneyInputName());
    EXPECT_EQ(file, StoredPortDevice::Text(kDefinitionFileValue)) << "the definition keeps its file";
    if (c.button != IDOK) continue;
    RunningProgram again;
    HWND sheet = nullptr;
    HWND page = StartOnPage(again, std::wstring(), kMidiDeviceJourneyOutputs, &sheet);
    ASSERT_NE(page, nullptr) << "no MIDI page; " << again.Failure();
    EXPECT_EQ(L"Rack Synth", RowName(again, GetDlgItem(page, kMidiDeviceJourneyOutputs), 0, 1));
    EXPECT_EQ(L"Keys In", RowName(again, GetDlgItem(page, kMidiDeviceJourneyInputs), 0, 1));
    ASSERT_STEP(CloseSheet(again, sheet, IDCANCEL), again);
    again.AllowBoxes(false);
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kMidiDeviceJourneyInputKey, kDisplayNameValue);
}

// An output's definition connected to an input from either list's device
// menu: the output's "Input" submenu names the input, the input's "Output"
// submenu names the output, the input's "Reset" lets go of it. What the
// port's settings hold at the end of the run: the connection chosen on OK,
// the one there was on Cancel.
constexpr wchar_t kAttachedPortValue[] = L"15";

::testing::AssertionResult MidiDeviceJourneyMenuKeys(RunningProgram& program, HWND list, const std::vector<WORD>& keys) {
  RECT cell{LVIR_BOUNDS, 1, 0, 0};
  if (!program.AskRect(list, LVM_GETSUBITEMRECT, 0, &cell)) return ::testing::AssertionFailure() << "no device cell";
  program.RightClick(list, {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  if (!program.WaitUntil([&] { return FindWindowW(L"#32768", nullptr) != nullptr; }))
    return ::testing::AssertionFailure() << "no menu; " << program.Failure();
  TapKeys(keys);
  if (!program.WaitUntil([&] { return FindWindowW(L"#32768", nullptr) == nullptr; }))
    return ::testing::AssertionFailure() << "the menu stays open; " << program.Failure();
  return ::testing::AssertionSuccess();
}

TEST(MidiDevices, AnOutputsDefinitionIsConnectedToAnInputFromEitherListsDeviceMenu) {
  const KeyTreeSnapshot settings(L"");  // the ports' and drivers' stored settings put back as they came
  ASSERT_TRUE(LoopbackDeviceInstalled());
  const std::wstring work = WorkFolder(L"midi device connect");
  const std::wstring file = work + L"studio.xml";
  WriteText(file, kDefinition);
  StoredPortDevice stored(file);
  constexpr WORD kDown = VK_DOWN, kEnter = VK_RETURN;
  struct Case {
    const char* what;
    bool onInputs;
    const wchar_t* before;  // the stored connection, empty for none
    std::vector<WORD> keys;
    int button;
    const wchar_t* after;
  };
  // The output's menu: Reset, Load Device Template..., Edit Device Program
  // Map..., Input > (None, the input); the input's: Reset, Output > (None, the output).
  const Case cases[] = {
      {"output's Input menu, Cancel", false, L"", {kDown, kDown, kDown, kDown, kEnter, kDown, kEnter}, IDCANCEL, L"<none>"},
      {"output's Input menu, OK", false, L"", {kDown, kDown, kDown, kDown, kEnter, kDown, kEnter}, IDOK, kMidiDeviceJourneyLoopbackDevice},
      {"input's Output menu, OK", true, L"", {kDown, kDown, kEnter, kDown, kEnter}, IDOK, kMidiDeviceJourneyLoopbackDevice},
      {"input's Output menu none, OK", true, kMidiDeviceJourneyLoopbackDevice, {kDown, kDown, kEnter, kEnter}, IDOK, L"<none>"},
      {"input's Reset, Cancel", true, kMidiDeviceJourneyLoopbackDevice, {kDown, kEnter}, IDCANCEL, kMidiDeviceJourneyLoopbackDevice},
      {"input's Reset, OK", true, kMidiDeviceJourneyLoopbackDevice, {kDown, kEnter}, IDOK, L"<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before[0]) RegSetKeyValueW(HKEY_CURRENT_USER, kPortKey, kAttachedPortValue, REG_SZ, c.before, DWORD((wcslen(c.before) + 1) * 2));
    else RegDeleteKeyValueW(HKEY_CURRENT_USER, kPortKey, kAttachedPortValue);
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, std::wstring(), kMidiDeviceJourneyOutputs, &sheet);
    ASSERT_NE(page, nullptr) << "no MIDI page; " << program.Failure();
    HWND list = GetDlgItem(page, c.onInputs ? kMidiDeviceJourneyInputs : kMidiDeviceJourneyOutputs);
    ASSERT_EQ(1, Count(list));
    ASSERT_TRUE(MidiDeviceJourneyMenuKeys(program, list, c.keys));
    ASSERT_STEP(CloseSheet(program, sheet, c.button), program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    EXPECT_EQ(std::wstring(c.after), StoredPortDevice::Text(kAttachedPortValue));
    EXPECT_EQ(file, StoredPortDevice::Text(kDefinitionFileValue)) << "the definition keeps its file";
  }
}

// A port a control surface holds, on the MIDI page: with the tests' MIDI
// fader driver added on the External control page and switched on with
// Options > External Control, it claims the loopback device both ways. The
// MIDI page then says both ports are reserved, opens no menu on them, and
// asks before the output is switched off: No leaves it on.
constexpr wchar_t kMidiDeviceJourneyFirstSlot[] = L"10762", kMidiDeviceJourneyOnAtStart[] = L"10768";
constexpr wchar_t kMidiDeviceJourneySurfaceState[] = L"Software\\Tavro Raz\\10.0\\Application\\External Control";
constexpr wchar_t kMidiDeviceJourneyFader[] = L"MIDI Fader Device";
constexpr int kMidiDeviceJourneyAvailable = 1210, kMidiDeviceJourneyAdd = 1263, kMidiDeviceJourneyDeviceList = 1222;

class MidiDeviceJourneyHeldPorts {
 public:
  MidiDeviceJourneyHeldPorts(const std::wstring& log) {
    Forget();
    for (const wchar_t* key : {kPortKey, kMidiDeviceJourneyInputKey}) {
      const DWORD on = 1;
      RegSetKeyValueW(HKEY_CURRENT_USER, key, L"10", REG_DWORD, &on, sizeof on);
    }
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str());
  }
  ~MidiDeviceJourneyHeldPorts() {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr);
    Forget();
  }

 private:
  static void Forget() {
    DeleteStored(kMidiDeviceJourneyFirstSlot);
    DeleteStored(kMidiDeviceJourneyOnAtStart);
    for (const wchar_t* key : {kPortKey, kMidiDeviceJourneyInputKey, kMidiDeviceJourneySurfaceState})
      RegDeleteTreeW(HKEY_CURRENT_USER, key);
  }
};

std::string MidiDeviceJourneyLog(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool MidiDeviceJourneyChecked(HWND list, int row) {
  return ((SendMessageW(list, LVM_GETITEMSTATE, WPARAM(row), LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

TEST(MidiDevices, PortsAControlSurfaceHoldsAreReservedOnTheMidiPageWhichAsksBeforeSwitchingThemOff) {
  const KeyTreeSnapshot settings(L"");  // the ports' and drivers' stored settings put back as they came
  ASSERT_TRUE(LoopbackDeviceInstalled());
  const std::wstring work = WorkFolder(L"midi held ports");
  const std::wstring log = work + L"driver", faderLog = log + L"-fader.txt";
  DeleteFileW(faderLog.c_str());
  MidiDeviceJourneyHeldPorts held(log);
  RunningProgram program;
  HWND sheet = nullptr;
  HWND page = StartOnPage(program, std::wstring(), kMidiDeviceJourneyAdd, &sheet);
  ASSERT_NE(page, nullptr) << "no External control page; " << program.Failure();
  wchar_t driver[64] = {};
  HWND available = GetDlgItem(page, kMidiDeviceJourneyAvailable);
  const LRESULT chosen = SendMessageW(available, CB_GETCURSEL, 0, 0);
  if (chosen >= 0 && SendMessageW(available, CB_GETLBTEXTLEN, WPARAM(chosen), 0) < 64)
    SendMessageW(available, CB_GETLBTEXT, WPARAM(chosen), LPARAM(driver));
  ASSERT_EQ(std::wstring(driver), kMidiDeviceJourneyFader) << "the first driver offered";
  ClickButton(program, page, kMidiDeviceJourneyAdd);
  ASSERT_STEP(program.WaitUntil([&] { return Count(GetDlgItem(page, kMidiDeviceJourneyDeviceList)) == 1; }), program);
  ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
  program.PressKeys({VK_MENU, 'O'});
  TapKeys({'X'});
  ASSERT_STEP(program.WaitUntil([&] { return MidiDeviceJourneyLog(faderLog).find("active 1") != std::string::npos; }),
              program)
      << MidiDeviceJourneyLog(faderLog);

  sheet = OpenPreferences(program);
  ASSERT_NE(sheet, nullptr) << program.Failure();
  page = GoToPage(program, sheet, kMidiDeviceJourneyOutputs);
  ASSERT_NE(page, nullptr) << "no MIDI page; " << program.Failure();
  HWND outputs = GetDlgItem(page, kMidiDeviceJourneyOutputs), inputs = GetDlgItem(page, kMidiDeviceJourneyInputs);
  EXPECT_EQ(L"Reserved by Device", RowName(program, outputs, 0, 2));
  EXPECT_EQ(L"Reserved by Device", RowName(program, inputs, 0, 2));
  ASSERT_TRUE(MidiDeviceJourneyChecked(outputs, 0));
  // No menu on a held port's cells.
  for (HWND list : {outputs, inputs}) {
    RECT cell{LVIR_BOUNDS, 1, 0, 0};
    ASSERT_TRUE(program.AskRect(list, LVM_GETSUBITEMRECT, 0, &cell));
    program.RightClick(list, {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    EXPECT_FALSE(program.WaitUntil([] { return FindWindowW(L"#32768", nullptr) != nullptr; }, 1000)) << "a menu opened";
    if (FindWindowW(L"#32768", nullptr)) TapKeys({VK_ESCAPE});
  }
  // Switching the output off asks first; No keeps it on.
  RECT name{LVIR_LABEL, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(outputs, LVM_GETITEMRECT, 0, &name));
  program.Click(outputs, {name.left + 8, (name.top + name.bottom) / 2});
  TapKeys({VK_SPACE});
  HWND box = nullptr;  // the program's box, titled with its name (the sheet is a dialog too)
  ASSERT_STEP(program.WaitUntil([&] { return (box = program.FindOwnWindow(L"Tavro Raz")) != nullptr; }), program)
      << "no question";
  const std::wstring asked = program.BoxText(box);
  EXPECT_NE(asked.find(L"The port Tavro Loopback 1 is in use by the"), std::wstring::npos) << Narrow(asked);
  program.ClickBoxButton(box, IDNO);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(box); }), program);
  Sleep(200);  // the answer's check box put back
  EXPECT_TRUE(MidiDeviceJourneyChecked(outputs, 0)) << "the held port was switched off";
  EXPECT_EQ(L"Reserved by Device", RowName(program, outputs, 0, 2));
  ASSERT_STEP(CloseSheet(program, sheet, IDCANCEL), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A definition ElementTree wrote (its declaration in single quotes, three
// programs, one a drum kit, in two groups) is the port's: the editor shows
// its programs cell by cell as the file gives them, and Save As writes the
// same definition again, which xmllint takes and ElementTree reads as the
// original.
constexpr char kPeerWriterScript[] =
    "import sys, xml.etree.ElementTree as ET\n"
    "root = ET.Element('mididevice', devicename='Rack & Co', version='1', desc='Two <groups>')\n"
    "pm = ET.SubElement(root, 'patchmap', mapname='Rack & Co', version='1', patches='3')\n"
    "for name, value, group in (('Grand', 0, 0), ('E.Piano', (2 << 16) | (3 << 8) | 5, 0),\n"
    "                           ('Room Kit', (1 << 31) | (120 << 16) | 16, 1)):\n"
    "    p = ET.SubElement(pm, 'patch', name=name)\n"
    "    ET.SubElement(p, 'value').text = str(value)\n"
    "    ET.SubElement(p, 'group').text = str(group)\n"
    "gs = ET.SubElement(root, 'groups', version='1', num='2')\n"
    "for i, name in enumerate(('Keys', 'Kits')):\n"
    "    g = ET.SubElement(gs, 'group', name=name)\n"
    "    ET.SubElement(g, 'index').text = str(i)\n"
    "ET.ElementTree(root).write(sys.argv[1], encoding='UTF-8', xml_declaration=True)\n";

constexpr char kPeerWrittenDefinition[] =
    "mididevice|Rack & Co|1|Two <groups>\n"
    "patches|3|3\n"
    "Grand|0|0|0|0|0|0\n"
    "E.Piano|131845|5|3|2|0|0\n"
    "Room Kit|2155347984|16|0|120|1|1\n"
    "groups|2\n"
    "Keys|0\n"
    "Kits|1\n";

TEST(MidiDevices, ADefinitionElementTreeWroteIsShownAsWrittenAndSaveAsWritesItBackEqual) {
  const KeyTreeSnapshot settings(L"");  // the ports' and drivers' stored settings put back as they came
  ASSERT_TRUE(LoopbackDeviceInstalled());
  const std::wstring work = WorkFolder(L"midi device peer file");
  const std::wstring file = work + L"rack.xml", copy = work + L"rack copy.xml";
  DeleteFileW(copy.c_str());
  WriteText(work + L"writer.py", kPeerWriterScript);
  ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"writer.py"), UnixPath(file)}, work))
      << ReadText(work + L"peer.log");
  StoredPortDevice stored(file);
  {
    RunningProgram program;
    HWND dialog = nullptr;
    ASSERT_TRUE(StartOnEditor(program, &dialog));
    EXPECT_EQ(L"Rack & Co", WindowText(GetDlgItem(dialog, kDevicesBox)));
    HWND list = GetDlgItem(dialog, kProgramsList);
    ASSERT_EQ(3, Count(list));
    // Name, group, program, MSB, LSB.
    const wchar_t* const rows[3][5] = {{L"Grand", L"Keys", L"0", L"0", L"0"},
                                       {L"E.Piano", L"Keys", L"5", L"2", L"3"},
                                       {L"Room Kit", L"Kits", L"16", L"120", L"0"}};
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 5; ++column)
        EXPECT_EQ(rows[row][column], RowName(program, list, row, column)) << "row " << row << " column " << column;

    ASSERT_TRUE(AnswerFileRequest(program, dialog, kSaveAs, L"Save Program Map As", copy));
    ASSERT_STEP(program.WaitUntil([&] { return FileExists(copy); }), program) << "Save As wrote no file";
    ASSERT_TRUE(CloseEditor(program, dialog, IDCANCEL));
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(0u, RunHostProgram("xmllint", {"--noout", UnixPath(copy)}, work)) << ReadText(work + L"peer.log");
  WriteText(work + L"peer.py", kMidiDeviceJourneyPeerScript);
  for (const std::wstring& read : {file, copy}) {
    ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"peer.py"), UnixPath(read)}, work))
        << ReadText(work + L"peer.log");
    EXPECT_EQ(kPeerWrittenDefinition, ReadText(work + L"peer.log")) << Narrow(read);
  }
}

}  // namespace
}  // namespace journey
