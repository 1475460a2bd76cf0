// The bins in the project file and in undo steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/tests/fakeerrorbox.h"
#include "media/tests/wavfile.h"
#include "mediapool/mediabinrecords.h"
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
  // The damaged file opens with one repair and the one warning naming it,
  // its bins as `tree` and `mediaCount` media; what it saves opens quietly to
  // the same tree and saves again to the same bytes.
  void ExpectOneRepairAndStableSaves(const std::wstring& damaged, const std::string& tree, int mediaCount) {
    FakeQuestions user;
    QZPROJECT* loaded = nullptr;
    int repaired = 0;
    const HRESULT hr = Project_OpenFromPath(damaged.c_str(), &loaded, TRUE, &repaired);
    ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    EXPECT_EQ(TreeText(loaded->mediaBins), tree);
    EXPECT_EQ(repaired, 1);
    EXPECT_EQ(loaded->mediaList.GetCount(), mediaCount);
    ASSERT_EQ(user.errors.size(), 1u) << "the user is told once";
    EXPECT_EQ(user.errors[0].subject, damaged);
    const std::wstring again = damaged + L"-saved.tav";
    ASSERT_EQ(Project_SaveToPath(loaded, again.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    Project_Destroy(loaded, TRUE, TRUE);
    QZPROJECT* reopened = nullptr;
    repaired = -1;
    ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(again.c_str(), &reopened, FALSE, &repaired)));
    EXPECT_EQ(repaired, 0);
    EXPECT_EQ(TreeText(reopened->mediaBins), tree);
    const std::vector<uint8_t> saved = FileBytes(again);
    ASSERT_EQ(Project_SaveToPath(reopened, again.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    EXPECT_TRUE(saved == FileBytes(again)) << "the second save differs from the first";
    Project_Destroy(reopened, TRUE, TRUE);
  }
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
// to make a nameless bin the next save wrote as one no open accepts, and one
// of blanks and control characters alone made the whole open fail. The file
// opens with the bin under the new-bin name, the user is told the file was
// damaged, and what it saves opens again to the same bytes.
TEST_F(BinsFileTest, ABinNameOfNothingOpensAsANewBinAndSavesAnOpenableFile) {
  struct Damage {
    const char* what;
    const wchar_t* name;  // written over the stored name's first characters
  };
  const Damage kDamages[] = {
      {"a NUL first", L"\0"},
      {"blanks and control characters alone", L" \t\x01      \x1F"},  // all ten of them
  };
  MediaBinEntry* a = Bin(Root(), L"Interviews");
  Bin(a, L"Day two");
  Bin(Root(), L"New Bin");
  const std::wstring sound = ProjectPath(L"namedbins.tav");
  ASSERT_EQ(Project_SaveToPath(project, sound.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  const std::vector<uint8_t> bytes = FileBytes(sound);
  const std::wstring name = L"Interviews";
  const auto* first = reinterpret_cast<const uint8_t*>(name.c_str());
  const auto at = std::search(bytes.begin(), bytes.end(), first, first + name.size() * 2);
  ASSERT_NE(at, bytes.end());
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> damaged = bytes;
    const size_t chars = std::max<size_t>(std::wcslen(d.name), 1);
    ASSERT_LE(chars, name.size());
    std::memcpy(&damaged[static_cast<size_t>(at - bytes.begin())], d.name, chars * sizeof(wchar_t));
    const std::wstring path = ProjectPath(L"nulname.tav");
    WriteBytes(path, damaged);
    // The stored bin of that name, read after it, is the numbered one, as any duplicate read.
    ExpectOneRepairAndStableSaves(path, "New Bin{Day two{}},New Bin (2){}", 0);
  }
}

// A bin record its reader refuses (sizes past its chunk or below its own
// header) used to end the whole open, so the user could not open the
// project at all. The damaged bin is left out with what it held; the other
// bins, every media file and the events are there, the user is told once,
// and what the project saves opens again quietly to the same bytes.
TEST_F(BinsFileTest, ARefusedBinRecordIsLeftOutAndTheRestOfTheProjectOpens) {
  struct Damage {
    const char* what;
    size_t field;  // the header field's offset: 0 its own size, 4 the name's
    uint32_t value;  // 0: the stored value plus two
  };
  const Damage kDamages[] = {
      {"header size of 0xFFFFFFFF", 0, 0xFFFFFFFFu},
      {"header size of 1", 0, 1},
      {"header size of 0", 0, 0},
      {"name size of 0xFFFFFFFF", 4, 0xFFFFFFFFu},
      {"name size past its chunk", 4, 0},
  };
  const uint32_t one = AddMedia(L"one.wav", 1), two = AddMedia(L"two.wav", 2);
  MediaBinEntry* damagedBin = Bin(Root(), L"Interviews");
  Ref(damagedBin, one);
  Ref(Bin(damagedBin, L"Day two"), two);
  Ref(Bin(Root(), L"Music"), two);
  Ref(Root(), one);
  const std::string kept = "Music{#" + std::to_string(two) + "},#" + std::to_string(one);
  const std::wstring sound = ProjectPath(L"sound.tav");
  ASSERT_EQ(Project_SaveToPath(project, sound.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  const std::vector<uint8_t> bytes = FileBytes(sound);
  const std::wstring name = L"Interviews";
  const auto* text = reinterpret_cast<const uint8_t*>(name.c_str());
  const auto at = std::search(bytes.begin(), bytes.end(), text, text + name.size() * 2);
  ASSERT_NE(at, bytes.end());
  const size_t header = static_cast<size_t>(at - bytes.begin()) - kMediaBinRecordHeaderSize;
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> damaged = bytes;
    uint32_t value = d.value;
    if (!value) std::memcpy(&value, &damaged[header + d.field], 4), value += 2;
    std::memcpy(&damaged[header + d.field], &value, 4);
    const std::wstring path = ProjectPath(L"damagedbin.tav");
    WriteBytes(path, damaged);
    ExpectOneRepairAndStableSaves(path, kept, 2);
  }
}

// The pool never holds a nameless bin: one cannot be made or renamed so.
TEST_F(BinsFileTest, ABinInTheTreeCannotBeMadeOrRenamedWithoutAName) {
  MediaBinEntry* made = nullptr;
  EXPECT_EQ(MediaPool_CreateBin(project, Root(), L"", &made), E_INVALIDARG);
  EXPECT_EQ(MediaPool_CreateBin(project, Root(), nullptr, &made), E_INVALIDARG);
  EXPECT_EQ(MediaPool_CreateBin(project, Root(), L" \t\x02 ", &made), E_INVALIDARG);
  EXPECT_EQ(made, nullptr);
  MediaBinEntry* a = Bin(Root(), L"A");
  EXPECT_EQ(MediaPool_SetBinName(project, a, nullptr), E_INVALIDARG);
  EXPECT_EQ(MediaPool_SetBinName(project, a, L""), E_INVALIDARG);
  EXPECT_EQ(MediaPool_SetBinName(project, a, L"\x03  "), E_INVALIDARG);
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
