// A project's sample rate typed on the Audio page of File > Properties, as a
// user does it: a rate the audio outputs cannot play (5000 Hz, under the
// mixer's 8 kHz) is refused with a box when OK is pressed, the project keeps
// its rate and the program lets the ports go while it is in the background
// (the preference is stored on the way out); a rate of the user's own
// (24000 Hz) is listed at its place among the rates once the field is left
// and is taken. A 48 kHz file opened into the project then renders at
// 24000 Hz as sox converts it: as many frames, the tones under the new
// rate's half at sox's level, the tones above it gone (not folded back).
// The mixer's key (Alt+3) opens the mixer with the focus, brings it forward
// when another window is in front of it and closes it only when it floats in
// front; View > Mixer closes it wherever it is. The mixer's Dim, switched by
// its key, is stored, and a project opened plays undimmed. The stored master
// channel mode is the first project's, repaired to stereo when it is none;
// the stored most buses bound the buses typed on the Audio page.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr DWORD kAudioJourneyRenderTimeoutMs = 180000;
constexpr WPARAM kFileProperties = 32141;  // File > Properties...
constexpr int kAudioPage = 1;
constexpr int kSampleRateCombo = 1341, kBitDepthCombo = 1342;
// The program's settings store and "Close Ports on Focus Loss" in it.
constexpr wchar_t kApplicationKey[] = L"Software\\Tavro Raz\\10.0\\Application";
constexpr wchar_t kClosePorts[] = L"10634";
constexpr uint32_t kTypedRate = 24000;
constexpr int kRefusedRate = 5000;


// A DWORD of the store, or kNotStored.
constexpr long long kNotStored = -1;
long long StoredValue(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kApplicationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return kNotStored;
  DWORD value = 0, size = sizeof(value), type = 0;
  const LONG read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long long>(value) : kNotStored;
}

void Store(const wchar_t* name, DWORD value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kApplicationKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

// An empty project file made by the program from the command line.
void MakeEmptyProject(const std::wstring& path) {
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"-SAVEAS:" + Quoted(path) + L" -EXIT")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  ASSERT_EQ(program.WaitForExit(), 0u);
  ASSERT_TRUE(FileExists(path));
}

// File > Properties on its Audio page: the sheet and the page.
::testing::AssertionResult OpenAudioPage(RunningProgram& program, HWND* sheet, HWND* page) {
  PostMessageW(program.Frame(), WM_COMMAND, kFileProperties, 0);
  if (!program.WaitUntil([&] { return (*sheet = program.OpenBox()) != nullptr; }))
    return ::testing::AssertionFailure() << "no sheet: " << program.Failure();
  SendMessageW(*sheet, PSM_SETCURSEL, kAudioPage, 0);
  if (!program.WaitUntil([&] {
        *page = reinterpret_cast<HWND>(SendMessageW(*sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        return *page && GetDlgItem(*page, kSampleRateCombo);
      }))
    return ::testing::AssertionFailure() << "no Audio page: " << program.Failure();
  return ::testing::AssertionSuccess();
}

// The rate typed into the page's field as keys into it (the dialog's focus
// moved there selects what it shows), then the field left for the next one.
void TypeRate(HWND page, const std::wstring& rate) {
  HWND combo = GetDlgItem(page, kSampleRateCombo);
  HWND edit = FindWindowExW(combo, nullptr, L"Edit", nullptr);
  ASSERT_NE(edit, nullptr);
  SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
  for (wchar_t c : rate) SendMessageW(edit, WM_CHAR, c, 1);
  SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(page, kBitDepthCombo)), TRUE);
}

// The rates the page lists, in order (each entry's rate).
std::vector<uint32_t> ListedRates(HWND page) {
  HWND combo = GetDlgItem(page, kSampleRateCombo);
  std::vector<uint32_t> rates;
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) rates.push_back(static_cast<uint32_t>(SendMessageW(combo, CB_GETITEMDATA, i, 0)));
  return rates;
}

constexpr WPARAM kViewMixer = 32221;  // View > Mixer
constexpr wchar_t kMixerPaneClass[] = L"Tavro.Class.MixerPane";

struct PaneSearch {
  DWORD process;
  HWND found;
};

BOOL CALLBACK FindPaneChild(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<PaneSearch*>(lParam);
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  if (lstrcmpW(cls, kMixerPaneClass) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

BOOL CALLBACK FindPaneIn(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<PaneSearch*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == search->process) EnumChildWindows(window, &FindPaneChild, lParam);
  return search->found ? FALSE : TRUE;
}

// The mixer's pane in any window of the program (docked or floating), or null.
HWND MixerPane(const RunningProgram& program) {
  PaneSearch search{GetProcessId(program.Process()), nullptr};
  EnumWindows(&FindPaneIn, reinterpret_cast<LPARAM>(&search));
  return search.found;
}


TEST(AudioJourney, TheMixersKeyOpensItAndBringsItForward) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"mixer key");
  const std::wstring empty = work + L"empty.tav";
  ASSERT_NO_FATAL_FAILURE(MakeEmptyProject(empty));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(empty))) << program.Failure();
  // A mixer the stored layout opened is closed from the menu first.
  if (MixerPane(program)) {
    PostMessageW(program.Frame(), WM_COMMAND, kViewMixer, 0);
    ASSERT_STEP(program.WaitUntil([&] { return MixerPane(program) == nullptr; }), program);
  }
  program.PressKeys({VK_MENU, '3'});
  HWND pane = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (pane = MixerPane(program)) != nullptr; }), program);
  EXPECT_TRUE(program.WaitUntil([&] {
    HWND focus = program.FocusWindow();
    return focus && (focus == pane || IsChild(pane, focus));
  })) << "the opened mixer has the focus";
  HWND root = GetAncestor(pane, GA_ROOT);
  const bool floating = root != program.Frame();
  std::printf("the mixer opened %s\n", floating ? "floating" : "docked");
  // With the frame in front (a floating mixer behind it), or docked (where it
  // shows as its column's tab), the key brings the mixer forward, open.
  program.PressKeys({VK_MENU, '3'});
  ASSERT_STEP(program.WaitUntil([&] {
                HWND focus = program.FocusWindow();
                return focus && (focus == pane || IsChild(pane, focus));
              }),
              program);
  EXPECT_EQ(pane, MixerPane(program)) << "the key brings an open mixer forward";
  if (floating) {
    EXPECT_EQ(root, GetForegroundWindow());
    // In front already, its key closes it.
    TapKeys({'3'}, VK_MENU);
    EXPECT_TRUE(program.WaitUntil([&] { return MixerPane(program) == nullptr; })) << "in front the key closes it";
  } else {
    // View > Mixer closes it wherever it is.
    PostMessageW(program.Frame(), WM_COMMAND, kViewMixer, 0);
    EXPECT_TRUE(program.WaitUntil([&] { return MixerPane(program) == nullptr; })) << "the menu's item closes it";
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(AudioJourney, ATypedSampleRateIsCheckedListedAndRenderedAsSoxConvertsTheSound) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"typed sample rate");
  const std::wstring source = work + L"tones 48k.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tones48.wav").c_str(), source.c_str(), FALSE));
  const std::wstring empty = work + L"empty.tav";
  const std::wstring saved = work + L"rate.tav";
  const std::wstring out = work + L"tones 24k.wav";
  const std::wstring reference = work + L"sox24.f32";
  ASSERT_NO_FATAL_FAILURE(MakeEmptyProject(empty));
  // The user had the ports kept open in the background.
  Store(kClosePorts, 0);

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(empty))) << program.Failure();
  program.AllowBoxes(true);

  // A rate under what the mixer plays: OK tells the user so.
  HWND sheet = nullptr, page = nullptr;
  ASSERT_TRUE(OpenAudioPage(program, &sheet, &page));
  const std::vector<uint32_t> offered = ListedRates(page);
  ASSERT_NO_FATAL_FAILURE(TypeRate(page, std::to_wstring(kRefusedRate)));
  EXPECT_EQ(WindowText(GetDlgItem(page, kSampleRateCombo)), std::to_wstring(kRefusedRate));
  program.ClickBoxButton(sheet, IDOK);
  HWND refusal = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (refusal = DialogBesides(program, sheet)) != nullptr; }), program);
  const std::wstring refused = program.BoxText(refusal);
  EXPECT_NE(refused.find(L"5000 Hz"), std::wstring::npos) << Narrow(refused);
  EXPECT_NE(refused.find(L"keeps its sample rate"), std::wstring::npos) << Narrow(refused);
  program.ClickBoxButton(refusal, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);

  // The project kept its rate: the page shows it again, and a rate of the
  // user's own is listed at its place once the field is left, then taken.
  ASSERT_TRUE(OpenAudioPage(program, &sheet, &page));
  EXPECT_EQ(ListedRates(page), offered) << "the refused rate is not the project's";
  EXPECT_EQ(WindowText(GetDlgItem(page, kSampleRateCombo)), L"44100");
  ASSERT_NO_FATAL_FAILURE(TypeRate(page, std::to_wstring(kTypedRate)));
  std::vector<uint32_t> expected = offered;
  expected.insert(std::upper_bound(expected.begin(), expected.end(), kTypedRate), kTypedRate);
  EXPECT_EQ(ListedRates(page), expected);
  program.ClickBoxButton(sheet, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
  EXPECT_EQ(DialogBesides(program, nullptr), nullptr) << "no box for a rate the outputs play";

  // The 48 kHz file opened into the project (File > Open, Ctrl+O) and
  // rendered with the project's settings, then the project saved on the way out.
  program.PressKeys({VK_CONTROL, 'O'});
  HWND open = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (open = program.OpenBox()) != nullptr; }), program);
  ASSERT_TRUE(ChooseInOpenDialog(program, open, source));
  EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(out)), 0u);
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(out) && !FileExists(out + L".rendering~"); },
                                kAudioJourneyRenderTimeoutMs),
              program);
  ASSERT_STEP(program.WaitUntil([&] {
                HWND progress = program.OpenBox();
                if (progress && GetDlgItem(progress, IDCANCEL) && WindowText(GetDlgItem(progress, IDCANCEL)) != L"Cancel")
                  program.ClickBoxButton(progress, IDCANCEL);
                return progress == nullptr;
              },
                                kAudioJourneyRenderTimeoutMs),
              program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  // The store keeps only what differs from the defaults: the switch is on again.
  const long long closePorts = StoredValue(kClosePorts);
  EXPECT_TRUE(closePorts == kNotStored || closePorts == 1)
      << "the refused format lets the ports go in the background: stored " << closePorts;

  // The peer: sox's very high quality conversion of the file to the typed rate.
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(source), "-t", "raw", "-e", "floating-point", "-b", "32",
                                   UnixPath(reference), "rate", "-v", std::to_string(kTypedRate)},
                           work),
            0u);
  const Sound ours = ReadWave(out);
  const Sound theirs = ReadRawFloats(reference, kTypedRate, 2);
  ASSERT_EQ(ours.rate, kTypedRate);
  ASSERT_EQ(ours.channels, 2);
  EXPECT_EQ(ours.Frames(), theirs.Frames()) << "frames against sox's conversion";
  const int64_t edge = kTypedRate / 10;  // a tenth of a second at either end
  const int64_t to = std::min(ours.Frames(), theirs.Frames()) - edge;
  ASSERT_GT(to, 4 * edge);
  for (int channel = 0; channel < 2; ++channel) {
    // The tones under 12 kHz are the file's, at sox's level.
    for (const double frequency : {1000.0, 6000.0}) {
      const double mine = ToneLevelDb(ours, channel, frequency, edge, to);
      const double sox = ToneLevelDb(theirs, channel, frequency, edge, to);
      EXPECT_NEAR(mine, sox, 0.1) << frequency << " Hz, channel " << channel << ": " << mine << " dB against sox's "
                                  << sox << " dB";
    }
    // Those from 16 kHz up would fold back to 8, 7, 5 and 4.5 kHz: they are gone.
    for (const double folded : {8000.0, 7000.0, 5000.0, 4500.0}) {
      const double mine = ToneLevelDb(ours, channel, folded, edge, to);
      EXPECT_LT(mine, -60.0) << folded << " Hz, channel " << channel << " (sox's "
                             << ToneLevelDb(theirs, channel, folded, edge, to) << " dB)";
    }
  }
}

// The mixer's header toolbar (the one holding the Dim button), or null.
constexpr UINT kMixerDim = 32707;  // Mixer.Dim (Ctrl+Shift+F12)
constexpr wchar_t kDimMixerOutput[] = L"10690";
BOOL CALLBACK FindDimBar(HWND window, LPARAM lParam) {
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  if (lstrcmpW(cls, L"ToolbarWindow32") != 0 || SendMessageW(window, TB_COMMANDTOINDEX, kMixerDim, 0) < 0) return TRUE;
  *reinterpret_cast<HWND*>(lParam) = window;
  return FALSE;
}
HWND MixerDimBar(HWND pane) {
  HWND bar = nullptr;
  if (pane) EnumChildWindows(pane, &FindDimBar, reinterpret_cast<LPARAM>(&bar));
  return bar;
}

// The mixer open in a started program (View > Mixer when the layout has none).
::testing::AssertionResult OpenMixer(RunningProgram& program, HWND* pane) {
  if (!(*pane = MixerPane(program))) PostMessageW(program.Frame(), WM_COMMAND, kViewMixer, 0);
  if (!program.WaitUntil([&] { return (*pane = MixerPane(program)) != nullptr && MixerDimBar(*pane); }))
    return ::testing::AssertionFailure() << "no mixer with its Dim button: " << program.Failure();
  return ::testing::AssertionSuccess();
}

// The mixer's Dim, switched on by its key, is shown checked on the mixer's
// header and stored on the way out; the next run's project, made the
// current one, plays undimmed again (the audio engine's sync of a project
// switches Dim off), and the store then holds no Dim.
TEST(AudioJourney, TheMixersDimIsStoredAndAProjectOpenedPlaysUndimmed) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"mixer dim");
  const std::wstring empty = work + L"empty.tav";
  ASSERT_NO_FATAL_FAILURE(MakeEmptyProject(empty));
  for (const bool press : {true, false}) {
    SCOPED_TRACE(press ? "the first run" : "the next run");
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(empty))) << program.Failure();
    HWND pane = nullptr;
    ASSERT_TRUE(OpenMixer(program, &pane));
    const auto checked = [&] { return SendMessageW(MixerDimBar(pane), TB_ISBUTTONCHECKED, kMixerDim, 0) != 0; };
    EXPECT_FALSE(checked()) << "the opened project plays undimmed";
    if (press) {
      program.PressKeys({VK_CONTROL, VK_SHIFT, VK_F12});
      EXPECT_TRUE(program.WaitUntil(checked)) << "the key switches Dim on";
    }
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    if (press) EXPECT_EQ(1, StoredValue(kDimMixerOutput)) << "stored on the way out";
    else EXPECT_EQ(kNotStored, StoredValue(kDimMixerOutput)) << "off is the default: nothing stored";
  }
}

// A number stored for a journey, and the one stored before it put back afterwards.
class StoredForTheJourney {
 public:
  StoredForTheJourney(const wchar_t* name, DWORD value) : name_(name), before_(StoredNumber(name)) {
    StoreNumber(name, value);
  }
  ~StoredForTheJourney() {
    if (before_ < 0) DeleteStored(name_);
    else StoreNumber(name_, DWORD(before_));
  }
  void Store(DWORD value) const { StoreNumber(name_, value); }

 private:
  const wchar_t* name_;
  long before_;
};

// The program started with no project named, then File > Properties on its Audio page.
::testing::AssertionResult StartOnTheAudioPage(RunningProgram& program, HWND* sheet, HWND* page) {
  if (!program.StartIdle(L""))
    return ::testing::AssertionFailure() << program.Failure();
  program.AllowBoxes(true);
  return OpenAudioPage(program, sheet, page);
}

// The master channel mode the mixer opens in is the stored "default master
// bus mode" (metric 10151): stored as 5.1, the first project of a run has a
// 5.1 master; a stored value that is no mode is taken as stereo and so left
// in the store on the way out.
TEST(AudioJourney, TheStoredMasterModeIsTheFirstProjectsAndAModeThatIsNoneIsStereo) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  constexpr wchar_t kMasterMode[] = L"10151";
  constexpr int kMasterModeCombo = 1345;
  const StoredForTheJourney stored(kMasterMode, 1);
  struct Case {
    const char* name;
    DWORD stored;
    const wchar_t* shown;  // the Audio page's master bus mode
    long storedAfter;      // -1: nothing stored (stereo is the default)
  };
  const Case cases[] = {{"5.1", 2, L"5.1 Surround", 2}, {"no mode", 9, L"Stereo", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stored.Store(c.stored);
    RunningProgram program;
    HWND sheet = nullptr, page = nullptr;
    ASSERT_TRUE(StartOnTheAudioPage(program, &sheet, &page));
    EXPECT_EQ(WindowText(GetDlgItem(page, kMasterModeCombo)), c.shown);
    program.ClickBoxButton(sheet, IDCANCEL);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    EXPECT_EQ(StoredNumber(kMasterMode), c.storedAfter) << "stored on the way out";
  }
}

// The stored "maximum bus count" (metric 10153) bounds the buses typed on
// the Audio page: nine typed where three are the most is three once the
// field is left, and the project takes three buses with OK.
TEST(AudioJourney, TheStoredMostBusesBoundTheBusesTypedOnTheAudioPage) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  constexpr wchar_t kMostBuses[] = L"10153";
  constexpr int kBusCountEdit = 1350;
  const StoredForTheJourney stored(kMostBuses, 3);
  RunningProgram program;
  HWND sheet = nullptr, page = nullptr;
  ASSERT_TRUE(StartOnTheAudioPage(program, &sheet, &page));
  HWND count = GetDlgItem(page, kBusCountEdit);
  SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(count), TRUE);
  SendMessageW(count, WM_CHAR, L'9', 1);
  SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(page, kBitDepthCombo)), TRUE);
  EXPECT_EQ(WindowText(count), L"3") << "the typed count held to the most buses";
  program.ClickBoxButton(sheet, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
  // The project's count as the page shows it again.
  ASSERT_TRUE(OpenAudioPage(program, &sheet, &page));
  EXPECT_EQ(WindowText(GetDlgItem(page, kBusCountEdit)), L"3");
  program.ClickBoxButton(sheet, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_EQ(StoredNumber(kMostBuses), 3) << "the preference kept";
}

}  // namespace
}  // namespace journey
