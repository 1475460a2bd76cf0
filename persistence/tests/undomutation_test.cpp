// The undo file as its reader meets damage: a real step (a track's event list
// and envelopes and one event, recorded by an edit that deletes an event and
// moves another) is mutated where it lies in the file, and Undo reads it.
// Each Undo answers within the read limits: it fails and leaves the project
// as the edit left it, or it restores a project that holds only what the
// model can hold, whose redo step brings back the same project after Redo and
// Undo again, and which saves to a file that opens and saves to the same
// bytes. A failure names its seed.
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/edit/eventedit.h"
#include "model/services/undorecordkinds.h"
#include "model/tests/mutation.h"
#include "model/tests/projectinvariants.h"
#include "model/tests/readlimits.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/eventfree.h"
#include "persistence/projectsave.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undocommands.h"

namespace {

constexpr int64_t kSecond = 10000000;
constexpr int kMutationOp = 1111;

std::vector<uint8_t> FileBytes(UndoStepFile* file) {
  std::vector<uint8_t> bytes(file->riffSize + 8);
  if (FAILED(UndoStepFile_Seek(file, 0)) || FAILED(UndoStepFile_Read(file, bytes.data(), static_cast<uint32_t>(bytes.size()))))
    bytes.clear();
  return bytes;
}

std::vector<uint8_t> ReadWhole(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(h, nullptr));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  return bytes;
}

class UndoMutationTest : public UndoTest {
 protected:
  // A fresh project of one track with four events and the edit's step on top.
  void MakeEdit() {
    if (project) Project_Destroy(project, TRUE, TRUE);
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
    ASSERT_NE(UndoBuffer_Store(project), nullptr);
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    for (int i = 0; i < 4; ++i) {
      QZEVENT* e = nullptr;
      ASSERT_EQ(Track_AddEvent(&e, project, track, i * 2 * kSecond, kSecond), S_OK);
    }
    UndoBuffer_ClearHistory(project);
    before_ = Stored();
    QZEVENT* first = *QzList_Item<QZEVENT*>(track->events, 0);
    ASSERT_EQ(UndoBegin(project, kMutationOp, L"edit"), S_OK);
    ASSERT_EQ(UndoRecordTrack(project, track, kUndoKindEventList, 0), S_OK);
    ASSERT_EQ(UndoRecordTrack(project, track, kUndoKindEnvelopes, 0), S_OK);
    ASSERT_EQ(UndoRecordEvent(project, first, kUndoKindEvent, 0), S_OK);
    Track_DeleteEventAt(project, track, 1, 0, TRUE);
    Event_Move(project, first, 20 * kSecond, nullptr, FALSE);
    UndoMarkModified(project);
    ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
    after_ = Stored();
  }
  // Puts the bytes in place of the undo file; the newest step's header is
  // taken from them as a step below the newest is.
  void Replace(const std::vector<uint8_t>& bytes) {
    UndoStepFile* file = &Store()->undo;
    ASSERT_EQ(UndoStepFile_Seek(file, 0), S_OK);
    ASSERT_EQ(UndoStepFile_Write(file, bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK);
    ASSERT_TRUE(SetEndOfFile(file->file));
    if (bytes.size() >= file->newestStart + sizeof(UndoStepHeader))
      memcpy(&file->header, bytes.data() + file->newestStart, sizeof(UndoStepHeader));
  }
  void ExpectStableSaves() {
    const std::wstring path = folder_.Path() + L"\\stable.tav";
    ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    const std::vector<uint8_t> first = ReadWhole(path);
    QZPROJECT* again = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(path.c_str(), &again, FALSE)));
    const HRESULT saved = Project_SaveToPath(again, path.c_str(), kProjectSaveNormal, nullptr, FALSE);
    Project_Destroy(again, TRUE, TRUE);
    ASSERT_EQ(saved, S_OK);
    EXPECT_TRUE(ReadWhole(path) == first);
    DeleteFileW(path.c_str());
  }
  // Undo over the bytes; what it gives must hold as the file comment says.
  void UndoOver(const std::vector<uint8_t>& bytes, unsigned seed, const std::string* expected = nullptr) {
    Replace(bytes);
    HRESULT hr = E_FAIL;
    const test_mutation::ReadCost cost =
        test_mutation::MeasureRead([&] { hr = Undo_OnCommand(project, kCmdEditUndo, 0); });
    EXPECT_TRUE(test_mutation::WithinReadLimits(cost, bytes.size())) << "seed " << seed;
    EXPECT_EQ(Project_FindBrokenInvariant(project, InvariantChecks{}), "") << "seed " << seed << " undo 0x" << std::hex << hr;
    if (hr != S_OK) {
      EXPECT_TRUE(FAILED(hr)) << "seed " << seed << " 0x" << std::hex << hr;
      const std::string now = Stored();
      size_t at = 0;
      while (at < now.size() && at < after_.size() && now[at] == after_[at]) ++at;
      EXPECT_TRUE(now == after_) << "seed " << seed << ": a failed Undo 0x" << std::hex << hr << std::dec
                                 << " changed the project from byte " << at << " of " << after_.size();
      return;
    }
    const std::string undone = Stored();
    if (expected) EXPECT_TRUE(undone == *expected) << "seed " << seed;
    EXPECT_EQ(Undo_OnCommand(project, kCmdEditRedo, 0), S_OK) << "seed " << seed;
    EXPECT_EQ(Undo_OnCommand(project, kCmdEditUndo, 0), S_OK) << "seed " << seed;
    EXPECT_TRUE(Stored() == undone) << "seed " << seed << ": Redo and Undo again gave another project";
    ExpectStableSaves();
  }

  std::string before_, after_;
};

TEST_F(UndoMutationTest, MutatedUndoStepsFailWithTheProjectKeptOrRestoreSoundly) {
  MakeEdit();
  const std::vector<uint8_t> good = FileBytes(&Store()->undo);
  ASSERT_GT(good.size(), 400u);
  UndoOver(good, 0, &before_);
#ifdef TAVRO_LONG_SEED_TABLES
  const unsigned last = 4000;
#else
  const unsigned last = 120;
#endif
  // Seed 240 moves an event's start so that its recorded place is out of its
  // track's start order: that Undo is refused.
  std::vector<unsigned> seeds = {240};
  for (unsigned seed = 1; seed <= last; ++seed)
    if (seed != 240) seeds.push_back(seed);
  for (unsigned seed : seeds) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    MakeEdit();
    UndoOver(test_mutation::Mutate(good, seed), seed);
    if (::testing::Test::HasFailure()) return;
  }
}

// Every size word of the step (its list size and end, and each record's
// stored and plain sizes) set to 0, 1, the bytes that remain plus one and
// 0xFFFFFFFF.
TEST_F(UndoMutationTest, SizeWordsAreHeldAgainstTheBytesThatRemain) {
  MakeEdit();
  const std::vector<uint8_t> good = FileBytes(&Store()->undo);
  const uint32_t start = Store()->undo.newestStart;
  std::vector<size_t> words = {start + offsetof(UndoStepHeader, listSize), start + offsetof(UndoStepHeader, recordCount),
                               start + offsetof(UndoStepHeader, end)};
  for (size_t at = start + kUndoStepHeaderSize; at + kUndoItemHeaderSize <= good.size();) {
    UndoItemHeader item;
    memcpy(&item, good.data() + at, sizeof(item));
    words.push_back(at + offsetof(UndoItemHeader, size));
    words.push_back(at + offsetof(UndoItemHeader, payloadSize));
    at += UndoItem_FileLength(item);
  }
  ASSERT_GE(words.size(), 9u);
  for (size_t at : words) {
    const uint32_t remaining = static_cast<uint32_t>(good.size() - (at + 4));
    for (uint32_t value : {0u, 1u, remaining + 1, 0xFFFFFFFFu}) {
      SCOPED_TRACE(testing::Message() << "word at " << at << " = " << value);
      MakeEdit();
      std::vector<uint8_t> bytes = good;
      memcpy(bytes.data() + at, &value, 4);
      UndoOver(bytes, 0);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
