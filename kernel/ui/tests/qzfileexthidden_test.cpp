// The shell's setting that hides file name extensions, read from the user's
// registry as the Explorer's list and renames follow it: the names shown and
// the extensions kept for each value of the setting.
#include "kernel/ui/qzfileexthidden.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

namespace {

constexpr wchar_t kAdvanced[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
constexpr wchar_t kValue[] = L"HideFileExt";

// Puts the user's setting back as it was before the test.
class FileExtHiddenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kAdvanced, kValue, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS)
      before_ = value;
  }
  void TearDown() override { Store(before_); }
  static void Store(std::optional<DWORD> value) {
    if (!value) {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kAdvanced, kValue);
      return;
    }
    const DWORD v = *value;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kAdvanced, kValue, REG_DWORD, &v, sizeof v), ERROR_SUCCESS);
  }
  std::optional<DWORD> before_;
};

TEST_F(FileExtHiddenTest, NamesShownAndExtensionsKeptFollowTheSetting) {
  struct Case {
    std::optional<DWORD> setting;
    const wchar_t* name;
    bool folder;
    const wchar_t* shown;
    const wchar_t* hidden;
  };
  const Case cases[] = {
      {std::nullopt, L"take.wav", false, L"take.wav", L""},
      {0, L"take.wav", false, L"take.wav", L""},
      {1, L"take.wav", false, L"take", L".wav"},
      {2, L"take.wav", false, L"take", L".wav"},
      {1, L"scene.one.avi", false, L"scene.one", L".avi"},  // only the last part
      {1, L"noextension", false, L"noextension", L""},
      {1, L".profile", false, L".profile", L""},            // a leading dot is the name
      {1, L"trailing.", false, L"trailing", L"."},
      {1, L"Media.2026", true, L"Media.2026", L""},         // folders keep their names
      {1, L"", false, L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)) + " setting " +
                 (c.setting ? std::to_string(*c.setting) : std::string("missing")));
    Store(c.setting);
    EXPECT_EQ(QzIsExplorerFileExtHidden(), c.setting && *c.setting != 0);
    EXPECT_EQ(QzExplorerShownFileName(c.name, c.folder), c.shown);
    EXPECT_EQ(QzExplorerHiddenExtension(c.name, c.folder), c.hidden);
    EXPECT_EQ(QzExplorerShownFileName(c.name, c.folder) + QzExplorerHiddenExtension(c.name, c.folder), c.name);
  }
}

TEST_F(FileExtHiddenTest, AValueOfAnotherTypeShowsTheExtensions) {
  constexpr wchar_t kText[] = L"1";
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kAdvanced, kValue, REG_SZ, kText, sizeof kText), ERROR_SUCCESS);
  EXPECT_FALSE(QzIsExplorerFileExtHidden());
  EXPECT_EQ(QzExplorerShownFileName(L"take.wav", false), L"take.wav");
}

}  // namespace
