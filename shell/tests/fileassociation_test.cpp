// File associations of the current user, on a file type of the tests' own so
// that the program's real keys are never touched.
#include <gtest/gtest.h>

#include <string>

#include "framework/appprefs.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/files/fileassociation.h"

namespace {

// Runs the FileAssoc functions against the current user's real registry hive and reads the results
// back with RegGetValueW. The fixture wipes the test keys before and after each test, puts one
// entry in the list and installs an Asked object that replies in the user's place. A test can set
// the reply first, run the check, then compare the question, the number of times it was asked and
// the stored values.
const wchar_t kExtension[] = L".tavassoctest";
const wchar_t kProgId[] = L"tavroassoctest";
const std::wstring kExtKey = std::wstring(L"SOFTWARE\\Classes\\") + kExtension;
const std::wstring kProgKey = std::wstring(L"SOFTWARE\\Classes\\") + kProgId;
const std::wstring kExplorerKey =
    std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\") + kExtension;

std::wstring Value(HKEY root, const std::wstring& key, const wchar_t* name) {
  wchar_t text[600] = {};
  // RegGetValueW counts bytes: 1200 for the buffer less 2 leaves 1198, so the last character stays
  // zero.
  DWORD size = sizeof(text) - sizeof(wchar_t);
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) return L"<none>";
  return text;
}

std::wstring ModulePath() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// Answers as the test set and keeps what it was asked.
struct Asked final : IFileAssocAnswers {
  int AnswerAssociation(const wchar_t* asked, BOOL* notify) override {
    ++count;
    // Copied, so the test can still read the text after the call has returned.
    question = asked;
    *notify = tick;
    return answer;
  }
  int count = 0;
  int answer = IDNO;
  BOOL tick = TRUE;
  std::wstring question;
};

class FileAssociationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An aborted earlier run may have left keys behind, and the tests count on starting
    // unregistered.
    Clean();
    FileAssoc_InstallAnswers(&asked);
    ASSERT_EQ(FileAssoc_AddEntry(&list, kExtension, kProgId, L"Assoc Test"), S_OK);
  }
  void TearDown() override {
    // The answers object is a member of the fixture, so the pointer is withdrawn before the object
    // is destroyed.
    FileAssoc_InstallAnswers(nullptr);
    Clean();
  }
  static void Clean() {
    // The ProgId key has nested subkeys (shell\Open\command), which RegDeleteKeyW alone would
    // refuse to delete. Results are ignored because the keys often don't exist.
    for (const std::wstring& key : {kExtKey, kProgKey, kExplorerKey}) RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    for (const std::wstring& key : {kExtKey, kProgKey, kExplorerKey}) RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
  }
  FileAssocList list;
  Asked asked;
};

TEST_F(FileAssociationTest, NoIsLeftAsItIsAndYesWritesTheUsersKeys) {
  EXPECT_EQ(FileAssoc_AnyMissing(&list), 1);
  asked.answer = IDNO;
  asked.tick = FALSE;
  EXPECT_FALSE(FileAssoc_CheckAndAsk(&list, TRUE, L"Associate these with %s?"));
  EXPECT_EQ(asked.count, 1);
  EXPECT_NE(asked.question.find(L"Associate these with Tavro Raz?\n    .tavassoctest"), std::wstring::npos);
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kExtKey, nullptr), L"<none>") << "No writes nothing";

  asked.answer = IDYES;
  asked.tick = FALSE;  // registering does not depend on the notify box
  FileAssoc_CheckAndAsk(&list, TRUE, L"%s");
  EXPECT_EQ(asked.count, 2);
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kExtKey, nullptr), kProgId);
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kProgKey, nullptr), L"Assoc Test");
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kProgKey + L"\\shell\\Open", nullptr), L"Open");
  // Both parts are quoted so that paths with spaces stay single arguments. The program registered
  // is the running test executable.
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kProgKey + L"\\shell\\Open\\command", nullptr),
            L"\"" + ModulePath() + L"\" \"%1\"");
  EXPECT_EQ(FileAssoc_AnyMissing(&list), 0);
  FileAssoc_CheckAndAsk(&list, TRUE, L"%s");
  EXPECT_EQ(asked.count, 2) << "nothing missing: nothing asked";
}

TEST_F(FileAssociationTest, AnExplorerChoiceOfAnotherProgramCountsAsNotAssociatedAndRegisteringRemovesIt) {
  // Registered first, so that the later drop to 0 can only come from the Explorer key.
  FileAssoc_Register(&list[0]);
  FileAssoc_Check(&list[0]);
  ASSERT_EQ(list[0].associated, 1u);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kExplorerKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const wchar_t other[] = L"C:\\Other\\editor.exe";
  // sizeof counts the terminating null too, which REG_SZ data must include.
  RegSetValueExW(key, L"Application", 0, REG_SZ, reinterpret_cast<const BYTE*>(other), sizeof(other));
  RegSetValueExW(key, L"Progid", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"other"), sizeof(L"other"));
  RegCloseKey(key);
  FileAssoc_Check(&list[0]);
  EXPECT_EQ(list[0].associated, 0u);
  FileAssoc_Register(&list[0]);
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kExplorerKey, L"Application"), L"<none>");
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kExplorerKey, L"Progid"), L"<none>");
  FileAssoc_Check(&list[0]);
  EXPECT_EQ(list[0].associated, 1u);
}

TEST_F(FileAssociationTest, EntriesAreChecked) {
  EXPECT_EQ(FileAssoc_AddEntry(&list, L"", kProgId, L""), E_INVALIDARG);
  // This ProgId has 23 characters. Neither rejected entry may change the list, which keeps the one
  // from SetUp.
  EXPECT_EQ(FileAssoc_AddEntry(&list, L".x", L"a-progid-longer-than-15", L""), E_INVALIDARG);
  EXPECT_EQ(list.size(), 1u);
  FileAssocList program;
  ASSERT_EQ(FileAssoc_AddProgramEntries(&program), S_OK);
  EXPECT_STREQ(program[0].extension, L".tav");
  EXPECT_STREQ(program[0].progId, L"tavro100");
}

// The command that asks (queued by the start-up check) asks nothing once the
// user has turned the notice off, even with the type taken by another program.
TEST_F(FileAssociationTest, TheCommandAsksNothingWithTheNoticeOff) {
  // The preferences are shared by the whole process, so the old value is put back at the end;
  // EXPECT failures don't return early and skip that.
  const int32_t kept = g_appPrefs.startup.checkFileAssociations;
  g_appPrefs.startup.checkFileAssociations = 0;
  EXPECT_EQ(FileAssocCommand_CheckAndAsk(nullptr), S_FALSE);
  EXPECT_EQ(FileAssoc_StartupCheck(), 0);
  EXPECT_EQ(asked.count, 0);
  EXPECT_EQ(g_appPrefs.startup.checkFileAssociations, 0);
  g_appPrefs.startup.checkFileAssociations = kept;
}

}  // namespace
