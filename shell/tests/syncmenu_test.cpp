// The Options menu's MIDI sync items on the real frame: each item sent as the
// menu sends it switches the transport client's generator or its listening to
// an external time code, and the next opening of the menu (or of its Timecode
// submenu) shows that state as the item's check; while the timeline plays the
// generators cannot be switched and their items are grayed.
#include <gtest/gtest.h>

#include <mmsystem.h>

#include <atomic>
#include <functional>

#include <string>

#include "audio/transportsync.h"
#include "framework/preferencesdialog.h"
#include "kernel/midi/qzmidiloopback.h"
#include "kernel/vocabulary/commandids.h"
#include "midi/midiengineobject.h"
#include "midi/midimetronome.h"
#include "midi/midisync.h"
#include "midi/tests/midicapture.h"
#include "prefs/prefsheet.h"
#include "shell/jobs/statusbar.h"
#include "shell/tests/frametransportfixture.h"
#include "ui/tests/dialogdriver.h"

namespace {

using framefixture::FrameTransportFixture;

// A MIDI port whose next message, once asked, holds the transport's block
// (the thread that sends it) a while.
class StallingOutput final : public QzMidiOutBase {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the test's stack
  HRESULT STDMETHODCALLTYPE SendShortAt(DWORD, int64_t) override {
    if (stallNext_.exchange(false)) {
      stalling_ = true;
      Sleep(kStallMs);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SendLongAt(const BYTE*, DWORD, int64_t) override { return S_OK; }
  void StallNext() { stallNext_ = true; }
  bool Stalling() const { return stalling_; }

 private:
  static constexpr DWORD kStallMs = 500;
  std::atomic<bool> stallNext_{false}, stalling_{false};
  std::atomic<ULONG> refs_{1};
};

class SyncMenuTest : public FrameTransportFixture {
 protected:
  void SetUp() override {
    FrameTransportFixture::SetUp();
    savedSync = g_appPrefs.midiSync;
    savedMetronome = g_appPrefs.midiMetronome;
    ASSERT_EQ(S_OK, MIDIEngine_Create(&midi));
    MIDIEngine_SetGlobal(midi);
    // The time code input the transport listens to.
    ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Loopback MTC", &input));
    wcscpy_s(g_appPrefs.midiSync.timeCodeInputName, L"Loopback MTC");
    ASSERT_EQ(S_OK, TransportClient_ApplySyncSettings());
    // The generators send to outputs that keep what they are given.
    ASSERT_EQ(S_OK, MidiSync_SetOutput(kMidiSyncTimeCode, &timeCode));
    ASSERT_EQ(S_OK, MidiSync_SetOutput(kMidiSyncClock, &clock));
  }
  void TearDown() override {
    if (TransportClient_IsExternalSyncListening()) TransportClient_ToggleExternalSync();
    MidiSync_Reset();
    MidiMetronome_Reset();
    MIDIEngine_SetGlobal(nullptr);
    if (midi) midi->Release();
    g_appPrefs.midiSync = savedSync;
    g_appPrefs.midiMetronome = savedMetronome;
    TransportClient_ApplySyncSettings();
    if (input) input->Release();
    FrameTransportFixture::TearDown();
  }
  // The Options popup and its Timecode submenu.
  HMENU Options() {
    HMENU bar = GetMenu(frame);
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
      HMENU popup = GetSubMenu(bar, i);
      if (GetMenuItemID(popup, 0) == CMD_OPTIONS_QUANTIZE_TO_FRAMES) return popup;
    }
    return nullptr;
  }
  HMENU Timecode() {
    HMENU options = Options();
    for (int i = 0; options && i < GetMenuItemCount(options); ++i) {
      HMENU sub = GetSubMenu(options, i);
      if (sub && GetMenuItemID(sub, 0) == CMD_SYNC_GENERATE_MTC) return sub;
    }
    return nullptr;
  }
  // The three items' check and gray bits after the popup opens.
  struct Items {
    UINT mtc, clock, chase;
  };
  Items Open(HMENU popup) {
    SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    auto state = [&](UINT id) { return GetMenuState(popup, id, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED); };
    return {state(CMD_SYNC_GENERATE_MTC), state(CMD_SYNC_GENERATE_MIDI), state(CMD_SYNC_LISTEN_TO_MTC)};
  }

  CMIDIEngine* midi = nullptr;
  CaptureOutput timeCode, clock;
  IMIDIOut* input = nullptr;
  AppMidiSyncPrefs savedSync;
  AppMidiMetronomePrefs savedMetronome;
};

TEST_F(SyncMenuTest, EachItemSwitchesItsSyncStateAndTheMenuChecksIt) {
  ASSERT_NE(nullptr, Options());
  ASSERT_NE(nullptr, Timecode()) << "the Timecode submenu holds the sync items";
  struct Step {
    UINT command;  // 0: only open the menus
    bool mtc, clock, chase;
  };
  const Step steps[] = {
      {0, false, false, false},
      {CMD_SYNC_GENERATE_MTC, true, false, false},
      {CMD_SYNC_GENERATE_MIDI, true, true, false},
      {CMD_SYNC_GENERATE_MTC, false, true, false},
      {CMD_SYNC_LISTEN_TO_MTC, false, true, true},
      {CMD_SYNC_LISTEN_TO_MTC, false, true, false},
      {CMD_SYNC_GENERATE_MIDI, false, false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    if (s.command) {
      EXPECT_EQ(S_OK, Send(s.command).result);
    }
    EXPECT_EQ(s.mtc, MidiSync_IsSending(kMidiSyncTimeCode) != FALSE);
    EXPECT_EQ(s.clock, MidiSync_IsSending(kMidiSyncClock) != FALSE);
    EXPECT_EQ(s.chase, TransportClient_IsExternalSyncListening() != FALSE);
    for (HMENU popup : {Options(), Timecode()}) {
      const Items items = Open(popup);
      EXPECT_EQ(s.mtc ? UINT(MF_CHECKED) : 0u, items.mtc);
      EXPECT_EQ(s.clock ? UINT(MF_CHECKED) : 0u, items.clock);
      EXPECT_EQ(s.chase ? UINT(MF_CHECKED) : 0u, items.chase);
    }
  }
}

TEST_F(SyncMenuTest, WhileTheTimelinePlaysTheItemsAreGrayedAndTheirCommandsChangeNothing) {
  EXPECT_EQ(S_OK, Send(CMD_SYNC_GENERATE_MIDI).result);
  ASSERT_EQ(S_OK, TransportClient_Play(project, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(Pump([] { return Playing(); }));
  const Items items = Open(Options());
  EXPECT_EQ(UINT(MF_GRAYED), items.mtc);
  EXPECT_EQ(UINT(MF_GRAYED | MF_CHECKED), items.clock) << "the running clock keeps its check";
  EXPECT_EQ(UINT(MF_GRAYED), items.chase) << "no locked master";
  Send(CMD_SYNC_GENERATE_MTC);
  Send(CMD_SYNC_GENERATE_MIDI);
  EXPECT_FALSE(MidiSync_IsSending(kMidiSyncTimeCode));
  EXPECT_TRUE(MidiSync_IsSending(kMidiSyncClock));
  TransportClient_Stop(project, -1, QZTF_TIME);
  ASSERT_TRUE(Pump([] { return Stopped(); }));
  EXPECT_EQ(UINT(MF_CHECKED), Open(Options()).clock);
}

}  // namespace

// Options > Preferences stops the timeline's playback and the listening to
// the time code input while the sheet is open; once it closes the listening
// runs again and the playback stays stopped.
TEST_F(SyncMenuTest, ThePreferencesSheetStopsPlaybackAndListeningUntilItCloses) {
  struct Installed {
    IPreferencesDialog* previous = PreferencesDialog_Install(PrefsSheet_Dialog());
    ~Installed() { PreferencesDialog_Install(previous); }
  } installed;
  // What the sheet's first turn sees, then Cancel.
  auto openSheet = [&](const std::function<bool()>& seen) {
    bool held = true;
    DialogDriver driver({[&](HWND sheet) {
      held = seen();
      DialogDriver::Click(sheet, IDCANCEL);
    }});
    Send(CMD_OPTIONS_PREFERENCES);
    EXPECT_TRUE(driver.finished());
    EXPECT_FALSE(driver.gaveUp());
    return held;
  };
  // The engine takes a stop up at its next block: at once, or once a block
  // that runs long (its metronome's port stalls, as on a loaded machine) is over.
  StallingOutput stalling;
  const struct {
    const char* name;
    bool stall;
  } cases[] = {{"a block on time", false}, {"a block that runs long", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stall) {
      ASSERT_EQ(S_OK, MidiMetronome_SetOutput(&stalling));
      ASSERT_EQ(S_OK, MidiMetronome_Enable(TRUE));
    }
    ASSERT_EQ(S_OK, TransportClient_Play(project, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
    ASSERT_TRUE(Pump([] { return Playing(); }));
    if (c.stall) {
      stalling.StallNext();
      ASSERT_TRUE(Pump([&] { return stalling.Stalling(); })) << "the clock sent nothing";
    }
    EXPECT_FALSE(openSheet([] { return Playing(); })) << "the timeline played under the sheet";
    ASSERT_TRUE(Pump([] { return Stopped(); }));
    ASSERT_TRUE(PumpBlocks(4));
    EXPECT_FALSE(Playing()) << "the playback started again by itself";
    if (c.stall) MidiMetronome_Reset();
  }

  ASSERT_EQ(S_OK, Send(CMD_SYNC_LISTEN_TO_MTC).result);
  ASSERT_TRUE(TransportClient_IsExternalSyncListening());
  EXPECT_FALSE(openSheet([] { return TransportClient_IsExternalSyncListening() != FALSE; }))
      << "the transport listened under the sheet";
  EXPECT_TRUE(TransportClient_IsExternalSyncListening()) << "the listening did not run again";
  EXPECT_EQ(UINT(MF_CHECKED), Open(Options()).chase);
}

// Without its port an item leaves its generator off, and its box and the
// status bar say why: no port chosen, or the chosen one missing.
TEST_F(SyncMenuTest, WithoutItsPortAnItemLeavesTheGeneratorOffAndSaysWhy) {
  const struct {
    UINT command;
    int32_t kind;
    const wchar_t* name;
    const wchar_t* says;
  } cases[] = {
      {CMD_SYNC_GENERATE_MTC, kMidiSyncTimeCode, L"Gone Port", L"MIDI timecode is off: the MIDI output port \"Gone Port\" is missing."},
      {CMD_SYNC_GENERATE_MIDI, kMidiSyncClock, L"Gone Port", L"MIDI clock is off: the MIDI output port \"Gone Port\" is missing."},
      {CMD_SYNC_GENERATE_MIDI, kMidiSyncClock, L"",
       midiOutGetNumDevs() ? L"MIDI clock is off: no MIDI output port is chosen for it in the preferences."
                           : L"MIDI clock is off: this computer has no MIDI output device."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    wcscpy_s(c.kind == kMidiSyncTimeCode ? g_appPrefs.midiSync.timeCodePortName
                                         : g_appPrefs.midiSync.clockPortName,
             c.name);
    ASSERT_EQ(S_OK, TransportClient_ApplySyncSettings());
    boxes.clear();
    EXPECT_EQ(QZ_S_SYNC_UNAVAILABLE, Send(c.command).result);
    EXPECT_FALSE(MidiSync_IsSending(c.kind));
    EXPECT_STREQ(c.says, StatusBar_GetText());
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::wstring::npos, boxes[0].find(c.says)) << "box: " << std::string(boxes[0].begin(), boxes[0].end());
  }
}

// Options > MIDI Metronome: without its port it stays off and says why; with
// the port its preference names it switches on, is checked in the menu and
// keeps its switch in "Metronome Flags"; again, off.
TEST_F(SyncMenuTest, TheMidiMetronomeItemSwitchesItsClicksOrSaysWhyItCannot) {
  wcscpy_s(g_appPrefs.midiMetronome.portName, L"Gone Port");
  ASSERT_EQ(S_OK, TransportClient_ApplySyncSettings());
  boxes.clear();
  EXPECT_EQ(QZ_S_SYNC_UNAVAILABLE, Send(CMD_OPTIONS_MIDI_METRONOME).result);
  EXPECT_FALSE(MidiMetronome_IsOn());
  const wchar_t* says = L"The MIDI metronome is off: the MIDI output port \"Gone Port\" is missing.";
  EXPECT_STREQ(says, StatusBar_GetText());
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::wstring::npos, boxes[0].find(says));

  IMIDIOut* clicks = nullptr;
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Loopback Clicks", &clicks));
  wcscpy_s(g_appPrefs.midiMetronome.portName, L"Loopback Clicks");
  ASSERT_EQ(S_OK, TransportClient_ApplySyncSettings());
  auto checked = [&] {
    SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(Options()), 0);
    return (GetMenuState(Options(), CMD_OPTIONS_MIDI_METRONOME, MF_BYCOMMAND) & MF_CHECKED) != 0;
  };
  EXPECT_FALSE(checked());
  EXPECT_EQ(S_OK, Send(CMD_OPTIONS_MIDI_METRONOME).result);
  EXPECT_TRUE(MidiMetronome_IsOn());
  EXPECT_TRUE(checked());
  EXPECT_EQ(0x2300u | kMetronomeMidiOn, g_appPrefs.midiMetronome.flags);
  EXPECT_EQ(S_OK, Send(CMD_OPTIONS_MIDI_METRONOME).result);
  EXPECT_FALSE(MidiMetronome_IsOn());
  EXPECT_FALSE(checked());
  EXPECT_EQ(0x2300u, g_appPrefs.midiMetronome.flags);
  MidiMetronome_Reset();
  QzMidiLoopback_Remove(clicks);
  clicks->Release();
}
