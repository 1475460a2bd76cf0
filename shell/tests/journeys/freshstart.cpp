// Each journey starts without the project an earlier journey left behind:
// the program reopens its last project at start-up ("Open previous project
// on startup" is on by default), so a bare start in one journey would meet
// another journey's project, its format and its boxes. A journey that tests
// the reopening makes its own last project within the journey.
#include <gtest/gtest.h>

#include <windows.h>

namespace journey {
namespace {

constexpr wchar_t kApplicationKey[] = L"Software\\Tavro Raz\\10.0\\Application";
constexpr wchar_t kLastOpenProject[] = L"10006";

class ForgetTheLastProject final : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kApplicationKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, kLastOpenProject);
    RegCloseKey(key);
  }
};

const bool g_installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetTheLastProject);
  return true;
}();

}  // namespace
}  // namespace journey
