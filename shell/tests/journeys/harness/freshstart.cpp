// Each journey starts without the project an earlier journey left behind:
// the program reopens its last project at start-up ("Open previous project
// on startup" is on by default), so a bare start in one journey would meet
// another journey's project, its format and its boxes. A journey that tests
// the reopening makes its own last project within the journey. Nor does it
// meet the window layout an earlier journey left (a mixer docked beside the
// Video Preview leaves the preview's toolbar too narrow for all its
// buttons): the stored placements and window set go as a reset of the
// preferences removes them. Nor the main ruler's format an earlier journey
// chose, which new projects would take. And each journey is checked to
// leave the store as it found it (keptstorecheck.h).
#include <gtest/gtest.h>

#include <windows.h>

#include "kernel/base/qzmetric.h"
#include "shell/tests/journeys/harness/keptstorecheck.h"
#include "shell/app/programstate.h"
#include "shell/prefs/storedplacements.h"

namespace journey {
namespace {

constexpr wchar_t kApplicationKey[] = L"Software\\Tavro Raz\\10.0\\Application";
constexpr wchar_t kLastOpenProject[] = L"10006";
constexpr wchar_t kRulerFormat[] = L"10013";
constexpr wchar_t kApplicationSubKey[] = L"Application";  // below the product's key

class ForgetTheLastProject final : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kApplicationKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, kLastOpenProject);
    RegDeleteValueW(key, kRulerFormat);
    RegCloseKey(key);
    HQZMETRIC root = nullptr, application = nullptr;
    if (SUCCEEDED(QzMetric_Open(kProductName, kProductVersion, nullptr, &root)) &&
        SUCCEEDED(QzMetric_OpenSubKey(root, kApplicationSubKey, &application)))
      Prefs_DeleteStoredPlacements(application);
    QzMetric_Close(application);
    QzMetric_Close(root);
  }
};

const bool g_installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetTheLastProject);
  // After the forgetting, so that the store it reads is the one the journey meets.
  ::testing::UnitTest::GetInstance()->listeners().Append(NewKeptStoreCheck());
  return true;
}();

}  // namespace
}  // namespace journey
