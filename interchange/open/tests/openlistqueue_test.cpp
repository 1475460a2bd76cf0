// A project followed by media, opened with the project's load queued: the
// load is queued and the media follow it as queued entries, the first
// opening the list's undo step and the last closing it; a project the user
// kept at the save prompt leaves the media to open at once; a
// queued entry whose job was discarded opens nothing; each entry that did
// not open leaves a line naming it with its reason. (What a queued entry
// opens, with the program's readers, the open journeys check.)
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "interchange/open/openlist.h"
#include "interchange/open/openlisthost.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/results.h"

namespace {

std::wstring QueueFixture(const wchar_t* name) {
  const char* folder = std::getenv("TAVRO_OPEN_FIXTURES");
  if (!folder) return L"";
  const std::string narrow(folder);
  return std::wstring(narrow.begin(), narrow.end()) + L"\\" + name;
}

// The program's side: what was queued or opened, and the load's answer.
class QueueingHost final : public IOpenListHost {
 public:
  HWND Frame() override { return nullptr; }
  HRESULT OpenProject(const wchar_t* path) override {
    opened.push_back(path);
    return S_OK;
  }
  HRESULT AddMediaToProject(const wchar_t* path) override {
    added.push_back(path);
    return S_OK;
  }
  HRESULT QueueProjectOpen(const wchar_t* path, BOOL followed, BOOL* queued) override {
    loads.push_back(path);
    followedLoads.push_back(followed != FALSE);
    *queued = loadAnswer == S_OK;
    return loadAnswer;
  }
  HRESULT QueueEntryOpen(const OpenListEntry& entry) override {
    entries.push_back(entry);
    return S_OK;
  }
  HQZMETRIC SettingsKey() override { return nullptr; }

  HRESULT loadAnswer = S_OK;
  std::vector<std::wstring> opened, added, loads;
  std::vector<bool> followedLoads;  // each queued load: jobs are to follow it
  std::vector<OpenListEntry> entries;
};

class OpenListQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QueueFixture(L"project.tav").empty()) GTEST_SKIP() << "the open fixtures are missing";
    previous_ = OpenList_InstallHost(&host_);
  }
  void TearDown() override {
    OpenList_InstallHost(previous_);
    OpenList_Free(list_);
  }
  void Build(const std::vector<const wchar_t*>& names) {
    for (const wchar_t* name : names) ASSERT_EQ(OpenList_Add(&list_, QueueFixture(name).c_str()), S_OK);
  }

  QueueingHost host_;
  IOpenListHost* previous_ = nullptr;
  OpenList* list_ = nullptr;
};

TEST_F(OpenListQueueTest, MediaAfterAQueuedLoadAreQueuedBehindItInOneUndoStep) {
  Build({L"a.wav", L"project.tav", L"b.avi", L"b_u8.wav"});
  EXPECT_EQ(OpenList_OpenFiles(list_, OPENLIST_QUEUE_AFTER_PROJECT), S_OK);
  ASSERT_EQ(host_.loads.size(), 1u);
  EXPECT_EQ(host_.loads[0], QueueFixture(L"project.tav"));
  EXPECT_TRUE(host_.opened.empty());
  EXPECT_TRUE(host_.added.empty()) << "a medium opened before the load had run";
  ASSERT_EQ(host_.entries.size(), 3u);
  const wchar_t* order[] = {L"a.wav", L"b.avi", L"b_u8.wav"};
  const uint32_t flags[] = {OPENF_UNDO_BEGIN, 0, OPENF_UNDO_END};
  for (size_t i = 0; i < host_.entries.size(); ++i) {
    EXPECT_EQ(std::wstring(host_.entries[i].path), QueueFixture(order[i])) << i;
    EXPECT_EQ(host_.entries[i].flags & (OPENF_UNDO_BEGIN | OPENF_UNDO_END), flags[i]) << i;
  }
}

TEST_F(OpenListQueueTest, ALoadThatIsNotQueuedLeavesTheMediaToOpenAtOnce) {
  struct Case {
    const char* what;
    uint32_t options;
    HRESULT loadAnswer;
    size_t loads, opened;
  };
  const Case cases[] = {
      {"without the option the project opens at once", 0, S_OK, 0, 1},
      {"the user kept the current project", OPENLIST_QUEUE_AFTER_PROJECT, 1, 1, 0},
  };
  for (const Case& c : cases) {
    QueueingHost host;
    host.loadAnswer = c.loadAnswer;
    OpenList_InstallHost(&host);
    OpenList* list = nullptr;
    ASSERT_EQ(OpenList_Add(&list, QueueFixture(L"project.tav").c_str()), S_OK);
    ASSERT_EQ(OpenList_Add(&list, QueueFixture(L"a.wav").c_str()), S_OK);
    OpenList_OpenFiles(list, c.options);
    OpenList_Free(list);
    EXPECT_EQ(host.loads.size(), c.loads) << c.what;
    EXPECT_EQ(host.opened.size(), c.opened) << c.what;
    EXPECT_TRUE(host.entries.empty()) << c.what << ": the medium is left to open into the project current now";
  }
  OpenList_InstallHost(&host_);
}

TEST_F(OpenListQueueTest, AQueuedEntryWhoseJobWasDiscardedOpensNothing) {
  OpenListEntry entry{};
  lstrcpynW(entry.path, QueueFixture(L"a.wav").c_str(), MAX_PATH);
  entry.type = OPENTYPE_FILE;
  entry.flags = OPENF_UNDO_BEGIN | OPENF_UNDO_END;
  EXPECT_EQ(OpenList_OpenQueuedEntry(&entry, TRUE), QZ_E_CANCELLED);
  EXPECT_EQ(entry.status, QZ_E_CANCELLED);
  EXPECT_TRUE(host_.added.empty());
}

// The first project of a list, opened with each option: opened at once,
// or its load queued alone or with jobs to follow; removed from the list
// either way, the media left for the caller; loadQueued tells what happened.
TEST_F(OpenListQueueTest, TheFirstProjectOpensAtOnceOrByAQueuedLoadAsAsked) {
  struct Case {
    uint32_t options;
    HRESULT loadAnswer;
    bool opened, queued, followed;
  };
  const Case cases[] = {
      {0, S_OK, true, false, false},
      {OPENLIST_QUEUE_PROJECT, S_OK, false, true, false},
      {OPENLIST_QUEUE_AFTER_PROJECT, S_OK, false, true, true},
      {OPENLIST_QUEUE_AFTER_PROJECT, 1, false, false, true},  // the user kept the current project
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "options " << c.options << ", load answer " << c.loadAnswer);
    host_ = QueueingHost{};
    host_.loadAnswer = c.loadAnswer;
    OpenList_Free(list_);
    list_ = nullptr;
    Build({L"a.wav", L"project.tav"});
    EXPECT_EQ(OpenList_OpenFirstDirect(list_, c.options), c.opened ? S_OK : c.loadAnswer);
    EXPECT_EQ(host_.opened.size(), c.opened ? 1u : 0u);
    ASSERT_EQ(host_.loads.size(), c.opened ? 0u : 1u);
    if (!c.opened) EXPECT_EQ(host_.followedLoads[0], c.followed);
    EXPECT_EQ(list_->loadQueued, c.queued);
    ASSERT_EQ(list_->entries.size(), 1u);
    EXPECT_EQ(std::wstring(list_->entries[0].path), QueueFixture(L"a.wav"));
    EXPECT_TRUE(host_.added.empty());
  }
}

}  // namespace

namespace {

// Entries of one list that fail for reasons of their own: each line names
// its file and gives its own code's words, not only the box's first code.
TEST_F(OpenListQueueTest, EachEntryThatDidNotOpenIsToldWithItsOwnReason) {
  const std::wstring gone = QueueFixture(L"not there.wav");
  const std::wstring folder = QueueFixture(L"");
  const std::wstring folderPath = folder.substr(0, folder.size() - 1);  // no trailing separator
  QzErrorHandler_DetailsInit();
  ASSERT_EQ(OpenList_Add(&list_, gone.c_str()), S_OK);
  ASSERT_EQ(OpenList_Add(&list_, folderPath.c_str()), S_OK);
  OpenList_OpenFiles(list_, 0);
  const std::vector<QzErrorDetail> details = QzErrorHandler_DetailsTakeWithCodes();
  ASSERT_EQ(details.size(), 2u);
  const struct {
    const std::wstring& path;
    HRESULT why;
  } expected[] = {{gone, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)}, {folderPath, HRESULT_FROM_WIN32(ERROR_DIRECTORY)}};
  for (size_t i = 0; i < details.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(details[i].code, expected[i].why);
    EXPECT_NE(details[i].text.find(expected[i].path), std::wstring::npos);
    EXPECT_NE(details[i].text.find(QzErrorHandler_CodeText(expected[i].why)), std::wstring::npos)
        << "the line does not say why";
  }
  EXPECT_NE(details[0].text.find(QzErrorHandler_CodeText(details[0].code)), std::wstring::npos);
  EXPECT_EQ(details[1].text.find(QzErrorHandler_CodeText(details[0].code)), std::wstring::npos)
      << "the second line took the first one's reason";
}

}  // namespace
