// The bins in the project file and in undo steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/tests/fakeerrorbox.h"
#include "media/tests/wavfile.h"
#include "mediapool/mediabins.h"
#include "mediapool/tests/binsfixture.h"
#include "model/tests/fakequestions.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "persistence/projectsave.h"
#include "persistence/undocommands.h"

namespace {

std::vector<uint8_t> FileBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  GetFileSizeEx(h, &size);
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  return bytes;
}

void WriteWav(const std::wstring& path, int seed) {
  const std::vector<uint8_t> bytes = test_wav::PcmBytes(8000, 1, 800, seed);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
}

class BinsFileTest : public BinsTest {
 protected:
  uint32_t AddMedia(const wchar_t* name, int seed) {
    const std::wstring path = folder_.Path() + L"\\" + name;
    WriteWav(path, seed);
    QZMEDIA* media = nullptr;
    EXPECT_EQ(project->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
    return media ? static_cast<uint32_t>(media->id) : 0;
  }
  std::wstring ProjectPath(const wchar_t* name) { return folder_.Path() + L"\\" + name; }
  void EditBins(const std::function<void()>& edit) {
    ASSERT_GE(UndoBegin(project, 1105, L"bins"), S_OK);
    ASSERT_EQ(UndoRecordMedia(project, kUndoKindMediaBins, nullptr), S_OK);
    edit();
    UndoMarkModified(project);
    UndoEnd(project, FALSE);
  }
};

TEST_F(BinsFileTest, AProjectWithNestedBinsSavesAndOpensByteIdentically) {
  const uint32_t one = AddMedia(L"one.wav", 1), two = AddMedia(L"two.wav", 2);
  MediaBinEntry* a = Bin(Root(), L"Interviews");
  Ref(a, one);
  MediaBinEntry* b = Bin(a, L"Day two");
  Ref(b, two);
  Ref(b, one);
  Bin(a, L"Empty");
  Ref(Root(), two);
  const std::string tree = TreeText(Root());
  const std::wstring first = ProjectPath(L"bins.tav");
  ASSERT_EQ(Project_SaveToPath(project, first.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  QZPROJECT* loaded = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(first.c_str(), &loaded, FALSE)));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(TreeText(loaded->mediaBins), tree);
  // Saved again over its own file: the same bytes.
  const std::vector<uint8_t> before = FileBytes(first);
  ASSERT_EQ(Project_SaveToPath(loaded, first.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  const std::vector<uint8_t> after = FileBytes(first);
  ASSERT_FALSE(before.empty());
  EXPECT_TRUE(before == after) << "sizes " << before.size() << " and " << after.size();
  Project_Destroy(loaded, TRUE, TRUE);
}

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  if (!bytes.empty()) WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
}

// A stored bin name that is empty up to a NUL (its size says otherwise) used
// to make a nameless bin the next save wrote as one no open accepts. The file
// opens with the bin under the new-bin name, the user is told the file was
// damaged, and what it saves opens again to the same bytes.
TEST_F(BinsFileTest, ABinNameStartingWithANulOpensAsANewBinAndSavesAnOpenableFile) {
  MediaBinEntry* a = Bin(Root(), L"Interviews");
  Bin(a, L"Day two");
  Bin(Root(), L"New Bin");
  const std::wstring damaged = ProjectPath(L"nulname.tav");
  ASSERT_EQ(Project_SaveToPath(project, damaged.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  std::vector<uint8_t> bytes = FileBytes(damaged);
  const std::wstring name = L"Interviews";
  const auto* first = reinterpret_cast<const uint8_t*>(name.c_str());
  auto at = std::search(bytes.begin(), bytes.end(), first, first + name.size() * 2);
  ASSERT_NE(at, bytes.end());
  at[0] = 0, at[1] = 0;
  WriteBytes(damaged, bytes);
  FakeQuestions user;
  QZPROJECT* loaded = nullptr;
  int repaired = 0;
  const HRESULT hr = Project_OpenFromPath(damaged.c_str(), &loaded, TRUE, &repaired);
  ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
  // The stored bin of that name, read after it, is the numbered one, as any duplicate read.
  EXPECT_EQ(TreeText(loaded->mediaBins), "New Bin{Day two{}},New Bin (2){}");
  EXPECT_EQ(repaired, 1);
  ASSERT_EQ(user.errors.size(), 1u) << "the user is told once";
  EXPECT_EQ(user.errors[0].subject, damaged);
  const std::wstring again = ProjectPath(L"nulname-saved.tav");
  ASSERT_EQ(Project_SaveToPath(loaded, again.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(loaded, TRUE, TRUE);
  QZPROJECT* reopened = nullptr;
  repaired = -1;
  ASSERT_EQ(Project_OpenFromPath(again.c_str(), &reopened, FALSE, &repaired), S_OK);
  EXPECT_EQ(repaired, 0);
  EXPECT_EQ(TreeText(reopened->mediaBins), "New Bin{Day two{}},New Bin (2){}");
  const std::vector<uint8_t> saved = FileBytes(again);
  ASSERT_EQ(Project_SaveToPath(reopened, again.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  EXPECT_TRUE(saved == FileBytes(again));
  Project_Destroy(reopened, TRUE, TRUE);
}

// The pool never holds a nameless bin: one cannot be made or renamed so.
TEST_F(BinsFileTest, ABinInTheTreeCannotBeMadeOrRenamedWithoutAName) {
  MediaBinEntry* made = nullptr;
  EXPECT_EQ(MediaPool_CreateBin(project, Root(), L"", &made), E_INVALIDARG);
  EXPECT_EQ(MediaPool_CreateBin(project, Root(), nullptr, &made), E_INVALIDARG);
  EXPECT_EQ(made, nullptr);
  MediaBinEntry* a = Bin(Root(), L"A");
  EXPECT_EQ(MediaPool_SetBinName(project, a, nullptr), E_INVALIDARG);
  EXPECT_EQ(MediaPool_SetBinName(project, a, L""), E_INVALIDARG);
  EXPECT_EQ(TreeText(Root()), "A{}");
}

TEST_F(BinsFileTest, AProjectWithoutBinsWritesNoBinList) {
  const std::wstring path = ProjectPath(L"plain.tav");
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  const std::vector<uint8_t> bytes = FileBytes(path);
  const uint8_t guid[4] = {0x30, 0xAF, 0x8C, 0xCA};  // the bin list's type, little-endian
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), guid, guid + 4), bytes.end());
}

TEST_F(BinsFileTest, UndoAndRedoOfBinEditsRestoreTheTree) {
  UndoBuffer_ClearHistory(project);
  MediaBinEntry* a = nullptr;
  EditBins([&] { a = Bin(Root(), L"A"); });
  EditBins([&] {
    Ref(a, 4);
    Bin(a, L"Inner");
  });
  EditBins([&] { MediaPool_SetBinName(project, MediaBins_ChildAt(Root(), 0), L"Renamed"); });
  const std::string states[] = {"", "A{}", "A{#4,Inner{}}", "Renamed{#4,Inner{}}"};
  EXPECT_EQ(TreeText(Root()), states[3]);
  for (int i = 2; i >= 0; --i) {
    ASSERT_EQ(Undo_OnCommand(project, kCmdEditUndo, 0), S_OK);
    EXPECT_EQ(TreeText(Root()), states[i]) << "after undo to state " << i;
  }
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(Undo_OnCommand(project, kCmdEditRedo, 0), S_OK);
    EXPECT_EQ(TreeText(Root()), states[i]) << "after redo to state " << i;
  }
  EXPECT_EQ(errorBoxes, 0);
}

}  // namespace
