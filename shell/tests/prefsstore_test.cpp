#include "shell/prefs/prefsstore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <commctrl.h>
#include <prsht.h>

#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "prefs/prefsheet.h"
#include "prefs/table/prefstable.h"
#include "prefs/validate/appprefsvalidate.h"
#include "shell/app/shellprefs.h"
#include "skins/skincolours.h"
#include "shell/prefs/movedpancropprefs.h"
#include "shell/prefs/movedprefids.h"
#include "shell/prefs/movedtransitionprefs.h"
#include "model/tests/mutation.h"
#include "model/tests/readlimits.h"
#include "ui/tests/dialogdriver.h"

namespace {

constexpr DWORD kPrefsStoreVersion = 0x0A0001D5;

// A settings tree of its own per process, so that runs side by side keep apart.
std::wstring ProductName() { return L"Tavro Prefs Test " + std::to_wstring(GetCurrentProcessId()); }

class PrefsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QzMetric_DeleteUserMetrics(ProductName().c_str(), kPrefsStoreVersion);
    ASSERT_EQ(QzMetric_Open(ProductName().c_str(), kPrefsStoreVersion, L"Application", &key), S_OK);
    block = std::make_unique<AppPrefs>();
  }
  void TearDown() override {
    QzMetric_Close(key);
    QzMetric_DeleteUserMetrics(ProductName().c_str(), kPrefsStoreVersion);
  }

  // Loads with the stored version current unless told otherwise.
  BOOL Load(bool storeVersion = true) {
    if (storeVersion && !QzDoesMetricExist(key, kPrefMetricVersion)) QzSetMetric(key, kPrefMetricVersion, kAppPrefsVersion);
    BOOL reset = FALSE;
    AppPrefs_LoadFrom(key, block.get(), &reset);
    return reset;
  }

  // The block as the next run loads it from the store.
  std::unique_ptr<AppPrefs> LoadAgain(BOOL* reset = nullptr) {
    auto again = std::make_unique<AppPrefs>();
    BOOL wasReset = FALSE;
    AppPrefs_LoadFrom(key, again.get(), &wasReset);
    if (reset) *reset = wasReset;
    return again;
  }

  int StoredCount() {
    int count = 0;
    for (int id = kFirstPrefMetric; id <= kLastPrefMetric; ++id) count += QzDoesMetricExist(key, id) ? 1 : 0;
    return count;
  }

  HQZMETRIC key = nullptr;
  std::unique_ptr<AppPrefs> block;
};

TEST_F(PrefsStoreTest, AnEmptyStoreGivesTheDefaultsAndAReset) {
  // Without a stored version the block is reset (a first start).
  EXPECT_TRUE(Load(false));
  EXPECT_EQ(block->startup.version, kAppPrefsVersion);
  EXPECT_EQ(block->startup.minSplashTimeMs, 3000u);
  EXPECT_EQ(block->startup.autoSaveIntervalMs, 300000u);
  EXPECT_EQ(block->defaultTime.tempo, 120.0);
  EXPECT_EQ(block->startup.resetMarker, 1);
}

// The Editing page's "enable looping on events by default" cleared by a user
// is stored and read by the next start; a stored value other than 0 or 1 is on.
TEST_F(PrefsStoreTest, TheLoopDefaultOfNewEventsIsStoredAndReadAgain) {
  constexpr int kLoopDefaultMetric = 10452;
  Load();
  ASSERT_EQ(block->loopDefault, 1);
  block->loopDefault = 0;
  AppPrefs_SaveTo(key, block.get());
  int32_t stored = -1;
  EXPECT_EQ(QzGetMetricEx(key, kLoopDefaultMetric, &stored, -1, INT32_MIN, INT32_MAX), S_OK);
  EXPECT_EQ(stored, 0);
  EXPECT_EQ(LoadAgain()->loopDefault, 0);
  QzSetMetric(key, kLoopDefaultMetric, 5);
  EXPECT_EQ(LoadAgain()->loopDefault, 1);
  // Back at the factory value it leaves the store.
  block->loopDefault = 1;
  AppPrefs_SaveTo(key, block.get());
  EXPECT_FALSE(QzDoesMetricExist(key, kLoopDefaultMetric));
}

TEST_F(PrefsStoreTest, ChangedValuesRoundTripAndOnlyTheyAreStored) {
  Load();
  // An audio editor that is there: one that is gone does not survive the load.
  wchar_t editor[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, editor);
  lstrcatW(editor, L"prefsstore editor.exe");
  CloseHandle(CreateFileW(editor, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  block->startup.minSplashTimeMs = 500;
  lstrcpyW(block->startup.soundEditor, editor);
  block->defaultTime.tempo = 96.5;
  block->audioQuickFadeLength = 250000;
  AppPrefs_SaveTo(key, block.get());
  // The four changed values, the six that are always written (version,
  // running marker and the four envelope visibility masks) and the seven the
  // load worked out (the RAM preview from this machine's memory, its cleared
  // mark, and the five stored folders that were empty).
  EXPECT_EQ(StoredCount(), 4 + 6 + 7);

  auto again = std::make_unique<AppPrefs>();
  BOOL reset = FALSE;
  AppPrefs_LoadFrom(key, again.get(), &reset);
  EXPECT_FALSE(reset);
  EXPECT_EQ(again->startup.minSplashTimeMs, 500u);
  EXPECT_STREQ(again->startup.soundEditor, editor);
  EXPECT_EQ(again->defaultTime.tempo, 96.5);
  EXPECT_EQ(again->audioQuickFadeLength, 250000);

  // Back at their defaults, the values leave the store.
  *again = AppPrefs_Defaults();
  AppPrefs_SaveTo(key, again.get());
  EXPECT_EQ(StoredCount(), 6);
  EXPECT_TRUE(QzDoesMetricExist(key, kPrefMetricVersion));
  EXPECT_TRUE(QzDoesMetricExist(key, kPrefMetricRunningMarker));
  DeleteFileW(editor);
}

// The transition preferences: the recent transitions as the transition
// module leaves them, the default length and alignment of transitions made at
// cuts; each is stored only while it differs from its factory value, and a
// stored alignment outside -1 to 1 is clamped.
// The engine's switches without a metric of their own elsewhere are stored
// under 11360 to 11366 and read back.
TEST_F(PrefsStoreTest, TheEnginesSchedulingMeterAndRenderThreadSwitchesAreStored) {
  Load();
  block->engine.useThreadedReadScheduling = 0;
  block->engine.rmsVuMeterMode = 0;
  block->engine.vuMeterType = 1;
  block->engine.trackRenderPrebuffer = 4096;
  block->engine.trackRenderThreadDelta = 3;
  block->engine.boostTrackBufferPriority = 0;
  block->engine.setTrackRenderAffinity = 1;
  AppPrefs_SaveTo(key, block.get());
  for (int id = 11360; id <= 11366; ++id) EXPECT_TRUE(QzDoesMetricExist(key, id)) << id;
  auto again = std::make_unique<AppPrefs>();
  BOOL reset = FALSE;
  AppPrefs_LoadFrom(key, again.get(), &reset);
  EXPECT_EQ(again->engine.useThreadedReadScheduling, 0);
  EXPECT_EQ(again->engine.rmsVuMeterMode, 0);
  EXPECT_EQ(again->engine.vuMeterType, 1);
  EXPECT_EQ(again->engine.trackRenderPrebuffer, 4096);
  EXPECT_EQ(again->engine.trackRenderThreadDelta, 3);
  EXPECT_EQ(again->engine.boostTrackBufferPriority, 0);
  EXPECT_EQ(again->engine.setTrackRenderAffinity, 1);
}

// The mixer's bus indirection limit and bus-to-bus switch (11368, 11369), the
// automation display's period (11374) and the time code chase's offset,
// full-frame switch and quarter frames to lock (11375 to 11377), under
// metrics of ours, with the channels' automation-controls switch (10796) and
// the master's mono view (10217): each is stored and read back, and a stored
// value below its range is brought up into it (a switch reads any value but
// 0 as on).
TEST_F(PrefsStoreTest, TheMixersTransportsAndChasesPreferencesAreStored) {
  struct Row {
    int32_t metric;
    int64_t (*get)(const AppPrefs&);
    void (*set)(AppPrefs&, int64_t);
    int64_t value;     // differs from the factory value
    int32_t tooSmall;  // stored below the range
    int64_t readBack;  // what loading that gives
  };
#define PREF_FIELD(f) [](const AppPrefs& p) { return int64_t(p.f); }, [](AppPrefs& p, int64_t v) { p.f = decltype(p.f)(v); }
  const Row rows[] = {
      {11368, PREF_FIELD(engine.maxBusIndirection), 1, 0, 1},
      {11369, PREF_FIELD(engine.allowBusToBus), 0, -1, 1},
      {10796, PREF_FIELD(engine.automationControlsEnabled), 0, -1, 1},
      {10217, PREF_FIELD(engine.masterShowMono), 1, -1, 1},
      {11374, PREF_FIELD(automationGuiPeriodMs), 250, 1, 10},
      {11375, PREF_FIELD(midiSync.timeCodeInputOffset), 36000000000, -1, 0},
      {11376, PREF_FIELD(midiSync.ignoreFullFrames), 1, -1, 1},
      {11377, PREF_FIELD(midiSync.quarterFramesToLock), 16, 0, 1},
  };
#undef PREF_FIELD
  const AppPrefs factory;
  for (const Row& r : rows) ASSERT_NE(r.get(factory), r.value) << r.metric;
  Load();
  for (const Row& r : rows) r.set(*block, r.value);
  AppPrefs_SaveTo(key, block.get());
  for (const Row& r : rows) EXPECT_TRUE(QzDoesMetricExist(key, r.metric)) << r.metric;
  // Read back as stored, then with each stored value below its range.
  for (bool inRange : {true, false}) {
    if (!inRange)
      for (const Row& r : rows) QzSetMetric(key, r.metric, r.tooSmall);
    auto read = std::make_unique<AppPrefs>();
    BOOL reset = FALSE;
    AppPrefs_LoadFrom(key, read.get(), &reset);
    for (const Row& r : rows) EXPECT_EQ(r.get(*read), inRange ? r.value : r.readBack) << r.metric;
  }
}

// The video services' thread preferences are stored under 11340 to 11348
// and read back; a stored value out of its range is brought back into it.
TEST_F(PrefsStoreTest, TheVideoRenderAndReaderThreadPreferencesAreStored) {
  struct Row {
    int32_t metric;
    int32_t AppVideoPrefs::*field;
    int32_t value;      // differs from the factory value
    int32_t tooLarge;   // stored out of range
    int32_t readBack;   // what loading that gives
  };
  const Row rows[] = {
      {11340, &AppVideoPrefs::minRenderThreads, 2, 500, 64},
      {11341, &AppVideoPrefs::maxRenderThreads, 8, 500, 64},
      {11342, &AppVideoPrefs::disableMultiCoreRendering, 1, 7, 1},
      {11343, &AppVideoPrefs::maxForMaxRenderThreads, 12, 500, 64},
      {11344, &AppVideoPrefs::maxTrackCacheElements3D, 3, 5000, 1024},
      {11345, &AppVideoPrefs::maxTotalCacheElements3D, 40, 5000, 1024},
      {11346, &AppVideoPrefs::useVideoReaderThread, 0, 7, 1},
      {11347, &AppVideoPrefs::readerThreadMax, 2, 500, 64},
      {11348, &AppVideoPrefs::videoCacheMaxExpected, 5, 5000, 1024},
  };
  const AppVideoPrefs factory;
  for (const Row& r : rows) ASSERT_NE(factory.*r.field, r.value) << r.metric;
  for (bool inRange : {true, false}) {
    Load();
    for (const Row& r : rows) block->video.*r.field = inRange ? r.value : r.tooLarge;
    AppPrefs_SaveTo(key, block.get());
    auto again = std::make_unique<AppPrefs>();
    BOOL reset = FALSE;
    AppPrefs_LoadFrom(key, again.get(), &reset);
    for (const Row& r : rows) {
      EXPECT_TRUE(QzDoesMetricExist(key, r.metric)) << r.metric;
      EXPECT_EQ(again->video.*r.field, inRange ? r.value : r.readBack) << r.metric;
    }
  }
}

// The preview's split view (on, its rectangle, what it shows), the cache
// insertion threshold, the failed-frame colour, the effect chains' tiles and
// the checkerboard's colours. (Dynamic caching is
// forced on by the validation, so it is not kept.)
TEST_F(PrefsStoreTest, TheSplitViewCacheTileCheckerAndFailedFrameColourPreferencesAreStored) {
  struct Row {
    int32_t metric;
    int32_t* (*field)(AppVideoPrefs&);
    float* (*real)(AppVideoPrefs&);
    double value, tooLarge, readBack;
  };
  const Row rows[] = {
      {10819, [](AppVideoPrefs& v) { return &v.cacheInsertionThreshold; }, nullptr, 40, 90000, 10000},
      {10619, [](AppVideoPrefs& v) { return &v.bypassSelectionOn; }, nullptr, 1, 5, 1},
      {10620, nullptr, [](AppVideoPrefs& v) { return &v.bypassSelection[0]; }, 0.5, 3, 1},
      {10621, nullptr, [](AppVideoPrefs& v) { return &v.bypassSelection[1]; }, 0.25, 3, 1},
      {10622, nullptr, [](AppVideoPrefs& v) { return &v.bypassSelection[2]; }, 0.75, 3, 1},
      {10623, nullptr, [](AppVideoPrefs& v) { return &v.bypassSelection[3]; }, 0.5, 3, 1},
      {10662, [](AppVideoPrefs& v) { return &v.auxiliaryVideoSource; }, nullptr, 1, 7, 1},
      {10128, nullptr, [](AppVideoPrefs& v) { return &v.errorColour[0]; }, 0.5, 3, 1},
      {10129, nullptr, [](AppVideoPrefs& v) { return &v.errorColour[1]; }, 0.25, 3, 1},
      {10130, nullptr, [](AppVideoPrefs& v) { return &v.errorColour[2]; }, 0.75, 3, 1},
      {11014, [](AppVideoPrefs& v) { return &v.tileWidth; }, nullptr, 256, 90000, 16384},
      {11015, [](AppVideoPrefs& v) { return &v.tileHeight; }, nullptr, 128, 90000, 16384},
      {10537, [](AppVideoPrefs& v) { return reinterpret_cast<int32_t*>(&v.checkerColours[0]); }, nullptr, 0x102030,
       0x7F000000, 0xFFFFFF},
      {10538, [](AppVideoPrefs& v) { return reinterpret_cast<int32_t*>(&v.checkerColours[1]); }, nullptr, 0x405060,
       0x7F000000, 0xFFFFFF},
  };
  auto get = [](const Row& r, AppVideoPrefs& v) { return r.field ? double(*r.field(v)) : double(*r.real(v)); };
  auto set = [](const Row& r, AppVideoPrefs& v, double x) {
    if (r.field) *r.field(v) = int32_t(x);
    else *r.real(v) = float(x);
  };
  AppVideoPrefs factory;
  for (const Row& r : rows) ASSERT_NE(get(r, factory), r.value) << r.metric;
  for (bool inRange : {true, false}) {
    Load();
    for (const Row& r : rows) set(r, block->video, inRange ? r.value : r.tooLarge);
    AppPrefs_SaveTo(key, block.get());
    auto again = std::make_unique<AppPrefs>();
    BOOL reset = FALSE;
    AppPrefs_LoadFrom(key, again.get(), &reset);
    for (const Row& r : rows) {
      EXPECT_TRUE(QzDoesMetricExist(key, r.metric)) << r.metric;
      EXPECT_EQ(get(r, again->video), inRange ? r.value : r.readBack) << r.metric << (inRange ? "" : " out of range");
    }
  }
}

TEST_F(PrefsStoreTest, TheTransitionPreferencesAndTheRecentTransitionsAreStored) {
  Load();
  const AppTransitionPrefs factory;
  EXPECT_EQ(block->transitions.defaultSize, 10000000);
  EXPECT_EQ(block->transitions.alignment, 0);
  const wchar_t wipe[] = L"{Plume:net.tavro.test.wipe}";
  // The recent list after the wipe was used: it is first, the others moved down by one.
  for (int k = kTransitionRecentCount - 1; k > 0; --k) lstrcpyW(block->transitions.recent[k], block->transitions.recent[k - 1]);
  lstrcpyW(block->transitions.recent[0], wipe);
  block->transitions.defaultSize = 20000000;
  block->transitions.alignment = -1;
  AppPrefs_SaveTo(key, block.get());
  // The four recent entries that moved (the fourth and fifth were both the null GUID: the fifth keeps its value),
  // the size and the alignment beside the six always written and the seven the load worked out.
  EXPECT_EQ(StoredCount(), 6 + 4 + 2 + 7);
  auto again = std::make_unique<AppPrefs>();
  BOOL reset = FALSE;
  AppPrefs_LoadFrom(key, again.get(), &reset);
  EXPECT_FALSE(reset);
  EXPECT_STREQ(again->transitions.recent[0], wipe);
  for (int k = 1; k < kTransitionRecentCount; ++k)
    EXPECT_STREQ(again->transitions.recent[k], factory.recent[k - 1]) << k;
  for (int k = 0; k < kTransitionStandardCount; ++k) EXPECT_STREQ(again->transitions.standard[k], factory.standard[k]);
  EXPECT_EQ(again->transitions.defaultSize, 20000000);
  EXPECT_EQ(again->transitions.alignment, -1);
  QzSetMetric(key, kPrefMetricTransitionAlignment, 7);  // "Default Transition Alignment" out of its range
  AppPrefs_LoadFrom(key, again.get(), &reset);
  EXPECT_EQ(again->transitions.alignment, 1);
}

// A store from before the transitions had ids of their own, a fresh one and
// one already moved: the transitions come back where the block reads them, a
// stereoscopic value at an earlier id is kept, and a second start moves nothing.
TEST_F(PrefsStoreTest, TheTransitionPreferencesMoveOnceFromTheStereoscopicIds) {
  const wchar_t wipe[] = L"{Plume:net.tavro.test.wipe}";
  const wchar_t last[] = L"{f611a8e3-d63c-11d2-8305-00c04f68f454}";
  const wchar_t notAnId[] = L"left eye first";  // a text there that is no transition's id
  constexpr int kStereoSwitch = kEarlierTransitionAlignmentMetric + 2;     // once "Standard Transition 2"
  constexpr int kPreviewStereoMode = kEarlierTransitionAlignmentMetric + 5;  // once "MRU Transition 2"
  constexpr int kPreviewStereoBlock = kEarlierTransitionAlignmentMetric + 6;  // once "MRU Transition 3"
  constexpr int kDeviceStereoMode = kEarlierTransitionAlignmentMetric + 8;  // once "MRU Transition 5"
  struct Case {
    const char* name;
    bool moved;     // the store is marked as moved already
    bool earlier;   // the transitions are at their earlier ids
    bool expectMoved;
  } cases[] = {
      {"fresh", false, false, false},
      {"earlier ids", false, true, true},
      {"already moved", true, true, false},
  };
  const AppTransitionPrefs factory;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QzMetric_DeleteUserMetrics(ProductName().c_str(), kPrefsStoreVersion);
    QzMetric_Close(key);
    ASSERT_EQ(QzMetric_Open(ProductName().c_str(), kPrefsStoreVersion, L"Application", &key), S_OK);
    if (c.moved) QzSetMetric(key, kPrefMetricTransitionsMoved, 1);
    const BYTE stereoBlock[384] = {7};
    if (c.earlier) {
      QzSetMetric(key, kEarlierTransitionAlignmentMetric, kTransitionEndsAtCut);
      QzSetMetricString(key, kStereoSwitch, wipe);
      QzSetMetric(key, kPreviewStereoMode, 3);
      QzSetMetricBinary(key, kPreviewStereoBlock, stereoBlock, sizeof(stereoBlock));
      QzSetMetricString(key, kEarlierTransitionAlignmentMetric + 7, last);
      QzSetMetricString(key, kDeviceStereoMode, notAnId);
    }
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start ? "second start" : "first start");
      TransitionPrefs_MoveStored(key);
      EXPECT_TRUE(QzDoesMetricExist(key, kPrefMetricTransitionsMoved));
      Load();
      EXPECT_EQ(block->transitions.alignment, c.expectMoved ? kTransitionEndsAtCut : factory.alignment);
      EXPECT_STREQ(block->transitions.standard[1], c.expectMoved ? wipe : factory.standard[1]);
      EXPECT_STREQ(block->transitions.recent[3], c.expectMoved ? last : factory.recent[3]);
      EXPECT_STREQ(block->transitions.recent[4], factory.recent[4]);  // the text that is no id stays where it was
      EXPECT_STREQ(block->transitions.recent[1], factory.recent[1]);  // the number there stays the stereoscopic mode
      // What stays at the earlier ids: only the values that are not transitions'.
      EXPECT_EQ(QzDoesMetricExist(key, kStereoSwitch), c.earlier && !c.expectMoved);
      EXPECT_EQ(QzDoesMetricExist(key, kEarlierTransitionAlignmentMetric), c.earlier && !c.expectMoved);
      int32_t mode = 0;
      EXPECT_EQ(QzGetMetricEx(key, kPreviewStereoMode, &mode, 0, INT32_MIN, INT32_MAX), c.earlier ? S_OK : QZ_E_NOTFOUND);
      if (c.earlier) EXPECT_EQ(mode, 3);
      BYTE readBlock[384] = {};
      DWORD size = sizeof(readBlock);
      EXPECT_EQ(SUCCEEDED(QzGetMetricBinary(key, kPreviewStereoBlock, readBlock, &size)), c.earlier);
      if (c.earlier) EXPECT_EQ(readBlock[0], 7);
      wchar_t text[64] = {};
      EXPECT_EQ(QzGetMetricStringEx(key, kDeviceStereoMode, text, 64, L"") == S_OK, c.earlier);
      if (c.earlier) EXPECT_STREQ(text, notAnId);
    }
  }
}

// The Event Pan/Crop window's record of an earlier version: its six values
// become the preferences once; a record that was never saved, one of another
// length, or one found beside this version's values changes nothing stored
// and goes (the short one stays: it is no record of ours).
TEST_F(PrefsStoreTest, ThePanCropWindowsEarlierRecordIsCarriedOverOnce) {
  struct Record {
    int32_t optionBits, constraint, sectionBits, paneWidth, grid, tool;
  };
  const Record earlier{0x1, 1, 0x41, 260, 24, 4};
  const Record neverSaved{0, 0, 0, -1, 0, 0};
  struct Case {
    const char* name;
    const Record* record;
    DWORD size;
    bool thisVersionsGrid;  // 32 at the grid's id already
    bool expectCarried;
    bool expectRecordGone;
  } cases[] = {
      {"earlier record", &earlier, sizeof(Record), false, true, true},
      {"never saved", &neverSaved, sizeof(Record), false, false, true},
      {"another length", &earlier, sizeof(Record) - sizeof(int32_t), false, false, false},
      {"this version's values beside it", &earlier, sizeof(Record), true, false, true},
      {"no record", nullptr, 0, false, false, true},
  };
  const AppPrefs factory = AppPrefs_Defaults();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QzMetric_DeleteUserMetrics(ProductName().c_str(), kPrefsStoreVersion);
    QzMetric_Close(key);
    ASSERT_EQ(QzMetric_Open(ProductName().c_str(), kPrefsStoreVersion, L"Application", &key), S_OK);
    if (c.record) QzSetMetricBinary(key, kEarlierPanCropOptionsMetric, c.record, c.size);
    if (c.thisVersionsGrid) QzSetMetric(key, kPrefMetricPanCropGrid, 32);
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start ? "second start" : "first start");
      PanCropPrefs_MoveStored(key);
      Load();
      EXPECT_EQ(QzDoesMetricExist(key, kEarlierPanCropOptionsMetric), !c.expectRecordGone);
      EXPECT_EQ(block->panCropOptionBits, c.expectCarried ? 0x1u : factory.panCropOptionBits);
      EXPECT_EQ(block->panCropConstraint, c.expectCarried ? 1 : factory.panCropConstraint);
      EXPECT_EQ(block->panCropSectionBits, c.expectCarried ? 0x41 : factory.panCropSectionBits);
      EXPECT_EQ(block->panCropPaneWidth, c.expectCarried ? 260 : factory.panCropPaneWidth);
      EXPECT_EQ(block->panCropGrid, c.expectCarried ? 24 : c.thisVersionsGrid ? 32 : factory.panCropGrid);
      EXPECT_EQ(block->panCropTool, c.expectCarried ? 4 : factory.panCropTool);
    }
  }
}

TEST_F(PrefsStoreTest, AnotherVersionOrTheResetPreferenceLoadsTheDefaults) {
  struct Case {
    const char* name;
    int32_t version;
    int32_t resetPreference;
  };
  for (const Case& c : {Case{"version 407", 407, 0}, Case{"reset asked by the preference", kAppPrefsVersion, 1}}) {
    SCOPED_TRACE(c.name);
    QzSetMetric(key, kPrefMetricVersion, c.version);
    QzSetMetric(key, 10067, c.resetPreference);  // "Reset all settings on startup"
    QzSetMetric(key, 10059, 1234);               // "Min Splash Time (ms)"
    EXPECT_TRUE(Load());
    EXPECT_EQ(block->startup.minSplashTimeMs, 3000u);
    EXPECT_EQ(block->startup.resetOnStartup, 0);
    EXPECT_EQ(block->startup.version, kAppPrefsVersion);
  }
}

TEST_F(PrefsStoreTest, TheShellsOwnPreferencesRoundTripAndTheChecksumFollowsTheBlock) {
  Load();
  ShellPrefs prefs;
  prefs.soundEditorKind = 3;
  lstrcpyW(prefs.imageEditor, L"C:\\Tools\\paint.exe");
  prefs.passOnExceptions = 1;
  prefs.checksum = AppPrefs_Checksum(*block);
  ShellPrefs_SaveTo(key, prefs);
  ShellPrefs again;
  ShellPrefs_LoadFrom(key, &again);
  EXPECT_EQ(again.soundEditorKind, 3);
  EXPECT_STREQ(again.imageEditor, L"C:\\Tools\\paint.exe");
  EXPECT_EQ(again.passOnExceptions, 1);
  EXPECT_EQ(again.checksum, AppPrefs_Checksum(*block));
  // Back at the defaults the values go; the checksum stays.
  ShellPrefs_SaveTo(key, ShellPrefs{});
  EXPECT_FALSE(QzDoesMetricExist(key, kPrefMetricImageEditor));
  EXPECT_FALSE(QzDoesMetricExist(key, kPrefMetricSoundEditorKind));
  EXPECT_TRUE(QzDoesMetricExist(key, kPrefMetricChecksum));

  // The checksum changes with any start-up preference and not with others.
  const uint32_t before = AppPrefs_Checksum(*block);
  block->defaultTime.tempo = 77.0;
  EXPECT_EQ(AppPrefs_Checksum(*block), before);
  block->startup.minSplashTimeMs += 1;
  EXPECT_NE(AppPrefs_Checksum(*block), before);
}

// The media pool's bin tree width is stored under a metric of its own while
// it differs from its 100 pixels, and read back by the next run.
TEST_F(PrefsStoreTest, TheMediaPoolsTreeWidthIsStoredAndReadBack) {
  Load();
  block->mediaPoolSplitter = 180;
  AppPrefs_SaveTo(key, block.get());
  EXPECT_TRUE(QzDoesMetricExist(key, kPrefMetricMediaPoolSplitter));
  auto again = LoadAgain();
  EXPECT_EQ(again->mediaPoolSplitter, 180);
  again->mediaPoolSplitter = 100;
  AppPrefs_SaveTo(key, again.get());
  EXPECT_FALSE(QzDoesMetricExist(key, kPrefMetricMediaPoolSplitter));
}

// The scroll-bar bitmap options and the skin's scheme switch, file name and
// colours section were stored under other ids by an earlier version: a start
// moves each value to the preference's own id, where the block and the skin
// read it, and drops the earlier one; a value already at the own id is kept.
TEST_F(PrefsStoreTest, PreferencesAtTheirEarlierIdsMoveToTheirOwnIdsOnce) {
  struct Moved {
    const char* name;
    int earlier, own;
    const wchar_t* earlierValue;  // as the earlier version stored it: a number, or text when quoted below
    const wchar_t* ownValue;      // a newer value at the own id
    bool text;
    std::wstring (*read)(const AppPrefs&, const SkinColourPrefs&);  // what the program reads
    const wchar_t* unstored;      // what it reads with nothing stored
  };
  const Moved moved[] = {
      {"bitmaps if Tavro colours", 11700, 11060, L"0", L"1", false,
       [](const AppPrefs& p, const SkinColourPrefs&) { return std::to_wstring(p.barsFromBitmapsSkinned); }, L"1"},
      {"bitmaps if standard colours", 11701, 11078, L"1", L"0", false,
       [](const AppPrefs& p, const SkinColourPrefs&) { return std::to_wstring(p.barsFromBitmapsStandard); }, L"0"},
      {"the colour scheme", 11378, 11051, L"1", L"0", false,
       [](const AppPrefs&, const SkinColourPrefs& k) { return std::to_wstring(k.useScheme); }, L"0"},
      {"the skins file", 11386, 11058, L"earlier.ini", L"own.ini", true,
       [](const AppPrefs&, const SkinColourPrefs& k) { return std::wstring(k.skinsFilename); }, L""},
      {"the colours section", 11220, 11053, L"EarlierColors", L"OwnColors", true,
       [](const AppPrefs&, const SkinColourPrefs& k) { return std::wstring(k.colorsSection); }, L"Colors"},
  };
  enum class Stored { kEarlier, kEarlierAndOwn, kEarlierOfAnotherKind, kNothing };
  struct Case {
    const char* what;
    Stored stored;
    bool earlierKept;  // the earlier id still holds its value afterwards
  };
  const Case cases[] = {
      {"the earlier version's store", Stored::kEarlier, false},
      {"a newer value at the own id", Stored::kEarlierAndOwn, false},
      {"another kind at the earlier id", Stored::kEarlierOfAnotherKind, true},
      {"nothing stored", Stored::kNothing, false},
  };
  auto store = [&](int id, const wchar_t* value, bool text) {
    if (text) {
      QzSetMetricString(key, id, value);
    } else {
      QzSetMetric(key, id, static_cast<int32_t>(wcstol(value, nullptr, 10)));
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Moved& m : moved) {
      QzDeleteMetric(key, m.earlier);
      QzDeleteMetric(key, m.own);
      if (c.stored == Stored::kEarlierOfAnotherKind) {
        // A text where a number was, a number where a text was.
        if (m.text) QzSetMetric(key, m.earlier, 7); else QzSetMetricString(key, m.earlier, L"7");
      } else if (c.stored != Stored::kNothing) {
        store(m.earlier, m.earlierValue, m.text);
      }
      if (c.stored == Stored::kEarlierAndOwn) store(m.own, m.ownValue, m.text);
    }
    // A second start finds nothing more to move.
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start == 0 ? "the first start" : "the second start");
      PrefIds_MoveStored(key);
      Load();
      SkinColourPrefs skin;
      SkinColourPrefs_Load(key, &skin);
      for (const Moved& m : moved) {
        SCOPED_TRACE(m.name);
        const wchar_t* want = c.stored == Stored::kEarlier         ? m.earlierValue
                              : c.stored == Stored::kEarlierAndOwn ? m.ownValue
                                                                   : m.unstored;
        EXPECT_EQ(m.read(*block, skin), want);
        EXPECT_EQ(QzDoesMetricExist(key, m.earlier), c.earlierKept) << m.earlier;
        EXPECT_EQ(QzDoesMetricExist(key, m.own), c.stored == Stored::kEarlier || c.stored == Stored::kEarlierAndOwn)
            << m.own;
      }
    }
  }
  // A block saved after the move keeps the options at their own ids only.
  block->barsFromBitmapsSkinned = 0;
  block->barsFromBitmapsStandard = 1;
  AppPrefs_SaveTo(key, block.get());
  EXPECT_EQ(QzGetMetric(key, 11060, -1), 0);
  EXPECT_EQ(QzGetMetric(key, 11078, -1), 1);
  EXPECT_FALSE(QzDoesMetricExist(key, 11700));
  EXPECT_FALSE(QzDoesMetricExist(key, 11701));
}

// The group rows' sizes are kept at the ids an earlier version gave the
// skin's settings: a store of that version has the skin's moved to their own
// ids once, and the group rows then read and keep their own values there.
TEST_F(PrefsStoreTest, TheSkinsSettingsMoveOnceAndTheGroupRowsKeepTheirSizes) {
  constexpr int kEarlierScheme = 11217, kEarlierSkinsFile = 11218, kEarlierName = 11219, kEarlierIcons = 11221;
  struct Case {
    const char* what;
    bool earlierSkin;     // the earlier version's skin settings are stored
    bool alreadyMoved;    // the scheme switch is at its own id already
    int32_t groupHeight;  // stored at the group height's id as a number (0: none)
    int32_t markMode;     // stored at the group marks' mode id (0: none)
    BOOL wantScheme;      // what the skin reads after the move
    const wchar_t* wantName;
    int32_t wantGroupHeight;
  };
  const Case cases[] = {
      {"earlier skin settings", true, false, 0, 0, TRUE, L"earlier.ini", 16},
      {"moved before, a group height stored", false, true, 40, 0, FALSE, L"", 40},
      {"a first run, a group height stored", false, false, 40, 0, FALSE, L"", 40},
      {"earlier settings and a moved store", true, true, 0, 0, FALSE, L"", 16},
      // The scheme switch dropped from a store of this version: the group
      // marks' mode is not taken for it, and stays.
      {"no scheme switch, the group rows stored", false, false, 40, 1, FALSE, L"", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int id : {kEarlierScheme, kEarlierSkinsFile, kEarlierName, kEarlierIcons, kSkinMetricUseScheme, 11379, kSkinMetricSkinsFilename, 11387})
      QzDeleteMetric(key, id);
    if (c.earlierSkin) {
      QzSetMetric(key, kEarlierScheme, 1);
      QzSetMetric(key, kEarlierSkinsFile, 1);
      QzSetMetricString(key, kEarlierName, L"earlier.ini");
      QzSetMetricString(key, kEarlierIcons, L"EarlierIcons");
    }
    if (c.alreadyMoved) QzSetMetric(key, kSkinMetricUseScheme, 0);
    if (c.groupHeight) QzSetMetric(key, kPrefMetricGroupHeaderHeight, c.groupHeight);
    if (c.markMode) QzSetMetric(key, kPrefMetricGroupMarkMode, c.markMode);
    SkinColourPrefs_MoveStored(key);
    if (c.markMode) EXPECT_EQ(QzGetMetric(key, kPrefMetricGroupMarkMode, -1), c.markMode) << "the group marks' mode was moved";
    SkinColourPrefs skin;
    SkinColourPrefs_Load(key, &skin);
    EXPECT_EQ(skin.useScheme, c.wantScheme);
    EXPECT_STREQ(skin.skinsFilename, c.wantName);
    if (c.earlierSkin && !c.alreadyMoved) {
      EXPECT_TRUE(skin.useSkinsFile);
      EXPECT_STREQ(skin.iconsSection, L"EarlierIcons");
      for (int id : {kEarlierScheme, kEarlierSkinsFile, kEarlierName, kEarlierIcons})
        EXPECT_FALSE(QzDoesMetricExist(key, id)) << id << " still holds a moved value";
    }
    // A second start moves nothing again.
    SkinColourPrefs_MoveStored(key);
    SkinColourPrefs again;
    SkinColourPrefs_Load(key, &again);
    EXPECT_EQ(again.useScheme, skin.useScheme);
    EXPECT_STREQ(again.skinsFilename, skin.skinsFilename);
    Load();
    EXPECT_EQ(block->groupHeaderDesiredHeight, c.wantGroupHeight);
    EXPECT_EQ(block->groupLaneWidth, 12);
  }
  // The group rows' values round-trip, clamped to their ranges.
  block->groupHeaderDesiredHeight = 400;
  block->groupLaneWidth = 0;
  AppPrefs_Validate(block.get());
  EXPECT_EQ(block->groupHeaderDesiredHeight, kMaxGroupHeaderHeight);
  EXPECT_EQ(block->groupLaneWidth, 1);
  block->groupLaneWidth = 30;
  block->eventPaint.groupHeaderMode = kGroupMarksHiddenTracks | kGroupMarksVisibleTracks;
  block->eventPaint.groupMarkHeight = 9;
  AppPrefs_SaveTo(key, block.get());
  EXPECT_EQ(QzGetMetric(key, kPrefMetricGroupMarkMode, -1), 3);
  EXPECT_EQ(QzGetMetric(key, kPrefMetricGroupMarkHeight, -1), 9);
  auto stored = LoadAgain();
  EXPECT_EQ(stored->groupHeaderDesiredHeight, kMaxGroupHeaderHeight);
  EXPECT_EQ(stored->groupLaneWidth, 30);
  EXPECT_EQ(stored->eventPaint.groupHeaderMode, 3);
  EXPECT_EQ(stored->eventPaint.groupMarkHeight, 9);
  SkinColourPrefs skin;
  SkinColourPrefs_Load(key, &skin);
  EXPECT_STREQ(skin.iconsSection, L"Icons") << "the lane's width was read as the icons section";
}

// The record folder dialog's "do not ask again" box: stored while it is on.
TEST_F(PrefsStoreTest, TheRecordFolderPromptSwitchIsStoredAndReadBack) {
  constexpr int kNoRecordFolderPromptMetric = 10604;
  Load();
  EXPECT_EQ(block->noRecordFolderPrompt, 0);
  block->noRecordFolderPrompt = 1;
  AppPrefs_SaveTo(key, block.get());
  EXPECT_TRUE(QzDoesMetricExist(key, kNoRecordFolderPromptMetric));
  BOOL reset = TRUE;
  auto again = LoadAgain(&reset);
  EXPECT_FALSE(reset);
  EXPECT_EQ(again->noRecordFolderPrompt, 1);
  again->noRecordFolderPrompt = 0;
  AppPrefs_SaveTo(key, again.get());
  EXPECT_FALSE(QzDoesMetricExist(key, kNoRecordFolderPromptMetric));
}

TEST_F(PrefsStoreTest, ARunThatEndedWithoutSavingDoesNotReopenItsProject) {
  Load();
  lstrcpyW(block->lastOpenProject, L"C:\\Projects\\last.tav");
  AppPrefs_SaveTo(key, block.get());
  EXPECT_EQ(QzGetMetric(key, kPrefMetricRunningMarker, -1), 0);

  Load();  // a run starts: the marker is set at once
  EXPECT_STREQ(block->lastOpenProject, L"C:\\Projects\\last.tav");
  EXPECT_EQ(QzGetMetric(key, kPrefMetricRunningMarker, -1), 1);

  Load();  // ... and it ended without saving
  EXPECT_STREQ(block->lastOpenProject, L"");
}

// The editing tools' remembered choices: the keyframe strips' cursor sync,
// the envelope saturations, the Windows clipboard switch, Paste Repeat's
// last values, the generated-media answer, the mono clips' channel-word
// switch and Ripple Markers are stored under their metrics and read back; at
// their defaults they leave the store.
TEST_F(PrefsStoreTest, TheEditingToolsChoicesAreStoredAndReadBack) {
  struct Case {
    const char* name;
    int metric;
    void (*set)(AppPrefs*);
    bool (*same)(const AppPrefs&, const AppPrefs&);
  };
  const Case cases[] = {
      {"keyframe sync cursor", 10443, [](AppPrefs* p) { p->keyframeSyncMode = 1; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.keyframeSyncMode == b.keyframeSyncMode; }},
      {"envelope saturation, normal mode", 10029, [](AppPrefs* p) { p->envelopeSatLumNormal = 120050; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.envelopeSatLumNormal == b.envelopeSatLumNormal; }},
      {"envelope saturation, envelope mode", 10030, [](AppPrefs* p) { p->envelopeSatLumEnvMode = 60000; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.envelopeSatLumEnvMode == b.envelopeSatLumEnvMode; }},
      {"always use the windows clipboard", 10235, [](AppPrefs* p) { p->editing.alwaysUseWindowsClipboard = 1; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.editing.alwaysUseWindowsClipboard == b.editing.alwaysUseWindowsClipboard;
       }},
      {"paste repeat spacing kind", 10247, [](AppPrefs* p) { p->editing.pasteRepeat.evenSpacing = 0; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.editing.pasteRepeat.evenSpacing == b.editing.pasteRepeat.evenSpacing;
       }},
      {"paste repeat format", 10248, [](AppPrefs* p) { p->editing.pasteRepeat.timeFormat = 7; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.editing.pasteRepeat.timeFormat == b.editing.pasteRepeat.timeFormat;
       }},
      {"paste repeat count", 10249, [](AppPrefs* p) { p->editing.pasteRepeat.count = 12; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.editing.pasteRepeat.count == b.editing.pasteRepeat.count; }},
      {"paste repeat spacing", 10250, [](AppPrefs* p) { p->editing.pasteRepeat.spacing = 25000000.0; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.editing.pasteRepeat.spacing == b.editing.pasteRepeat.spacing;
       }},
      {"the generated-media answer", 11214, [](AppPrefs* p) { p->editing.createNewGeneratorInstance = 0; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.editing.createNewGeneratorInstance == b.editing.createNewGeneratorInstance;
       }},
      {"mono clips by channel word", 11215, [](AppPrefs* p) { p->editing.monoClipsByChannelWord = 1; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.editing.monoClipsByChannelWord == b.editing.monoClipsByChannelWord;
       }},
      {"ripple markers", 11216, [](AppPrefs* p) { p->editing.rippleMarkers = 0; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.editing.rippleMarkers == b.editing.rippleMarkers; }},
      // The envelope editor's painting switches.
      {"envelope painting", kPrefMetricEnableEnvelopePainting, [](AppPrefs* p) { p->enableEnvelopePainting = 0; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.enableEnvelopePainting == b.enableEnvelopePainting; }},
      {"thinning of painted points", kPrefMetricThinDrawnAutomation, [](AppPrefs* p) { p->thinDrawnAutomation = 0; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.thinDrawnAutomation == b.thinDrawnAutomation; }},
      // The marker bars' switches and the ripple's marker shift mode.
      {"marker shift mode", 10717, [](AppPrefs* p) { p->editing.markerShiftMode = 2; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.editing.markerShiftMode == b.editing.markerShiftMode; }},
      {"command bar shown", 10132, [](AppPrefs* p) { p->editing.commandBarShown = 1; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.editing.commandBarShown == b.editing.commandBarShown; }},
      {"keyframe bar shown", 10234, [](AppPrefs* p) { p->editing.keyframeBarShown = 1; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.editing.keyframeBarShown == b.editing.keyframeBarShown; }},
      {"default marker command", 11203,
       [](AppPrefs* p) { lstrcpynW(p->editing.defaultMarkerCommand, L"CHAPTER", kDefaultMarkerCommandChars + 1); },
       [](const AppPrefs& a, const AppPrefs& b) {
         return wcscmp(a.editing.defaultMarkerCommand, b.editing.defaultMarkerCommand) == 0;
       }},
      // The range edits' group and ripple switches.
      {"lock envelopes to events", 10386, [](AppPrefs* p) { p->editing.lockEnvelopesToEvents = 0; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.editing.lockEnvelopesToEvents == b.editing.lockEnvelopesToEvents;
       }},
      {"defeat group timelock", 10366, [](AppPrefs* p) { p->editing.ignoreEventGrouping = 1; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.editing.ignoreEventGrouping == b.editing.ignoreEventGrouping; }},
      {"edits take the groups' members", 10952, [](AppPrefs* p) { p->editing.expandEditsToGroupMembers = 0; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.editing.expandEditsToGroupMembers == b.editing.expandEditsToGroupMembers;
       }},
      {"new event delete ripple logic", 11201, [](AppPrefs* p) { p->editing.newEventDeleteRippleLogic = 0; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.editing.newEventDeleteRippleLogic == b.editing.newEventDeleteRippleLogic;
       }},
      {"audio edits off the frames", 11046, [](AppPrefs* p) { p->editing.noFrameQuantizeForAudioOnly = 1; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.editing.noFrameQuantizeForAudioOnly == b.editing.noFrameQuantizeForAudioOnly;
       }},
      {"default drop layout", 10387, [](AppPrefs* p) { p->editing.defaultDropLayout = 2; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.editing.defaultDropLayout == b.editing.defaultDropLayout; }},
      {"any plug-in as a track insert", 10453, [](AppPrefs* p) { p->editing.allowAnyFxAsTrackInsert = 1; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.editing.allowAnyFxAsTrackInsert == b.editing.allowAnyFxAsTrackInsert;
       }},
      {"light selection alpha", 10592, [](AppPrefs* p) { p->eventPaint.lightSelectionAlpha = 40; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.eventPaint.lightSelectionAlpha == b.eventPaint.lightSelectionAlpha;
       }},
      {"event data drawn", 10053, [](AppPrefs* p) { p->eventPaint.drawEventData = 0; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.eventPaint.drawEventData == b.eventPaint.drawEventData; }},
      {"waves drawn as played", kPrefMetricDrawNormalizedWaves, [](AppPrefs* p) { p->eventPaint.drawNormalizedWaves = 0; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.eventPaint.drawNormalizedWaves == b.eventPaint.drawNormalizedWaves;
       }},
      {"peaks read afresh", kPrefMetricCachePeaksOnEvents, [](AppPrefs* p) { p->eventPaint.cachePeaksOnEvents = 0; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.eventPaint.cachePeaksOnEvents == b.eventPaint.cachePeaksOnEvents;
       }},
      {"waves blended with the selection", kPrefMetricBlendWavesWithSelection,
       [](AppPrefs* p) { p->eventPaint.blendWavesWithSelection = 1; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.eventPaint.blendWavesWithSelection == b.eventPaint.blendWavesWithSelection;
       }},
      {"shuttle speed row", kPrefMetricShuttleSpeed, [](AppPrefs* p) { p->editing.shuttleSpeedRow = 2; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.editing.shuttleSpeedRow == b.editing.shuttleSpeedRow; }},
      {"cursor preview length", 10687, [](AppPrefs* p) { p->editing.cursorPreviewLength = 15000000; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.editing.cursorPreviewLength == b.editing.cursorPreviewLength; }},
      {"time-selection envelope fade length", 11048, [](AppPrefs* p) { p->editing.selectionEnvelopeFadeLength = 2500000; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.editing.selectionEnvelopeFadeLength == b.editing.selectionEnvelopeFadeLength;
       }},
      {"cropped stills", 11059, [](AppPrefs* p) { p->editing.cropAddedStills = 1; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.editing.cropAddedStills == b.editing.cropAddedStills; }},
      {"post-edit ripple of the drop-down", kPrefMetricPostEditRipple,
       [](AppPrefs* p) { p->autoPostEditRippleCommand = 32190; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.autoPostEditRippleCommand == b.autoPostEditRippleCommand; }},
      {"post-edit ripple run at once", kPrefMetricAutoPostEditRipple, [](AppPrefs* p) { p->autoPostEditRipple = 1; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.autoPostEditRipple == b.autoPostEditRipple; }},
      {"ripple pivot in the edit's middle", kPrefMetricEventCenterRipple, [](AppPrefs* p) { p->eventCenterRipple = 0; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.eventCenterRipple == b.eventCenterRipple; }},
      {"fastest scrub", kPrefMetricMaxScrubSpeed, [](AppPrefs* p) { p->maxScrubSpeed = 32.0f; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.maxScrubSpeed == b.maxScrubSpeed; }},
      {"top fade colour's green", 10121, [](AppPrefs* p) { p->topFadeColor[1] = 0.25f; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.topFadeColor[1] == b.topFadeColor[1]; }},
      {"preview grid rows", 10311, [](AppPrefs* p) { p->video.gridRows = 3; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.video.gridRows == b.video.gridRows; }},
      {"thumbnails shown", kPrefMetricThumbnailsShown, [](AppPrefs* p) { p->video.thumbnailsShown = 4; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.video.thumbnailsShown == b.video.thumbnailsShown; }},
      {"no video frames drawn", kPrefMetricDrawVideoFrames, [](AppPrefs* p) { p->video.drawVideoFrames = 0; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.video.drawVideoFrames == b.video.drawVideoFrames; }},
      {"end frames only", kPrefMetricDrawEndFramesOnly, [](AppPrefs* p) { p->video.drawEndFramesOnly = 1; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.video.drawEndFramesOnly == b.video.drawEndFramesOnly; }},
      {"thumbnails kept per event", kPrefMetricCachedThumbnailsPerEvent,
       [](AppPrefs* p) { p->video.cachedThumbnailsPerEvent = 20; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.video.cachedThumbnailsPerEvent == b.video.cachedThumbnailsPerEvent;
       }},
      {"trimmer thumbnails still", kPrefMetricAnimateInTrimmer, [](AppPrefs* p) { p->video.animateInTrimmer = 0; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.video.animateInTrimmer == b.video.animateInTrimmer; }},
      {"trimmer single frame", kPrefMetricTrimmerSingleFrame, [](AppPrefs* p) { p->video.trimmerSingleFrame = 1; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.video.trimmerSingleFrame == b.video.trimmerSingleFrame; }},
      {"default event group flags", 10474, [](AppPrefs* p) { p->defaultEventGroupFlags = 1; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.defaultEventGroupFlags == b.defaultEventGroupFlags; }},
      // The audio engine's tuning values and switches.
      {"playback buffering", 10081, [](AppPrefs* p) { p->engine.engineTime = 2000000; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.engine.engineTime == b.engine.engineTime; }},
      {"ring-buffer multiplier", 10459, [](AppPrefs* p) { p->engine.circbufMultiplier = 3; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.engine.circbufMultiplier == b.engine.circbufMultiplier; }},
      {"close ports on focus loss", 10634, [](AppPrefs* p) { p->engine.closePortsOnFocusLoss = 0; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.engine.closePortsOnFocusLoss == b.engine.closePortsOnFocusLoss;
       }},
      {"user recording offset, negative", 10442, [](AppPrefs* p) { p->engine.property145 = -250000; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.engine.property145 == b.engine.property145; }},
      {"pre-fader sends listen to mute", 10994, [](AppPrefs* p) { p->engine.preFaderSendsListenToMute = 1; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.engine.preFaderSendsListenToMute == b.engine.preFaderSendsListenToMute;
       }},
      {"legacy track send gain", 10996, [](AppPrefs* p) { p->engine.legacyTrackSendGain = 1; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.engine.legacyTrackSendGain == b.engine.legacyTrackSendGain; }},
      {"track render thread", 10959, [](AppPrefs* p) { p->engine.trackRenderThreadEnable = 0; },
       [](const AppPrefs& a, const AppPrefs& b) {
         return a.engine.trackRenderThreadEnable == b.engine.trackRenderThreadEnable;
       }},
      {"track render buffering", 10296, [](AppPrefs* p) { p->engine.trackRenderLatency = 5000000; },
       [](const AppPrefs& a, const AppPrefs& b) { return a.engine.trackRenderLatency == b.engine.trackRenderLatency; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load();
    const AppPrefs& defaults = AppPrefs_Defaults();
    EXPECT_TRUE(c.same(*block, defaults)) << "a fresh store gives the default";
    EXPECT_FALSE(QzDoesMetricExist(key, c.metric));
    c.set(block.get());
    EXPECT_FALSE(c.same(*block, defaults));
    AppPrefs_SaveTo(key, block.get());
    EXPECT_TRUE(QzDoesMetricExist(key, c.metric)) << "stored under its metric";
    auto again = std::make_unique<AppPrefs>();
    BOOL reset = FALSE;
    AppPrefs_LoadFrom(key, again.get(), &reset);
    EXPECT_FALSE(reset);
    EXPECT_TRUE(c.same(*again, *block)) << "read back as stored";
    *again = AppPrefs_Defaults();
    AppPrefs_SaveTo(key, again.get());
    EXPECT_FALSE(QzDoesMetricExist(key, c.metric)) << "the default leaves the store";
    *block = AppPrefs_Defaults();
  }
}

// The lines written to the debug output while it lives (what a debugger or a
// debug-output viewer would show), in whichever of the two forms the system
// raises them.
class DebugOutput {
 public:
  DebugOutput() : handler_(AddVectoredExceptionHandler(1, &Catch)) { lines_ = &text_; }
  ~DebugOutput() {
    RemoveVectoredExceptionHandler(handler_);
    lines_ = nullptr;
  }
  const std::wstring& Text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  static constexpr DWORD kNarrow = 0x40010006, kWide = 0x4001000A;  // the debug-print exceptions
  static LONG CALLBACK Catch(EXCEPTION_POINTERS* e) {
    const EXCEPTION_RECORD* r = e->ExceptionRecord;
    if (lines_ && r->NumberParameters >= 2 && r->ExceptionInformation[1]) {
      if (r->ExceptionCode == kWide) *lines_ += reinterpret_cast<const wchar_t*>(r->ExceptionInformation[1]);
      if (r->ExceptionCode == kNarrow) {
        const std::string narrow(reinterpret_cast<const char*>(r->ExceptionInformation[1]));
        *lines_ += std::wstring(narrow.begin(), narrow.end());
      }
    }
    return EXCEPTION_CONTINUE_SEARCH;
  }
  static inline std::wstring* lines_ = nullptr;
  PVOID handler_;
  std::wstring text_;
};

// Damaged or foreign values: clamped into range or left at the default, never
// taken as they stand; a line of the debug output names each one and what
// became of it.
TEST_F(PrefsStoreTest, DamagedOrForeignValuesAreClampedOrReset) {
  enum Store { DWORD_VALUE, TEXT_VALUE, BINARY_VALUE };
  struct Case {
    const char* name;
    int metric;
    Store store;
    uint32_t dword;
    const wchar_t* text;
    std::string bytes;
    const wchar_t* logged;  // the end of the value's line
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  uint32_t fnanBits;
  memcpy(&fnanBits, &fnan, 4);
  auto bytesOf = [](const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); };
  const int64_t negativeTime = -5;
  const int64_t tooLongBuffering = 50000000;
  const std::wstring longText(400, L'x');
  const wchar_t* notOfItsKind = L" is not of its kind (";
  const Case cases[] = {
      {"boolean 7", 10486, DWORD_VALUE, 7, nullptr, {}, L" 7 is not one it may hold; 1 is used"},
      {"splash time above its range", 10059, DWORD_VALUE, 999999, nullptr, {}, L" 999999 is not one it may hold; 60000 is used"},
      {"UI tick below its range", 11195, DWORD_VALUE, 0, nullptr, {}, L" 0 is not one it may hold; 10 is used"},
      {"negative count as unsigned", 10070, DWORD_VALUE, 0xFFFFFFFFu, nullptr, {}, L" 4294967295 is not one it may hold; 9 is used"},
      {"float NaN", 10233, DWORD_VALUE, fnanBits, nullptr, {}, notOfItsKind},
      {"double NaN", 10014, BINARY_VALUE, 0, nullptr, bytesOf(&nan, 8), notOfItsKind},
      {"double infinite", 10014, BINARY_VALUE, 0, nullptr, bytesOf(&inf, 8), notOfItsKind},
      {"double of the wrong length", 10014, BINARY_VALUE, 0, nullptr, std::string("abc"), notOfItsKind},
      {"negative time", 10252, BINARY_VALUE, 0, nullptr, bytesOf(&negativeTime, 8), L" -5 is not one it may hold; 0 is used"},
      {"playback buffering above its range", 10081, BINARY_VALUE, 0, nullptr, bytesOf(&tooLongBuffering, 8),
       L" 50000000 is not one it may hold; 10000000 is used"},
      {"number stored as text", 10059, TEXT_VALUE, 0, L"1500", {}, notOfItsKind},
      {"text stored as number", 10869, DWORD_VALUE, 42, nullptr, {}, notOfItsKind},
      {"text longer than its field", 10869, TEXT_VALUE, 0, longText.c_str(), {}, notOfItsKind},
  };
  const AppPrefs& d = AppPrefs_Defaults();
  // A text that is not this preference's takes the default, which the validation makes a folder that exists.
  auto validDefaults = std::make_unique<AppPrefs>(d);
  AppPrefs_Validate(validDefaults.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QzSetMetric(key, kPrefMetricVersion, kAppPrefsVersion);
    QzDeleteMetric(key, c.metric);
    if (c.store == DWORD_VALUE) QzSetMetric(key, c.metric, static_cast<int32_t>(c.dword));
    if (c.store == TEXT_VALUE) QzSetMetricString(key, c.metric, c.text);
    if (c.store == BINARY_VALUE) QzSetMetricBinary(key, c.metric, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
    DebugOutput output;
    EXPECT_FALSE(Load());
    // The value's own line, and no line for the values left as they were stored.
    const std::wstring line = L"Preferences: the stored value " + std::to_wstring(c.metric) + L" ";
    const size_t at = output.Text().find(line);
    ASSERT_NE(at, std::wstring::npos) << "no line; the output: " << testing::PrintToString(output.Text());
    const std::wstring own = output.Text().substr(at, output.Text().find(L'\n', at) - at);
    EXPECT_NE(own.find(c.logged), std::wstring::npos) << testing::PrintToString(own);
    EXPECT_EQ(output.Text().find(L"Preferences:", at + 1), std::wstring::npos) << testing::PrintToString(output.Text());
    const AppStartupPrefs& s = block->startup;
    switch (c.metric) {
      case 10486: EXPECT_EQ(s.enableAutoSave, 1); break;
      case 10059: EXPECT_EQ(s.minSplashTimeMs, c.store == DWORD_VALUE ? 60000u : d.startup.minSplashTimeMs); break;
      case 11195: EXPECT_EQ(s.uiTickIntervalMs, 10u); break;
      case 10070: EXPECT_EQ(s.maxRecentFiles, 9u); break;
      case 10233: EXPECT_EQ(block->defaultSendLevel, d.defaultSendLevel); break;
      case 10014: EXPECT_EQ(block->defaultTime.tempo, d.defaultTime.tempo); break;
      case 10252: EXPECT_EQ(block->audioQuickFadeLength, 0); break;
      case 10081: EXPECT_EQ(block->engine.engineTime, 10000000); break;
      case 10869: EXPECT_STREQ(s.projectsFolder, validDefaults->startup.projectsFolder); break;
    }
    QzDeleteMetric(key, c.metric);
  }
}

TEST(PrefsTable, RowsLieInsideTheBlockWithUniqueMetrics) {
  const PrefRow* rows = AppPrefs_Table();
  const int count = AppPrefs_TableSize();
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(rows[i].metricId);
    EXPECT_LE(rows[i].offset + rows[i].size, sizeof(AppPrefs));
    EXPECT_GE(rows[i].metricId, kFirstPrefMetric);
    EXPECT_LE(rows[i].metricId, kLastPrefMetric);
    for (int j = i + 1; j < count; ++j) EXPECT_NE(rows[i].metricId, rows[j].metricId);
  }
}

// The stored form of the block: every value of its key, by name, with its
// type and bytes.
struct StoredValue {
  std::wstring name;
  DWORD type;
  std::vector<uint8_t> data;
  bool operator==(const StoredValue& o) const { return name == o.name && type == o.type && data == o.data; }
};

HKEY OpenKeyOf(HQZMETRIC key) {
  HKEY raw = nullptr;
  RegOpenKeyExW(HKEY_CURRENT_USER, QzMetric_GetPath(key), 0, KEY_ALL_ACCESS, &raw);
  return raw;
}

std::vector<StoredValue> StoredForm(HQZMETRIC key) {
  std::vector<StoredValue> values;
  HKEY raw = OpenKeyOf(key);
  if (!raw) return values;
  for (DWORD i = 0;; ++i) {
    wchar_t name[64];
    DWORD chars = 64, type = 0, bytes = 0;
    if (RegEnumValueW(raw, i, name, &chars, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) break;
    StoredValue v{name, type, std::vector<uint8_t>(bytes)};
    chars = 64;
    RegEnumValueW(raw, i, name, &chars, nullptr, &type, v.data.data(), &bytes);
    values.push_back(std::move(v));
  }
  RegCloseKey(raw);
  std::sort(values.begin(), values.end(), [](const StoredValue& a, const StoredValue& b) { return a.name < b.name; });
  return values;
}

// Makes the key hold exactly these values (the last of a name written twice):
// those it holds and are not among them are deleted, those it lacks or holds
// otherwise are written.
void Store(HQZMETRIC key, const std::vector<StoredValue>& values) {
  HKEY raw = OpenKeyOf(key);
  ASSERT_NE(raw, nullptr);
  std::map<std::wstring, StoredValue> held;
  for (StoredValue& v : StoredForm(key)) held[v.name] = std::move(v);
  for (const auto& [name, v] : held)
    if (std::none_of(values.begin(), values.end(), [&](const StoredValue& w) { return w.name == name; }))
      RegDeleteValueW(raw, name.c_str());
  for (const StoredValue& v : values) {
    const auto was = held.find(v.name);
    if (was != held.end() && was->second == v) continue;
    RegSetValueExW(raw, v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
    held[v.name] = v;
  }
  RegCloseKey(raw);
}

// The first field of the block that holds no value of its kind, or -1.
int BrokenRow(const AppPrefs& block) {
  const PrefRow* rows = AppPrefs_Table();
  for (int i = 0; i < AppPrefs_TableSize(); ++i) {
    const PrefRow& row = rows[i];
    const BYTE* field = reinterpret_cast<const BYTE*>(&block) + row.offset;
    const uint16_t kind = row.flags & PREF_F_KIND_MASK;
    double number = 0;
    bool isNumber = true;
    if (kind == PREF_TEXT) {
      if (wcsnlen(reinterpret_cast<const wchar_t*>(field), row.size / 2) == row.size / 2) return row.metricId;
      isNumber = false;
    } else if (row.size == 4 && kind == PREF_FLOAT) {
      float f;
      memcpy(&f, field, 4);
      number = f;
    } else if (row.size == 4 && (kind == PREF_UINT || kind == PREF_HEX)) {
      uint32_t u;
      memcpy(&u, field, 4);
      number = u;
    } else if (row.size == 4) {
      int32_t v;
      memcpy(&v, field, 4);
      number = v;
      if (kind == PREF_BOOL && v != 0 && v != 1) return row.metricId;
    } else if (row.size == 8 && (kind == PREF_DOUBLE || kind == PREF_FLOAT)) {
      memcpy(&number, field, 8);
    } else if (row.size == 8) {
      int64_t v;
      memcpy(&v, field, 8);
      number = static_cast<double>(v);
    } else {
      isNumber = false;
    }
    if (isNumber && !std::isfinite(number)) return row.metricId;
  }
  // Every ranged field inside its range.
  int count = 0;
  const PrefRangeRule* rules = AppPrefs_RangeRules(&count);
  for (int i = 0; i < count; ++i) {
    const PrefRangeRule& rule = rules[i];
    const BYTE* field = reinterpret_cast<const BYTE*>(&block) + rule.offset;
    double number = 0;
    switch (rule.kind) {
      case kRuleI32: { int32_t v; memcpy(&v, field, 4); number = v; break; }
      case kRuleU32: { uint32_t v; memcpy(&v, field, 4); number = v; break; }
      case kRuleI64: { int64_t v; memcpy(&v, field, 8); number = static_cast<double>(v); break; }
      case kRuleF32: { float v; memcpy(&v, field, 4); number = v; break; }
      case kRuleF64: memcpy(&number, field, 8); break;
    }
    if (!(number >= rule.low && number <= rule.high)) return rule.metricId;
  }
  return -1;
}

// The values of a block changed from the defaults in every kind the table
// holds, saved by the program's writer: the real stored form.
std::vector<StoredValue> RealStoredForm(HQZMETRIC key, AppPrefs* block) {
  QzSetMetric(key, kPrefMetricVersion, kAppPrefsVersion);
  BOOL reset = FALSE;
  AppPrefs_LoadFrom(key, block, &reset);
  block->startup.minSplashTimeMs = 500;
  lstrcpyW(block->startup.soundEditor, L"C:\\Tools\\editor.exe");
  lstrcpyW(block->startup.projectsFolder, L"D:\\Projects");
  block->defaultTime.tempo = 96.5;
  block->audioQuickFadeLength = 250000;
  block->startup.enableAutoSave = 0;
  block->startup.maxRecentFiles = 7;
  block->defaultSendLevel = 0.5f;
  block->engine.engineTime = 5000000;
  AppPrefs_SaveTo(key, block);
  return StoredForm(key);
}

// Loads the stored form, checks the block, saves it; the stored form then.
std::vector<StoredValue> LoadAndSave(HQZMETRIC key, AppPrefs* block, unsigned seed, size_t inputBytes) {
  BOOL reset = FALSE;
  const test_mutation::ReadCost cost =
      test_mutation::MeasureRepeatableRead([&] { AppPrefs_LoadFrom(key, block, &reset); }, inputBytes);
  EXPECT_TRUE(test_mutation::WithinReadLimits(cost, inputBytes)) << "seed " << seed;
  EXPECT_EQ(BrokenRow(*block), -1) << "seed " << seed;
  AppPrefs_SaveTo(key, block);
  return StoredForm(key);
}

// Seeded mutations of a real stored block: one to three of its values get
// their bytes mutated, are cut, change their type or go. Every load gives a
// block of sound values, within the read limits, and what it saves loads and
// saves again to the same stored form.
TEST_F(PrefsStoreTest, MutatedStoredBlocksLoadSoundAndSaveStably) {
  const std::vector<StoredValue> real = RealStoredForm(key, block.get());
  ASSERT_GE(real.size(), 12u);
  size_t inputBytes = 0;
  for (const StoredValue& v : real) inputBytes += v.data.size();
#ifdef TAVRO_LONG_SEED_TABLES
  const unsigned seeds = 5000;
#else
  const unsigned seeds = 150;
#endif
  const DWORD types[] = {REG_DWORD, REG_BINARY, REG_SZ, REG_QWORD};
  int kept = 0;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    std::mt19937 rng(seed);
    std::vector<StoredValue> values = real;
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits && !values.empty(); ++e) {
      StoredValue& v = values[rng() % values.size()];
      switch (rng() % 4) {
        case 0: v.type = types[rng() % 4]; break;
        case 1: v.data.resize(rng() % (v.data.size() + 2)); break;
        case 2: values.erase(values.begin() + (&v - values.data())); break;
        default: v.data = test_mutation::Mutate(v.data, seed * 7 + static_cast<unsigned>(e)); break;
      }
    }
    Store(key, values);
    const std::vector<StoredValue> first = LoadAndSave(key, block.get(), seed, inputBytes);
    auto again = std::make_unique<AppPrefs>();
    const std::vector<StoredValue> second = LoadAndSave(key, again.get(), seed, inputBytes);
    EXPECT_TRUE(first == second) << "seed " << seed;
    if (block->startup.minSplashTimeMs == 500) ++kept;
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "seed " << seed;
      return;
    }
  }
  EXPECT_GT(kept, static_cast<int>(seeds) / 2);  // a damaged value leaves the others as they were
}

// Boxes a page might show over values it cannot take, answered and counted.
struct CountingBox final : IQzErrorBox {
  int shown = 0;
  int Show(HWND, const wchar_t*, const wchar_t*, UINT) override {
    ++shown;
    return IDOK;
  }
};

// A store of 1,000 random values (the block's metric names with any type,
// length and bytes, many of them written over again): the load gives a block
// of sound values, and the Preferences sheet opened on it (with the Internal
// page) shows each page and closes with Cancel, leaving the block as loaded.
TEST_F(PrefsStoreTest, AThousandRandomStoredValuesLoadSoundlyAndTheSheetShowsEveryPage) {
#ifdef TAVRO_LONG_SEED_TABLES
  constexpr unsigned kSeeds = 60;
#else
  constexpr unsigned kSeeds = 3;
#endif
  std::vector<std::wstring> names;
  for (int i = 0; i < AppPrefs_TableSize(); ++i) {
    const int id = AppPrefs_Table()[i].metricId;
    if (id >= kFirstPrefMetric && id <= kLastPrefMetric) names.push_back(std::to_wstring(id));
  }
  ASSERT_GT(names.size(), 100u);
  const DWORD types[] = {REG_DWORD, REG_BINARY, REG_SZ, REG_QWORD, REG_MULTI_SZ, REG_EXPAND_SZ};
  CountingBox box;
  IQzErrorBox* previousBox = QzErrorHandler_InstallBox(&box);
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    std::vector<StoredValue> values;
    for (int i = 0; i < 1000; ++i) {
      StoredValue v{names[rng() % names.size()], types[rng() % 6], {}};
      v.data.resize(rng() % 4 == 0 ? rng() % 1200 : rng() % 9);
      for (uint8_t& b : v.data) b = static_cast<uint8_t>(rng());
      values.push_back(std::move(v));
    }
    values.push_back(StoredValue{std::to_wstring(kPrefMetricVersion), REG_DWORD, {}});
    values.back().data.resize(4);
    const DWORD version = kAppPrefsVersion;
    memcpy(values.back().data.data(), &version, 4);
    Store(key, values);
    BOOL reset = FALSE;
    AppPrefs_LoadFrom(key, block.get(), &reset);
    ASSERT_EQ(BrokenRow(*block), -1);
    std::vector<uint8_t> loaded(sizeof(AppPrefs));
    memcpy(loaded.data(), block.get(), sizeof(AppPrefs));

    keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;  // the Internal page too
    SetKeyboardState(keys);
    int pages = 0, shown = 0;
    std::vector<DialogDriver::Step> steps{[&](HWND sheet) { pages = TabCtrl_GetItemCount(PropSheet_GetTabControl(sheet)); }};
    for (int i = 0; i < 13; ++i) {
      steps.push_back([&, i](HWND sheet) {
        if (i >= pages) return;
        PropSheet_SetCurSel(sheet, nullptr, i);
        shown += PropSheet_GetCurrentPageHwnd(sheet) != nullptr ? 1 : 0;
      });
    }
    steps.push_back([](HWND sheet) { DialogDriver::Click(sheet, IDCANCEL); });
    {
      DialogDriver driver(std::move(steps));
      EXPECT_EQ(PrefsSheet_Show(nullptr, block.get(), 0), S_OK);
      EXPECT_TRUE(driver.finished());
      EXPECT_FALSE(driver.gaveUp());
    }
    keys[VK_SHIFT] = keys[VK_LSHIFT] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(pages, 13);
    EXPECT_EQ(shown, pages);
    EXPECT_EQ(memcmp(loaded.data(), block.get(), sizeof(AppPrefs)), 0) << "Cancel changed the block";
    if (::testing::Test::HasFailure()) break;
  }
  QzErrorHandler_InstallBox(previousBox);
}

// Every stored value of the block with a length of 0, 1, its field's size
// plus one and a megabyte: its field keeps its default, every other field
// what was stored (or what validation derives from the default).
TEST_F(PrefsStoreTest, ValueLengthsAreHeldAgainstTheFieldsSize) {
  const std::vector<StoredValue> real = RealStoredForm(key, block.get());
  auto stored = std::make_unique<AppPrefs>();
  BOOL reset = FALSE;
  Store(key, real);
  AppPrefs_LoadFrom(key, stored.get(), &reset);
  const PrefRow* rows = AppPrefs_Table();
  const AppPrefs& defaults = AppPrefs_Defaults();
  for (int i = 0; i < AppPrefs_TableSize(); ++i) {
    const PrefRow& row = rows[i];
    if (row.size == 0 || (row.flags & (PREF_F_NOT_IN_LOOP | PREF_F_ALWAYS)) || row.metricId < kFirstPrefMetric ||
        row.metricId > kLastPrefMetric)
      continue;
    const bool text = (row.flags & PREF_F_KIND_MASK) == PREF_TEXT;
    const DWORD type = text ? REG_SZ : row.size == 4 ? REG_DWORD : REG_BINARY;
    for (const size_t length : {size_t{0}, size_t{1}, size_t{row.size} + (text ? 2 : 1), size_t{1} << 20}) {
      SCOPED_TRACE(testing::Message() << "metric " << row.metricId << " length " << length);
      std::vector<StoredValue> values = real;
      std::vector<uint8_t> data(length, text ? 'a' : 0x7F);
      if (text && length >= 2) data[length - 1] = data[length - 2] = 0;  // a terminated text, one letter too long
      values.push_back({std::to_wstring(row.metricId), type, data});
      std::sort(values.begin(), values.end(), [](const StoredValue& a, const StoredValue& b) { return a.name < b.name; });
      values.erase(std::unique(values.begin(), values.end(),
                               [](const StoredValue& a, const StoredValue& b) { return a.name == b.name; }),
                   values.end());
      for (StoredValue& v : values)
        if (v.name == std::to_wstring(row.metricId)) v = {v.name, type, data};
      Store(key, values);
      auto loaded = std::make_unique<AppPrefs>();
      const test_mutation::ReadCost cost =
          test_mutation::MeasureRepeatableRead([&] { AppPrefs_LoadFrom(key, loaded.get(), &reset); }, 4096);
      EXPECT_TRUE(test_mutation::WithinReadLimits(cost, 4096));
      // The field at its default, the others as stored, and what validation
      // derives from them (a derived field follows the fields it comes from).
      auto expected = std::make_unique<AppPrefs>(*stored);
      memcpy(reinterpret_cast<BYTE*>(expected.get()) + row.offset,
             reinterpret_cast<const BYTE*>(&defaults) + row.offset, row.size);
      AppPrefs_Validate(expected.get());
      const BYTE* got = reinterpret_cast<const BYTE*>(loaded.get()) + row.offset;
      const BYTE* want = reinterpret_cast<const BYTE*>(expected.get()) + row.offset;
      // An empty text is a text; a 1-byte text is its letter-less start.
      if (!(text && length <= 1)) {
        EXPECT_EQ(memcmp(got, want, row.size), 0);
      }
      for (int j = 0; j < AppPrefs_TableSize(); ++j) {
        if (j == i || rows[j].size == 0 || rows[j].metricId == kPrefMetricRunningMarker) continue;
        EXPECT_EQ(memcmp(reinterpret_cast<const BYTE*>(loaded.get()) + rows[j].offset,
                         reinterpret_cast<const BYTE*>(expected.get()) + rows[j].offset, rows[j].size),
                  0)
            << "metric " << rows[j].metricId;
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
