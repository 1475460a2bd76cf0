// What the preference block's load and save do beside its table: the user
// colour sets, and the window placements a reset deletes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/appprefs.h"
#include "prefs/table/prefstable.h"
#include "shell/prefs/prefsstore.h"
#include "shell/prefs/storedplacements.h"
#include "skins/skincolours.h"

namespace {

// Opening the store and deleting it must both use this version and ProductName(), or TearDown
// would leave the test's metrics behind.
constexpr DWORD kVersion = 0x0A0001D5;
constexpr int kResetOnStartupMetric = 10067;  // "Reset all settings on startup"

// The process id keeps test processes running side by side out of each other's stored metrics.
// Within one process the name stays the same, so the delete in SetUp and TearDown reaches the
// store that was opened.
std::wstring ProductName() { return L"Tavro Stored Settings Test " + std::to_wstring(GetCurrentProcessId()); }

// Gives each test a store of its own and a new AppPrefs block. Tests put metrics under `key`, call
// Load() as a program start would, then look at the block, the global colour sets or the metrics
// left behind.
class StoredSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An earlier process with the same id may have ended before its TearDown, so leftovers go
    // before the store is opened.
    QzMetric_DeleteUserMetrics(ProductName().c_str(), kVersion);
    ASSERT_EQ(QzMetric_Open(ProductName().c_str(), kVersion, L"Application", &key), S_OK);
    ASSERT_EQ(QzMetric_OpenSubKey(key, kStoredWindowLayoutsKey, &layouts), S_OK);
    QzSetMetric(key, kPrefMetricVersion, kAppPrefsVersion);
    block = std::make_unique<AppPrefs>();
    // Loading writes to these two globals, which outlive the fixture. They are copied before the
    // first load and put back in TearDown, so one test's colours don't reach the next.
    standardBefore = g_standardColours;
    customBefore = g_customColours;
  }
  void TearDown() override {
    g_standardColours = standardBefore;
    g_customColours = customBefore;
    QzMetric_Close(layouts);
    QzMetric_Close(key);
    QzMetric_DeleteUserMetrics(ProductName().c_str(), kVersion);
  }
  // Returns whether the load carried out a reset. Repeated calls in a test reuse the same block
  // and globals, so values from the previous load are still there when the next begins.
  BOOL Load() {
    BOOL reset = FALSE;
    AppPrefs_LoadAndForget(key, block.get(), &reset);
    return reset;
  }
  UIColorEnvelopePart Stored(int metric) {
    UIColorEnvelopePart part{};
    // Goes in as the room in `part` and comes back as the stored length, which is why it is
    // checked after the read.
    DWORD size = sizeof(part);
    EXPECT_EQ(QzGetMetricBinary(key, metric, &part, &size), S_OK);
    EXPECT_EQ(size, sizeof(part));
    return part;
  }

  HQZMETRIC key = nullptr;
  HQZMETRIC layouts = nullptr;
  std::unique_ptr<AppPrefs> block;
  UIColorSet standardBefore{}, customBefore{};
};

constexpr int kTimeDisplayPlacement = 3000;  // below the "TimeDisplay" key
constexpr int kTrackColour3 = kEnvelopeTrackColour1 + 2;

TEST_F(StoredSettingsTest, AChangedColourSetIsStoredAndReadBackAnUnchangedOneLeavesNoMetric) {
  Load();
  EXPECT_FALSE(QzDoesMetricExist(key, kPrefMetricCustomColourSet));
  g_customColours.envelope.colours[kTrackColour3] = RGB(12, 200, 40);
  AppPrefs_SaveAll(key, block.get());
  EXPECT_TRUE(QzDoesMetricExist(key, kPrefMetricCustomColourSet));
  EXPECT_FALSE(QzDoesMetricExist(key, kPrefMetricStandardColourSet)) << "the standard set is its defaults";
  EXPECT_EQ(Stored(kPrefMetricCustomColourSet).colours[kTrackColour3], RGB(12, 200, 40));

  // A new run starts from the defaults and reads the stored set.
  g_customColours = SkinColors_CustomDefaults();
  // Memory holds the defaults again at this point, so the changed colour can only come from the
  // stored metric.
  EXPECT_FALSE(Load());
  EXPECT_EQ(g_customColours.envelope.colours[kTrackColour3], RGB(12, 200, 40));
  EXPECT_EQ(g_standardColours.envelope.colours[kTrackColour3],
            SkinColors_StandardDefaults().envelope.colours[kTrackColour3]);

  // Changed back to its default, the set's metric goes on the next save.
  g_customColours.envelope = SkinColors_CustomDefaults().envelope;
  // The metric of the first save is still stored here, so this save has to delete it; merely not
  // writing it would fail the check below.
  AppPrefs_SaveAll(key, block.get());
  EXPECT_FALSE(QzDoesMetricExist(key, kPrefMetricCustomColourSet));
}

TEST_F(StoredSettingsTest, AColourSetOfAnotherLengthOrAResetLeavesTheDefaults) {
  const COLORREF defaultColour = SkinColors_StandardDefaults().envelope.colours[kTrackColour3];
  UIColorEnvelopePart part = SkinColors_StandardDefaults().envelope;
  part.colours[kTrackColour3] = RGB(1, 2, 3);
  // Nothing, one colour's worth of bytes, and a set four bytes short: a stored set must have the
  // full length to be used.
  for (DWORD size : {DWORD{0}, DWORD{4}, DWORD{sizeof(part) - 4}}) {
    SCOPED_TRACE(size);
    QzSetMetricBinary(key, kPrefMetricStandardColourSet, &part, size);
    Load();
    EXPECT_EQ(g_standardColours.envelope.colours[kTrackColour3], defaultColour);
  }
  // The same bytes at full length are accepted, which shows that the length alone decided the
  // cases above.
  QzSetMetricBinary(key, kPrefMetricStandardColourSet, &part, sizeof(part));
  Load();
  EXPECT_EQ(g_standardColours.envelope.colours[kTrackColour3], RGB(1, 2, 3));
  // The changed colour is now both stored and in memory, so finding the default after the next
  // load proves that the reset overrides both.
  QzSetMetric(key, kResetOnStartupMetric, 1);
  EXPECT_TRUE(Load());
  EXPECT_EQ(g_standardColours.envelope.colours[kTrackColour3], defaultColour);
  AppPrefs_SaveAll(key, block.get());
  EXPECT_FALSE(QzDoesMetricExist(key, kPrefMetricStandardColourSet));
}

// Every stored placement range, at its ends and in both stored forms of a
// placement; ids beside the ranges and the preferences themselves stay.
TEST_F(StoredSettingsTest, AResetDeletesTheStoredPlacementsAndLayoutsAndNothingElse) {
  // Distance from a placement's id to its second stored form: an id of 3000 would have it at 3000
  // + 65536 = 68536.
  constexpr int kSecondForm = 0x10000;
  int count = 0;
  const StoredPlacementRange* ranges = StoredPlacements_Ranges(&count);
  ASSERT_GT(count, 0);
  auto storeAll = [&] {
    for (int r = 0; r < count; ++r) {
      for (int id : {ranges[r].first, ranges[r].last}) {
        QzSetMetric(key, id, 7);
        QzSetMetric(key, id + kSecondForm, 7);
        QzSetMetricString(key, id, L"placed");  // the texts of some windows
      }
      // A neighbour that must survive the reset. This relies on no range beginning right after
      // another ends, since the id would then be a placement too and be deleted.
      QzSetMetric(key, ranges[r].last + 1, 9);
    }
    // The layout ids are stored under both keys, so the checks can tell a delete in the layouts
    // key from one that also strikes the main key.
    QzSetMetric(key, StoredPlacements_LayoutRange().first, 7);
    QzSetMetric(key, StoredPlacements_LayoutRange().last, 7);
    QzSetMetric(layouts, StoredPlacements_LayoutRange().first, 7);
    QzSetMetric(layouts, StoredPlacements_LayoutRange().last, 7);
    QzSetMetric(key, 10070, 3);  // "Maximum Recent Files in Menu"
    HQZMETRIC timeDisplay = nullptr;
    ASSERT_EQ(QzMetric_OpenSubKey(key, L"TimeDisplay", &timeDisplay), S_OK);
    QzSetMetric(timeDisplay, kTimeDisplayPlacement, 7);
    QzSetMetric(timeDisplay, kTimeDisplayPlacement + 1, 7);
    QzMetric_Close(timeDisplay);
  };
  auto timeDisplayHas = [&](int metric) {
    HQZMETRIC timeDisplay = nullptr;
    // A key that can't be opened counts as not holding the metric. The check that the neighbouring
    // metric survives therefore also shows that the key could still be opened.
    if (FAILED(QzMetric_OpenSubKey(key, L"TimeDisplay", &timeDisplay))) return false;
    const bool has = QzDoesMetricExist(timeDisplay, metric) != FALSE;
    QzMetric_Close(timeDisplay);
    return has;
  };

  storeAll();
  // A plain load first: it must leave the placements alone, so their absence later is due to the
  // reset.
  EXPECT_FALSE(Load()) << "no reset asked";
  for (int r = 0; r < count; ++r) EXPECT_TRUE(QzDoesMetricExist(key, ranges[r].first));
  EXPECT_TRUE(QzDoesMetricExist(layouts, StoredPlacements_LayoutRange().last));
  EXPECT_TRUE(timeDisplayHas(kTimeDisplayPlacement));

  QzSetMetric(key, kResetOnStartupMetric, 1);
  EXPECT_TRUE(Load());
  for (int r = 0; r < count; ++r) {
    for (int id : {ranges[r].first, ranges[r].last}) {
      EXPECT_FALSE(QzDoesMetricExist(key, id)) << id;
      EXPECT_FALSE(QzDoesMetricExist(key, id + kSecondForm)) << id;
    }
    EXPECT_TRUE(QzDoesMetricExist(key, ranges[r].last + 1)) << ranges[r].last + 1;
  }
  EXPECT_FALSE(QzDoesMetricExist(layouts, StoredPlacements_LayoutRange().first));
  EXPECT_FALSE(QzDoesMetricExist(layouts, StoredPlacements_LayoutRange().last));
  EXPECT_TRUE(QzDoesMetricExist(key, StoredPlacements_LayoutRange().first)) << "only the layouts key's go";
  EXPECT_FALSE(timeDisplayHas(kTimeDisplayPlacement)) << "the time display's floating place";
  EXPECT_TRUE(timeDisplayHas(kTimeDisplayPlacement + 1)) << "its other settings stay";
  EXPECT_EQ(block->startup.resetOnStartup, 0);
  // storeAll put 3 under this preference's metric, so 6 can't have come from the store.
  EXPECT_EQ(block->startup.maxRecentFiles, 6u) << "the preferences themselves are reset too";
}

}  // namespace
