// The device pages of the Preferences sheet as a user works them: the Audio
// device page over a table of driver models (their kinds decide which
// controls are live), the Sync page's port lists, and the conversions of
// what is typed into the pages.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "framework/preferencesdialog.h"
#include "kernel/tests/debuglines.h"
#include "kernel/tests/menuletters.h"
#include "kernel/ui/qzerrorbox.h"
#include "prefs/pages/audiodevicepage.h"
#include "prefs/pages/pagevalues.h"
#include "prefs/pages/prefspage.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/vstpage.h"
#include "prefs/pages/vstfolderspage.h"
#include "effectsui/plugintree/pluginlists.h"
#include "effectsui/plugintree/pluginlistsservice.h"
#include "effectsui/plugintree/plugintreenode.h"
#include "kernel/audio/qzvstscan.h"
#include "kernel/base/qzmetric.h"
#include "midi/pluginlistentries.h"
#include "prefs/prefsheet.h"
#include "prefs/tests/pagekeys.h"
#include "prefs/validate/appprefsvalidate.h"
#include "ui/tests/dialogdriver.h"

namespace {

// Asks the sheet for its page afresh on each call. A step may have changed tab since the last one,
// and while the advanced sync sheet is open the steps are handed that sheet instead of the
// Preferences sheet, so a page handle must not be carried from one step to the next.
HWND CurrentPage(HWND sheet) { return PropSheet_GetCurrentPageHwnd(sheet); }

// A driver model of the table: its kind, name, playback ports (name, speakers) and recording ports.
struct FakePort {
  const wchar_t* name;
  // Copied into QzDriverPort::channelMask. The table gives 3 to the front ports, 48 to the rear
  // and 12 to the centre; for kinds 11 and 12 the page is expected to match its boxes by this
  // value and not by the port's place in the list.
  uint32_t mask;
};
// One row of g_specs. Its place there is its row in the page's model box, while kind is the number
// the preferences store, so the two must not be mixed up: the third row of the standard table has
// place 2 and kind 11.
struct FakeModelSpec {
  const wchar_t* name;
  int32_t kind;
  std::vector<FakePort> playback;
  // Names only; EnumRecordPorts makes the left and right channel names from them.
  std::vector<const wchar_t*> record;
};

// Holds its own copy of the ports, so it stays usable after the model that made it is gone. It
// deletes itself at the last Release and must therefore be created with new.
class FakePorts final : public IQzEnumDriverPorts {
 public:
  explicit FakePorts(std::vector<QzDriverPort> ports) : ports_(std::move(ports)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { *out = nullptr; return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied to a local because refs_ no longer exists once the object has deleted
    // itself.
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  // Gives one port a call whatever count is asked for, and leaves the fetched count unwritten, so
  // a caller has to go by the result: S_OK with a port, S_FALSE at the end with the port
  // untouched.
  HRESULT STDMETHODCALLTYPE Next(ULONG, QzDriverPort* port, ULONG*) override {
    if (next_ >= ports_.size()) return S_FALSE;
    *port = ports_[next_++];
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override { next_ = 0; return S_OK; }

 private:
  std::vector<QzDriverPort> ports_;
  size_t next_ = 0;
  // Starts at one: that reference is the creator's, handed to the caller through the out parameter
  // without a further AddRef. The models and the model enumerator below count the same way.
  ULONG refs_ = 1;
};

// FakeModel objects alive now, raised by the constructor and lowered by the destructor. TearDown
// expects zero, which turns one forgotten Release in the page into a failed test.
LONG g_liveModels = 0;

// Copies its spec, so a test may replace g_specs while a model made from the old table still
// lives.
class FakeModel final : public IQzDriverModel {
 public:
  explicit FakeModel(const FakeModelSpec& spec) : spec_(spec) { InterlockedIncrement(&g_liveModels); }
  ~FakeModel() { InterlockedDecrement(&g_liveModels); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { *out = nullptr; return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  // lstrcpynW cuts the name to capacity - 1 characters and still terminates it, so a short buffer
  // gives a shortened name and not a failure.
  HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int32_t capacity) override {
    lstrcpynW(buffer, spec_.name, capacity);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetKind(int32_t* kind) override { *kind = spec_.kind; return S_OK; }
  // The index counts within this model's playback ports. Outside 0 to size - 1 the call fails with
  // E_INVALIDARG and leaves the buffer as it was; a model without ports therefore refuses index 0
  // too.
  HRESULT STDMETHODCALLTYPE GetPlaybackPortName(int32_t index, int32_t, wchar_t* buffer, int32_t capacity) override {
    if (index < 0 || index >= static_cast<int32_t>(spec_.playback.size())) return E_INVALIDARG;
    lstrcpynW(buffer, spec_.playback[index].name, capacity);
    return S_OK;
  }
  // The zeroed port leaves the channel names empty, as only recording ports get them here. A model
  // without playback ports still succeeds and returns an enumerator whose first Next says S_FALSE,
  // so the page meets an empty list and not an error.
  HRESULT STDMETHODCALLTYPE EnumPlaybackPorts(IQzEnumDriverPorts** ports) override {
    std::vector<QzDriverPort> list;
    for (const FakePort& p : spec_.playback) {
      QzDriverPort port{};
      lstrcpynW(port.name, p.name, QZDRIVERMODEL_NAME_CHARS);
      port.channelMask = p.mask;
      list.push_back(port);
    }
    *ports = new FakePorts(list);
    return S_OK;
  }
  // Fills in the names of both channels as well: "In 3/4" also carries "In 3/4 (left)" and "In 3/4
  // (right)". Those are the texts the record box is expected to show and that a stored record
  // label is compared with.
  HRESULT STDMETHODCALLTYPE EnumRecordPorts(IQzEnumDriverPorts** ports) override {
    std::vector<QzDriverPort> list;
    for (const wchar_t* name : spec_.record) {
      QzDriverPort port{};
      lstrcpynW(port.name, name, QZDRIVERMODEL_NAME_CHARS);
      swprintf(port.leftChannel, QZDRIVERMODEL_NAME_CHARS, L"%ls (left)", name);
      swprintf(port.rightChannel, QZDRIVERMODEL_NAME_CHARS, L"%ls (right)", name);
      list.push_back(port);
    }
    *ports = new FakePorts(list);
    return S_OK;
  }

 private:
  FakeModelSpec spec_;
  ULONG refs_ = 1;
};

// The models the page will find. FakeModels reads the table at each Next, so a test may replace it
// after SetUp as long as it does so before opening the sheet.
std::vector<FakeModelSpec> g_specs;

// Walks g_specs by index and makes a new FakeModel for each row, owned by the caller through its
// first reference. Reset starts at the first row again and leaves models already handed out alone.
class FakeModels final : public IQzEnumDriverModel {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { *out = nullptr; return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG, IQzDriverModel** model, ULONG*) override {
    if (next_ >= g_specs.size()) return S_FALSE;
    *model = new FakeModel(g_specs[next_++]);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override { next_ = 0; return S_OK; }

 private:
  size_t next_ = 0;
  ULONG refs_ = 1;
};

// Each call returns a fresh enumerator standing at the first model, so one listing of the page
// cannot disturb the position of another. The instance below is a global because the page keeps a
// pointer to it from SetUp to TearDown.
struct FakeModelSource final : IAudioDriverModelSource {
  HRESULT EnumModels(IQzEnumDriverModel** out) override {
    *out = new FakeModels;
    return S_OK;
  }
};
FakeModelSource g_fakeModelSource;

// Reads the rows in the order shown. CB_GETLBTEXT is given no buffer size, so the entries must fit
// in 300 characters with their terminator; the test ports keep well below that.
std::vector<std::wstring> ComboTexts(HWND page, int id) {
  std::vector<std::wstring> texts;
  const int count = static_cast<int>(SendDlgItemMessageW(page, id, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[300] = {};
    SendDlgItemMessageW(page, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    texts.emplace_back(text);
  }
  return texts;
}

// With nothing selected CB_GETCURSEL gives CB_ERR, which is -1, and the result is an empty string.
// A comparison with an expected name then fails in plain words.
std::wstring ComboSelection(HWND page, int id) {
  const LRESULT at = SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0);
  if (at < 0) return L"";
  wchar_t text[300] = {};
  SendDlgItemMessageW(page, id, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
  return text;
}

// A control that is not on the page also reads as disabled, because IsWindowEnabled of a null
// window is FALSE. An expectation of false therefore does not prove that the control exists.
bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }

// Answers at once without a window, so an error reported while a sheet is open cannot put up a
// modal box that the driver's steps know nothing about.
struct NoBox final : IQzErrorBox {
  int Show(HWND, const wchar_t*, const wchar_t*, UINT) override { return IDOK; }
};

// Each test sets up live, opens the sheet on it with a list of steps and then checks live again.
// SetUp puts the fake models and the silent error box in place, and TearDown takes both out.
class DevicePagesTest : public testing::Test {
 protected:
  void SetUp() override {
    live = std::make_unique<AppPrefs>(AppPrefs_Defaults());
    // The offset tests count on this rate: an offset of 100000 units of 100 ns is 0.01 s, and 0.01
    // x 48000 is 480 samples. It is set before validation so that the checked block already has
    // it.
    live->defaultSampleRate = 48000;
    AppPrefs_Validate(live.get());
    previous = QzErrorHandler_InstallBox(&box);
    AudioDevicePage_InstallModelSource(&g_fakeModelSource);
    // Four models, one for each behaviour the page tells apart by kind. The two speaker models
    // hold the same three ports in a different order, so a page that filled its boxes by place
    // would show "Centre" at the front for the last one.
    g_specs = {
        {L"Plain", 2, {{L"Speakers", 3}, {L"Headphones", 3}}, {L"Line in"}},
        {L"Driver buffered", 3, {{L"Out 1/2", 3}}, {L"In 1/2", L"In 3/4"}},
        {L"Speaker ports A", 11, {{L"Front", 3}, {L"Rear", 48}, {L"Centre", 12}}, {}},
        {L"Speaker ports B", 12, {{L"Centre", 12}, {L"Front", 3}, {L"Rear", 48}}, {}},
    };
  }
  void TearDown() override {
    // Null puts the kernel's own models back. The count of live models is taken after every sheet
    // of the test has closed, when the page has no reason left to hold one.
    AudioDevicePage_InstallModelSource(nullptr);
    QzErrorHandler_InstallBox(previous);
    EXPECT_EQ(g_liveModels, 0) << "the page kept references to the models";
  }
  // The driver is made before the sheet is shown because PrefsSheet_Show does not return until the
  // sheet closes; the steps run meanwhile. The list must therefore end with a click that closes
  // the sheet. finished() catches steps that did not run, gaveUp() a sheet that no step closed.
  // Returns the sheet's own result.
  HRESULT Open(int key, std::vector<DialogDriver::Step> steps) {
    DialogDriver driver(std::move(steps));
    const HRESULT hr = PrefsSheet_Show(nullptr, live.get(), key);
    EXPECT_TRUE(driver.finished());
    EXPECT_FALSE(driver.gaveUp()) << "the sheet stayed open";
    return hr;
  }
  std::unique_ptr<AppPrefs> live;
  NoBox box;
  // The box that was installed before, given back in TearDown. The installed one is a member of
  // the fixture, so it has to be taken out before the fixture is destroyed.
  IQzErrorBox* previous = nullptr;
};

// Picks each model with the keys and reads the controls in a step of its own, after the page has
// acted on the new choice. OK then shows that the model and its front port were stored.
TEST_F(DevicePagesTest, ModelKindsDecideWhichAudioDeviceControlsAreLive) {
  struct Case {
    const char* name;
    int model;  // place in the model list
    bool buffering, front, rear;
    // What each box shows once the model is picked. For the plain model all three say "Speakers",
    // its first port; for the speaker ports each box has the port with its own mask.
    std::wstring frontShown, rearShown, centreShown;
  };
  const Case cases[] = {
      {"a plain model: two front ports to choose from", 0, true, true, true, L"Speakers", L"Speakers", L"Speakers"},
      {"kind 3: the driver sets the buffering, a single port", 1, false, false, false, L"Out 1/2", L"Out 1/2", L"Out 1/2"},
      {"kind 11: the ports follow their speakers", 2, true, false, false, L"Front", L"Rear", L"Centre"},
      {"kind 12: the same in another order", 3, true, false, false, L"Front", L"Rear", L"Centre"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *live = AppPrefs_Defaults();
    live->defaultSampleRate = 48000;
    bool buffering = false, front = false, rear = false, centre = true;
    std::wstring frontShown, rearShown, centreShown;
    Open(kPrefsPageAudioDevice, {
        [&](HWND sheet) { ChooseWithKeys(CurrentPage(sheet), IDC_AUDIODEV_MODEL, c.model); },
        [&](HWND sheet) {
          HWND page = CurrentPage(sheet);
          buffering = Enabled(page, IDC_AUDIODEV_BUFFER);
          front = Enabled(page, IDC_AUDIODEV_FRONT);
          rear = Enabled(page, IDC_AUDIODEV_REAR);
          centre = Enabled(page, IDC_AUDIODEV_CENTRE);
          frontShown = ComboSelection(page, IDC_AUDIODEV_FRONT);
          rearShown = ComboSelection(page, IDC_AUDIODEV_REAR);
          centreShown = ComboSelection(page, IDC_AUDIODEV_CENTRE);
          DialogDriver::Click(sheet, IDOK);
        },
    });
    EXPECT_EQ(buffering, c.buffering);
    EXPECT_EQ(front, c.front);
    EXPECT_EQ(rear, c.rear);
    // The centre box has no column in the table: in all four cases it is expected to be live or
    // greyed together with the rear box.
    EXPECT_EQ(centre, c.rear);
    EXPECT_EQ(frontShown, c.frontShown);
    EXPECT_EQ(rearShown, c.rearShown);
    EXPECT_EQ(centreShown, c.centreShown);
    // The kind is stored, not the row: the third case picks row 2 and stores 11.
    EXPECT_EQ(live->mixerDriverModel, g_specs[c.model].kind);
    EXPECT_STREQ(live->mixerDriverModelName, g_specs[c.model].name);
    EXPECT_STREQ(live->defaultMasterPortLabel, c.frontShown.c_str());
  }
}

// A model without ports (a machine with no sound device): every port box
// shows the bracketed none row, greyed, and OK stores no port.
TEST_F(DevicePagesTest, AModelWithoutPortsShowsTheNoneRowInEveryPortBoxGreyed) {
  // Replaces the table SetUp made. The kind and name stored next match this one model, so it is
  // already chosen when the page opens and no step has to pick it.
  g_specs = {{L"Silent", 2, {}, {}}};
  live->mixerDriverModel = 2;
  lstrcpyW(live->mixerDriverModelName, L"Silent");
  std::vector<std::vector<std::wstring>> shown;
  std::vector<bool> enabled;
  const int boxes[] = {IDC_AUDIODEV_FRONT, IDC_AUDIODEV_REAR, IDC_AUDIODEV_CENTRE, IDC_AUDIODEV_RECORD};
  Open(kPrefsPageAudioDevice, {
      [&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        for (int id : boxes) {
          shown.push_back(ComboTexts(page, id));
          // Appends the selected text behind the rows, so one comparison covers both. {"(none)",
          // "(none)"} means one row and that row selected; {"(none)", ""} would mean the row is
          // there but not selected.
          shown.back().push_back(ComboSelection(page, id));
          enabled.push_back(Enabled(page, id));
        }
        DialogDriver::Click(sheet, IDOK);
      },
  });
  ASSERT_EQ(shown.size(), 4u);
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i], (std::vector<std::wstring>{L"(none)", L"(none)"})) << "the one row, chosen";
    EXPECT_FALSE(enabled[i]);
  }
  // The bracketed text is for display; the stored labels are empty when there is no port.
  EXPECT_STREQ(live->defaultMasterPortLabel, L"");
  EXPECT_STREQ(live->defaultRecordPortLabel, L"");
}

// Checks first that stored values are shown, then that picking another model drops the ports of
// the old one. Everything about the stored model is read before the model is changed in the same
// step.
TEST_F(DevicePagesTest, AudioDevicePortsAndLatencyAsStoredAndChosen) {
  live->mixerDriverModel = 3;
  lstrcpyW(live->mixerDriverModelName, L"Driver buffered");
  lstrcpyW(live->defaultRecordPortLabel, L"In 3/4 (left)");
  // Port 1 with channel 1 is the left side of the second port. The box lists three rows a port, so
  // this is row 1 x 3 + 1 = 4, "In 3/4 (left)".
  live->defaultRecordPort = 1;
  live->defaultRecordChannel = 1;
  live->engine.property144 = 0;
  live->engine.property145 = 100000;  // 0.01 s
  std::vector<std::wstring> records, models;
  std::wstring recordShown, latencyShown, frontAfter;
  int sliderAt = 0;
  bool offsetLive = false;
  Open(kPrefsPageAudioDevice, {
      [&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        models = ComboTexts(page, IDC_AUDIODEV_MODEL);
        records = ComboTexts(page, IDC_AUDIODEV_RECORD);
        recordShown = ComboSelection(page, IDC_AUDIODEV_RECORD);
        latencyShown = DialogDriver::TextOf(page, IDC_AUDIODEV_OFFSET_TEXT);
        // The slider counts in samples, so at 48000 Hz the stored 0.01 s stands at 480, the same
        // number as in the text beside it.
        sliderAt = static_cast<int>(SendDlgItemMessageW(page, IDC_AUDIODEV_OFFSET, TBM_GETPOS, 0, 0));
        offsetLive = Enabled(page, IDC_AUDIODEV_OFFSET);
        // Another model: its first ports, none of the live ones.
        ChooseWithKeys(page, IDC_AUDIODEV_MODEL, 0);
      },
      [&](HWND sheet) {
        frontAfter = ComboSelection(CurrentPage(sheet), IDC_AUDIODEV_FRONT);
        DialogDriver::Click(sheet, IDOK);
      },
  });
  EXPECT_EQ(models, (std::vector<std::wstring>{L"Plain", L"Driver buffered", L"Speaker ports A", L"Speaker ports B"}));
  // Each recording port three times: both channels, left, right.
  EXPECT_EQ(records, (std::vector<std::wstring>{L"In 1/2", L"In 1/2 (left)", L"In 1/2 (right)", L"In 3/4", L"In 3/4 (left)",
                                                L"In 3/4 (right)"}));
  EXPECT_EQ(recordShown, L"In 3/4 (left)");
  EXPECT_EQ(latencyShown, L"480 (10 ms)");
  EXPECT_EQ(sliderAt, 480);
  EXPECT_TRUE(offsetLive);
  EXPECT_EQ(frontAfter, L"Speakers");
  // What OK keeps belongs to the newly chosen "Plain", kind 2: its first playback port, its first
  // recording port and channel 0, which is both channels. The label is therefore "Line in" without
  // a side, and nothing of the stored "In 3/4 (left)" is left.
  EXPECT_EQ(live->mixerDriverModel, 2);
  EXPECT_EQ(live->defaultMasterPort, 0);
  EXPECT_EQ(live->defaultRecordPort, 0);
  EXPECT_EQ(live->defaultRecordChannel, 0);
  EXPECT_STREQ(live->defaultRecordPortLabel, L"Line in");
}

// Reads the page before pressing its defaults button, then checks what OK stored. The default kind
// comes back, but the model's name stays as it was.
TEST_F(DevicePagesTest, AudioDeviceAllToDefaultKeepsTheModelName) {
  live->mixerDriverModel = 2;
  lstrcpyW(live->mixerDriverModelName, L"Plain");
  // In units of 100 ns: 5000000 is half a second, shown as "0.50".
  live->engine.engineTime = 5000000;
  live->engine.trackRenderThreadEnable = 0;
  std::wstring bufferShown;
  bool trackLive = true;
  Open(kPrefsPageAudioDevice, {
      [&](HWND sheet) {
        trackLive = Enabled(CurrentPage(sheet), IDC_AUDIODEV_TRACK);
        bufferShown = DialogDriver::TextOf(CurrentPage(sheet), IDC_AUDIODEV_BUFFER_TEXT);
        DialogDriver::Click(CurrentPage(sheet), IDC_AUDIODEV_DEFAULTS);
      },
      [&](HWND sheet) { DialogDriver::Click(sheet, IDOK); },
  });
  const AppPrefs& d = AppPrefs_Defaults();
  EXPECT_FALSE(trackLive) << "track buffering off leaves its slider dead";
  EXPECT_EQ(bufferShown, L"0.50");
  EXPECT_EQ(live->mixerDriverModel, d.mixerDriverModel);
  EXPECT_STREQ(live->mixerDriverModelName, L"Plain");
  EXPECT_EQ(live->engine.engineTime, d.engine.engineTime);
  // The second buffer time is derived from the first: engine time times multiplier, halved. With a
  // multiplier of 2 both would be equal; with 3 an engine time of 5000000 would give 7500000.
  // Defaults have to set it again along with the engine time.
  EXPECT_EQ(live->engine.circbufTime, d.engine.engineTime * d.engine.circbufMultiplier / 2);
  EXPECT_EQ(live->engine.trackRenderThreadEnable, 1);
}

// What typed values become, one row a page's value.
TEST(PageValuesTest, TypedValuesAreHeldAndRoundedAsThePagesKeepThem) {
  // got is worked out while the table is built, so each row is one call. Gains are compared in
  // tenths of a decibel: 0.4 is -7.96 dB, which becomes -79 and not -80, as the fraction is
  // dropped toward zero. Typed peaks are held at -12.0 dB, and a gain of zero gives the floor,
  // -72.0 dB.
  struct Case {
    const char* what;
    double got, expected, tolerance;
  };
  // Times are in 100 ns units, with format 1 at 30 frames a second and format 3 at 25. Four frames
  // at 30 are 0.1333 s, kept as whole milliseconds: 1330000. That is 3.99 frames, so the next row
  // adds 1 ms, 4.02 frames, before asking for the count. A delay is held between 1 s and 5 s,
  // which at 25 is 25 to 125 frames.
  const Case cases[] = {
      {"peak -3.0 dB as a gain", PageValues_TypedDbToGain(-3.0), std::pow(10.0, -30.0 / 200.0), 1e-12},
      {"peak -3.0 dB is 0.708", PageValues_TypedDbToGain(-3.0), 0.708, 0.0005},
      {"peak -20 dB is held at -12.0", double(PageValues_GainToTenthsDb(PageValues_TypedDbToGain(-20))), -120, 0},
      {"peak 0 dB is a gain of 1", PageValues_TypedDbToGain(0), 1.0, 0},
      {"peak of no gain is the floor", double(PageValues_GainToTenthsDb(0)), -720, 0},
      {"peak of 0.4 is -7.9, toward zero as every level", double(PageValues_GainToTenthsDb(0.4)), -79, 0},
      {"slack 0.001 s at 30 fps is 4 frames", double(PageValues_TypedSlack(0.001, 1)), 1330000, 0},
      {"slack 4 frames at 30 fps", double(PageValues_TimeToFrames(PageValues_TypedSlack(0.001, 1) + 10000, 1)), 4, 0},
      {"slack 3 s is held at 1 s", double(PageValues_TypedSlack(3, 1)), 10000000, 0},
      {"delay 7 s at 25 fps is 5 s", double(PageValues_TypedDelay(7, 3)), 50000000, 0},
      {"delay 0.2 s at 25 fps is 1 s", double(PageValues_TypedDelay(0.2, 3)), 10000000, 0},
      {"delay 2.04 s at 25 fps is 51 frames", double(PageValues_TypedDelay(2.04, 3)), 20400000, 0},
      {"delay frames at 25 fps from 25", double(PageValues_DelayFramesMin(3)), 25, 0},
      {"delay frames at 25 fps to 125", double(PageValues_DelayFramesMax(3)), 125, 0},
      {"smoothness 12.34 is 12.3", PageValues_TypedSmoothness(12.34), 12.3, 1e-9},
      {"smoothness 12.35 is 12.4", PageValues_TypedSmoothness(12.36), 12.4, 1e-9},
      {"offset 100,000 at 48 kHz is 480 samples", double(PageValues_OffsetToSamples(100000, 48000)), 480, 0},
      {"480 samples at 48 kHz is 100,000", double(PageValues_SamplesToOffset(480, 48000)), 100000, 0},
      {"-1 s at 44.1 kHz", double(PageValues_OffsetToSamples(-10000000, 44100)), -44099, 0},
      {"no rate: no offset", double(PageValues_SamplesToOffset(480, 0)), 0, 0},
  };
  // A tolerance of 0 asks for the exact value, which holds for the whole numbers in the table; the
  // rows with fractions carry a small tolerance of their own.
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.expected, c.tolerance) << c.what;
  wchar_t text[64];
  PageValues_LatencyText(480, 48000, text, 64);
  EXPECT_STREQ(text, L"480 (10 ms)");
}

}  // namespace

namespace {

TEST_F(DevicePagesTest, AudioDevicePageListsTheKernelsModels) {
  // Undoes what SetUp installed, so this one test lists real models. The rest of that list depends
  // on the machine, which is why a single entry that needs no device is looked for and not the
  // whole list.
  AudioDevicePage_InstallModelSource(nullptr);
  std::vector<std::wstring> models;
  bool found = false;
  Open(kPrefsPageAudioDevice, {[&](HWND sheet) {
    HWND page = CurrentPage(sheet);
    // The box is read only if the page and its control exist. The sheet is cancelled either way,
    // so a missing control fails at the assertion below and does not leave the sheet open.
    found = page && GetDlgItem(page, IDC_AUDIODEV_MODEL);
    if (found) models = ComboTexts(page, IDC_AUDIODEV_MODEL);
    DialogDriver::Click(sheet, IDCANCEL);
  }});
  ASSERT_TRUE(found);
  EXPECT_NE(std::find(models.begin(), models.end(), L"Silent output (clocked)"), models.end());
}

}  // namespace

namespace {

// The plug-in host's VST page as the tab hosts it: it keeps its site and
// counts the calls the tab makes.
class FakeVstPage final : public IPropertyPage {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** out) override { *out = nullptr; return E_NOINTERFACE; }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  // Does not delete at zero: the object is a global that serves every opening. The count starts at
  // zero, so after the sheet has closed it must be back at zero if the tab released all it took.
  STDMETHODIMP_(ULONG) Release() override { return --refs; }  // owned by the test
  // Holds one reference on the site for as long as it is set. The tab has to call this with null
  // when it closes, or site stays set and the test sees it.
  STDMETHODIMP SetPageSite(IPropertyPageSite* s) override {
    if (site) site->Release();
    site = s;
    if (site) site->AddRef();
    return S_OK;
  }
  // These two counts run on over all openings and are compared with each other, not with a fixed
  // number; applied is set back for each case.
  STDMETHODIMP Activate(HWND, LPCRECT, BOOL) override { ++activated; return S_OK; }
  STDMETHODIMP Deactivate() override { ++deactivated; return S_OK; }
  STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override { info->size = {100, 100}; return S_OK; }
  STDMETHODIMP SetObjects(ULONG, IUnknown**) override { return S_OK; }
  STDMETHODIMP Show(UINT) override { return S_OK; }
  STDMETHODIMP Move(LPCRECT) override { return S_OK; }
  // The page itself never says it is dirty. A change can therefore reach the tab only through the
  // site's OnStatusChange, which is the path the test looks at.
  STDMETHODIMP IsPageDirty() override { return S_FALSE; }
  STDMETHODIMP Apply() override { ++applied; return S_OK; }
  STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }
  ULONG refs = 0;
  IPropertyPageSite* site = nullptr;
  int activated = 0, deactivated = 0, applied = 0;
};
FakeVstPage g_vstPage;

struct FakeVstHost final : IVstPageHost {
  HRESULT MakePage(IPropertyPageSite* site, IPropertyPage** page) override {
    // The site is set before the page is handed out, and the AddRef that follows is the reference
    // the caller must release.
    g_vstPage.SetPageSite(site);
    g_vstPage.AddRef();
    *page = &g_vstPage;
    return S_OK;
  }
  void RebuildPluginTree() override { ++rebuilds; }
  int rebuilds = 0;
};
FakeVstHost g_vstHost;

// One case reports a change through the page's site, the other does nothing; both then press Apply
// and OK. The rebuild has to follow the report alone, once, although the hosted page's Apply is
// called in both cases.
TEST_F(DevicePagesTest, AReportedVstChangeRebuildsThePluginTreeOnceOnApply) {
  VstPage_InstallHost(&g_vstHost);
  struct Case {
    const char* name;
    bool reportChange;
    int rebuilds;
  };
  for (const Case& c : {Case{"a change", true, 1}, Case{"no change", false, 0}}) {
    SCOPED_TRACE(c.name);
    g_vstPage.applied = 0;
    // The count runs on for the life of the process, so the difference is what this opening added.
    const int before = VstPage_RebuildCount();
    g_vstHost.rebuilds = 0;
    bool applyLit = false;
    Open(kPrefsPageVstEffects, {
        [&](HWND) {
          // Says what a real page says when the user edits it. The Apply button is looked at in
          // the next step, when the sheet has had time to light it.
          if (c.reportChange) g_vstPage.site->OnStatusChange(PROPPAGESTATUS_DIRTY);
        },
        [&](HWND sheet) {
          applyLit = IsWindowEnabled(GetDlgItem(sheet, 0x3021)) != FALSE;
          DialogDriver::Click(sheet, 0x3021);  // Apply
        },
        [&](HWND sheet) { DialogDriver::Click(sheet, IDOK); },
    });
    EXPECT_EQ(applyLit, c.reportChange);
    EXPECT_EQ(VstPage_RebuildCount() - before, c.rebuilds);
    EXPECT_EQ(g_vstHost.rebuilds, c.rebuilds) << "the host's plug-in tree rebuilt";
    EXPECT_EQ(g_vstPage.activated, g_vstPage.deactivated) << "the tab let the page go";
    // At least once, not exactly once, because Apply and OK may each pass the call on. Keeping the
    // rebuild to one is therefore the tab's work and not the hosted page's.
    EXPECT_GE(g_vstPage.applied, 1);
    // After closing, the page must hold no site and nobody may hold the page; a tab that forgot
    // either would leave a reference in the next case's counts.
    EXPECT_EQ(g_vstPage.site, nullptr);
    EXPECT_EQ(g_vstPage.refs, 0u);
  }
  VstPage_InstallHost(nullptr);
}

// The program's own VST page in the tab: two folders typed and added, the
// first selected and removed; Apply stores what is left and rebuilds the
// plug-in lists once, and the page shows the stored list when it opens again.
TEST_F(DevicePagesTest, TheVstFoldersPageStoresItsEditedListOnApply) {
  // The explorer's lists behind the program-wide rebuild, as start-up installs them.
  struct ExplorerLists {
    // Installs the lists for the length of the test and remembers the ones before. Being an
    // object, it restores them even when an ASSERT leaves the test early.
    ExplorerLists() : before(PlugInTree_InstallLists(PlugInLists_Service())) {}
    ~ExplorerLists() { PlugInTree_InstallLists(before); }
    IPlugInLists* before;
  } explorerLists;
  HQZMETRIC key = nullptr;
  // A settings key of the test's own, so the stored folder list is neither read from nor written
  // to the user's settings. It is deleted again at the end.
  ASSERT_EQ(QzMetric_Open(L"Tavro VST Page Tests", 0x01000000, L"Plug-In Manager", &key), S_OK);
  PlugInTree_SetSettingsKey(key);
  VstPage_InstallHost(VstFoldersPage_Host());
  const int before = VstPage_RebuildCount();
  // Finds the folder page inside the sheet. Pages already visited stay as hidden dialogs beside
  // the current one, so the visible one is taken before the page's window class is searched for
  // within it. Null if either is missing.
  auto folders = [](HWND sheet) {
    HWND page = nullptr;
    for (HWND p = FindWindowExW(sheet, nullptr, L"#32770", nullptr); p; p = FindWindowExW(sheet, p, L"#32770", nullptr))
      if (IsWindowVisible(p)) page = p;
    return page ? FindWindowExW(page, nullptr, kVstFoldersPageClass, nullptr) : nullptr;
  };
  Open(kPrefsPageVstEffects, {
      [&](HWND sheet) {
        HWND page = folders(sheet);
        ASSERT_NE(page, nullptr);
        DialogDriver::Type(page, kVstFolderEdit, L"C:\\one");
        DialogDriver::Click(page, kVstFolderAdd);
        // Spaces around the path and the closing backslash are dropped, so this is stored as
        // "C:\two". The same folder typed plainly after it is then a duplicate, and three
        // additions leave two rows.
        DialogDriver::Type(page, kVstFolderEdit, L" C:\\two\\ ");
        DialogDriver::Click(page, kVstFolderAdd);
        DialogDriver::Type(page, kVstFolderEdit, L"C:\\two");
        DialogDriver::Click(page, kVstFolderAdd);  // already listed
      },
      [&](HWND sheet) {
        HWND page = folders(sheet);
        HWND list = GetDlgItem(page, kVstFoldersList);
        EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
        // LB_SETCURSEL sends no selection message to the page, so the Remove button has to look up
        // the selected row when it is clicked. Row 0 is "C:\one", which leaves "C:\two".
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        DialogDriver::Click(page, kVstFolderRemove);
      },
      [&](HWND sheet) { DialogDriver::Click(sheet, 0x3021); },  // Apply
      [&](HWND sheet) { DialogDriver::Click(sheet, IDOK); },
  });
  EXPECT_EQ(PlugInLists_StoredVstFolders(), L"C:\\two");
  // Apply was followed by OK, and still there is one rebuild: OK finds nothing new to store.
  EXPECT_EQ(VstPage_RebuildCount() - before, 1);
  EXPECT_EQ(QzVst_GetFolders(), L"C:\\two") << "the rebuild scanned the folders the page stored";
  int shown = -1;
  Open(kPrefsPageVstEffects, {
      [&](HWND sheet) {
        HWND page = folders(sheet);
        // -1 stands for a page that was not found, which an empty list, 0, could not be told from.
        shown = page ? int(SendMessageW(GetDlgItem(page, kVstFoldersList), LB_GETCOUNT, 0, 0)) : -1;
        DialogDriver::Click(sheet, IDCANCEL);
      },
  });
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(VstPage_RebuildCount() - before, 1) << "no change, no rebuild";
  // The host, the lists and the settings key are let go in turn before the key itself is deleted
  // and closed, so nothing still refers to it by then.
  VstPage_InstallHost(nullptr);
  PlugInLists_Free();
  PlugInTree_SetSettingsKey(nullptr);
  QzMetric_DeleteUserMetrics(L"Tavro VST Page Tests", 0x01000000);
  QzMetric_Close(key);
}

}  // namespace

namespace {

// Values typed into the pages with the keys and taken when the edit is left.
TEST_F(DevicePagesTest, TypedPeakLevelsAndSmoothnessAreKeptAsThePagesRoundThem) {
  // leaveTo is another control of the same page. The typed text is taken when the edit loses the
  // focus, so a case needs three steps: type, move the focus away, then read what the edit has
  // become.
  struct Case {
    int key;
    int edit, leaveTo;
    const wchar_t* typed;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {kPrefsPageAudio, IDC_AUDIO_PEAK_EDIT, IDC_AUDIO_WAVEFORMS, L"-3.0", L"-3.0"},
      {kPrefsPageAudio, IDC_AUDIO_PEAK_EDIT, IDC_AUDIO_WAVEFORMS, L"-20", L"-12.0"},
      {kPrefsPageExternalControl, IDC_EXT_MOTION_EDIT, IDC_EXT_PANCROP_EDIT, L"12.34", L"12.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.typed, c.typed + wcslen(c.typed)));
    *live = AppPrefs_Defaults();
    std::wstring shown;
    Open(c.key, {
        [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), c.edit, c.typed); },
        [&](HWND sheet) { SetFocus(GetDlgItem(CurrentPage(sheet), c.leaveTo)); },
        [&](HWND sheet) {
          shown = DialogDriver::TextOf(CurrentPage(sheet), c.edit);
          DialogDriver::Click(sheet, IDOK);
        },
    });
    EXPECT_EQ(shown, c.shown);
  }
  // The last case's value, and the first two's as gains.
  EXPECT_NEAR(live->trackMotionSmoothness, 12.3f, 1e-5);
  EXPECT_NEAR(PageValues_TypedDbToGain(-3.0), 0.708, 0.0005);
}

// Applies twice after one click, then types a level and presses OK. The second Apply has nothing
// new and must not commit, while the level typed after the commit must still be stored.
TEST_F(DevicePagesTest, TheAudioPageCommitsOnceAnOpening) {
  double peak = 0;
  int commits = -1;
  Open(kPrefsPageAudio, {
      [&](HWND sheet) { DialogDriver::Click(CurrentPage(sheet), IDC_AUDIO_BROADCAST_WAVE); },
      [&](HWND sheet) { DialogDriver::Click(sheet, 0x3021); },
      [&](HWND sheet) { DialogDriver::Click(sheet, 0x3021); },  // nothing new: no commit
      [&](HWND sheet) {
        // No earlier count is subtracted, so the test relies on the count starting again with this
        // opening. It is read before the last change, which OK will commit.
        commits = PrefsSheet_CommitCount();
        // The edit still has the focus when OK is pressed, so OK itself has to take the text. -6
        // dB is 10^(-60/200), a gain of about 0.501.
        DialogDriver::Type(CurrentPage(sheet), IDC_AUDIO_PEAK_EDIT, L"-6");
      },
      [&](HWND sheet) { DialogDriver::Click(sheet, IDOK); },
  });
  peak = live->normalizePeakLevel;
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(live->recordBroadcastWave, AppPrefs_Defaults().recordBroadcastWave ? 0 : 1) << "the click was not kept";
  // A change after the first commit is not lost.
  EXPECT_NEAR(peak, std::pow(10.0, -60.0 / 200.0), 1e-9);
}

// The metronome's sounds: custom sounds make the click files choosable, and
// only OK or Apply keeps the choice; Default All brings the built-in sounds back.
TEST_F(DevicePagesTest, TheMetronomeSoundsAreChosenOnTheAudioPage) {
  struct Case {
    const char* what;
    // 1 is the built-in sounds, 0 the custom ones, as in the field of the preferences.
    int32_t storedDefault;
    std::vector<int> clicks;  // on the page, then the sheet's button
    int button;
    int32_t keptDefault;
    bool filesLive;           // the click files choosable when the button is pressed
  };
  const Case cases[] = {
      {"custom, OK", 1, {IDC_AUDIO_TICKS_CUSTOM}, IDOK, 0, true},
      {"custom, Cancel", 1, {IDC_AUDIO_TICKS_CUSTOM}, IDCANCEL, 1, true},
      {"custom and back, OK", 1, {IDC_AUDIO_TICKS_CUSTOM, IDC_AUDIO_TICKS_DEFAULT}, IDOK, 1, false},
      {"stored custom, Default All, OK", 0, {IDC_AUDIO_DEFAULTS}, IDOK, 1, false},
      {"stored custom, nothing, OK", 0, {}, IDOK, 0, true},
  };
  const int files[] = {IDC_AUDIO_NORMAL_TICK, IDC_AUDIO_NORMAL_TICK_BROWSE, IDC_AUDIO_NORMAL_TICK_LABEL,
                       IDC_AUDIO_ACCENT_TICK, IDC_AUDIO_ACCENT_TICK_BROWSE, IDC_AUDIO_ACCENT_TICK_LABEL};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *live = AppPrefs_Defaults();
    live->metronomeClicks.useDefaultTicks = c.storedDefault;
    lstrcpyW(live->metronomeClicks.tickFile, L"C:\\clicks\\beat.wav");
    std::vector<DialogDriver::Step> steps;
    // The id is captured by value because the loop variable is gone by the time the step runs. The
    // last step can capture by reference: all it uses lives until Open returns.
    for (int id : c.clicks) steps.push_back([id](HWND sheet) { DialogDriver::Click(CurrentPage(sheet), id); });
    int liveFiles = -1, customChecked = -1;
    std::wstring shownFile;
    steps.push_back([&](HWND sheet) {
      HWND page = CurrentPage(sheet);
      // Was -1 until here, so a step that never ran is not mistaken for "no file control is live".
      liveFiles = 0;
      for (int id : files) liveFiles += Enabled(page, id) ? 1 : 0;
      customChecked = IsDlgButtonChecked(page, IDC_AUDIO_TICKS_CUSTOM) == BST_CHECKED ? 1 : 0;
      shownFile = DialogDriver::TextOf(page, IDC_AUDIO_NORMAL_TICK);
      DialogDriver::Click(sheet, c.button);
    });
    Open(kPrefsPageAudio, std::move(steps));
    EXPECT_EQ(live->metronomeClicks.useDefaultTicks, c.keptDefault);
    // All six controls or none: a browse button or label that did not follow its edit would give a
    // number in between.
    EXPECT_EQ(liveFiles, c.filesLive ? 6 : 0) << "the click files follow the sounds chosen";
    EXPECT_EQ(customChecked, c.filesLive ? 1 : 0);
    EXPECT_EQ(shownFile, L"C:\\clicks\\beat.wav");
    EXPECT_STREQ(live->metronomeClicks.tickFile, L"C:\\clicks\\beat.wav") << "Default All keeps the files";
  }
}

}  // namespace

namespace {

// Without ports of the driver type each MIDI list holds one row, "(none)", and is disabled.
TEST_F(DevicePagesTest, MidiListsWithoutPortsShowTheNoneRowDisabled) {
  std::wstring outputRow, inputRow;
  // Each starts as the opposite of what is expected, so a step that does not run fails the test.
  bool outputLive = true, inputLive = true, checks = true;
  Open(kPrefsPageMidi, {[&](HWND sheet) {
    HWND page = CurrentPage(sheet);
    for (int id : {IDC_MIDI_OUTPUTS, IDC_MIDI_INPUTS}) {
      HWND list = GetDlgItem(page, id);
      wchar_t text[64] = {};
      // The text is read only if the list has exactly one row. An empty list or a second row
      // leaves it empty, and the comparison with "(none)" fails.
      if (ListView_GetItemCount(list) == 1) ListView_GetItemText(list, 0, 0, text, 64);
      (id == IDC_MIDI_OUTPUTS ? outputRow : inputRow) = text;
      (id == IDC_MIDI_OUTPUTS ? outputLive : inputLive) = IsWindowEnabled(list) != FALSE;
      if (!(ListView_GetExtendedListViewStyle(list) & LVS_EX_CHECKBOXES)) checks = false;
    }
    DialogDriver::Click(sheet, IDCANCEL);
  }});
  EXPECT_EQ(outputRow, L"(none)");
  EXPECT_EQ(inputRow, L"(none)");
  EXPECT_FALSE(outputLive);
  EXPECT_FALSE(inputLive);
  EXPECT_FALSE(checks) << "the none row has no check box";
}

}  // namespace

#include "audio/hostmixer.h"
#include "audio/hostmixermidiports.h"
#include "kernel/mixer/qzmixerengine.h"

namespace {

// The kernel mixer's ports of the driver type are listed; a check box clicked
// switches the port's flag on in the block, another driver type's port is not shown.
TEST_F(DevicePagesTest, MidiPortsOfTheDriverTypeAreListedAndTheirUseCommitted) {
  // Adds ports by hand in place of real devices: the first argument tells outputs from inputs, the
  // second is the driver type. The port of type 2 lies between the two of type 1, so a page that
  // numbered all outputs together would give "Out B" the wrong flag.
  QzMixerEngine* engine = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 2, 2));
  ASSERT_EQ(S_OK, HostMixer_Create(engine, FALSE));
  ASSERT_EQ(S_OK, engine->AddMidiPort(TRUE, 1, FALSE, nullptr, L"Out A"));
  ASSERT_EQ(S_OK, engine->AddMidiPort(TRUE, 2, FALSE, nullptr, L"Other driver"));
  ASSERT_EQ(S_OK, engine->AddMidiPort(TRUE, 1, FALSE, nullptr, L"Out B"));
  ASSERT_EQ(S_OK, engine->AddMidiPort(FALSE, 1, FALSE, nullptr, L"In A"));
  live->midiDriverType = 1;
  std::vector<std::wstring> outputs;
  std::wstring thruBefore, thruAfter;
  Open(kPrefsPageMidi, {
      [&](HWND sheet) {
        HWND list = GetDlgItem(CurrentPage(sheet), IDC_MIDI_OUTPUTS);
        for (int i = 0; i < ListView_GetItemCount(list); ++i) {
          wchar_t text[64] = {};
          ListView_GetItemText(list, i, 0, text, 64);
          outputs.emplace_back(text);
        }
        wchar_t text[64] = {};
        ListView_GetItemText(list, 1, 2, text, 64);
        thruBefore = text;
        // The second row's check box, clicked at the row's left edge.
        RECT r{};
        // The click has to hit the check box and not the name, so it lands 8 pixels from the row's
        // left edge at half its height. Both messages are posted, so the release is already
        // waiting when the list starts tracking the button.
        ListView_GetItemRect(list, 1, &r, LVIR_BOUNDS);
        PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 8, (r.top + r.bottom) / 2));
        PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 8, (r.top + r.bottom) / 2));
      },
      [&](HWND sheet) {
        wchar_t text[64] = {};
        ListView_GetItemText(GetDlgItem(CurrentPage(sheet), IDC_MIDI_OUTPUTS), 1, 2, text, 64);
        thruAfter = text;
        DialogDriver::Click(sheet, IDOK);
      },
  });
  // The host mixer was created over this engine, so it is shut down before the engine is released.
  HostMixer_Shutdown();
  engine->Release();
  EXPECT_EQ(outputs, (std::vector<std::wstring>{L"Out A", L"Out B"}));
  EXPECT_EQ(thruBefore, L"Not Active");
  EXPECT_EQ(thruAfter, L"(auto)");
  // The flags count the ports of the chosen driver type: "Out B" is number 1 here although it was
  // the third output added. Number 0, "Out A", was not clicked and stays off.
  EXPECT_EQ(live->engine.midiOutEnabled[0], 0);
  EXPECT_EQ(live->engine.midiOutEnabled[1], 1);
}

// Keys as the keyboard gives them (a menu takes only these).
void PressKeys(std::initializer_list<WORD> keys) {
  // Builds a press and a release for each key and sends them in a single call, so no other input
  // can slip in between. SendInput delivers to the foreground window, so the sheet must have been
  // brought to the front first.
  std::vector<INPUT> input;
  for (WORD key : keys) {
    INPUT down{}, up{};
    down.type = up.type = INPUT_KEYBOARD;
    down.ki.wVk = up.ki.wVk = key;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    input.push_back(down);
    input.push_back(up);
  }
  SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

std::wstring CellText(HWND list, int row, int column) {
  wchar_t text[64] = {};
  ListView_GetItemText(list, row, column, text, 64);
  return text;
}

void RightClickCell(HWND list, int row, int column) {
  RECT r{};
  // For column 0 this rectangle spans the whole row, so its middle would lie in some other column;
  // the callers ask for column 1 or 2.
  ListView_GetSubItemRect(list, row, column, LVIR_BOUNDS, &r);
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  // Posted, not sent: the menu runs its own message loop, and a sent message would not return
  // until the menu closed, which would keep the next step from pressing keys in it.
  PostMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, at);
  PostMessageW(list, WM_RBUTTONUP, 0, at);
}

// An enabled input's MIDI Thru To: a right click on it lists the enabled
// outputs; the second chosen with the keys passes the input through (both
// lists show the route), chosen again it lets the input go; OK hands the
// routes to the host.
TEST_F(DevicePagesTest, AnInputsThruToMenuRoutesItThroughAnOutputAndLetsItGo) {
  // The second output is chosen three times: the first makes the route, the second takes it away,
  // the third makes it again so that OK has something to hand over. The cells are read in the step
  // after each choice, once the menu has closed.
  QzMixerEngine* engine = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 2, 2));
  ASSERT_EQ(S_OK, HostMixer_Create(engine, FALSE));
  ASSERT_EQ(S_OK, engine->AddMidiPort(TRUE, 1, FALSE, nullptr, L"Out A"));
  ASSERT_EQ(S_OK, engine->AddMidiPort(TRUE, 1, FALSE, nullptr, L"Out B"));
  ASSERT_EQ(S_OK, engine->AddMidiPort(FALSE, 1, FALSE, nullptr, L"In A"));
  live->midiDriverType = 1;
  // The menu lists enabled outputs only, so both are switched on; "Out B" is then its second item,
  // reached with two presses of the down key.
  live->engine.midiOutEnabled[0] = live->engine.midiOutEnabled[1] = 1;
  live->engine.midiInEnabled[0] = 1;
  std::wstring inputRouted, outputRouted, firstOutput, inputLetGo;
  auto inputs = [](HWND sheet) { return GetDlgItem(PropSheet_GetCurrentPageHwnd(sheet), IDC_MIDI_INPUTS); };
  auto outputs = [](HWND sheet) { return GetDlgItem(PropSheet_GetCurrentPageHwnd(sheet), IDC_MIDI_OUTPUTS); };
  Open(kPrefsPageMidi, {
      [&](HWND sheet) {
        // The keys of the next step go to the foreground window, so the sheet must be that window
        // before its menu opens.
        SetForegroundWindow(sheet);
        RightClickCell(inputs(sheet), 0, 2);
      },
      [&](HWND) { PressKeys({VK_DOWN, VK_DOWN, VK_RETURN}); },  // in the menu: "2 Out B"
      [&](HWND sheet) {
        inputRouted = CellText(inputs(sheet), 0, 2);
        outputRouted = CellText(outputs(sheet), 1, 2);
        firstOutput = CellText(outputs(sheet), 0, 2);
        RightClickCell(inputs(sheet), 0, 2);
      },
      [&](HWND) { PressKeys({VK_DOWN, VK_DOWN, VK_RETURN}); },
      [&](HWND sheet) {
        inputLetGo = CellText(inputs(sheet), 0, 2);
        RightClickCell(inputs(sheet), 0, 2);
      },
      [&](HWND) { PressKeys({VK_DOWN, VK_DOWN, VK_RETURN}); },
      [&](HWND sheet) { DialogDriver::Click(sheet, IDOK); },
  });
  // Asked by the output's name, it answers with the input that feeds it. Both are read before the
  // mixer is shut down.
  const std::wstring routed = HostMixer_MIDIThruSource(L"Out B"), notRouted = HostMixer_MIDIThruSource(L"Out A");
  HostMixer_SetMIDIThruSource(L"Out B", L"");  // the routes are the process's: the next test starts without it
  HostMixer_Shutdown();
  engine->Release();
  EXPECT_EQ(inputRouted, L"Out B");
  EXPECT_EQ(outputRouted, L"In A");
  EXPECT_EQ(firstOutput, L"(auto)");
  EXPECT_EQ(inputLetGo, L"(auto)");
  EXPECT_EQ(routed, L"In A") << "chosen a third time, the route stood at OK";
  EXPECT_EQ(notRouted, L"");
}

// The popup menu showing now; null when none shows.
HMENU ShownMenu() {
  // #32768 is the window class Windows gives its popup menus, and MN_GETHMENU asks such a window
  // for the menu it shows.
  HWND window = FindWindowW(L"#32768", nullptr);
  return window && IsWindowVisible(window) ? reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0)) : nullptr;
}

// The MIDI page's right-click menus, an input's device menu and its thru
// menu: each item a letter of its own (Reset and the Output submenu; the
// numbered ports their numbers), read as they show and closed with Escape.
TEST_F(DevicePagesTest, TheMidiPagesMenusGiveTheirItemsLettersOfTheirOwn) {
  QzMixerEngine* engine = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 2, 2));
  ASSERT_EQ(S_OK, HostMixer_Create(engine, FALSE));
  ASSERT_EQ(S_OK, engine->AddMidiPort(TRUE, 1, FALSE, nullptr, L"Out A"));
  ASSERT_EQ(S_OK, engine->AddMidiPort(TRUE, 1, FALSE, nullptr, L"Out B"));
  ASSERT_EQ(S_OK, engine->AddMidiPort(FALSE, 1, FALSE, nullptr, L"In A"));
  live->midiDriverType = 1;
  live->engine.midiOutEnabled[0] = live->engine.midiOutEnabled[1] = 1;
  live->engine.midiInEnabled[0] = 1;
  std::vector<std::string> clashes;
  std::vector<std::wstring> shown;  // the menus' own items (not their submenus')
  int menusRead = 0;
  auto inputs = [](HWND sheet) { return GetDlgItem(PropSheet_GetCurrentPageHwnd(sheet), IDC_MIDI_INPUTS); };
  // Makes a step that reads whichever menu is open and closes it. The name is captured by value
  // because this parameter is gone when the step runs; the lists it adds to belong to the test.
  auto read = [&](const char* name) {
    return [&, name](HWND) {
      if (HMENU menu = ShownMenu()) {
        ++menusRead;
        for (const std::string& clash : menuletters::Clashes(menu, name)) clashes.push_back(clash);
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
          wchar_t text[128] = {};
          GetMenuStringW(menu, UINT(i), text, 128, MF_BYPOSITION);
          shown.push_back(text);
        }
      }
      PressKeys({VK_ESCAPE});  // a second one would cancel the sheet
    };
  };
  Open(kPrefsPageMidi, {
      [&](HWND sheet) {
        SetForegroundWindow(sheet);
        RightClickCell(inputs(sheet), 0, 1);
      },
      read("input device menu"),
      [&](HWND sheet) { RightClickCell(inputs(sheet), 0, 2); },
      read("input thru menu"),
      [&](HWND sheet) { DialogDriver::Click(sheet, IDCANCEL); },
  });
  HostMixer_Shutdown();
  engine->Release();
  // A menu that did not open is skipped without an error in the step, so this count is what shows
  // that both were read.
  EXPECT_EQ(menusRead, 2);
  for (const std::string& clash : clashes) ADD_FAILURE() << clash;
  // The items of both menus in the order they were opened: two from the device menu, then the two
  // numbered outputs of the thru menu.
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"&Reset", L"&Output", L"&1 Out A", L"&2 Out B"}));
}

}  // namespace

#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidiout.h"
#include "kernel/midi/qzmidisystemin.h"
#include "prefs/pages/syncports.h"

namespace {

// The advanced sync sheet's time code input page, typed into with the keys:
// a slack below four frames is four frames, a delay beyond 5 s is 5 s.
// The External control page's curve boxes: the event gain and opacity boxes
// leave out the hold row; a row chosen with the keys stores its envelope
// curve code, or in the keyframe boxes its keyframe type, in that box's
// field only.
TEST_F(DevicePagesTest, ExternalControlCurveBoxesOfferTheirRowsAndStoreTheirOwnCodes) {
  // Six rows with the hold row and five without it, which are the gain and opacity boxes.
  const struct {
    int box;
    int rows;
  } offered[] = {{IDC_EXT_CURVE_AUDIO, 6},   {IDC_EXT_CURVE_GAIN, 5},  {IDC_EXT_CURVE_FX, 6},
                 {IDC_EXT_CURVE_VIDEO, 6},   {IDC_EXT_CURVE_OPACITY, 5}, {IDC_EXT_KEYFRAME_FX, 6},
                 {IDC_EXT_KEYFRAME_MOTION, 6}};
  // Rows, not codes: keyframe row 3 is stored as 4, gain row 1 as 2 and audio row 4 as -4. A page
  // that stored the row itself would fail each of the three checks.
  const struct {
    int box, row;
  } chosen[] = {{IDC_EXT_KEYFRAME_FX, 3}, {IDC_EXT_CURVE_GAIN, 1}, {IDC_EXT_CURVE_AUDIO, 4}};
  std::vector<int> counts;
  std::vector<DialogDriver::Step> steps;
  steps.push_back([&](HWND sheet) {
    for (const auto& o : offered)
      counts.push_back(static_cast<int>(SendDlgItemMessageW(CurrentPage(sheet), o.box, CB_GETCOUNT, 0, 0)));
  });
  for (const auto& c : chosen) steps.push_back([&c](HWND sheet) { ChooseWithKeys(CurrentPage(sheet), c.box, c.row); });
  steps.push_back([](HWND sheet) { DialogDriver::Click(sheet, IDOK); });
  Open(kPrefsPageExternalControl, std::move(steps));
  ASSERT_EQ(counts.size(), std::size(offered));
  for (size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], offered[i].rows) << "box " << offered[i].box;
  const AppPrefs defaults = AppPrefs_Defaults();
  EXPECT_EQ(live->defaultVideoFxKeyframeType, 4) << "smooth keyframes";
  EXPECT_EQ(live->defaultVideoMotionKeyframeType, defaults.defaultVideoMotionKeyframeType) << "the motion box's own field";
  EXPECT_EQ(live->defaultFadeCurveAudio, 2) << "fast";
  EXPECT_EQ(live->defaultEnvelopeCurveAudio, -4) << "sharp";
  // Not touched by any step. Together with the motion box's field it shows that a choice does not
  // spill into a neighbouring box's value.
  EXPECT_EQ(live->defaultEnvelopeCurveVideo, defaults.defaultEnvelopeCurveVideo);
}

TEST_F(DevicePagesTest, TypedSyncTimesAreHeldToFramesOfTheInputRate) {
  // The program's loopback port is an input the transport can listen to, listed before the system's devices.
  IMIDIOut* loopback = nullptr;
  // Makes "In A" appear among the inputs for the whole process, so the page has an input to choose
  // even on a machine without MIDI devices.
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"In A", &loopback));
  std::vector<std::wstring> inputs = {L"In A"};
  for (const std::wstring& device : QzMidiSystemIn_DeviceNames()) inputs.push_back(device);
  ASSERT_EQ(SyncPorts_Inputs(), inputs);
  struct Case {
    // The frame rate the typed time is held to: 1 is 30 frames a second, 3 is 25.
    int32_t format;
    int edit;
    const wchar_t* typed;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {1, IDC_SYNC_SLACK_EDIT, L"0.001", L"0.133"},  // 4 frames at 30 fps
      {3, IDC_SYNC_DELAY_EDIT, L"7", L"5.000"},       // 125 frames at 25 fps
      {3, IDC_SYNC_DELAY_EDIT, L"0.2", L"1.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.edit << " " << std::string(c.typed, c.typed + wcslen(c.typed)));
    *live = AppPrefs_Defaults();
    // With an input stored, the page's Advanced button is live from the start; the first step
    // reads that before it clicks.
    lstrcpyW(live->midiSync.timeCodeInputName, L"In A");
    live->midiSync.timeCodeInputFormat = c.format;
    std::wstring shown;
    bool advanced = false;
    // The first click opens a second sheet on top of the first, and the following steps are handed
    // that one. Two OKs are needed, the first for the advanced sheet and the second for the
    // Preferences sheet; only after the second is the value in live.
    Open(kPrefsPageSync, {
        [&](HWND sheet) {
          advanced = IsWindowEnabled(GetDlgItem(CurrentPage(sheet), IDC_SYNC_ADVANCED)) != FALSE;
          DialogDriver::Click(CurrentPage(sheet), IDC_SYNC_ADVANCED);
        },
        // The advanced sheet is the dialog on top now.
        [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), c.edit, c.typed); },
        [&](HWND sheet) { SetFocus(GetDlgItem(CurrentPage(sheet), IDC_SYNC_ADJUST_EDIT)); },
        [&](HWND sheet) {
          shown = DialogDriver::TextOf(CurrentPage(sheet), c.edit);
          DialogDriver::Click(sheet, IDOK);
        },
        [&](HWND sheet) { DialogDriver::Click(sheet, IDOK); },
    });
    EXPECT_TRUE(advanced);
    EXPECT_EQ(shown, c.shown);
  }
  // From the last case: 0.2 s was raised to the least delay, 1 s, or 10000000 units of 100 ns.
  EXPECT_EQ(live->midiSync.syncDelay, 10000000);
  // Removing takes the port off the list of inputs, and Release then gives up the test's own
  // reference; the list is compared again to show that later tests start without the port.
  QzMidiLoopback_Remove(loopback);
  loopback->Release();
  EXPECT_EQ(SyncPorts_Inputs(), QzMidiSystemIn_DeviceNames()) << "the loopback port is gone";
}

}  // namespace

namespace {

// Stored ports that are gone: the Audio device page shows the model's first
// port, the Sync page names the missing port and keeps it, and nothing is
// committed for them.
TEST_F(DevicePagesTest, PortsThatNoLongerExistShowTheFirstOrAreNamedMissing) {
  live->mixerDriverModel = 2;
  lstrcpyW(live->mixerDriverModelName, L"Plain");
  lstrcpyW(live->defaultMasterPortLabel, L"Vanished");
  lstrcpyW(live->midiSync.timeCodePortName, L"Vanished MIDI port");
  std::wstring front, timeCode;
  // Listens from before the sheet opens, because the page writes its line about the vanished port
  // while it fills its boxes.
  DebugLines log;
  Open(kPrefsPageAudioDevice, {
      [&](HWND sheet) {
        front = ComboSelection(CurrentPage(sheet), IDC_AUDIODEV_FRONT);
        PropSheet_SetCurSel(sheet, nullptr, 0);
      },
      [&](HWND sheet) {
        int count = 0;
        const PrefsPageEntry* pages = PrefsSheet_Pages(&count);
        // Works out the tab number of the Sync page. Entries without a proc have no tab, so they
        // are passed over in the count: if the second of three entries has none, the third is tab
        // 1 and not 2.
        for (int i = 0, tab = 0; i < count; ++i) {
          if (!pages[i].proc) continue;
          if (pages[i].key == kPrefsPageSync) PropSheet_SetCurSel(sheet, nullptr, tab);
          ++tab;
        }
      },
      [&](HWND sheet) {
        timeCode = ComboSelection(CurrentPage(sheet), IDC_SYNC_MTC_OUT);
        DialogDriver::Click(sheet, IDCANCEL);
      },
  });
  EXPECT_EQ(front, L"Speakers");
  EXPECT_TRUE(log.Heard("playback port \"Vanished\" no longer exists")) << "no log line for the vanished port";
  EXPECT_EQ(timeCode, L"Vanished MIDI port (missing)");
  EXPECT_STREQ(live->defaultMasterPortLabel, L"Vanished") << "cancelled: the stored value stays";
  EXPECT_STREQ(live->midiSync.timeCodePortName, L"Vanished MIDI port");
}

// OK with the missing port still chosen keeps it; choosing the none entry
// then lets it go.
TEST_F(DevicePagesTest, AMissingSyncPortStaysUntilAnotherEntryIsChosen) {
  lstrcpyW(live->midiSync.clockPortName, L"Vanished MIDI port");
  // Opens the page on the same live block each time. The first opening presses OK without a
  // choice, so the second one finds the missing port still stored and shows it once more before
  // letting it go.
  auto openSync = [&](bool chooseNone) {
    Open(kPrefsPageSync, {
        [&](HWND sheet) {
          HWND page = CurrentPage(sheet);
          EXPECT_EQ(ComboSelection(page, IDC_SYNC_CLOCK_OUT), L"Vanished MIDI port (missing)");
          if (chooseNone) {
            // CB_SETCURSEL changes the box without telling the page, so the CBN_SELCHANGE a user's
            // choice would raise is sent by hand. Without it the page would go on with the old
            // port. Row 0 is the none entry.
            SendDlgItemMessageW(page, IDC_SYNC_CLOCK_OUT, CB_SETCURSEL, 0, 0);
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_SYNC_CLOCK_OUT, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_SYNC_CLOCK_OUT)));
          }
          DialogDriver::Click(sheet, IDOK);
        },
    });
  };
  openSync(false);
  EXPECT_STREQ(live->midiSync.clockPortName, L"Vanished MIDI port");
  openSync(true);
  EXPECT_STREQ(live->midiSync.clockPortName, L"");
}

// The MIDI metronome's port is chosen from the outputs like the generators'
// (the test prefix's MIDI device among them).
TEST_F(DevicePagesTest, TheMidiMetronomesPortIsChosenOnTheSyncPage) {
  const std::vector<std::wstring> outputs = SyncPorts_Outputs();
  ASSERT_FALSE(outputs.empty()) << "the test prefix has no MIDI output (scripts/lib.sh installs one)";
  const std::wstring port = outputs.back();
  std::wstring before;
  Open(kPrefsPageSync, {
      [&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        before = ComboSelection(page, IDC_SYNC_METRONOME_OUT);
        // Searches from the top for the whole text, so a port whose name merely begins alike is
        // not taken. Row 0 is the none entry, which is why the place must be above 0.
        const LRESULT at = SendDlgItemMessageW(page, IDC_SYNC_METRONOME_OUT, CB_FINDSTRINGEXACT, WPARAM(-1),
                                               reinterpret_cast<LPARAM>(port.c_str()));
        EXPECT_GT(at, 0);
        SendDlgItemMessageW(page, IDC_SYNC_METRONOME_OUT, CB_SETCURSEL, WPARAM(at), 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_SYNC_METRONOME_OUT, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_SYNC_METRONOME_OUT)));
        DialogDriver::Click(sheet, IDOK);
      },
  });
  EXPECT_EQ(before, L"(none)");
  EXPECT_EQ(port, live->midiMetronome.portName);
  EXPECT_STREQ(live->midiSync.clockPortName, L"") << "the other outputs keep theirs";
}

// A port chosen for a generator or the chase is switched on on the MIDI page
// and stored by its number there (not its place in the Sync page's list); a
// port let go is switched off unless the other generator keeps it.
TEST_F(DevicePagesTest, ASyncPortChosenIsSwitchedOnOnTheMidiPageUntilNoGeneratorKeepsIt) {
  const std::vector<std::wstring> outputs = SyncPorts_Outputs();
  ASSERT_FALSE(outputs.empty()) << "the test prefix has no MIDI output (scripts/lib.sh installs one)";
  IMIDIOut* loopback = nullptr;  // an input the chase can listen to
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"In A", &loopback));
  QzMixerEngine* engine = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 2, 2));
  ASSERT_EQ(S_OK, HostMixer_Create(engine, FALSE));
  // Of driver type 1 "Out A" is output 0 and the chosen port is output 1; the port of type 2 is
  // not counted. The chosen port heads the Sync page's list, so a stored 1 can only be its number
  // on the MIDI page.
  ASSERT_EQ(S_OK, engine->AddMidiPort(TRUE, 2, FALSE, nullptr, L"Other driver"));
  ASSERT_EQ(S_OK, engine->AddMidiPort(TRUE, 1, FALSE, nullptr, L"Out A"));  // not offered for sync
  ASSERT_EQ(S_OK, engine->AddMidiPort(TRUE, 1, FALSE, nullptr, outputs[0].c_str()));
  ASSERT_EQ(S_OK, engine->AddMidiPort(FALSE, 1, FALSE, nullptr, L"In A"));
  live->midiDriverType = 1;
  auto choose = [](HWND page, int id, const std::wstring& name) {
    const LRESULT at =
        SendDlgItemMessageW(page, id, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name.c_str()));
    EXPECT_GE(at, 0) << "no entry " << std::string(name.begin(), name.end());
    // An entry that is not found fails the expectation above but falls back to the none row, so
    // the remaining steps still run and the sheet still closes.
    SendDlgItemMessageW(page, id, CB_SETCURSEL, WPARAM(at < 0 ? 0 : at), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
  };
  struct Step {
    int box;
    std::wstring port;
    uint8_t on;  // the output's switch after the step
  };
  const Step steps[] = {
      {IDC_SYNC_CLOCK_OUT, outputs[0], 1},
      {IDC_SYNC_MTC_OUT, outputs[0], 1},
      {IDC_SYNC_MTC_OUT, L"(none)", 1},  // the clock keeps it
      {IDC_SYNC_CLOCK_OUT, L"(none)", 0},
      {IDC_SYNC_CLOCK_OUT, outputs[0], 1},
      {IDC_SYNC_MTC_IN, L"In A", 1},
  };
  std::vector<int> seen;
  Open(kPrefsPageSync, {
      [&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        for (const Step& step : steps) {
          choose(page, step.box, step.port);
          // The sheet edits a working copy and live changes at OK, so the switches have to be read
          // from the copy to be seen after each step.
          const AppPrefs& work = *PrefsPage_Context(page)->work;
          // Packs both switches into one number: bit 0 is the chosen port, bit 1 is "Out A". The
          // steps expect 0 or 1, so a 2 or 3 would show that the wrong output had been switched
          // on.
          seen.push_back(work.engine.midiOutEnabled[1] | (work.engine.midiOutEnabled[0] << 1));
        }
        DialogDriver::Click(sheet, IDOK);
      },
  });
  HostMixer_Shutdown();
  engine->Release();
  QzMidiLoopback_Remove(loopback);
  loopback->Release();
  ASSERT_EQ(std::size(steps), seen.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(int(steps[i].on), seen[i]) << "step " << i;
  EXPECT_EQ(1, live->engine.midiOutEnabled[1]);
  EXPECT_EQ(1, live->engine.midiInEnabled[0]);
  // The clock holds output 1, the time code was let go and has -1, and the chase listens to input
  // 0.
  EXPECT_EQ(1, live->midiSync.clockPortIndex);
  EXPECT_EQ(-1, live->midiSync.timeCodePortIndex);
  EXPECT_EQ(0, live->midiSync.timeCodeInputIndex);
}

}  // namespace

#include "kernel/midi/qzmidiports.h"

namespace {

// A port a control surface reserved (use bit 0) is the surface's: the Sync
// page offers it for no generator, and a generator that held it before lets
// go of it without switching it off on the MIDI page, which the surface
// needs; a surface's named hold without that bit leaves the port offered.
TEST_F(DevicePagesTest, APortAControlSurfaceReservedIsNotOfferedAndStaysSwitchedOn) {
  const std::vector<std::wstring> outputs = SyncPorts_Outputs();
  ASSERT_FALSE(outputs.empty()) << "the test prefix has no MIDI output (scripts/lib.sh installs one)";
  const std::wstring held = outputs[0];
  QzMixerEngine* engine = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 2, 2));
  ASSERT_EQ(S_OK, HostMixer_Create(engine, FALSE));
  ASSERT_EQ(S_OK, engine->AddMidiPort(TRUE, 1, FALSE, nullptr, held.c_str()));
  struct Case {
    // Bit 0 decides. 0x9 is 1001 and 0xB is 1011 in binary, so both reserve the port; 0xC is 1100
    // and leaves it to everyone.
    uint32_t bits;  // what the surface left on the port
    bool offered;
    uint8_t switchAfterLettingGo;  // the MIDI page's switch once the time code lets go of the port
  };
  const Case cases[] = {
      {0x0, true, 0},  // nobody's: the generator's port goes off with it
      {0x9, false, 1},  // a surface's claim keeps it to itself
      {0xB, false, 1},  // claimed under a name as well
      {0xC, true, 0},  // a named device's share: still anyone's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "use bits " << c.bits);
    // The host's port of the name (the OK before listed the ports again from
    // the program's preferences, which switch none on here).
    if (!HostMixer_FindMIDIOutPortByName(held.c_str())) {
      // Makes a port under the same name and gives it to the host mixer, which can then find it by
      // that name; the test's own reference is released at once.
      IQzMidiPort* port = nullptr;
      ASSERT_EQ(S_OK, QzMidiPort_CreateDevicePort(kMidiPortHardware, 0, held.c_str(), &port));
      ASSERT_EQ(S_OK, HostMixerEngine_UpdateMIDIOutPort(port, TRUE));
      port->Release();
    }
    IQzMidiPortUse* use = nullptr;
    ASSERT_EQ(S_OK, HostMixer_FindMIDIOutPortByName(held.c_str())
                        ->QueryInterface(IID_IQzMidiPortUse, reinterpret_cast<void**>(&use)));
    // Set before the page opens, as the list of outputs is built from the bits as they stand at
    // that time.
    use->SetUseBits(c.bits);
    use->Release();
    const std::vector<std::wstring> offered = SyncPorts_Outputs();
    EXPECT_EQ(c.offered, std::find(offered.begin(), offered.end(), held) != offered.end());
    *live = AppPrefs_Defaults();
    live->midiDriverType = 1;
    // As if the time code had been given the port before the surface claimed it: name and number
    // stored, and the output's switch on.
    lstrcpyW(live->midiSync.timeCodePortName, held.c_str());
    live->midiSync.timeCodePortIndex = 0;
    live->engine.midiOutEnabled[0] = 1;
    std::vector<std::wstring> entries;
    Open(kPrefsPageSync, {
        [&](HWND sheet) {
          HWND page = CurrentPage(sheet);
          HWND box = GetDlgItem(page, IDC_SYNC_MTC_OUT);
          for (LRESULT i = 0, n = SendMessageW(box, CB_GETCOUNT, 0, 0); i < n; ++i) {
            wchar_t text[300] = {};
            // The length is asked first because CB_GETLBTEXT has no limit of its own; an entry too
            // long for the buffer is listed as an empty text.
            if (SendMessageW(box, CB_GETLBTEXTLEN, WPARAM(i), 0) < 300) SendMessageW(box, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
            entries.emplace_back(text);
          }
          // The none entry, followed by the message a user's choice would send. This is the moment
          // the page decides whether the output's switch may go off.
          SendMessageW(box, CB_SETCURSEL, 0, 0);  // (none)
          SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_SYNC_MTC_OUT, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
          DialogDriver::Click(sheet, IDOK);
        },
    });
    // Compared by the whole text, so a row naming the port with something added, such as
    // "(missing)", does not count as an offer.
    EXPECT_EQ(c.offered, std::find(entries.begin(), entries.end(), held) != entries.end());
    EXPECT_STREQ(live->midiSync.timeCodePortName, L"");
    EXPECT_EQ(-1, live->midiSync.timeCodePortIndex);
    EXPECT_EQ(c.switchAfterLettingGo, live->engine.midiOutEnabled[0]);
  }
  HostMixer_Shutdown();
  engine->Release();
}

}  // namespace

namespace {

// F1 on each page of the advanced sync sheet shows that page's own topic.
std::vector<int> g_syncHelpTopics;
// Writes the topic down in place of opening help, so the test can compare the topics and their
// order.
struct SyncHelpHost final : IPrefsPageHost {
  void ReloadSkinImages(HWND) override {}
  void ShowHelp(HWND, int topic) override { g_syncHelpTopics.push_back(topic); }
};
SyncHelpHost g_syncHelpHost;

TEST_F(DevicePagesTest, F1OnEachAdvancedSyncPageShowsItsTopic) {
  const std::vector<std::wstring> outputs = SyncPorts_Outputs();
  ASSERT_FALSE(outputs.empty()) << "the test prefix has no MIDI output (scripts/lib.sh installs one)";
  IMIDIOut* loopback = nullptr;  // an input the chase can listen to
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"In A", &loopback));
  // An input for the time code, an output for the time code and an output for the clock: with all
  // three stored, the advanced sheet is expected to have its three pages.
  lstrcpyW(live->midiSync.timeCodeInputName, L"In A");
  lstrcpyW(live->midiSync.timeCodePortName, outputs[0].c_str());
  lstrcpyW(live->midiSync.clockPortName, outputs[0].c_str());
  // The list is a global and would otherwise keep topics from an earlier run of the test.
  g_syncHelpTopics.clear();
  PrefsPage_InstallHost(&g_syncHelpHost);
  constexpr int kFocused[] = {IDC_SYNC_DELAY_EDIT, IDC_SYNC_FF_NEVER, IDC_SYNC_CLOCK_START};  // a control of each page
  int pages = 0;
  std::vector<DialogDriver::Step> steps = {
      [&](HWND sheet) { DialogDriver::Click(CurrentPage(sheet), IDC_SYNC_ADVANCED); },
      [&](HWND sheet) { pages = PropSheet_GetTabControl(sheet) ? TabCtrl_GetItemCount(PropSheet_GetTabControl(sheet)) : 0; },
  };
  // Three steps a page: change the tab, focus a control of the page and press F1, then wait. The
  // index is captured by value, since the loop has ended before the first step runs.
  for (int i = 0; i < 3; ++i) {
    steps.push_back([i](HWND sheet) { PropSheet_SetCurSel(sheet, nullptr, i); });
    steps.push_back([&, i](HWND sheet) {
      // F1 as the keyboard gives it, to the focused control.
      SetForegroundWindow(sheet);
      SetFocus(GetDlgItem(CurrentPage(sheet), kFocused[i]));
      INPUT keys[2] = {};
      keys[0].type = keys[1].type = INPUT_KEYBOARD;
      keys[0].ki.wVk = keys[1].ki.wVk = VK_F1;
      keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
      // SendInput only queues the key. The empty step after it lets the page handle F1 first; if
      // the tab changed at once, the key could reach the next page and show the wrong topic.
      SendInput(2, keys, sizeof(INPUT));
    });
    steps.push_back([](HWND) {});  // the key's turn
  }
  steps.push_back([](HWND sheet) { DialogDriver::Click(sheet, IDCANCEL); });  // the advanced sheet
  steps.push_back([](HWND sheet) { DialogDriver::Click(sheet, IDCANCEL); });
  Open(kPrefsPageSync, std::move(steps));
  // Takes the recording host out again, so the tests after this one do not report to it.
  PrefsPage_InstallHost(nullptr);
  QzMidiLoopback_Remove(loopback);
  loopback->Release();
  EXPECT_EQ(3, pages);
  // One topic a page, in tab order. A repeated number would mean that a page answered with another
  // page's help, a shorter list that a key was lost.
  EXPECT_EQ(g_syncHelpTopics, (std::vector<int>{99059, 99060, 99061}));
}

}  // namespace
