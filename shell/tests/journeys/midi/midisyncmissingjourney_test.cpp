// The MIDI sync outputs without their port, as a user meets them: Options >
// Timecode's Generate MIDI Timecode and Generate MIDI Clock and Options >
// MIDI Metronome each answer with a box that says why they stay off, and
// again the second time (an output that had switched on would switch off
// without a word). With a port stored that no device has, the box names it
// and the Sync page shows it as missing; on a machine without any MIDI
// device (the test prefix's loopback driver offers the program none, as
// plain Wine has none) the program starts all the same and the box says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kMissingTimeCodePort[] = L"10327", kMissingClockPort[] = L"10336", kMissingMetronomePort[] = L"11327";
constexpr int kMissingTimeCodeList = 1334;  // the Sync page's MIDI timecode output

// The programs started while it lives see no MIDI device when asked: the
// loopback driver then offers none (TAVRO_MIDI_NO_DEVICES).
struct MissingNoDevices {
  explicit MissingNoDevices(bool none) {
    if (none) SetEnvironmentVariableW(L"TAVRO_MIDI_NO_DEVICES", L"1");
  }
  ~MissingNoDevices() { SetEnvironmentVariableW(L"TAVRO_MIDI_NO_DEVICES", nullptr); }
};

// The three ports' stored names while it lives (taken away after).
struct MissingStoredPorts {
  explicit MissingStoredPorts(const wchar_t* name) {
    for (const wchar_t* port : {kMissingTimeCodePort, kMissingClockPort, kMissingMetronomePort}) {
      if (*name) StoreText(port, name);
      else DeleteStored(port);
    }
  }
  ~MissingStoredPorts() {
    for (const wchar_t* port : {kMissingTimeCodePort, kMissingClockPort, kMissingMetronomePort}) DeleteStored(port);
  }
};

// The command as its menu item sends it; the box that follows, whose text is
// returned once it is answered with OK (empty when none came).
std::wstring MissingBoxAfter(RunningProgram& program, UINT command) {
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(command, 0), 0);
  HWND box = nullptr;
  if (!program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; })) return L"";
  const std::wstring text = program.BoxText(box);
  program.ClickBoxButton(box, IDOK);
  program.WaitUntil([&] { return !IsWindow(box); });
  return text;
}

TEST(MidiSyncMissing, WithoutTheirPortTheSyncItemsStayOffAndSayWhy) {
  const struct {
    const char* name;
    bool noDevices;            // the program sees no MIDI device at all
    const wchar_t* port;       // stored for the three outputs
    const wchar_t* why;        // the end of each box's first sentence
    const wchar_t* listed;     // the Sync page's choice for the time code (null: not looked at)
  } cases[] = {
      {"a port no device has", false, L"Gone Port", L" is off: the MIDI output port \"Gone Port\" is missing.",
       L"Gone Port (missing)"},
      {"no MIDI device at all", true, L"", L" is off: this computer has no MIDI output device.", nullptr},
  };
  const struct {
    UINT command;
    const wchar_t* what;
  } items[] = {{CMD_SYNC_GENERATE_MTC, L"MIDI timecode"},
               {CMD_SYNC_GENERATE_MIDI, L"MIDI clock"},
               {CMD_OPTIONS_MIDI_METRONOME, L"The MIDI metronome"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MissingNoDevices devices(c.noDevices);
    MissingStoredPorts ports(c.port);
    RunningProgram program;
    ASSERT_STEP(program.StartIdle(L""),
                program);
    program.AllowBoxes(true);
    for (const auto& item : items) {
      for (int time = 1; time <= 2; ++time) {
        const std::wstring says = MissingBoxAfter(program, item.command);
        EXPECT_NE(std::wstring::npos, says.find(std::wstring(item.what) + c.why))
            << Narrow(item.what) << ", time " << time << ": \"" << Narrow(says) << "\" " << program.Failure();
      }
    }
    program.AllowBoxes(false);
    if (c.listed) {
      HWND sheet = OpenPreferences(program);
      ASSERT_NE(sheet, nullptr) << program.Failure();
      HWND page = GoToPage(program, sheet, kMissingTimeCodeList);
      ASSERT_NE(page, nullptr) << program.Failure();
      HWND list = GetDlgItem(page, kMissingTimeCodeList);
      const LRESULT chosen = SendMessageW(list, CB_GETCURSEL, 0, 0);
      EXPECT_EQ(std::wstring(c.listed), chosen >= 0 ? ComboItem(list, int(chosen)) : L"") << "the Sync page's choice";
      ASSERT_STEP(CloseSheet(program, sheet, IDCANCEL), program);
    }
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
