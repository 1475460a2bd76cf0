// The shell's setting that hides file name extensions, read from the user's
// registry as the Explorer's list and renames follow it: the names shown and
// the extensions kept for each value of the setting.
#include "kernel/ui/qzfileexthidden.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "kernel/ui/tests/hiddenextensions.h"

namespace {

TEST(FileExtHidden, NamesShownAndExtensionsKeptFollowTheSetting) {
  HiddenExtensionsScope setting(std::nullopt, {L".wav", L".avi"});
  ASSERT_TRUE(setting.Redirected());
  setting.RegisterType(L".tvxshown", L"Tavro.TestShown", true);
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
      {1, L"trailing.", false, L"trailing.", L""},         // no type to know
      {1, L"notes.tvxunknown", false, L"notes.tvxunknown", L""},  // a type nobody registered
      {1, L"cover.tvxshown", false, L"cover.tvxshown", L""},      // its class shows it always
      {1, L"TAKE.WAV", false, L"TAKE", L".WAV"},           // types are found whatever their case
      {1, L"Media.2026", true, L"Media.2026", L""},         // folders keep their names
      {1, L"", false, L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)) + " setting " +
                 (c.setting ? std::to_string(*c.setting) : std::string("missing")));
    setting.Set(c.setting);
    EXPECT_EQ(QzIsExplorerFileExtHidden(), c.setting && *c.setting != 0);
    EXPECT_EQ(QzExplorerShownFileName(c.name, c.folder), c.shown);
    EXPECT_EQ(QzExplorerHiddenExtension(c.name, c.folder), c.hidden);
    EXPECT_EQ(QzExplorerShownFileName(c.name, c.folder) + QzExplorerHiddenExtension(c.name, c.folder), c.name);
  }
}

TEST(FileExtHidden, AValueOfAnotherTypeShowsTheExtensions) {
  HiddenExtensionsScope setting(std::nullopt);
  ASSERT_TRUE(setting.Redirected());
  setting.SetText(L"1");
  EXPECT_FALSE(QzIsExplorerFileExtHidden());
  EXPECT_EQ(QzExplorerShownFileName(L"take.wav", false), L"take.wav");
}

// A type is known by a program id in the user's classes or the machine's;
// an extension key without one leaves the type unknown.
TEST(FileExtHidden, AKnownTypeNamesAProgramId) {
  HiddenExtensionsScope setting(1, {});
  ASSERT_TRUE(setting.Redirected());
  EXPECT_FALSE(QzIsKnownFileType(L".wav"));
  HKEY bare = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes\\.wav", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &bare,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(bare);
  EXPECT_FALSE(QzIsKnownFileType(L".wav"));
  EXPECT_EQ(QzExplorerShownFileName(L"take.wav", false), L"take.wav");
  setting.RegisterType(L".wav", L"Tavro.TestMedia");
  EXPECT_TRUE(QzIsKnownFileType(L".wav"));
  EXPECT_EQ(QzExplorerShownFileName(L"take.wav", false), L"take");
  for (const wchar_t* odd : {L"", L".", L"wav"}) EXPECT_FALSE(QzIsKnownFileType(odd)) << odd;
  EXPECT_FALSE(QzIsKnownFileType(nullptr));
}

// The setting a test writes is its own: the user's key is not touched.
TEST(FileExtHidden, ATestsSettingStaysInItsOwnKey) {
  constexpr wchar_t kAdvanced[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
  auto read = [&] {
    DWORD value = 0, size = sizeof value;
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, kAdvanced, L"HideFileExt", RRF_RT_REG_DWORD, nullptr, &value, &size);
    return status == ERROR_SUCCESS ? std::optional<DWORD>(value) : std::nullopt;
  };
  const std::optional<DWORD> before = read();
  {
    HiddenExtensionsScope setting(before && *before ? 0 : 1);
    EXPECT_NE(read(), before);
  }
  EXPECT_EQ(read(), before);
}

}  // namespace
