// The project file type's association through tavro.exe: when another
// program has taken ".tav" over (Explorer's own choice names another
// program), a start asks whether to take it back. Yes writes the user's keys
// (".tav" to "tavro100", its Open command this program) and takes Explorer's
// choice away, and the next start asks nothing; No leaves the registry as it
// was and the next start asks again; with "Notify me ..." unticked the
// preference is off after the run and no later start asks.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

constexpr wchar_t kAssocExtensionKey[] = L"Software\\Classes\\.tav";
constexpr wchar_t kAssocProgIdKey[] = L"Software\\Classes\\tavro100";
constexpr wchar_t kAssocCommandKey[] = L"Software\\Classes\\tavro100\\shell\\Open\\command";
constexpr wchar_t kAssocExplorerKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.tav";
constexpr wchar_t kAssocCheckPreference[] = L"11194";
constexpr wchar_t kAssocQuestion[] = L"Do you want to associate the following file types with the Tavro Raz software?";
constexpr wchar_t kAssocNotify[] = L"N&otify me if other applications modify these file associations.";
constexpr wchar_t kOtherProgram[] = L"C:\\Other\\other.exe";

std::wstring AssocValue(const wchar_t* key, const wchar_t* name) {
  wchar_t text[600] = {};
  DWORD size = sizeof(text) - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
    return L"<none>";
  return text;
}

void AssocSetValue(const wchar_t* key, const wchar_t* name, const std::wstring& text) {
  HKEY opened = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(opened);
}

// The class keys and Explorer's choice as they were, put back when the
// journey ends (the test prefixes keep the type associated with the program).
class AssociationKeys {
 public:
  AssociationKeys()
      : extension_(AssocValue(kAssocExtensionKey, nullptr)),
        progId_(AssocValue(kAssocProgIdKey, nullptr)),
        command_(AssocValue(kAssocCommandKey, nullptr)) {}
  ~AssociationKeys() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kAssocExplorerKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, kAssocExplorerKey);
    PutBack(kAssocExtensionKey, extension_);
    PutBack(kAssocProgIdKey, progId_);
    PutBack(kAssocCommandKey, command_);
  }
  AssociationKeys(const AssociationKeys&) = delete;
  AssociationKeys& operator=(const AssociationKeys&) = delete;

 private:
  static void PutBack(const wchar_t* key, const std::wstring& value) {
    if (value != L"<none>") AssocSetValue(key, nullptr, value);
  }
  std::wstring extension_, progId_, command_;
};

// Another program took the type over: the class keys still name this one,
// but Explorer's choice for the user names the other.
void AnotherProgramTakesTheType() {
  AssocSetValue(kAssocExtensionKey, nullptr, L"tavro100");
  AssocSetValue(kAssocProgIdKey, nullptr, L"Tavro Raz");
  AssocSetValue(kAssocExplorerKey, L"Application", kOtherProgram);
  AssocSetValue(kAssocExplorerKey, L"Progid", L"Other.Project");
}

HWND CheckBoxOf(HWND box) {
  for (HWND child = FindWindowExW(box, nullptr, L"Button", nullptr); child;
       child = FindWindowExW(box, child, L"Button", nullptr)) {
    if (WindowText(child) == kAssocNotify) return child;
  }
  return nullptr;
}

// The question's box once it shows, or null when none comes before the
// program is idle and a moment more has passed.
HWND AssociationQuestion(RunningProgram& program) {
  HWND box = nullptr;
  program.WaitUntil([&] {
    box = program.OpenBox();
    return box && program.BoxText(box).find(kAssocQuestion) != std::wstring::npos;
  });
  return box;
}

struct Answer {
  const char* name;
  int button;
  bool untickNotify;
  const wchar_t* explorerApplicationAfter;  // "<none>": taken away
  bool askedAgain;
};

TEST(FileAssociationJourney, TheStartUpQuestionTakesTheTypeBackOnlyWhenTheUserSaysYes) {
  const Answer answers[] = {
      {"Yes", IDYES, false, L"<none>", false},
      {"No", IDNO, false, kOtherProgram, true},
      {"No with the notice unticked", IDNO, true, kOtherProgram, false},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.name);
    const StoreSnapshot keep;
    const AssociationKeys keys;
    StoreNumber(kAssocCheckPreference, 1);
    AnotherProgramTakesTheType();
    {
      RunningProgram program;
      program.AllowBoxes(true);
      ASSERT_TRUE(program.Start(L"")) << program.Failure();
      HWND box = AssociationQuestion(program);
      ASSERT_TRUE(box) << "the start asked nothing; " << program.Failure();
      const std::wstring text = program.BoxText(box);
      EXPECT_NE(text.find(L"\n    .tav"), std::wstring::npos) << Narrow(text);
      HWND check = CheckBoxOf(box);
      ASSERT_TRUE(check) << Narrow(text);
      EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED) << "the notice is ticked while the preference is on";
      if (a.untickNotify) {
        RECT r{};
        GetClientRect(check, &r);
        program.Click(check, {8, (r.top + r.bottom) / 2});
        ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(check, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }));
      }
      program.ClickBoxButton(box, a.button);
      ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(box); })) << program.Failure();
      ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
      EXPECT_EQ(AssocValue(kAssocExplorerKey, L"Application"), a.explorerApplicationAfter);
      if (a.button == IDYES) {
        EXPECT_EQ(AssocValue(kAssocExtensionKey, nullptr), L"tavro100");
        EXPECT_EQ(AssocValue(kAssocProgIdKey, nullptr), L"Tavro Raz");
        EXPECT_EQ(AssocValue(kAssocCommandKey, nullptr), L"\"" + ProgramPath() + L"\" \"%1\"");
        EXPECT_EQ(AssocValue(kAssocExplorerKey, L"Progid"), L"<none>");
      } else {
        EXPECT_EQ(AssocValue(kAssocExplorerKey, L"Progid"), L"Other.Project") << "No changes nothing";
      }
      EXPECT_EQ(program.Close(), 0u) << program.Failure();
    }
    // The preference at its default (on) is not written, so on is "not 0".
    if (a.untickNotify) EXPECT_EQ(StoredNumber(kAssocCheckPreference), 0) << "the notice's tick is the preference";
    else EXPECT_NE(StoredNumber(kAssocCheckPreference), 0);

    RunningProgram next;
    next.AllowBoxes(true);
    ASSERT_TRUE(next.Start(L"")) << next.Failure();
    ASSERT_TRUE(next.WaitForStatus(L"Idle")) << next.Failure();
    HWND again = nullptr;
    if (a.askedAgain) {
      again = AssociationQuestion(next);
      EXPECT_TRUE(again) << "a No asks again at the next start";
      if (again) next.ClickBoxButton(again, IDNO);
      if (again) EXPECT_TRUE(next.WaitUntil([&] { return !IsWindow(again); }));
    } else {
      // The question would have come among the start-up commands, before idle.
      again = next.OpenBox();
      EXPECT_FALSE(again) << Narrow(next.BoxText(again));
    }
    EXPECT_EQ(next.Close(), 0u) << next.Failure();
  }
}

}  // namespace
}  // namespace journey
