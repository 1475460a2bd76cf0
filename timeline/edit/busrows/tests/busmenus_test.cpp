// The routing menus of the bus headers, driven through the real popup menus:
// the output button and the context menu's output submenu list the mixer's
// ports and buses (per channel pair on a 5.1 master), the input button of an
// input bus its input ports, and a soft synth with several outputs gets the
// sub-bus menu; every choice is one undo step. Then the header meter's own
// mouse: click, wheel, Ctrl and double click, and its menu.
#include <functional>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "timeline/edit/busrows/tests/busrowsfixture.h"
#include "timeline/edit/busrows/tests/busmenupicker.h"

#include "kernel/mixer/qzmixerports.h"
#include "kernel/ui/qzmeter.h"
#include "kernel/vocabulary/commandids.h"
#include "model/edit/buses.h"
#include "model/edit/softsynthbuses.h"
#include "timeline/edit/busrows/buscommands.h"
#include "timeline/edit/busrows/busheadermeter.h"
#include "timeline/headers/trackheadermenus.h"
#include "ui/keymap/keybinding.h"
#include "ui/toolbars/toolbarshortcuts.h"
#include "ui/controls/colorpicker.h"
#include "model/video/videocontext.h"
#include "model/core/track.h"
#include "model/core/projectaccessors.h"
#include "model/services/fxwindows.h"

namespace {

using namespace busrows_test;

const GUID kSynthClass = {0x5a5a0b01, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kOtherSynthClass = {0x5a5a0b02, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

class BusMenusTest : public BusRowsTest {
 protected:
  void TearDown() override {
    project->audioProps->masterBusMode = kMasterModeStereo;
    g_appPrefs.mixerDriverModel = savedDriverModel_;
    for (IUnknown* object : objects_) object->Release();
    BusRowsTest::TearDown();
  }
  // Every channel of the engine gets its row.
  void Rebuild() {
    QZAUDIOPROPS* props = project->audioProps;
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
    Project_NameAndSortChannels(props->channels, props->inputPorts, project, props->outputPorts, 0);
    ASSERT_TRUE(SUCCEEDED(Project_PlaceBusTracks(project, props->channels, kPlaceAssignAll)));
    TrackView_RelayoutPanes(ctx);
    Pump();
    BusHeaderArea_LayoutHeaders(ctx);
  }
  void ClickButton(const RECT& button) {
    ASSERT_TRUE(Shown(button));
    ClickAt(Centre(button));
    Pump();
  }
  void RightClick(POINT at) {
    Mouse(WM_MOUSEMOVE, at.x, at.y);
    Mouse(WM_RBUTTONDOWN, at.x, at.y, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, at.x, at.y);
    Pump();
  }
  void SurroundMaster() {
    project->audioProps->masterBusMode = kMasterModeSurround;
    g_appPrefs.mixerDriverModel = 1;  // a model with the per-pair menu
    Rebuild();
  }
  MixerChannel* AddInputBus() {
    MixerChannel* input = nullptr;
    EXPECT_EQ(engine_->CreateInputBus(static_cast<int32_t>(kMixerRouteToBus), -2, &input), S_OK);
    if (input) input->Release();  // the engine keeps it
    Rebuild();
    return input;
  }
  // A soft synth object of the class with `outputs` outputs.
  IUnknown* SynthObject(REFGUID classId, int32_t outputs) {
    QZINPUTDESCRIPTION d{};
    d.channelId = kMixerPortSoftSynths;
    d.classId = classId;
    IUnknown* object = nullptr;
    EXPECT_EQ(Mixer_CreateInputBusObject(&d, &object, GUID_NULL), S_OK);
    if (!object) return nullptr;
    objects_.push_back(object);
    IQzSoftSynthOutputs* o = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_IQzSoftSynthOutputs, reinterpret_cast<void**>(&o)), S_OK);
    if (o) {
      EXPECT_EQ(o->SetOutputCount(outputs), S_OK);
      o->Release();
    }
    return object;
  }
  MixerChannel* AddSynthChannel(IUnknown* object) {
    MixerChannel* channel = nullptr;
    EXPECT_EQ(engine_->CreateSoftSynth(object, 0, 0, &channel), S_OK);
    if (channel) channel->Release();  // the engine keeps it
    return channel;
  }
  static IQzSoftSynthOutputs* OutputsOf(IUnknown* object) {
    IQzSoftSynthOutputs* o = nullptr;
    object->QueryInterface(IID_IQzSoftSynthOutputs, reinterpret_cast<void**>(&o));
    if (o) o->Release();  // the object keeps it
    return o;
  }
  int32_t Synths() const { return project->audioProps->softSynthCount; }

 private:
  int32_t savedDriverModel_ = g_appPrefs.mixerDriverModel;
  std::vector<IUnknown*> objects_;
};

// The output button lists the buses bus A may feed (the master checked) and
// every output port; a port chosen routes the bus there in one undo step
// that gives the routing back.
TEST_F(BusMenusTest, TheOutputButtonRoutesABusToAPort) {
  MixerChannel* a = Bus(0);
  const int32_t before = Project_GetBusOutputAssignment(project, a);
  ASSERT_GE(Project_GetOutputPortCount(project), 2);
  const int steps = UndoSteps();
  MenuPicker pick(CMD_OUTPUT_TARGET_FIRST + 1);
  ClickButton(Header(a).output);
  ASSERT_TRUE(pick.Shown());
  ASSERT_TRUE(pick.Found());
  const ShownItem* master = pick.Find(CMD_OUTPUT_BUS_FIRST);
  ASSERT_NE(master, nullptr);
  EXPECT_TRUE(master->checked) << "bus A feeds the master";
  EXPECT_NE(pick.Find(CMD_OUTPUT_BUS_FIRST + 2), nullptr) << "bus B is a target";
  EXPECT_EQ(pick.Find(CMD_OUTPUT_BUS_FIRST + 1), nullptr) << "not itself";
  for (int p = 0; p < Project_GetOutputPortCount(project); ++p)
    EXPECT_NE(pick.Find(CMD_OUTPUT_TARGET_FIRST + UINT(p)), nullptr) << "port " << p;
  EXPECT_EQ(Project_GetBusOutputAssignment(project, a), 1);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(Header(a).pressed, 0u) << "the button is let go";
  Undo();
  EXPECT_EQ(Project_GetBusOutputAssignment(project, a), before);
}

// The context menu's output submenu: bus B chosen for bus A; choosing the
// current target again adds no undo step.
TEST_F(BusMenusTest, TheContextMenusOutputSubmenuRoutesToABus) {
  MixerChannel* a = Bus(0);
  const int steps = UndoSteps();
  for (int round = 0; round < 2; ++round) {
    MenuPicker pick(CMD_OUTPUT_BUS_FIRST + 2);
    RightClick(Centre(Header(a).nameBox));
    ASSERT_TRUE(pick.Found()) << round;
    EXPECT_NE(pick.FindText(L"&Output"), nullptr);
    EXPECT_EQ(pick.FindText(L"&Input"), nullptr) << "a plain bus has no input menu";
    EXPECT_EQ(Project_GetBusOutputAssignment(project, a), static_cast<int32_t>(kMixerRouteToBus | 2u)) << round;
    EXPECT_EQ(UndoSteps(), steps + 1) << round;
  }
}

// The bus header's context menu names the keys of its commands beside them:
// the default key map's Shift+V of the volume envelope (in the envelopes
// submenu), none for deleting the bus.
TEST_F(BusMenusTest, TheContextMenuShowsTheKeysOfItsCommands) {
  MenuPicker pick(0);
  RightClick(Centre(Header(Bus(0)).nameBox));
  ASSERT_TRUE(pick.Shown());
  const ShownItem* volume = pick.Find(CMD_INSERT_ENVELOPE_TRACK_VOLUME);
  ASSERT_NE(volume, nullptr);
  const std::wstring key = L"\bShift+V";
  ASSERT_GT(volume->text.size(), key.size());
  EXPECT_EQ(volume->text.substr(volume->text.size() - key.size()), key);
  const ShownItem* remove = pick.Find(CMD_TOOLS_AUDIO_REMOVE_FX);
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->text.find(L'\b'), std::wstring::npos);
}

// The mixer's preferences bound what the output submenu offers a bus: with
// "Max level of Bus indirection" below 2, or bus-to-bus assignments off, bus
// A may feed the master and the ports, and no other bus.
TEST_F(BusMenusTest, TheBusIndirectionPreferencesLeaveOnlyTheMasterAndThePorts) {
  MixerChannel* a = Bus(0);
  const AppEnginePrefs saved = g_enginePrefs;
  struct Case {
    const char* name;
    int32_t indirection, busToBus;
    bool busB;
  };
  const Case cases[] = {{"the defaults", 5, 1, true}, {"one level", 1, 1, false}, {"no bus to bus", 5, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_enginePrefs.maxBusIndirection = c.indirection;
    g_enginePrefs.allowBusToBus = c.busToBus;
    MenuPicker pick(0);
    RightClick(Centre(Header(a).nameBox));
    ASSERT_TRUE(pick.Shown());
    EXPECT_NE(pick.Find(CMD_OUTPUT_BUS_FIRST), nullptr) << "the master";
    EXPECT_EQ(pick.Find(CMD_OUTPUT_BUS_FIRST + 2) != nullptr, c.busB) << "bus B";
    for (int p = 0; p < Project_GetOutputPortCount(project); ++p)
      EXPECT_NE(pick.Find(CMD_OUTPUT_TARGET_FIRST + UINT(p)), nullptr) << "port " << p;
  }
  g_enginePrefs = saved;
}

// A 5.1 master has an output button whose menu holds one submenu per channel
// pair; a rear pair port routes that pair alone, in one undo step.
TEST_F(BusMenusTest, TheSurroundMastersOutputMenuRoutesOnePair) {
  SurroundMaster();
  MixerChannel* master = Master();
  const int ports = Project_GetOutputPortCount(project);
  ASSERT_GE(ports, 3);
  // Every pair on a port of its own to begin with.
  for (const auto& [mask, port] : {std::pair{3u, 0u}, std::pair{12u, 1u}, std::pair{48u, 2u}})
    ASSERT_EQ(Project_SetBusOutput(project, 0, port, kMixerMaster, mask, FALSE), S_OK);
  const int32_t front = Project_GetMasterOutputForChannels(project, 0x3);
  const int32_t rear = Project_GetMasterOutputForChannels(project, 0x30);
  const int32_t centre = Project_GetMasterOutputForChannels(project, 0xC);
  const int wanted = 0;
  const int steps = UndoSteps();
  MenuPicker pick(CMD_OUTPUT_TARGET_FIRST + UINT(ports + wanted));
  ClickButton(Header(master).output);
  ASSERT_TRUE(pick.Found());
  int pairs = 0;
  for (const ShownItem& item : pick.Items()) {
    if (!item.submenu || item.depth != 0) continue;
    ++pairs;
    EXPECT_NE(menuletters::LetterOf(item.text.c_str()), 0) << "a pair's submenu has a letter";
  }
  EXPECT_EQ(pairs, 3);
  for (const std::string& clash : pick.Clashes()) ADD_FAILURE() << clash;
  EXPECT_EQ(Project_GetMasterOutputForChannels(project, 0x30), wanted);
  EXPECT_EQ(Project_GetMasterOutputForChannels(project, 0x3), front) << "the front pair stays";
  EXPECT_EQ(Project_GetMasterOutputForChannels(project, 0xC), centre) << "centre and LFE stay";
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_EQ(Project_GetMasterOutputForChannels(project, 0x30), rear);
  EXPECT_EQ(Project_GetMasterOutputForChannels(project, 0x3), front);
}

// The input button of an input bus: its port menu with "none" checked, a
// mono channel chosen, one undo step; the context menu offers it too.
TEST_F(BusMenusTest, TheInputButtonGivesAnInputBusAPort) {
  MixerChannel* input = AddInputBus();
  ASSERT_NE(input, nullptr);
  ASSERT_NE(Context(input), nullptr) << "the input bus has a row";
  ASSERT_GE(Project_GetInputPortCount(project), 2);
  const int steps = UndoSteps();
  {
    MenuPicker pick(CMD_BUS_INPUT_MONO_FIRST + 1);  // the right channel of port 0
    ClickButton(Header(input).input);
    ASSERT_TRUE(pick.Found());
    const ShownItem* none = pick.Find(CMD_BUS_INPUT_NONE);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->checked);
  }
  int32_t mode = 0;
  EXPECT_EQ(Project_GetChannelInputPort(project, input, nullptr, &mode), 0);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(UndoSteps(), steps + 1);
  {
    MenuPicker pick(CMD_BUS_INPUT_STEREO_FIRST + 1);
    RightClick(Centre(Header(input).numberBox));  // its header is too narrow for the name
    ASSERT_TRUE(pick.Found());
    EXPECT_NE(pick.FindText(L"&Input"), nullptr);
  }
  EXPECT_EQ(Project_GetChannelInputPort(project, input, nullptr, &mode), 1);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(UndoSteps(), steps + 2);
  Undo();
  EXPECT_EQ(Project_GetChannelInputPort(project, input, nullptr, &mode), 0);
  EXPECT_EQ(mode, 2);
}

// A soft synth with four outputs, output 1 on a sub-bus of its own: its
// header's sub-bus submenu offers "Insert" for the free outputs and "Remove"
// for output 1; removing it takes the sub-bus in one undo step that brings
// it back. A synth with one output has no such submenu, and the commands
// leave other channels to the caller.
TEST_F(BusMenusTest, ASoftSynthsSubBusMenuRemovesAnOutputsSubBus) {
  IUnknown* object = SynthObject(kSynthClass, 4);
  ASSERT_NE(object, nullptr);
  MixerChannel* synth = AddSynthChannel(object);
  ASSERT_NE(synth, nullptr);
  MixerChannel* sub = AddSynthChannel(SynthObject(kOtherSynthClass, 1));
  ASSERT_EQ(OutputsOf(object)->RouteOutput(1, sub), S_OK);
  Rebuild();
  ASSERT_EQ(Synths(), 2);
  ASSERT_NE(Context(synth), nullptr) << "the synth has a row";
  const int steps = UndoSteps();
  {
    MenuPicker pick(CMD_MIXER_SUBBUS_FIRST + 1);
    RightClick(Centre(Header(synth).nameBox));
    ASSERT_TRUE(pick.Found());
    for (UINT n = 0; n < 4; ++n) {
      const ShownItem* item = pick.Find(CMD_MIXER_SUBBUS_FIRST + n);
      ASSERT_NE(item, nullptr) << n;
      EXPECT_EQ(item->text.rfind(n == 1 ? L"Remove " : L"Insert ", 0), 0u) << n;
    }
    EXPECT_EQ(pick.Find(CMD_MIXER_SUBBUS_FIRST + 4), nullptr);
    const ShownItem* insertAll = pick.Find(CMD_MIXER_SUBBUS_INSERT_ALL);
    const ShownItem* removeAll = pick.Find(CMD_MIXER_SUBBUS_REMOVE_ALL);
    ASSERT_NE(insertAll, nullptr);
    ASSERT_NE(removeAll, nullptr);
    EXPECT_FALSE(insertAll->grayed);
    EXPECT_FALSE(removeAll->grayed);
    bool titled = false;
    for (const ShownItem& item : pick.Items())
      titled |= item.submenu && item.text.rfind(L"Insert/Remove ", 0) == 0 && item.text.find(L" Outputs") != std::wstring::npos;
    EXPECT_TRUE(titled) << "the submenu is titled with the synth";
  }
  Pump();
  EXPECT_EQ(Synths(), 1) << "output 1's sub-bus is gone";
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_EQ(Synths(), 2);
  // One output: no sub-bus menu.
  MixerChannel* single = Project_GetSoftSynthBus(project, 1);
  ASSERT_NE(single, nullptr);
  Rebuild();
  if (Context(single)) {
    MenuPicker pick(0);
    RightClick(Centre(Header(single).nameBox));
    EXPECT_TRUE(pick.Shown());
    EXPECT_EQ(pick.Find(CMD_MIXER_SUBBUS_FIRST), nullptr);
  }
  EXPECT_EQ(BusCommand_Execute(ctx, nullptr, CMD_MIXER_SUBBUS_REMOVE_ALL, 0, Bus(0)), 1);
  EXPECT_EQ(BusCommand_Execute(ctx, nullptr, CMD_MIXER_SUBBUS_FIRST, 0, Bus(0)), 1);
}

// The header meter: a click clears a lit clip lamp, the wheel steps the floor
// of every bus meter (and keeps it as the setting), Ctrl with a double click
// switches the peak label, and the right button's menu (reset clip first,
// the two header items last) sets a range on every meter.
TEST_F(BusMenusTest, TheHeaderMeterTakesItsOwnMouse) {
  QzMeter* meter = BusHeaderMeter_Get(Record(Bus(0)));
  QzMeter* other = BusHeaderMeter_Get(Record(Bus(1)));
  ASSERT_NE(meter, nullptr);
  ASSERT_NE(other, nullptr);
  const RECT box = Header(Bus(0)).outputMeter;
  const POINT at = Centre(box);
  const float loud[2] = {1.5f, 1.5f};
  MeterInst_Message(meter, kMeterSetLevels, 2 << 16, reinterpret_cast<LPARAM>(loud));
  bool clipped = false;
  float level = 0, hold = 0;
  ASSERT_TRUE(MeterInst_GetChannel(meter, 0, &level, &hold, &clipped));
  ASSERT_TRUE(clipped);
  ClickAt(at);
  ASSERT_TRUE(MeterInst_GetChannel(meter, 0, &level, &hold, &clipped));
  EXPECT_FALSE(clipped) << "the click clears the clip lamp";

  const int32_t floor = static_cast<int32_t>(MeterInst_Message(meter, kMeterGetFloor, 0, 0));
  POINT screen = at;
  ClientToScreen(window, &screen);
  Mouse(WM_MOUSEMOVE, at.x, at.y);
  SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
  const int32_t stepped = static_cast<int32_t>(MeterInst_Message(meter, kMeterGetFloor, 0, 0));
  EXPECT_LT(stepped, floor) << "up: toward -12 dB";
  EXPECT_EQ(MeterInst_Message(other, kMeterGetFloor, 0, 0), stepped);
  EXPECT_EQ(g_appPrefs.trackMeters.outputFloor, stepped);

  const uint32_t labels = static_cast<uint32_t>(MeterInst_Message(meter, kMeterGetOptions, 0, 0)) & kMeterShowLabels;
  Mouse(WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON | MK_CONTROL);
  Mouse(WM_LBUTTONUP, at.x, at.y, MK_CONTROL);
  Mouse(WM_LBUTTONDBLCLK, at.x, at.y, MK_LBUTTON | MK_CONTROL);
  Mouse(WM_LBUTTONUP, at.x, at.y, MK_CONTROL);
  EXPECT_NE(static_cast<uint32_t>(MeterInst_Message(meter, kMeterGetOptions, 0, 0)) & kMeterShowLabels, labels);
  EXPECT_NE(static_cast<uint32_t>(MeterInst_Message(other, kMeterGetOptions, 0, 0)) & kMeterShowLabels, labels);

  const UINT lowest = CMD_METER_FLOOR_FIRST + 7;  // -138 dB
  MenuPicker pick(lowest);
  RightClick(at);
  ASSERT_TRUE(pick.Found()) << "the meter's menu, not the header's";
  ASSERT_FALSE(pick.Items().empty());
  EXPECT_EQ(pick.Items().front().id, static_cast<UINT>(CMD_METER_RESET_CLIP));
  EXPECT_EQ(pick.Items().back().id, static_cast<UINT>(CMD_TRACK_SHOW_OUTPUT_METERS));
  EXPECT_NE(pick.Find(CMD_TRACK_VERTICAL_METERS), nullptr);
  EXPECT_EQ(pick.FindText(L"&Delete Bus"), nullptr);
  EXPECT_EQ(MeterInst_Message(meter, kMeterGetFloor, 0, 0), kMeterMenuFloors[7]);
  EXPECT_EQ(MeterInst_Message(other, kMeterGetFloor, 0, 0), kMeterMenuFloors[7]);
}

std::function<void(HWND)> g_onFadeDialog;
HHOOK g_fadeDialogHook = nullptr;
LRESULT CALLBACK FadeDialogHook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE && g_onFadeDialog) {
    wchar_t name[16] = {};
    GetClassNameW(reinterpret_cast<HWND>(wparam), name, 16);
    if (lstrcmpW(name, L"#32770") == 0) {
      auto action = std::move(g_onFadeDialog);
      g_onFadeDialog = nullptr;
      action(reinterpret_cast<HWND>(wparam));
    }
  }
  return CallNextHookEx(g_fadeDialogHook, code, wparam, lparam);
}

// The bus rows' menus, each read as it shows: the context menus of a bus, the
// master, an input bus and the video output row, and the output, input,
// automation and slider mode buttons' menus give a letter to one item of a
// popup only (the bus and port names are the user's and carry none).
TEST_F(BusMenusTest, TheBusRowsMenusGiveEachLetterToOneItem) {
  MixerChannel* input = AddInputBus();
  ASSERT_NE(input, nullptr);
  MixerChannel* a = Bus(0);
  const struct {
    const char* name;
    RECT at;
    bool button;
  } cases[] = {
      {"bus context menu", Header(a).nameBox, false},
      {"master context menu", Header(Master()).nameBox, false},
      {"input bus context menu", Header(input).nameBox, false},
      {"video output row's menu", BusRows_State(ctx)->video.nameBox, false},
      {"output button", Header(a).output, true},
      {"input button", Header(input).input, true},
      {"automation button", Header(a).automation, true},
      {"slider mode button", Header(a).modeButton, true},
  };
  int read = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!Shown(c.at)) continue;
    MenuPicker pick(0);
    if (c.button) ClickButton(c.at);
    else RightClick(Centre(c.at));
    if (!pick.Shown()) continue;
    ++read;
    for (const std::string& clash : pick.Clashes()) ADD_FAILURE() << c.name << " " << clash;
  }
  EXPECT_GE(read, 5) << "most of the menus showed";
}

// The video output row's menu > Fade colours > Top opens the colour picker
// on the output's top fade colour: each colour tried is the output's at once
// (the preview told); Cancel gives the old colour back, OK keeps the new one
// in one undo step, and OK on the colour it started with makes none.
TEST_F(BusMenusTest, TheVideoOutputsFadeColourShowsEachColourLiveAndCancelGivesTheOldOneBack) {
  TrackHeader_InstallFadeColourPicker(nullptr);
  g_fadeDialogHook = SetWindowsHookExW(WH_CBT, FadeDialogHook, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_fadeDialogHook, nullptr);
  constexpr int kTopFade = 3;
  const float red = 200 / 255.0f;
  auto topFade = [&] {
    std::vector<float> colour(4);
    Project_GetVideoContextFormat(project, Project_GetActiveVideoContext(project, FALSE), kTopFade, colour.data());
    return colour;
  };
  ASSERT_NE(topFade()[2], red);
  const struct {
    const char* name;
    bool change, ok;
  } cases[] = {{"Cancel", true, false}, {"OK", true, true}, {"OK unchanged", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> start = topFade();
    const int steps = UndoSteps();
    bool shown = false, live = false, told = false;
    g_onFadeDialog = [&](HWND dialog) {
      shown = true;
      if (c.change) {
        InterlockedExchange(project->changeWordPtr, 0);
        SetDlgItemTextW(dialog, kColorPickerRed, L"200");
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kColorPickerRed, EN_KILLFOCUS),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, kColorPickerRed)));
        live = topFade()[2] == red;
        told = (*project->changeWordPtr & 0x20000) != 0;
      }
      PostMessageW(dialog, WM_COMMAND, c.ok ? IDOK : IDCANCEL, 0);
    };
    {
      MenuPicker pick(CMD_TRACK_FADE_COLOUR_TOP);
      RightClick(Centre(BusRows_State(ctx)->video.nameBox));
      ASSERT_TRUE(pick.Found()) << "the video output row's menu has the top fade colour";
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(live, c.change) << "the colour is the output's while the dialog is up";
    EXPECT_EQ(told, c.change) << "and the preview told";
    const bool kept = c.change && c.ok;
    EXPECT_EQ(topFade()[2], kept ? red : start[2]);
    EXPECT_EQ(topFade()[0], start[0]);
    EXPECT_EQ(Project_GetVideoBusTrack(project)->video.colors[1].c[2], topFade()[2]) << "the output fades to it";
    EXPECT_EQ(UndoSteps(), steps + (kept ? 1 : 0));
    if (kept) {
      Undo();
      EXPECT_EQ(topFade(), start) << "Undo gives the colour back";
      EXPECT_EQ(Project_GetVideoBusTrack(project)->video.colors[1].c[2], start[2]);
    }
  }
  UnhookWindowsHookEx(g_fadeDialogHook);
  g_onFadeDialog = nullptr;
}

// The bus header's context menu, read as it shows: rename, mute and solo
// beside the envelopes, the automation settings and the meters switches as
// submenus (checked from the bus, its automation mode and the preferences),
// and delete greyed for the master alone.
TEST_F(BusMenusTest, TheContextMenuHoldsTheBusItemsWithTheirChecksAndGrays) {
  const AppTrackMeterPrefs savedMeters = g_appPrefs.trackMeters;
  const struct {
    const char* name;
    bool master, vertical, outputShown;
  } cases[] = {{"bus A", false, true, true}, {"the master", true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_appPrefs.trackMeters.outputHorizontal = !c.vertical;
    g_appPrefs.trackMeters.outputShown = c.outputShown;
    MenuPicker pick(0);
    RightClick(Centre(Header(c.master ? Master() : Bus(0)).nameBox));
    ASSERT_TRUE(pick.Shown());
    const struct {
      UINT id;
      int depth;
      bool checked, grayed;
    } items[] = {{CMD_TRACK_VIEW_TRACK_RENAME, 0, false, false},
                 {CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE, 0, false, false},
                 {CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO, 0, false, false},
                 {CMD_TRACK_VIEW_TRACK_SHOW_AUTOMATION_CONTROLS, 1, false, false},
                 {CMD_TRACK_VIEW_TRACK_AUTOMATION_OFF, 1, true, false},
                 {CMD_TRACK_VERTICAL_METERS, 1, c.vertical, false},
                 {CMD_TRACK_SHOW_OUTPUT_METERS, 1, c.outputShown, false},
                 {CMD_TOOLS_AUDIO_REMOVE_FX, 0, false, c.master}};
    for (const auto& want : items) {
      const ShownItem* item = pick.Find(want.id);
      ASSERT_NE(item, nullptr) << "item " << want.id;
      EXPECT_EQ(item->depth, want.depth) << "item " << want.id;
      EXPECT_EQ(item->checked, want.checked) << "item " << want.id;
      EXPECT_EQ(item->grayed, want.grayed) << "item " << want.id;
    }
    EXPECT_EQ(pick.Find(CMD_BUS_SEND_FX), nullptr) << "only an FX send has its properties";
    for (const std::string& clash : pick.Clashes()) ADD_FAILURE() << clash;
  }
  g_appPrefs.trackMeters = savedMeters;
}

// Mute, solo and the meters switches chosen in the context menu: each turns
// its state on, the menu shows it checked, and chosen again turns it off.
TEST_F(BusMenusTest, TheContextMenusSwitchesTurnTheirStateOnAndOff) {
  const AppTrackMeterPrefs savedMeters = g_appPrefs.trackMeters;
  MixerChannel* a = Bus(0);
  STrackViewBusContext* context = Context(a);
  ASSERT_NE(context, nullptr);
  ASSERT_NE(context->automation, nullptr);
  const struct {
    const char* name;
    UINT command;
    std::function<bool()> on;
  } cases[] = {
      {"mute", CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE,
       [&] { return context->automation->GetValue(EnvelopeType_SelectVariant(context->showAutomationControls, kParamMute), 0) != 0.0f; }},
      {"solo", CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO, [&] { return a->GetSolo() != FALSE; }},
      {"vertical meters", CMD_TRACK_VERTICAL_METERS, [&] { return !g_appPrefs.trackMeters.outputHorizontal; }},
      {"output meters", CMD_TRACK_SHOW_OUTPUT_METERS, [&] { return g_appPrefs.trackMeters.outputShown != 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool before = c.on();
    for (int round = 0; round < 2; ++round) {
      {
        MenuPicker pick(c.command);
        RightClick(Centre(Header(a).nameBox));
        ASSERT_TRUE(pick.Found()) << round;
        EXPECT_EQ(pick.Find(c.command)->checked, round == 1 ? !before : before) << round;
      }
      Pump();
      EXPECT_EQ(c.on(), round == 0 ? !before : before) << round;
    }
  }
  g_appPrefs.trackMeters = savedMeters;
}

// Rename in the context menu opens the name box in place; the name typed
// there and Enter rename the bus in one undo step.
TEST_F(BusMenusTest, TheContextMenusRenameRenamesTheBusInPlace) {
  MixerChannel* a = Bus(0);
  const std::wstring before = a->GetName();
  const int steps = UndoSteps();
  {
    MenuPicker pick(CMD_TRACK_VIEW_TRACK_RENAME);
    RightClick(Centre(Header(a).nameBox));
    ASSERT_TRUE(pick.Found());
  }
  Pump();
  HWND edit = FindWindowExW(ctx->window, nullptr, L"Edit", nullptr);
  ASSERT_NE(edit, nullptr) << "no name box opened";
  SetWindowTextW(edit, L"Drums");
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageW(edit, WM_CHAR, L'\r', 0);
  Pump();
  EXPECT_STREQ(a->GetName(), L"Drums");
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_EQ(std::wstring(a->GetName()), before);
}

// The menu a control surface asks for (with the strip widths) leaves the
// meters switches to the console, and still gives each letter to one item.
TEST_F(BusMenusTest, TheConsolesMenuHasTheStripWidthsAndNoMetersWithUniqueLetters) {
  MixerChannel* a = Bus(0);
  MenuPicker pick(0);
  POINT at = Centre(Header(a).nameBox);
  ClientToScreen(ctx->window, &at);
  UINT left = 0;
  EXPECT_EQ(BusHeader_ShowContextMenuFor(ctx, Context(a), at, kBusMenuStripWidths, &left), 0);
  ASSERT_TRUE(pick.Shown());
  EXPECT_NE(pick.Find(CMD_BUS_STRIP_STANDARD), nullptr);
  EXPECT_EQ(pick.Find(CMD_TRACK_VERTICAL_METERS), nullptr);
  EXPECT_NE(pick.Find(CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE), nullptr);
  for (const std::string& clash : pick.Clashes()) ADD_FAILURE() << clash;
}

// The video output row's menu names the keys of its items: a key bound to
// the fade-to-colour envelope shows beside it, and an item without a key
// shows none.
TEST_F(BusMenusTest, TheVideoOutputRowsMenuShowsTheKeysOfItsItems) {
  tQZLIST* timeline = const_cast<tQZLIST*>(Toolbar_ShortcutKeyLists()[kToolbarShortcutListCount - 1]);
  ASSERT_NE(timeline, nullptr);
  const KeyBinding bound{'J', 0, FHK_CTRL, CMD_INSERT_ENVELOPE_TRACK_FADE_TO_COLOR};
  // The key's own binding (if any) comes back afterwards.
  const KeyBinding* had = KeyMap_FindBinding(timeline, bound.key, 0, FHK_CTRL);
  KeyBinding restore = had ? *had : bound;
  if (!had) restore.command = 0;
  ASSERT_EQ(KeyMap_ApplyOverrides(timeline, &bound, 1), S_OK);
  MenuPicker pick(0);
  RightClick(Centre(BusRows_State(ctx)->video.nameBox));
  EXPECT_EQ(KeyMap_ApplyOverrides(timeline, &restore, 1), S_OK);
  ASSERT_TRUE(pick.Shown());
  const ShownItem* fade = pick.Find(CMD_INSERT_ENVELOPE_TRACK_FADE_TO_COLOR);
  ASSERT_NE(fade, nullptr);
  const std::wstring key = L"\bCtrl+J";
  ASSERT_GT(fade->text.size(), key.size());
  EXPECT_EQ(fade->text.substr(fade->text.size() - key.size()), key);
  const ShownItem* top = pick.Find(CMD_TRACK_FADE_COLOUR_TOP);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->text.find(L'\b'), std::wstring::npos);
}

// An FX send's context menu leads with its properties, its effects: chosen,
// the send's chain window opens at its FX button.
struct BusMenusSendFxWindows final : IModelFxWindows {
  HRESULT ShowTrackFx(void*, QZTRACK*, const RECT*, int32_t, int32_t, int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT ShowBusFx(MixerChannel* bus, const RECT*, int32_t, int32_t, int32_t, int32_t) override {
    shown = bus;
    return S_OK;
  }
  HRESULT OpenVideoFx(const VideoFxTarget*, int64_t) override { return S_FALSE; }
  BOOL GetOpenVideoFx(int32_t, VideoFxTarget*) override { return FALSE; }
  HRESULT RetargetVideoFx(const VideoFxTarget*) override { return S_FALSE; }
  MixerChannel* shown = nullptr;
};

TEST_F(BusMenusTest, AnFxSendsContextMenuOpensItsEffectsFromItsFirstItem) {
  MixerChannel* send = nullptr;
  ASSERT_EQ(engine_->CreateFxSend(kMixerRouteToBus, &send), S_OK);
  send->Release();  // the engine keeps it
  Rebuild();
  ASSERT_NE(Context(send), nullptr) << "the FX send has a row";
  ASSERT_TRUE(Shown(Header(send).nameBox));
  IModelFxWindows* saved = ModelServices_GetFxWindows();
  BusMenusSendFxWindows windows;
  ModelServices_SetFxWindows(&windows);
  {
    MenuPicker pick(CMD_BUS_SEND_FX);
    RightClick(Centre(Header(send).nameBox));
    ASSERT_TRUE(pick.Found());
    ASSERT_FALSE(pick.Items().empty());
    EXPECT_EQ(pick.Items().front().id, UINT(CMD_BUS_SEND_FX)) << "the properties lead the menu";
    for (const std::string& clash : pick.Clashes()) ADD_FAILURE() << clash;
  }
  Pump();
  ModelServices_SetFxWindows(saved);
  EXPECT_EQ(windows.shown, send);
}

}  // namespace


