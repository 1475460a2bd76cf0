// The device pages of Options > Preferences as a user meets them. The Sync
// page: the test prefix's MIDI device "Tavro Loopback 1" (its driver writes
// what it receives to the file TAVRO_MIDI_CAPTURE names) chosen as the
// time code output at 25 fps with the mouse and the keys, OK; then the time
// code output switched on and the project played: the device receives 100
// quarter frames a second. The program started again shows the choice. The
// Audio device page: the stored recording offset shown in samples and
// milliseconds, the silent clocked model chosen with the keys and kept; a
// stored model kind out of range and a vanished port show the defaults. The
// External control page: a smoothness typed with the keys kept in tenths; a
// device added there with the mouse, switched on with Options > External
// Control, is on again in the next session with what it kept; the second of
// three devices removed with its row's menu moves the third up a slot, and a
// driver of one device at a time is offered only while it has none.
// The Editing page: a new still image's length typed in seconds is the
// length of the event of a still image the program opens afterwards.
// The CD Settings page: the strict Red Book verification clicked off, kept
// after a restart, and Default All turning it on again and forgetting the
// remembered recorder and its write speed.
// The Display page: the first track colour picked as pure red and the icon
// saturation slid to 37 with the keys, both stored at OK and shown again;
// under either colour scheme a picked track colour repaints the open track's
// number box and waveform in it at OK; the icon saturation slid to 0 turns
// a skins file's red icons of the track view grey at OK, not at Cancel.
// A new icon saturation at OK reloads the skin's images: the open track's
// header repaints from a skins file's header picture drawn anew meanwhile.
// F1 and the Help button name a page's help topic in the status bar.
// Values typed with the keys (peak levels, a smoothness, the sync sheet's
// slack and delay) are shown and stored as the pages keep them.
// Every tab of the sheet, with and without Shift, shows its page on this
// machine (no sound, MIDI or video device) and no box opens; the Preview
// device page shows that there is no video device; Cancel closes it.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/peers/midicapture.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kDevicePagesJourneyApplicationKey[] = L"Software\\Tavro Raz\\10.0\\Application";
constexpr wchar_t kLoopbackDevice[] = L"Tavro Loopback 1";
constexpr wchar_t kRate25[] = L"SMPTE EBU (25 fps)";
constexpr wchar_t kSilentModel[] = L"Silent output (clocked)";
// Stored values the journeys set or read.
constexpr const wchar_t* kTouched[] = {L"10327", L"10328", L"10677", L"10336", L"10678", L"10316", L"10676",
                                       L"10480", L"10481", L"10441", L"10442", L"10524", L"10525", L"10824", L"10142",
                                       L"11103", L"11104", L"11222", L"11223", L"10698", L"10489",
                                       L"10491", L"10492", L"11199", L"11303", L"10450", L"10160",
                                       L"11350", L"10687", L"11059", L"11047", L"11048", L"11049", L"10952", L"11046",
                                       L"11351", L"11352", L"11353", L"10310", L"10311", L"10120", L"10121", L"10122",
                                       L"10123", L"10124", L"10125", L"10126", L"10127", L"10762", L"10763",
                                       L"10764", L"10765", L"10766", L"10767", L"10768", L"10115",
                                       L"10317", L"10319", L"10322",
                                       L"11051", L"11379", L"11058", L"10600", L"10509"};
// Controls of the pages.
constexpr int kTimeCodeOut = 1334, kTimeCodeOutRate = 1320;
constexpr int kDriverModel = 1516, kOffsetText = 1730, kAutoLatency = 1727;
constexpr int kQuarterFramesPerSecond25 = 100;
constexpr int kMidiOutputs = 1659, kMidiInputs = 1663, kPeakLevel = 1460;
constexpr int kTrackColour = 1937, kSaturation = 1958, kSaturationLabel = 1959;
constexpr int kPickerRed = 1746, kPickerGreen = 1748, kPickerBlue = 1750;
constexpr size_t kFirstTrackColourByte = 27 * 4;  // the stored set: the envelope colours, then the tracks'
constexpr int kStillEdit = 1760, kStillFrames = 1762, kOverlapAdded = 1580, kEnvelopeFadeFrames = 1599;
constexpr int kShuttleSpeed = 1602, kPreviewEdit = 1823, kPreviewFrames = 1763, kCropStills = 1582;
constexpr int kAudioOffFrames = 33184, kEnvelopeFadeEdit = 1584, kEnvelopeFadePlacement = 1603;
constexpr int kFrameNumbers = 1604, kThumbnailsShown = 3804, kGridAcross = 1535, kGridDown = 1533, kTopFadeColour = 1592;
constexpr int kStrictRedBook = 1779, kLegacyDiscDrivers = 2207, kCdDefaults = 1774;
constexpr int kSmoothAutomation = 1945, kMotionSmoothness = 3793, kAvailableDevices = 1210, kAddDevice = 1263;
constexpr int kDeviceList = 1222;
constexpr int kPreviewDevices = 1639, kPreviewDetails = 1642;
// The control-surface test driver's device class ("External Control Drivers" beside the program).
constexpr wchar_t kRecordingDevice[] = L"Recording Device", kSingleDevice[] = L"Single Recording Device";
constexpr wchar_t kMidiFaderDevice[] = L"MIDI Fader Device";  // the MIDI fader driver's, the folder's first DLL
constexpr wchar_t kDeviceConfiguration[] = L"Configure Recording Device Setup", kDevicePage[] = L"TavroRecordingDriverPage";
constexpr wchar_t kRecordingDeviceClass[] = L"{3E0B1A52-7C61-4F0E-A5D2-1B9C64E7F302}";
constexpr wchar_t kSingleDeviceClass[] = L"{3E0B1A52-7C61-4F0E-A5D2-1B9C64E7F303}";
constexpr wchar_t kNoDeviceClass[] = L"{00000000-0000-0000-0000-000000000000}";
constexpr wchar_t kSurfaceStateKey[] = L"Software\\Tavro Raz\\10.0\\Application\\External Control";

std::string DevicePagesJourneyNarrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }


bool HasLoopbackDevice() { return HasMidiOutDevice(kLoopbackDevice); }

HKEY OpenStore() {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, kDevicePagesJourneyApplicationKey, 0, nullptr, 0, KEY_READ | KEY_SET_VALUE, nullptr, &key, nullptr);
  return key;
}

// The preferences the journeys touch, and the loopback device's port
// settings (a port chosen on the Sync page is switched on on the MIDI page).
void ForgetTouched() {
  HKEY key = OpenStore();
  for (const wchar_t* name : kTouched) RegDeleteValueW(key, name);
  for (const wchar_t* ports : {L"MIDI\\Outputs\\Tavro Loopback 1", L"MIDI\\Inputs\\Tavro Loopback 1"})
    RegDeleteTreeW(key, ports);
  RegCloseKey(key);
}

void StoreNumber(const wchar_t* name, DWORD value) {
  StoreThisVersionsBlock();
  HKEY key = OpenStore();
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

void StoreTime(const wchar_t* name, long long value) {
  StoreThisVersionsBlock();
  HKEY key = OpenStore();
  RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

long long StoredNumber(const wchar_t* name) {
  HKEY key = OpenStore();
  BYTE value[8] = {};
  DWORD size = sizeof value, type = 0;
  const LONG read = RegQueryValueExW(key, name, nullptr, &type, value, &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS) return -1;
  if (type == REG_DWORD) return *reinterpret_cast<const DWORD*>(value);
  if ((type == REG_QWORD || type == REG_BINARY) && size == 8) return *reinterpret_cast<const long long*>(value);
  return -1;
}

std::vector<BYTE> DevicePagesJourneyStoredBytes(const wchar_t* name) {
  HKEY key = OpenStore();
  std::vector<BYTE> value(1024);
  DWORD size = static_cast<DWORD>(value.size()), type = 0;
  const LONG read = RegQueryValueExW(key, name, nullptr, &type, value.data(), &size);
  RegCloseKey(key);
  value.resize(read == ERROR_SUCCESS && type == REG_BINARY ? size : 0);
  return value;
}

void StoreBytes(const wchar_t* name, const void* bytes, size_t size) {
  HKEY key = OpenStore();
  RegSetValueExW(key, name, 0, REG_BINARY, static_cast<const BYTE*>(bytes), static_cast<DWORD>(size));
  RegCloseKey(key);
}

void StoreText(const wchar_t* name, const std::wstring& text) {
  HKEY key = OpenStore();
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

std::wstring StoredText(const wchar_t* name) {
  HKEY key = OpenStore();
  wchar_t text[300] = {};
  DWORD size = sizeof text - sizeof(wchar_t), type = 0;
  const LONG read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_SZ ? text : L"";
}


std::wstring Selected(HWND combo) { return ComboItem(combo, static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0))); }

// The stored choices shown again after a restart: the page's checks, then Cancel.
template <class Check>
void CheckAfterRestart(int id, Check check) {
  RunningProgram again;
  HWND sheet = nullptr;
  HWND page = StartOnPage(again, L"", id, &sheet);
  ASSERT_NE(page, nullptr) << again.Failure();
  check(page);
  ASSERT_STEP(CloseSheet(again, sheet, IDCANCEL), again);
  again.AllowBoxes(false);
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

// Text typed into a page's edit as a user does: a click into it, the old
// text deleted, the new typed, Tab to the next control.
void TypeInto(RunningProgram& program, HWND edit, const std::vector<WORD>& keys) {
  RECT r{};
  GetClientRect(edit, &r);
  program.Click(edit, {r.right / 2, r.bottom / 2});
  std::vector<WORD> all{VK_END};
  all.insert(all.end(), 8, VK_BACK);
  all.insert(all.end(), keys.begin(), keys.end());
  all.push_back(VK_TAB);
  TapKeys(all);
}

// A colour button of a page clicked and the picker it opens (titled
// `title`) given red 255, green 0 and blue 0 with the keys, then OK; false
// when the picker did not come or go.
bool PickPureRed(RunningProgram& program, HWND page, int button, const wchar_t* title) {
  ClickButton(program, page, button);
  HWND picker = nullptr;
  if (!program.WaitUntil([&] {
        picker = program.FindOwnWindow(title);
        return picker && IsWindowVisible(picker);
      }))
    return false;
  TypeInto(program, GetDlgItem(picker, kPickerRed), {'2', '5', '5'});
  TypeInto(program, GetDlgItem(picker, kPickerGreen), {'0'});
  TypeInto(program, GetDlgItem(picker, kPickerBlue), {'0'});
  if (!program.WaitUntil([&] { return WindowText(GetDlgItem(picker, kPickerBlue)).rfind(L"0", 0) == 0; })) return false;
  ClickButton(program, picker, IDOK);
  return program.WaitUntil([&] { return !IsWindow(picker); });
}

// The project the program makes of journey media files opened from the
// command line and saved with -SAVEAS (it ends by itself), as read back.
ProjectSeen ProjectOfFilesOpened(const std::vector<std::wstring>& files, const wchar_t* folder) {
  const std::wstring made = WorkFolder(folder) + L"opened.tav";
  DeleteFileW(made.c_str());
  std::wstring arguments;
  for (const std::wstring& file : files) arguments += Quoted(MediaFolder() + file) + L" ";
  RunningProgram maker;
  EXPECT_TRUE(maker.Start(arguments + L"-SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
  EXPECT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
  EXPECT_EQ(maker.WaitForExit(), 0u);
  return ReadProject(made);
}

struct StoreReset {
  StoreReset() { ForgetTouched(); }
  ~StoreReset() { ForgetTouched(); }
};

TEST(DevicePagesJourney, TimeCodePortChosenOnTheSyncPageSendsAHundredQuarterFramesASecond) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  ASSERT_TRUE(HasLoopbackDevice()) << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring work = WorkFolder(L"sync page");
  const std::wstring capture = work + L"capture.txt";
  DeleteFileW(capture.c_str());
  std::wstring project;
  ASSERT_TRUE(SaveToneProject(work, &project)) << "the tone project was not saved";
  StoreReset reset;
  CaptureNamed named(capture);  // the device's driver writes there until the journey ends
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, Quoted(project), kTimeCodeOut, &sheet);
    ASSERT_NE(page, nullptr) << "no Sync page; " << program.Failure();
    HWND port = GetDlgItem(page, kTimeCodeOut), rate = GetDlgItem(page, kTimeCodeOutRate);
    EXPECT_FALSE(IsWindowEnabled(rate)) << "no frame rate without a port";
    ASSERT_STEP(ChooseListItemWithKeys(program, port, kLoopbackDevice), program) << "the port list lacks the device";
    ASSERT_STEP(program.WaitUntil([&] { return IsWindowEnabled(rate) != FALSE; }), program);
    ASSERT_STEP(ChooseListItemWithKeys(program, rate, kRate25), program);
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    // OK stored the choice at once (once the sheet has gone).
    program.WaitUntil([&] { return StoredText(L"10327") == kLoopbackDevice; });
    EXPECT_EQ(StoredText(L"10327"), kLoopbackDevice);
    EXPECT_EQ(StoredNumber(L"10328"), 3);
    program.AllowBoxes(false);

    // The generator has its port: Options > Timecode > Generate MIDI Timecode, then play.
    ASSERT_STEP(program.WaitUntil([&] { return FileExists(capture); }), program) << "the device was not opened";
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_GENERATE_MTC, 0), 0);
    program.PressKeys({VK_SPACE});
    // The transport stops by itself after the project: a full frame at the start and one at the stop.
    ASSERT_STEP(program.WaitUntil([&] { return CountOf(ReadCapture(capture), 0xF0) >= 2; }), program);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  std::vector<long long> quarters;
  for (const Received& r : ReadCapture(capture))
    if (r.bytes[0] == 0xF1) quarters.push_back(r.micros);
  ASSERT_GE(quarters.size(), 200u) << "fewer quarter frames than two seconds of 25 fps";
  const double seconds = double(quarters.back() - quarters.front()) / 1e6;
  const double perSecond = double(quarters.size() - 1) / seconds;
  printf("time code: %zu quarter frames over %.3f s, %.2f a second\n", quarters.size(), seconds, perSecond);
  EXPECT_NEAR(perSecond, double(kQuarterFramesPerSecond25), 1.0);

  // Started again, the page shows the stored choice.
  CheckAfterRestart(kTimeCodeOut, [](HWND page) {
    EXPECT_EQ(Selected(GetDlgItem(page, kTimeCodeOut)), kLoopbackDevice);
    EXPECT_EQ(Selected(GetDlgItem(page, kTimeCodeOutRate)), kRate25);
  });
}

TEST(DevicePagesJourney, AudioDevicePageShowsTheStoredOffsetAndKeepsTheChosenModel) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  StoreReset reset;
  StoreNumber(L"10441", 0);         // no automatic latency: the offset is the user's
  StoreTime(L"10442", 100000);      // 10 ms
  StoreNumber(L"10115", 48000);     // the new project's rate
  std::wstring offsetShown;
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kDriverModel, &sheet);
    ASSERT_NE(page, nullptr) << "no Audio device page; " << program.Failure();
    offsetShown = WindowText(GetDlgItem(page, kOffsetText));
    EXPECT_EQ(IsDlgButtonChecked(page, kAutoLatency), 0u);
    HWND models = GetDlgItem(page, kDriverModel);
    EXPECT_GE(SendMessageW(models, CB_GETCOUNT, 0, 0), 2) << "the system's wave devices and the silent output";
    ASSERT_STEP(ChooseListItemWithKeys(program, models, kSilentModel), program);
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    program.WaitUntil([&] { return StoredNumber(L"10480") == 1; });
    EXPECT_EQ(StoredNumber(L"10480"), 1);
    EXPECT_EQ(StoredText(L"10481"), kSilentModel);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  // The offset shows in samples at the new project's 48 kHz and as 10 ms.
  EXPECT_EQ(offsetShown, L"480 (10 ms)");

  CheckAfterRestart(kDriverModel, [](HWND page) { EXPECT_EQ(Selected(GetDlgItem(page, kDriverModel)), kSilentModel); });
}

// Stored device settings the machine cannot have: a driver model kind out of
// range is the default model (the system's wave devices), a stored playback
// port the model lacks shows the model's first port. The program starts and
// ends as usual.
TEST(DevicePagesJourney, AStoredModelOutOfRangeAndAVanishedPortShowTheDefaults) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  constexpr int kFrontPort = 1852;
  struct Case {
    const char* what;
    DWORD model;
    const wchar_t* modelName;
    const wchar_t* shownModel;
    const wchar_t* shownPort;  // null: not looked at
  };
  const Case cases[] = {{"model kind 99", 99, L"Gone model", L"Windows wave devices", nullptr},
                        {"a vanished port of the silent model", 1, kSilentModel, kSilentModel, L"Silent output"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreReset reset;
    StoreNumber(L"10480", c.model);
    StoreText(L"10481", c.modelName);
    StoreNumber(L"10524", 7);
    StoreText(L"10525", L"Vanished port");
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kDriverModel, &sheet);
    ASSERT_NE(page, nullptr) << "no Audio device page; " << program.Failure();
    EXPECT_EQ(Selected(GetDlgItem(page, kDriverModel)), c.shownModel);
    if (c.shownPort) EXPECT_EQ(Selected(GetDlgItem(page, kFrontPort)), c.shownPort);
    ASSERT_STEP(CloseSheet(program, sheet, IDCANCEL), program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

// The External control page: the test driver's device class is offered (its
// view class, which loads on its own, is not), and a smoothness typed with
// the keys is kept in tenths.
TEST(DevicePagesJourney, ExternalControlPageKeepsATypedSmoothnessInTenths) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  StoreReset reset;
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kSmoothAutomation, &sheet);
    ASSERT_NE(page, nullptr) << "no External control page; " << program.Failure();
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, kAvailableDevices)));
    EXPECT_EQ(ComboItems(GetDlgItem(page, kAvailableDevices)), (std::vector<std::wstring>{kMidiFaderDevice, kRecordingDevice, kSingleDevice}));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, kAddDevice)));
    HWND edit = GetDlgItem(page, kMotionSmoothness);
    TypeInto(program, edit, {'1', '2', VK_OEM_PERIOD, '3', '4'});
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(edit) == L"12.3"; }), program) << "shown as kept once left: " << DevicePagesJourneyNarrow(WindowText(edit));
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    program.WaitUntil([&] { return StoredNumber(L"10824") >= 0; });
    const DWORD bits = static_cast<DWORD>(StoredNumber(L"10824"));
    float kept = 0;
    memcpy(&kept, &bits, sizeof kept);
    EXPECT_FLOAT_EQ(kept, 12.3f);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  CheckAfterRestart(kSmoothAutomation, [](HWND page) { EXPECT_EQ(WindowText(GetDlgItem(page, kMotionSmoothness)), L"12.3"); });
}

// The lines the test driver's device wrote so far.
std::vector<std::string> DeviceLines(const std::wstring& path) {
  std::vector<std::string> lines;
  std::ifstream in(path.c_str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t CountStarting(const std::vector<std::string>& lines, const std::string& start, size_t from = 0) {
  size_t n = 0;
  for (size_t i = from; i < lines.size(); ++i) n += lines[i].compare(0, start.size(), start) == 0 ? 1 : 0;
  return n;
}

// The device's log, the text it starts with and the setting it keeps.
class DeviceEnvironment {
 public:
  DeviceEnvironment(const std::wstring& log, const wchar_t* state, const wchar_t* setting) {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str());
    SetEnvironmentVariableW(L"TAVRO_SURFACE_DEVICE_STATE", state);
    SetEnvironmentVariableW(L"TAVRO_SURFACE_DEVICE_SETTING", setting);
  }
  ~DeviceEnvironment() {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr);
    SetEnvironmentVariableW(L"TAVRO_SURFACE_DEVICE_STATE", nullptr);
    SetEnvironmentVariableW(L"TAVRO_SURFACE_DEVICE_SETTING", nullptr);
  }
};

// The driver messages the device logs: its host opened, switched on, switched off.
constexpr char kHostOpened[] = "message C4237101 1 ", kSwitchedOn[] = "message F7C25659 2 ",
               kSwitchedOff[] = "message F7C25659 0 ";

// Options > External Control with the keys: Alt+O, then its mnemonic.
void SwitchDevices(RunningProgram& program) {
  program.PressKeys({VK_MENU, 'O'});
  TapKeys({'X'});
}

// A device added on the External control page with the mouse is made at once
// and hears its host open; its row's Configure shows the driver's own page in
// a dialog whose OK applies it. It stays off until Options > External Control
// switches it on. The next session makes it again from the stored slot, hands
// it the text it saved at exit and switches it on by itself, as it was left;
// switched off there, the session after starts with it off. A setting the
// device keeps through the host services is there for it in the next session.
TEST(DevicePagesJourney, ADeviceAddedOnTheExternalControlPageIsSwitchedOnFromTheOptionsMenuAndStaysOnWithWhatItKept) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  StoreReset reset;
  const std::wstring work = WorkFolder(L"external control device");
  const std::wstring deviceLog = work + L"driver-device.txt";
  RegDeleteTreeW(HKEY_CURRENT_USER, kSurfaceStateKey);  // no state saved by an earlier run
  size_t firstSession = 0;
  {
    DeviceEnvironment environment(work + L"driver", L"kept across sessions", L"bank 3");
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kAddDevice, &sheet);
    ASSERT_NE(page, nullptr) << "no External control page; " << program.Failure();
    ASSERT_EQ(Selected(GetDlgItem(page, kAvailableDevices)), kMidiFaderDevice);
    ASSERT_STEP(ChooseListItemWithKeys(program, GetDlgItem(page, kAvailableDevices), kRecordingDevice), program);
    ClickButton(program, page, kAddDevice);
    ASSERT_STEP(program.WaitUntil([&] { return SendDlgItemMessageW(page, kDeviceList, LVM_GETITEMCOUNT, 0, 0) == 1; }),
                program) << "the device in the list";
    ASSERT_STEP(program.WaitUntil([&] { return CountStarting(DeviceLines(deviceLog), kHostOpened) > 0; }), program);
    // Its configuration: right-click its row, Configure; the driver's page in
    // its dialog, which Enter (OK) applies and closes.
    HWND list = GetDlgItem(page, kDeviceList);
    RECT header{};
    GetWindowRect(FindWindowExW(list, nullptr, L"SysHeader32", nullptr), &header);
    program.RightClick(list, {12, header.bottom - header.top + 6});
    // The keys once the row's menu is up (a loaded machine may take a while to show it).
    ASSERT_STEP(program.WaitUntil([] { return FindWindowW(L"#32768", nullptr) != nullptr; }), program)
        << "no menu on the device's row";
    TapKeys({VK_DOWN, VK_RETURN});
    HWND configure = nullptr;
    ASSERT_STEP(program.WaitUntil([&] {
      configure = program.FindOwnWindow(kDeviceConfiguration);
      return configure && IsWindowVisible(configure) && FindWindowExW(configure, nullptr, kDevicePage, nullptr);
    }), program) << "the device's configuration dialog with the driver's page";
    RECT shown{};
    GetClientRect(FindWindowExW(configure, nullptr, kDevicePage, nullptr), &shown);
    EXPECT_EQ(shown.right, 200) << "the page at its own size";
    EXPECT_EQ(shown.bottom, 100);
    TapKeys({VK_RETURN});
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(configure); }), program) << "OK closes it";
    EXPECT_EQ(CountStarting(DeviceLines(deviceLog), "applied"), 1u) << "OK applied the page";
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    program.AllowBoxes(false);
    ASSERT_STEP(program.WaitUntil([&] { return StoredText(L"10762") == kRecordingDeviceClass; }), program)
        << "the device's driver in the first slot";
    EXPECT_EQ(CountStarting(DeviceLines(deviceLog), kSwitchedOn), 0u) << "off until switched on";
    EXPECT_EQ(CountStarting(DeviceLines(deviceLog), kHostOpened), 1u) << "OK keeps the device as it was configured";
    SwitchDevices(program);
    ASSERT_STEP(program.WaitUntil([&] { return CountStarting(DeviceLines(deviceLog), kSwitchedOn) == 1; }), program);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    const std::vector<std::string> lines = DeviceLines(deviceLog);
    firstSession = lines.size();
    EXPECT_EQ(CountStarting(lines, "saved kept across sessions"), 1u);
  }
  EXPECT_EQ(StoredNumber(L"10768"), 0xFFFFFFFFLL) << "the devices were on at exit";
  {
    DeviceEnvironment environment(work + L"driver", L"", nullptr);
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"")) << program.Failure();
    ASSERT_STEP(program.WaitUntil([&] { return CountStarting(DeviceLines(deviceLog), kSwitchedOn, firstSession) == 1; }),
                program) << "on again by itself";
    std::vector<std::string> lines = DeviceLines(deviceLog);
    const auto loaded = std::find(lines.begin() + static_cast<std::ptrdiff_t>(firstSession), lines.end(),
                                  "loaded kept across sessions");
    ASSERT_NE(loaded, lines.end()) << "its text back";
    const auto on = std::find_if(lines.begin() + static_cast<std::ptrdiff_t>(firstSession), lines.end(),
                                 [](const std::string& l) { return l.rfind(kSwitchedOn, 0) == 0; });
    EXPECT_LT(loaded, on) << "given its text before it is switched on";
    EXPECT_NE(std::find(lines.begin() + static_cast<std::ptrdiff_t>(firstSession), lines.end(), "setting bank 3"),
              lines.end()) << "the setting it kept through the host";
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    SwitchDevices(program);
    ASSERT_STEP(program.WaitUntil([&] { return CountStarting(DeviceLines(deviceLog), kSwitchedOff, firstSession) == 1; }),
                program) << "switched off from the menu";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  // Off is the default, which the store leaves out.
  EXPECT_LE(StoredNumber(L"10768"), 0) << "the devices were off at exit";
  RegDeleteTreeW(HKEY_CURRENT_USER, kSurfaceStateKey);
}

int DeviceRows(HWND page) { return static_cast<int>(SendDlgItemMessageW(page, kDeviceList, LVM_GETITEMCOUNT, 0, 0)); }

// The driver chosen in the available box with the keys and added with the
// mouse; false when the list did not grow.
bool AddDevice(RunningProgram& program, HWND page, const wchar_t* driver) {
  const int before = DeviceRows(page);
  if (!ChooseListItemWithKeys(program, GetDlgItem(page, kAvailableDevices), driver)) return false;
  ClickButton(program, page, kAddDevice);
  return program.WaitUntil([&] { return DeviceRows(page) == before + 1; });
}

// A device's row right-clicked and Remove (the menu's second entry) taken
// with the keys; false when the list did not shrink.
bool RemoveDeviceRow(RunningProgram& program, HWND page, int row) {
  HWND list = GetDlgItem(page, kDeviceList);
  RECT bounds{};
  if (!program.AskRect(list, LVM_GETITEMRECT, WPARAM(row), &bounds)) return false;
  const int before = DeviceRows(page);
  program.RightClick(list, {bounds.left + 12, (bounds.top + bounds.bottom) / 2});
  if (!program.WaitUntil([] { return FindWindowW(L"#32768", nullptr) != nullptr; })) return false;
  TapKeys({VK_DOWN, VK_DOWN, VK_RETURN});
  return program.WaitUntil([&] { return DeviceRows(page) == before - 1; });
}

// Three devices added on the External control page (two of one driver, the
// third of a driver that allows one device at a time, which leaves the
// available box while its device is there); removing the second with its
// row's menu moves the third into the second slot and empties the third at
// OK. The next session makes the two devices again and still does not offer
// the single driver; removing its device there offers it again.
TEST(DevicePagesJourney, RemovingTheSecondOfThreeDevicesMovesTheThirdUpAndASingleDriverIsOfferedOnlyWithoutItsDevice) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  StoreReset reset;
  RegDeleteTreeW(HKEY_CURRENT_USER, kSurfaceStateKey);
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kAddDevice, &sheet);
    ASSERT_NE(page, nullptr) << "no External control page; " << program.Failure();
    HWND available = GetDlgItem(page, kAvailableDevices);
    ASSERT_EQ(ComboItems(available), (std::vector<std::wstring>{kMidiFaderDevice, kRecordingDevice, kSingleDevice}));
    ASSERT_STEP(AddDevice(program, page, kRecordingDevice), program) << "first device";
    ASSERT_STEP(AddDevice(program, page, kRecordingDevice), program) << "second device";
    ASSERT_STEP(AddDevice(program, page, kSingleDevice), program) << "third device";
    EXPECT_EQ(ComboItems(available), (std::vector<std::wstring>{kMidiFaderDevice, kRecordingDevice})) << "the single driver has its device";
    ASSERT_STEP(RemoveDeviceRow(program, page, 1), program) << "the second device removed";
    EXPECT_EQ(ComboItems(available), (std::vector<std::wstring>{kMidiFaderDevice, kRecordingDevice})) << "its device is still there";
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    ASSERT_STEP(program.WaitUntil([&] { return StoredText(L"10763") == kSingleDeviceClass; }), program)
        << "the third device's driver in the second slot: " << DevicePagesJourneyNarrow(StoredText(L"10763"));
    EXPECT_EQ(StoredText(L"10762"), kRecordingDeviceClass);
    const std::wstring third = StoredText(L"10764");
    EXPECT_TRUE(third.empty() || third == kNoDeviceClass) << "the third slot empty: " << DevicePagesJourneyNarrow(third);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  RunningProgram again;
  HWND sheet = nullptr;
  HWND page = StartOnPage(again, L"", kAddDevice, &sheet);
  ASSERT_NE(page, nullptr) << again.Failure();
  EXPECT_EQ(DeviceRows(page), 2) << "both devices made again";
  HWND available = GetDlgItem(page, kAvailableDevices);
  EXPECT_EQ(ComboItems(available), (std::vector<std::wstring>{kMidiFaderDevice, kRecordingDevice}));
  ASSERT_STEP(RemoveDeviceRow(again, page, 1), again) << "the single driver's device removed";
  EXPECT_EQ(ComboItems(available), (std::vector<std::wstring>{kMidiFaderDevice, kRecordingDevice, kSingleDevice})) << "offered again";
  ASSERT_STEP(CloseSheet(again, sheet, IDCANCEL), again);
  again.AllowBoxes(false);
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
  EXPECT_EQ(StoredText(L"10763"), kSingleDeviceClass) << "Cancel keeps the stored devices";
  RegDeleteTreeW(HKEY_CURRENT_USER, kSurfaceStateKey);
}

// The MIDI page on this machine: the test prefix's MIDI device is the one
// port of each list, switched off as nothing stored says otherwise. The Audio page: a peak level typed as
// -3.0 dB is kept as its gain.
TEST(DevicePagesJourney, MidiPageListsTheDeviceAndTheAudioPagesTypedPeak) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  StoreReset reset;
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kMidiOutputs, &sheet);
    ASSERT_NE(page, nullptr) << "no MIDI page; " << program.Failure();
    for (int id : {kMidiOutputs, kMidiInputs}) {
      HWND list = GetDlgItem(page, id);
      ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1);
      EXPECT_TRUE(IsWindowEnabled(list));
      EXPECT_FALSE(ListView_GetCheckState(list, 0)) << id;
    }
    page = GoToPage(program, sheet, kPeakLevel);
    ASSERT_NE(page, nullptr) << "no Audio page";
    HWND edit = GetDlgItem(page, kPeakLevel);
    TypeInto(program, edit, {VK_OEM_MINUS, '3', VK_OEM_PERIOD, '0'});
    ASSERT_STEP(program.WaitUntil([&] { return GetFocus() != edit && WindowText(edit) == L"-3.0"; }), program)
        << DevicePagesJourneyNarrow(WindowText(edit));
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    program.WaitUntil([&] { return StoredNumber(L"10142") != -1; });
    const long long bits = StoredNumber(L"10142");
    double gain = 0;
    memcpy(&gain, &bits, sizeof gain);
    EXPECT_NEAR(gain, 0.708, 0.0005);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  CheckAfterRestart(kPeakLevel, [](HWND page) { EXPECT_EQ(WindowText(GetDlgItem(page, kPeakLevel)), L"-3.0"); });
}

// A stored peak level that is no whole tenth of a dB: the Audio page shows
// it in the tenths the mixer and the control surfaces show for that gain
// (toward zero), and OK keeps the stored gain as it was.
TEST(DevicePagesJourney, AStoredPeakBetweenTenthsShowsTheTenthsEveryLevelShows) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const struct {
    double gain;
    const wchar_t* shown;
  } cases[] = {{0.3, L"-10.4"}, {0.4, L"-7.9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gain);
    StoreReset reset;
    long long bits = 0;
    memcpy(&bits, &c.gain, sizeof bits);
    StoreTime(L"10142", bits);
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kPeakLevel, &sheet);
    ASSERT_NE(page, nullptr) << "no Audio page; " << program.Failure();
    EXPECT_EQ(WindowText(GetDlgItem(page, kPeakLevel)), c.shown);
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    EXPECT_EQ(StoredNumber(L"10142"), bits) << "showing the level changed it";
  }
}

// The Display page: the first track colour picked in the colour picker with
// the keys, the icon saturation slid with the keys; OK stores the standard
// colour set (metric 11103) and the level (metric 11223, in thousandths)
// at once, and the program started again shows both.
TEST(DevicePagesJourney, DisplayPageStoresAPickedTrackColourAndTheIconSaturation) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  StoreReset reset;
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kSaturation, &sheet);
    ASSERT_NE(page, nullptr) << "no Display page; " << program.Failure();
    ASSERT_STEP(PickPureRed(program, page, kTrackColour, L"Track Color"), program);

    HWND bar = GetDlgItem(page, kSaturation);
    // Alt and the label's letter give the bar the keys; Home, then Right 37 times.
    TapKeys({'U'}, VK_MENU);
    TapKeys({VK_HOME});
    ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(bar, TBM_GETPOS, 0, 0) == 0; }), program);
    TapKeys(std::vector<WORD>(37, VK_RIGHT));
    HWND label = GetDlgItem(page, kSaturationLabel);
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(label) == L"37 %"; }), program) << DevicePagesJourneyNarrow(WindowText(label));
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);

    ASSERT_STEP(program.WaitUntil([&] { return StoredNumber(L"11223") == 370; }), program) << StoredNumber(L"11223");
    const std::vector<BYTE> set = DevicePagesJourneyStoredBytes(L"11103");
    ASSERT_EQ(set.size(), 248u);
    DWORD first = 0;
    memcpy(&first, set.data() + kFirstTrackColourByte, sizeof first);
    EXPECT_EQ(first, 0x000000FFu) << std::hex << first;
    EXPECT_TRUE(DevicePagesJourneyStoredBytes(L"11104").empty()) << "the program scheme's set was not changed";
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(L"11223"), 370) << "the exit kept the level";
  CheckAfterRestart(kSaturation, [](HWND page) {
    EXPECT_EQ(WindowText(GetDlgItem(page, kSaturationLabel)), L"37 %");
    EXPECT_EQ(SendMessageW(GetDlgItem(page, kSaturation), TBM_GETPOS, 0, 0), 37);
  });
  const std::vector<BYTE> set = DevicePagesJourneyStoredBytes(L"11103");
  ASSERT_EQ(set.size(), 248u) << "the set was dropped after the restart";
}

// Under either scheme (the program's own switched on in the store before
// the start, or the standard colours) the Display page edits that scheme's
// set: the first track colour picked as pure red, OK, and the open file's
// track (the first colour) shows it in its number box and waveform at once;
// that scheme's set is stored (11104 or 11103), the other is untouched.
TEST(DevicePagesJourney, APickedTrackColourRepaintsTheOpenTrackUnderEitherScheme) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  struct Case {
    const char* name;
    bool programScheme;
    const wchar_t* storedSet;
    const wchar_t* otherSet;
  };
  const Case cases[] = {
      {"the program's scheme", true, L"11104", L"11103"},
      {"the standard colours", false, L"11103", L"11104"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreReset reset;
    if (c.programScheme) StoreNumber(L"11051", 1);  // "Use Tavro Color Scheme"
    RunningProgram program;
    ASSERT_STEP(program.StartIdle(Quoted(MediaFolder() + L"tone.wav")),
                program);
    const uint32_t red = Rgb(255, 0, 0);
    Picture before, after;
    ASSERT_STEP(SettledFramePicture(program, &before), program);
    HWND sheet = OpenPreferences(program);
    ASSERT_NE(sheet, nullptr) << "no Preferences sheet; " << program.Failure();
    HWND page = GoToPage(program, sheet, kTrackColour);
    ASSERT_NE(page, nullptr) << "no Display page; " << program.Failure();
    ASSERT_STEP(PickPureRed(program, page, kTrackColour, L"Track Color"), program);
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    ASSERT_STEP(SettledFramePicture(program, &after), program);
    // The number box alone is some tens of pixels; the waveform adds more.
    constexpr size_t kRepainted = 50;
    EXPECT_GT(after.Count(red), before.Count(red) + kRepainted)
        << before.Count(red) << " red pixels before, " << after.Count(red) << " after; " << Differences(before, after);
    const std::vector<BYTE> set = DevicePagesJourneyStoredBytes(c.storedSet);
    ASSERT_EQ(set.size(), 248u) << "the scheme's set was not stored";
    DWORD first = 0;
    memcpy(&first, set.data() + kFirstTrackColourByte, sizeof first);
    EXPECT_EQ(first, 0x000000FFu) << std::hex << first;
    EXPECT_TRUE(DevicePagesJourneyStoredBytes(c.otherSet).empty()) << "the other scheme's set was changed";
    program.AllowBoxes(false);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

// The volume envelope's colour picked on the Display page: the open track's
// volume line (Shift+V) turns red at OK, and the next run draws it red from
// the stored set without the page.
TEST(DevicePagesJourney, APickedVolumeEnvelopeColourRedrawsTheLineAndIsKept) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  constexpr int kEnvelopeColour = 1936;
  constexpr wchar_t kTrackViewClass[] = L"UlvoFerrantInc_TrackView";
  constexpr size_t kLinePixels = 100;  // the line across the event, some hundreds of pixels
  const uint32_t red = Rgb(255, 0, 0);
  StoreReset reset;
  // The tone opened, its track given the keys and a volume envelope.
  auto openWithVolumeLine = [&](RunningProgram& program) {
    if (!program.StartIdle(Quoted(MediaFolder() + L"tone.wav")))
      return false;
    HWND strip = program.FindChild(kTrackViewClass);
    program.PressKeys({VK_MENU, '0'});
    if (!strip || !program.WaitUntil([&] { return program.FocusWindow() == strip; })) return false;
    program.PressKeys({VK_TAB});
    program.PressKeys({VK_HOME});
    program.PressKeys({VK_SHIFT, 'V'});
    return true;
  };
  auto close = [](RunningProgram& program) {
    program.AllowBoxes(false);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  };
  {
    RunningProgram program;
    ASSERT_STEP(openWithVolumeLine(program), program);
    Picture before, after;
    ASSERT_STEP(SettledFramePicture(program, &before), program);
    HWND sheet = OpenPreferences(program);
    ASSERT_NE(sheet, nullptr) << "no Preferences sheet; " << program.Failure();
    HWND page = GoToPage(program, sheet, kEnvelopeColour);
    ASSERT_NE(page, nullptr) << "no Display page; " << program.Failure();
    // The envelope list opens on its first kind, the volume.
    EXPECT_EQ(SendDlgItemMessageW(page, 1852, CB_GETCURSEL, 0, 0), 0);
    ASSERT_STEP(PickPureRed(program, page, kEnvelopeColour, L"Envelope Color"), program);
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    ASSERT_STEP(SettledFramePicture(program, &after), program);
    EXPECT_GT(after.Count(red), before.Count(red) + kLinePixels)
        << before.Count(red) << " red pixels before, " << after.Count(red) << " after; " << Differences(before, after);
    close(program);
  }
  const std::vector<BYTE> set = DevicePagesJourneyStoredBytes(L"11103");
  ASSERT_EQ(set.size(), 248u) << "the standard colours' set was not stored";
  DWORD volume = 0;
  memcpy(&volume, set.data(), sizeof volume);
  EXPECT_EQ(volume, 0x000000FFu) << std::hex << volume;
  {
    RunningProgram again;
    Picture without, with;
    ASSERT_TRUE(again.Start(Quoted(MediaFolder() + L"tone.wav")) && again.WaitForStatus(L"Idle")) << again.Failure();
    ASSERT_STEP(SettledFramePicture(again, &without), again);
    close(again);
    RunningProgram program;
    ASSERT_STEP(openWithVolumeLine(program), program);
    ASSERT_STEP(SettledFramePicture(program, &with), program);
    EXPECT_GT(with.Count(red), without.Count(red) + kLinePixels)
        << without.Count(red) << " red pixels without the line, " << with.Count(red) << " with it";
    close(program);
  }
}

// Both stored colour sets name another first track colour: the open file's
// track draws the one of the scheme the program starts under (the program's
// own switched on in the store, or the standard colours) and none of the
// other's.
TEST(DevicePagesJourney, TheOpenTrackDrawsTheStoredSetOfTheSchemeItStartsUnder) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  // A stored set (colours as the store keeps them, red in the low byte):
  // every envelope colour a reference to the window text colour, the volume
  // colour and the eight track colours as built in, the first one given.
  auto storedSet = [](uint32_t volume, uint32_t firstTrack) {
    constexpr uint32_t kWindowText = 0x04000008;  // a reference to UI colour slot 8
    const uint32_t tracks[8] = {firstTrack, RGB(0x7C, 0x34, 0x41), RGB(0x59, 0x9C, 0xA8), RGB(0x5D, 0x41, 0x81),
                                RGB(0x33, 0x89, 0x7C), RGB(0x7C, 0x76, 0x34), RGB(0x41, 0x5E, 0x81), RGB(0x59, 0xA8, 0x69)};
    std::vector<uint32_t> words(62, 0);
    for (int i = 0; i < 49; ++i) words[i] = kWindowText;
    words[0] = volume;
    for (int i = 0; i < 8; ++i) words[kFirstTrackColourByte / 4 + i] = tracks[i];
    return words;
  };
  const uint32_t red = Rgb(255, 0, 0), green = Rgb(0, 255, 0);
  struct Case {
    const char* name;
    bool programScheme;
  };
  const Case cases[] = {{"the program's scheme", true}, {"the standard colours", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreReset reset;
    // The running scheme's set gives red, the other green.
    const uint32_t storedRed = RGB(255, 0, 0), storedGreen = RGB(0, 255, 0);
    const std::vector<uint32_t> standard = storedSet(RGB(0x7F, 0x7F, 0xFF), c.programScheme ? storedGreen : storedRed);
    const std::vector<uint32_t> custom = storedSet(RGB(0x0F, 0x00, 0x9B), c.programScheme ? storedRed : storedGreen);
    StoreBytes(L"11103", standard.data(), standard.size() * 4);
    StoreBytes(L"11104", custom.data(), custom.size() * 4);
    if (c.programScheme) StoreNumber(L"11051", 1);  // "Use Tavro Color Scheme"
    RunningProgram program;
    ASSERT_STEP(program.StartIdle(Quoted(MediaFolder() + L"tone.wav")),
                program);
    Picture shown;
    ASSERT_STEP(SettledFramePicture(program, &shown), program);
    // The number box alone is some tens of pixels; the waveform adds more.
    constexpr size_t kDrawn = 50;
    EXPECT_GT(shown.Count(red), kDrawn) << shown.Count(red) << " pixels in the running scheme's track colour";
    EXPECT_EQ(shown.Count(green), 0u) << "the other scheme's track colour was drawn";
    program.AllowBoxes(false);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

// A skins file whose main button glyphs are all pure red squares (a 24-bit
// bitmap of 128 cells of 16 by 16), in the folder given; its path.
std::wstring WriteRedGlyphsSkinsFile(const std::wstring& folder) {
  const std::wstring skins = folder + L"skins.ini";
  if (!WriteSolidBitmap(folder + L"red.bmp", 16 * 128, 16, 0xFF0000) ||
      !WriteBytes(skins, "[Colors]\r\n[Icons]\r\nMainButtonGlyphs=red.bmp\r\n"))
    return L"";
  return skins;
}

// How many pixels of a picture show a colour rather than a grey.
size_t ColouredPixels(const Picture& picture) {
  constexpr int kChroma = 24;
  size_t count = 0;
  for (uint32_t p : picture.pixels) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (std::max({r, g, b}) - std::min({r, g, b}) > kChroma) ++count;
  }
  return count;
}

// The program started on tone.wav with the skins file of that path in use;
// the open track's view, or null.
HWND StartOnToneWithSkinsFile(RunningProgram& program, const std::wstring& skins) {
  StoreNumber(L"11379", 1);  // "Use Skins File"
  StoreText(L"11058", skins);
  if (!program.StartIdle(Quoted(MediaFolder() + L"tone.wav")))
    return nullptr;
  return program.FindChild(L"UlvoFerrantInc_TrackView");
}

// The Display page's icon saturation slid to 0 with the keys, then the sheet
// closed with the button given.
bool SlideSaturationToZero(RunningProgram& program, int button) {
  HWND sheet = OpenPreferences(program);
  HWND page = sheet ? GoToPage(program, sheet, kSaturation) : nullptr;
  if (!page) return false;
  HWND bar = GetDlgItem(page, kSaturation);
  TapKeys({'U'}, VK_MENU);
  TapKeys({VK_HOME});
  if (!program.WaitUntil([&] { return WindowText(GetDlgItem(page, kSaturationLabel)) == L"0 %"; })) return false;
  return SendMessageW(bar, TBM_GETPOS, 0, 0) == 0 && CloseSheet(program, sheet, button);
}

// Under the program's colour scheme (the standard colours draw the icons as
// they are) and a skins file giving red toolbar icons, the icon saturation
// slid to 0 with the keys on the Display page: Cancel leaves the open
// track's view as it was, pixel for pixel; OK reloads the skin's images and
// the track view repaints its toolbar with grey icons where there was red.
TEST(DevicePagesJourney, IconSaturationZeroGreysTheTrackViewAtOkAndCancelLeavesIt) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  StoreReset reset;
  StoreNumber(L"11051", 1);  // "Use Tavro Color Scheme": the icons take the level under it
  const std::wstring skins = WriteRedGlyphsSkinsFile(WorkFolder(L"iconsaturation"));
  ASSERT_FALSE(skins.empty());
  RunningProgram program;
  HWND view = StartOnToneWithSkinsFile(program, skins);
  ASSERT_NE(view, nullptr) << program.Failure();
  auto settled = [&](Picture* picture) { return SettledWindowPicture(program, view, false, [](const Picture&) { return true; }, picture); };
  auto slideToZero = [&](int button) { return SlideSaturationToZero(program, button); };
  Picture before, afterCancel, afterOk;
  ASSERT_STEP(settled(&before), program);
  const size_t coloured = ColouredPixels(before);
  ASSERT_STEP(slideToZero(IDCANCEL), program);
  ASSERT_STEP(settled(&afterCancel), program);
  EXPECT_TRUE(afterCancel == before) << "Cancel changed the view: " << Differences(before, afterCancel);
  EXPECT_EQ(StoredNumber(L"11223"), -1) << "Cancel stored the level";

  ASSERT_STEP(slideToZero(IDOK), program);
  // At least four of the toolbar's 16 by 16 icons turn grey.
  constexpr size_t kGreyedIcons = 4 * 16 * 16;
  ASSERT_STEP(ReadWindowUntil(program, view, [&](const Picture& p) { return ColouredPixels(p) + kGreyedIcons <= coloured; },
                              &afterOk),
              program)
      << coloured << " coloured pixels before, " << ColouredPixels(afterOk) << " after; " << Differences(before, afterOk);
  ASSERT_STEP(settled(&afterOk), program);
  std::printf("[ NOTE     ] %zu coloured pixels at the start, %zu at saturation 0\n", coloured, ColouredPixels(afterOk));
  EXPECT_EQ(StoredNumber(L"11223"), 0);
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(skins.c_str());
  DeleteFileW((WorkFolder(L"iconsaturation") + L"red.bmp").c_str());
}

// A skins file whose track headers (plain and selected) are tiled from one
// picture of a single colour: while the program runs the picture is drawn
// over in another colour, and a new icon saturation taken at OK on the
// Display page reloads the skin's images: the open track's header repaints
// in the new picture's colour, none of the old one's left.
TEST(DevicePagesJourney, ANewIconSaturationRepaintsTheTrackHeadersFromTheReloadedSkin) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  constexpr uint32_t kFirst = 0x2080E0, kSecond = 0xE08020;
  const std::wstring folder = WorkFolder(L"headerskin");
  const std::wstring skins = folder + L"skins.ini", picture = folder + L"header.bmp";
  ASSERT_TRUE(WriteSolidBitmap(picture, 32, 32, kFirst));
  ASSERT_TRUE(WriteBytes(skins, "[Colors]\r\n[Icons]\r\nTrackHeader=header.bmp\r\nSelectedTrackHeader=header.bmp\r\n"));
  StoreReset reset;
  RunningProgram program;
  HWND view = StartOnToneWithSkinsFile(program, skins);
  ASSERT_NE(view, nullptr) << program.Failure();
  // A header of some hundreds of pixels' background at the least.
  constexpr size_t kHeaderPixels = 500;
  Picture before, after;
  ASSERT_STEP(ReadWindowUntil(program, view, [&](const Picture& p) { return p.Count(kFirst) > kHeaderPixels; }, &before),
              program)
      << before.Count(kFirst) << " pixels of the skin's header";
  EXPECT_EQ(before.Count(kSecond), 0u);
  ASSERT_TRUE(WriteSolidBitmap(picture, 32, 32, kSecond));

  ASSERT_STEP(SlideSaturationToZero(program, IDOK), program);
  ASSERT_STEP(ReadWindowUntil(program, view, [&](const Picture& p) { return p.Count(kFirst) == 0 && p.Count(kSecond) > kHeaderPixels; },
                              &after),
              program)
      << before.Count(kFirst) << " pixels of the first picture before, " << after.Count(kFirst) << " and "
      << after.Count(kSecond) << " of the second after";
  std::printf("[ NOTE     ] header pixels: %zu of the first picture, then %zu of the second\n", before.Count(kFirst),
              after.Count(kSecond));
  EXPECT_EQ(StoredNumber(L"11223"), 0);
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(skins.c_str());
  DeleteFileW(picture.c_str());
}

// The pages' help: F1 on a control of the Display page and a click on the
// sheet's Help button on the Editing page name each page's topic in the
// status bar (there is no help viewer); the sheet stays open.
TEST(DevicePagesJourney, F1AndTheHelpButtonNameThePagesHelpTopic) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  RunningProgram program;
  HWND sheet = nullptr;
  HWND page = StartOnPage(program, L"", kSaturation, &sheet);
  ASSERT_NE(page, nullptr) << "no Display page; " << program.Failure();
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  HWND saturation = GetDlgItem(page, kSaturation);
  RECT r{};
  GetClientRect(saturation, &r);
  program.Click(saturation, {r.right / 2, r.bottom / 2});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == saturation; }), program);
  TapKeys({VK_F1});
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(bar).rfind(L"Help topic 99037", 0) == 0; }), program)
      << DevicePagesJourneyNarrow(WindowText(bar));
  page = GoToPage(program, sheet, kStillEdit);
  ASSERT_NE(page, nullptr) << "no Editing page; " << program.Failure();
  ClickButton(program, sheet, IDHELP);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(bar).rfind(L"Help topic 99036", 0) == 0; }), program)
      << DevicePagesJourneyNarrow(WindowText(bar));
  EXPECT_TRUE(IsWindow(sheet));
  ASSERT_STEP(CloseSheet(program, sheet, IDCANCEL), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The CD Settings page: the strict Red Book verification (on for a new
// user) clicked off and OK stores 10698 = 0; the program started again shows
// it off, and Default All with OK turns it on again, forgets the recorder
// remembered from an earlier burn (10491, 10492) and its speed (10489),
// and leaves the Editing page's CD gap (10600) and the extraction's
// no-question switch (10509) as they were.
TEST(DevicePagesJourney, CdSettingsPageKeepsTheVerificationSwitchAndDefaultAllForgetsTheRecorder) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  StoreReset reset;
  StoreNumber(L"10489", 8);
  StoreNumber(L"10600", 300);
  StoreNumber(L"10509", 1);
  StoreText(L"10491", L"Image Recorder");
  StoreText(L"10492", L"C:\\Image Recorder");
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kLegacyDiscDrivers, &sheet);
    ASSERT_NE(page, nullptr) << "no CD Settings page; " << program.Failure();
    HWND strict = GetDlgItem(page, kStrictRedBook);
    ASSERT_EQ(SendMessageW(strict, BM_GETCHECK, 0, 0), BST_CHECKED) << "on for a new user";
    ClickButton(program, page, kStrictRedBook);
    ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(strict, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }), program);
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    ASSERT_STEP(program.WaitUntil([&] { return StoredNumber(L"10698") == 0; }), program) << StoredNumber(L"10698");
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredText(L"10492"), L"C:\\Image Recorder") << "the page left the recorder alone";
  RunningProgram again;
  HWND sheet = nullptr;
  HWND page = StartOnPage(again, L"", kLegacyDiscDrivers, &sheet);
  ASSERT_NE(page, nullptr) << again.Failure();
  EXPECT_EQ(SendMessageW(GetDlgItem(page, kStrictRedBook), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(GetDlgItem(page, kLegacyDiscDrivers), BM_GETCHECK, 0, 0), BST_CHECKED);
  ClickButton(again, page, kCdDefaults);
  ASSERT_STEP(again.WaitUntil([&] { return SendMessageW(GetDlgItem(page, kStrictRedBook), BM_GETCHECK, 0, 0) == BST_CHECKED; }),
              again);
  ASSERT_STEP(CloseSheet(again, sheet, IDOK), again);
  // A value back at its default leaves the store (-1) or is stored as the default.
  auto isDefault = [](const wchar_t* name, long long value) {
    const long long stored = StoredNumber(name);
    return stored == -1 || stored == value;
  };
  ASSERT_STEP(again.WaitUntil([&] { return isDefault(L"10698", 1) && isDefault(L"10489", 0); }), again)
      << StoredNumber(L"10698") << " " << StoredNumber(L"10489");
  EXPECT_EQ(StoredText(L"10491"), L"");
  EXPECT_EQ(StoredText(L"10492"), L"");
  EXPECT_EQ(StoredNumber(L"10600"), 300) << "the Editing page's gap before an added CD track stays";
  EXPECT_EQ(StoredNumber(L"10509"), 1);
  again.AllowBoxes(false);
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

// The Editing page: 3 typed as the new still image length shows 3.000 and
// its frames at the new project's rate (the envelope fade's one frame in the
// singular), OK stores it (three seconds in
// 100-ns units); the still opened by the program started again lasts three
// seconds on the timeline.
TEST(DevicePagesJourney, EditingPageStillLengthIsTheLengthOfAStillOpenedLater) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  StoreReset reset;
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kStillEdit, &sheet);
    ASSERT_NE(page, nullptr) << "no Editing page; " << program.Failure();
    HWND edit = GetDlgItem(page, kStillEdit), frames = GetDlgItem(page, kStillFrames);
    TypeInto(program, edit, {'3'});
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(edit) == L"3.000"; }), program) << DevicePagesJourneyNarrow(WindowText(edit));
    EXPECT_NE(WindowText(frames).find(L" frames at "), std::wstring::npos) << DevicePagesJourneyNarrow(WindowText(frames));
    // The envelope fade's 50 ms: one frame at the usual rates, and said so in the singular.
    const std::wstring fade = WindowText(GetDlgItem(page, kEnvelopeFadeFrames));
    const long fadeFrames = std::wcstol(fade.c_str(), nullptr, 10);
    EXPECT_NE(fade.find(fadeFrames == 1 ? L" frame at " : L" frames at "), std::wstring::npos) << DevicePagesJourneyNarrow(fade);
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    ASSERT_STEP(program.WaitUntil([&] { return StoredNumber(L"11303") == 30000000; }), program) << StoredNumber(L"11303");
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ProjectSeen project;
  ASSERT_NO_FATAL_FAILURE(project = ProjectOfFilesOpened({L"render_still.png"}, L"still length"));
  ASSERT_EQ(project.events.size(), 1u);
  EXPECT_EQ(project.events[0].trackType, QZTRACK_VIDEO);
  constexpr int64_t kSecond = 10000000, kFrameAt24 = kSecond / 24;
  EXPECT_LE(std::llabs(project.events[0].length - 3 * kSecond), kFrameAt24) << project.events[0].length;
}

// The Editing page's automatic overlap clicked on and OK stores 10450 = 1;
// the two files the program started again opens one after the other then
// overlap by the cut-to-overlap length (one second for a new user).
TEST(DevicePagesJourney, EditingPageOverlapMakesFilesOpenedTogetherOverlap) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  StoreReset reset;
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kOverlapAdded, &sheet);
    ASSERT_NE(page, nullptr) << "no Editing page; " << program.Failure();
    HWND box = GetDlgItem(page, kOverlapAdded);
    ASSERT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "off for a new user";
    ClickButton(program, page, kOverlapAdded);
    ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }), program);
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    ASSERT_STEP(program.WaitUntil([&] { return StoredNumber(L"10450") == 1; }), program) << StoredNumber(L"10450");
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ProjectSeen project;
  ASSERT_NO_FATAL_FAILURE(project = ProjectOfFilesOpened({L"tone.wav", L"tones48.wav"}, L"overlap added"));
  ASSERT_EQ(project.events.size(), 2u);
  const EventSeen& first = project.events[0].start <= project.events[1].start ? project.events[0] : project.events[1];
  const EventSeen& second = &first == &project.events[0] ? project.events[1] : project.events[0];
  // The add starts on the project's next frame boundary.
  constexpr int64_t kSecond = 10000000, kFrameAt24 = kSecond / 24;
  const int64_t overlapped = first.start + first.length - kSecond;
  EXPECT_TRUE(second.start >= overlapped && second.start < overlapped + kFrameAt24)
      << first.start << "+" << first.length << ", " << second.start;
}

// The Editing page's lists, switches and times as a user sets them: the
// fastest shuttle row and the inside placement of envelope fades picked from
// their lists, the audio exception to frame quantizing and the still
// cropping clicked on, a cursor preview of 1.5 s and an envelope fade of
// 250 ms typed. OK stores each in its unit (the preview and the fade as
// 100-ns counts); the program started again shows them all.
TEST(DevicePagesJourney, EditingPageListsSwitchesAndTimesAreKeptAfterARestart) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  StoreReset reset;
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kShuttleSpeed, &sheet);
    ASSERT_NE(page, nullptr) << "no Editing page; " << program.Failure();
    ASSERT_STEP(ChooseListItemWithKeys(program, GetDlgItem(page, kShuttleSpeed), L"Fast"), program);
    ASSERT_STEP(ChooseListItemWithKeys(program, GetDlgItem(page, kEnvelopeFadePlacement), L"Inside the selection"), program);
    for (int id : {kAudioOffFrames, kCropStills}) {
      HWND box = GetDlgItem(page, id);
      ASSERT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED) << id << " is off for a new user";
      ClickButton(program, page, id);
      ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }), program) << id;
    }
    HWND preview = GetDlgItem(page, kPreviewEdit), fade = GetDlgItem(page, kEnvelopeFadeEdit);
    TypeInto(program, preview, {'1', VK_OEM_PERIOD, '5'});
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(preview) == L"1.500"; }), program) << DevicePagesJourneyNarrow(WindowText(preview));
    TypeInto(program, fade, {'2', '5', '0'});
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(fade) == L"250"; }), program) << DevicePagesJourneyNarrow(WindowText(fade));
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    ASSERT_STEP(program.WaitUntil([&] { return StoredNumber(L"10687") == 15000000; }), program) << StoredNumber(L"10687");
    EXPECT_EQ(StoredNumber(L"11350"), 2);
    EXPECT_EQ(StoredNumber(L"11049"), 2);
    EXPECT_EQ(StoredNumber(L"11048"), 2500000);
    EXPECT_EQ(StoredNumber(L"11046"), 1);
    EXPECT_EQ(StoredNumber(L"11059"), 1);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  CheckAfterRestart(kShuttleSpeed, [](HWND page) {
    EXPECT_EQ(Selected(GetDlgItem(page, kShuttleSpeed)), L"Fast");
    EXPECT_EQ(Selected(GetDlgItem(page, kEnvelopeFadePlacement)), L"Inside the selection");
    EXPECT_EQ(WindowText(GetDlgItem(page, kPreviewEdit)), L"1.500");
    EXPECT_EQ(WindowText(GetDlgItem(page, kEnvelopeFadeEdit)), L"250");
    EXPECT_EQ(SendDlgItemMessageW(page, kCropStills, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendDlgItemMessageW(page, kAudioOffFrames, BM_GETCHECK, 0, 0), BST_CHECKED);
  });
}

// The 16:9 still rendered from the command line into the default 525/60
// project (4:3 on the screen) through the NTSC uncompressed template: with
// "crop still images" on, the picture is the still's middle cut to the
// frame's shape, as ffmpeg's crop of the same part and scaling give it;
// with it off, the whole still stands letterboxed in the frame, far from
// that crop.
TEST(DevicePagesJourney, CroppedStillsFillTheFrameOfARender) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  StoreReset reset;
  const std::wstring work = WorkFolder(L"cropped still");
  const std::wstring source = MediaFolder() + L"render_still.png";
  // 525/60 shows 720 x 480 pixels of 10:11: the still's 720 rows keep
  // 720 * (720 * 10 / 11) / 480 = 982 of its columns.
  const std::string kCropChain = "loop=loop=59:size=1,crop=982:720,scale=720:480";
  constexpr double kMinPsnr = 38.0, kLetterboxedBelow = 25.0;
  auto render = [&](const wchar_t* name) {
    const std::wstring out = work + name;
    DeleteFileW(out.c_str());
    RunningProgram program;
    program.AllowBoxes(true);
    EXPECT_TRUE(program.Start(Quoted(source) + L" -TIMESELECT:0;1 -RENDERAS " + Quoted(out + L"|NTSC Uncompressed") +
                              L" -EXIT"))
        << program.Failure();
    EXPECT_TRUE(program.WaitUntil([&] { return WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0; }, 180000))
        << program.Failure();
    EXPECT_EQ(program.WaitForExit(), 0u);
    return out;
  };
  auto worst = [&](const std::wstring& out) {
    const ProbedVideo probed = ProbeVideo(out, work);
    EXPECT_EQ(probed.width, 720) << probed.Describe();
    EXPECT_EQ(probed.height, 480) << probed.Describe();
    double least = 1e9;
    for (unsigned seed : {115u, 99u}) {
      const std::vector<int> chosen = SeededFrames(seed, std::max(probed.frames, 1), 3);
      std::string why;
      const std::vector<FramePsnr> measured = ComparedFrames(out, source, kCropChain, chosen, work, &why);
      EXPECT_EQ(measured.size(), chosen.size()) << "seed " << seed << ": " << why;
      for (const FramePsnr& m : measured) {
        std::printf("cropped still %s seed %u frame %d: %.2f dB\n", DevicePagesJourneyNarrow(out).c_str(), seed, m.frame, m.psnr);
        least = std::min(least, m.psnr);
      }
    }
    return least;
  };
  StoreNumber(L"11059", 1);
  const double cropped = worst(render(L"cropped.avi"));
  EXPECT_GE(cropped, kMinPsnr) << "the cropped still against ffmpeg's crop";
  StoreNumber(L"11059", 0);
  const double letterboxed = worst(render(L"whole.avi"));
  EXPECT_LT(letterboxed, kLetterboxedBelow) << "the whole still letterboxed against the same crop";
}

// The Video page: frame numbers as time and every frame of video
// events picked from their lists, a grid of 4 by 3 typed, and the default top
// fade colour of new video tracks picked as pure red. OK stores them; the
// next run shows them, and the video track of a clip it opens fades to red
// at the top.
TEST(DevicePagesJourney, VideoPageThumbnailsGridAndTopFadeColourReachANewVideoTrack) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  StoreReset reset;
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kFrameNumbers, &sheet);
    ASSERT_NE(page, nullptr) << "no Video page; " << program.Failure();
    ASSERT_STEP(ChooseListItemWithKeys(program, GetDlgItem(page, kFrameNumbers), L"Time"), program);
    ASSERT_STEP(ChooseListItemWithKeys(program, GetDlgItem(page, kThumbnailsShown), L"All frames"), program);
    HWND across = GetDlgItem(page, kGridAcross), down = GetDlgItem(page, kGridDown);
    TypeInto(program, across, {'4'});
    TypeInto(program, down, {'3'});
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(down) == L"3" && WindowText(across) == L"4"; }), program)
        << DevicePagesJourneyNarrow(WindowText(across)) << " by " << DevicePagesJourneyNarrow(WindowText(down));
    ASSERT_STEP(PickPureRed(program, page, kTopFadeColour, L"Top Fade Color"), program);
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    ASSERT_STEP(program.WaitUntil([&] { return StoredNumber(L"10310") == 4; }), program) << StoredNumber(L"10310");
    EXPECT_EQ(StoredNumber(L"10311"), 3);
    EXPECT_EQ(StoredNumber(L"11351"), 4) << "every frame";
    EXPECT_EQ(StoredNumber(L"11352"), 1) << "frame numbers drawn";
    EXPECT_EQ(StoredNumber(L"11353"), 1) << "as time";
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  CheckAfterRestart(kFrameNumbers, [](HWND page) {
    EXPECT_EQ(Selected(GetDlgItem(page, kFrameNumbers)), L"Time");
    EXPECT_EQ(Selected(GetDlgItem(page, kThumbnailsShown)), L"All frames");
    EXPECT_EQ(WindowText(GetDlgItem(page, kGridAcross)), L"4");
    EXPECT_EQ(WindowText(GetDlgItem(page, kGridDown)), L"3");
  });
  ProjectSeen project;
  ASSERT_NO_FATAL_FAILURE(project = ProjectOfFilesOpened({L"render_still.png"}, L"fade colour default"));
  const auto video = std::find_if(project.tracks.begin(), project.tracks.end(),
                                  [](const TrackSeen& t) { return t.type == QZTRACK_VIDEO; });
  ASSERT_NE(video, project.tracks.end()) << "no video track";
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f}, black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(video->topFade[c], red[c], 1e-3) << "top fade channel " << c;
    EXPECT_NEAR(video->bottomFade[c], black[c], 1e-3) << "bottom fade channel " << c << " keeps its default";
  }
}

// Values typed with the keys into the pages' edits, one row a value: the
// Audio page's peak level, the External control page's smoothness and, on
// the advanced sync sheet, the time code input's free-wheel slack and
// synchronisation delay at the stored input frame rate. Each is shown as the
// page keeps it once the edit is left, and stored so at OK.
TEST(DevicePagesJourney, TypedValuesAreShownAndStoredAsThePagesKeepThem) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  enum class Stored { kGain, kFloat, kTime };
  struct Case {
    const char* what;
    int edit;
    bool advanced;        // on the advanced sync sheet, with the loopback device as the time code input
    DWORD inputFormat;    // its frame rate code (1: 30 fps, 3: 25 fps)
    std::vector<WORD> keys;
    const wchar_t* shown;
    const wchar_t* metric;
    Stored kind;
    double value, tolerance;
  };
  constexpr int kSyncAdvanced = 1484, kSlackEdit = 1354, kDelayEdit = 1358;
  const Case cases[] = {
      {"peak -3.0", kPeakLevel, false, 0, {VK_OEM_MINUS, '3', VK_OEM_PERIOD, '0'}, L"-3.0", L"10142", Stored::kGain,
       0.708, 0.0005},
      {"peak -20", kPeakLevel, false, 0, {VK_OEM_MINUS, '2', '0'}, L"-12.0", L"10142", Stored::kGain,
       0.2512, 0.0005},  // held at -12 dB
      {"smoothness 12.34", kMotionSmoothness, false, 0, {'1', '2', VK_OEM_PERIOD, '3', '4'}, L"12.3", L"10824",
       Stored::kFloat, 12.3, 1e-5},
      {"slack 0.001 s at 30 fps", kSlackEdit, true, 1, {'0', VK_OEM_PERIOD, '0', '0', '1'}, L"0.133", L"10322",
       Stored::kTime, 1330000, 0},  // four frames
      {"delay 7 s at 25 fps", kDelayEdit, true, 3, {'7'}, L"5.000", L"10319", Stored::kTime, 50000000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreReset reset;
    if (c.advanced) {
      ASSERT_TRUE(HasLoopbackDevice()) << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
      StoreText(L"10316", kLoopbackDevice);
      StoreNumber(L"10317", c.inputFormat);
    }
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", c.advanced ? kSyncAdvanced : c.edit, &sheet);
    ASSERT_NE(page, nullptr) << program.Failure();
    HWND advanced = nullptr;
    if (c.advanced) {
      ClickButton(program, page, kSyncAdvanced);
      ASSERT_STEP(program.WaitUntil([&] {
        advanced = program.FindOwnWindow(L"Advanced Sync Preferences");
        return advanced && IsWindowVisible(advanced) && ShownPageWith(advanced, c.edit);
      }), program) << "no advanced sync sheet";
      page = ShownPageWith(advanced, c.edit);
    }
    HWND edit = GetDlgItem(page, c.edit);
    TypeInto(program, edit, c.keys);
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(edit) == c.shown; }), program)
        << "shown: " << DevicePagesJourneyNarrow(WindowText(edit));
    if (advanced) ASSERT_STEP(CloseSheet(program, advanced, IDOK), program);
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    ASSERT_STEP(program.WaitUntil([&] { return StoredNumber(c.metric) != -1; }), program) << "nothing stored";
    const long long bits = StoredNumber(c.metric);
    double kept = 0;
    if (c.kind == Stored::kGain) {
      memcpy(&kept, &bits, sizeof kept);
    } else if (c.kind == Stored::kFloat) {
      float single = 0;
      const DWORD word = static_cast<DWORD>(bits);
      memcpy(&single, &word, sizeof single);
      kept = single;
    } else {
      kept = static_cast<double>(bits);
    }
    EXPECT_NEAR(kept, c.value, c.tolerance);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

TEST(DevicePagesJourney, EveryTabShowsItsPageWithoutABoxAndCancelClosesTheSheet) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  StoreReset reset;
  // The table's twelve pages; the Internal page with Shift.
  constexpr int kTabs = 12, kTabsWithShift = 13;
  constexpr int kInternalFilter = 1087;
  for (const bool shift : {false, true}) {
    SCOPED_TRACE(shift ? "with Shift" : "without Shift");
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(L""))
        << program.Failure();
    HWND sheet = OpenPreferences(program, shift);
    ASSERT_NE(sheet, nullptr) << "no Preferences sheet; " << program.Failure();
    const int count = TabCount(sheet);
    ASSERT_EQ(count, shift ? kTabsWithShift : kTabs);
    for (int tab = 0; tab < count; ++tab) {
      ASSERT_TRUE(ClickTab(program, sheet, tab)) << "tab " << tab << "; " << program.Failure();
      HWND box = program.OpenBox();
      ASSERT_TRUE(box == sheet) << "tab " << tab << " opened a box: " << DevicePagesJourneyNarrow(program.BoxText(box));
    }
    EXPECT_EQ(ShownPageWith(sheet, kInternalFilter) != nullptr, shift) << "the last tab is the Internal page with Shift only";
    // The third tab, the Preview device page: no video device here, so its
    // list holds the none row, greyed, and the details say why.
    ASSERT_TRUE(ClickTab(program, sheet, 2)) << program.Failure();
    HWND preview = ShownPageWith(sheet, kPreviewDevices);
    ASSERT_NE(preview, nullptr) << "the third tab is not the Preview device page";
    HWND devices = GetDlgItem(preview, kPreviewDevices);
    EXPECT_EQ(SendMessageW(devices, CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(ComboItem(devices, 0), L"(none)");
    EXPECT_FALSE(IsWindowEnabled(devices));
    EXPECT_NE(WindowText(GetDlgItem(preview, kPreviewDetails)).find(L"No external video device"), std::wstring::npos);
    ASSERT_STEP(CloseSheet(program, sheet, IDCANCEL), program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
