// The undo files on disk, failures inside a step and the commands with their
// step names.
#include <algorithm>
#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/edit/eventedit.h"
#include "model/edit/trackremoval.h"
#include "model/services/undorecordkinds.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undocommands.h"
#include "persistence/undoresults.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/eventfree.h"

namespace {

// These tests drive the undo history of a project through its public calls and check both the
// visible result and the two files behind it. The usual path is a step: begin, record an object as
// it stands, change it, mark the project modified, end. A command then takes the step back, and
// the test compares an event's start or the whole stored form with the state before. Steps taken
// back wait on the redo side, so many checks count both sides. Tests that count steps exactly
// clear the history after building their tracks and events.
constexpr int64_t kSecond = 10000000;
constexpr int kFreeTextOp = 1111;

// The RIFF size the file's header holds, read through its own handle (the
// file is open without sharing); 0 when it is not an undo file.
uint32_t RiffSizeOf(UndoStepFile* file) {
  // Three little-endian words open the file: the RIFF id, the size and the form type. A failed
  // seek or read gives 0 as well, which no valid file can hold, since the form type alone counts
  // for 4.
  uint32_t head[3] = {};
  if (FAILED(UndoStepFile_Seek(file, 0)) || FAILED(UndoStepFile_Read(file, head, sizeof(head)))) return 0;
  return head[0] == UndoFourCC('R', 'I', 'F', 'F') && head[2] == UndoFourCC('U', 'E', 'D', 'L') ? head[1] : 0;
}

std::wstring NameOf(const UndoStepFile& file) {
  const std::wstring path = file.path;
  return path.substr(path.find_last_of(L'\\') + 1);
}

class UndoBufferTest : public UndoTest {
 protected:
  QZTRACK* AddTrack() {
    QZTRACK* t = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&t, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    return t;
  }
  // Moves the event in a step of its own named by the text.
  void Move(QZEVENT* event, int64_t start, const wchar_t* text) {
    // The record is taken before the event moves, because it has to hold the old start for an undo
    // to put back. A failed ASSERT here leaves only this helper, so the calling test still runs
    // on.
    ASSERT_EQ(UndoBegin(project, kFreeTextOp, text), S_OK);
    ASSERT_EQ(UndoRecordEvent(project, event, kUndoKindEvent, 0), S_OK);
    Event_Move(project, event, start, nullptr, FALSE);
    UndoMarkModified(project);
    ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
  }
};

TEST_F(UndoBufferTest, EachProjectHasTwoTemporaryFilesDeletedWithIt) {
  const std::vector<std::wstring> files = folder_.Files();
  ASSERT_EQ(files.size(), 2u);
  for (UndoStepFile* file : {&Store()->undo, &Store()->redo}) {
    EXPECT_NE(std::find(files.begin(), files.end(), NameOf(*file)), files.end());
    // A RIFF size leaves out the first eight bytes, so a file without steps counts just its
    // four-byte form type.
    EXPECT_EQ(RiffSizeOf(file), 4u) << "empty: RIFF size 4";
    // Open without sharing: no other handle can reach it.
    HANDLE other = CreateFileW(file->path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  }
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the name free.
  EXPECT_EQ(NameOf(Store()->undo).rfind(L"Tavro Undo Buffer ", 0), 0u);
  EXPECT_EQ(NameOf(Store()->redo).rfind(L"Tavro Redo Buffer ", 0), 0u);
  // A second project in the same folder must get names of its own: the count goes from 2 to 4, and
  // back to 2 when it is destroyed.
  QZPROJECT* second = Project_Create(TRUE, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(folder_.Files().size(), 4u);
  Project_Destroy(second, TRUE, TRUE);
  EXPECT_EQ(folder_.Files().size(), 2u);
}

TEST_F(UndoBufferTest, StartUpDeletesWhatACrashedRunLeftButNotLiveFiles) {
  const std::vector<std::wstring> live = folder_.Files();
  const wchar_t* leftovers[] = {L"Tavro Undo Buffer 0000BEEF.tmp", L"Tavro Redo Buffer 0000BEEF.tmp"};
  for (const wchar_t* name : leftovers) {
    HANDLE h = CreateFileW((folder_.Path() + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, "RIFF", 4, &written, nullptr);
    CloseHandle(h);  // the crashed run never deleted them
  }
  // This file shares the .tmp ending but not the name prefix, so it shows that the clean-up goes
  // by more than the extension.
  const std::wstring other = folder_.Path() + L"\\notes.tmp";
  CloseHandle(CreateFileW(other.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  EXPECT_EQ(folder_.Files().size(), 5u);
  // The folder now holds 2 live files, 2 leftovers and notes.tmp. The live files carry the same
  // prefixes as the leftovers, yet they must stay and the call must still report S_OK, leaving 5 -
  // 2 = 3.
  EXPECT_EQ(UndoBuffer_DeleteStaleFiles(folder_.Path().c_str()), S_OK);
  std::vector<std::wstring> left = folder_.Files();
  EXPECT_EQ(left.size(), 3u);
  for (const std::wstring& f : live) EXPECT_NE(std::find(left.begin(), left.end(), f), left.end());
  EXPECT_NE(std::find(left.begin(), left.end(), L"notes.tmp"), left.end());
}

TEST_F(UndoBufferTest, AStepChainsBackAndRemovingItRestoresTheEmptyFile) {
  QZTRACK* track = AddTrack();
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, kSecond), S_OK);
  // Starting from an empty history makes the move below the first step, which the offsets and the
  // count of 1 rely on.
  UndoBuffer_ClearHistory(project);
  Move(event, 5 * kSecond, L"first move");
  // A reference, not a copy: the checks after the undo read the same structure again and see its
  // new values.
  UndoStepFile& undo = Store()->undo;
  EXPECT_EQ(undo.stepCount, 1);
  EXPECT_EQ(undo.header.previous, kUndoFirstStepOffset);  // the first step points at itself
  // The size is the form type plus all bytes from the first step to the end of the last. A single
  // step of 300 bytes would give 304.
  EXPECT_EQ(undo.riffSize, 4 + undo.header.end - kUndoFirstStepOffset);
  EXPECT_EQ(RiffSizeOf(&undo), undo.riffSize);
  EXPECT_STREQ(undo.header.text, L"first move");
  // A count of 0 takes back one step, like the plain menu command.
  ASSERT_EQ(Undo_OnCommand(project, kCmdEditUndo, 0), S_OK);
  EXPECT_EQ(undo.stepCount, 0);
  // The write position returns to the first step's place, so the next step overwrites the one
  // taken back.
  EXPECT_EQ(undo.writeOffset, kUndoFirstStepOffset);
  EXPECT_EQ(RiffSizeOf(&undo), 4u);
  EXPECT_EQ(event->start, 0);
}

TEST_F(UndoBufferTest, AStepTextKeeps127Characters) {
  QZTRACK* track = AddTrack();
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, kSecond), S_OK);
  // The two lengths sit on both sides of the limit: 127 characters and a terminator fill a text of
  // 128, while 140 must be cut.
  const std::wstring exact(127, L'x'), longer(140, L'y');
  Move(event, kSecond, exact.c_str());
  Move(event, 2 * kSecond, longer.c_str());
  wchar_t text[128];
  // Index 0 is the newest step, so the first move is found at 1.
  ASSERT_EQ(Undo_GetHistoryText(project, kCmdEditUndo, 1, text, 128), S_OK);
  EXPECT_EQ(std::wstring(text), exact);
  ASSERT_EQ(Undo_GetHistoryText(project, kCmdEditUndo, 0, text, 128), S_OK);
  EXPECT_EQ(std::wstring(text), longer.substr(0, 127));
  // Two moves make indexes 0 and 1 valid. That 2 is refused also shows that adding the track and
  // the event left no steps of their own.
  EXPECT_EQ(Undo_GetHistoryText(project, kCmdEditUndo, 2, text, 128), E_INVALIDARG);
}

TEST_F(UndoBufferTest, AnEditThatFailsPartWayLeavesTheProjectAndTheHistoryAsTheyWere) {
  QZTRACK* track = AddTrack();
  for (int i = 0; i < 4; ++i) {
    QZEVENT* e = nullptr;
    ASSERT_EQ(Track_AddEvent(&e, project, track, i * 2 * kSecond, kSecond), S_OK);
  }
  QZEVENT* first = *QzList_Item<QZEVENT*>(track->events, 0);
  // Moving and undoing leaves the undo side empty and one step on the redo side, so the failing
  // edit can be checked against both.
  Move(first, 9 * kSecond, L"kept");
  ASSERT_EQ(Undo_OnCommand(project, kCmdEditUndo, 0), S_OK);  // one redo step to keep
  const std::string before = Stored();
  // The edit records two objects, changes both and fails before it finishes.
  ASSERT_EQ(UndoBegin(project, kFreeTextOp, L"failing"), S_OK);
  // Both records belong to the same track but cover different parts of it, so the rollback has
  // more than one record to put back.
  ASSERT_EQ(UndoRecordTrack(project, track, kUndoKindEventList, 0), S_OK);
  ASSERT_EQ(UndoRecordTrack(project, track, kUndoKindEnvelopes, 0), S_OK);
  Track_DeleteEventAt(project, track, 1, 0, TRUE);
  Event_Move(project, *QzList_Item<QZEVENT*>(track->events, 0), 20 * kSecond, nullptr, FALSE);
  // TRUE ends the step as failed: its records are put back at once and no step is kept. S_OK
  // reports that the rollback worked, not the edit.
  EXPECT_EQ(UndoEnd(project, TRUE), S_OK);
  EXPECT_EQ(Stored(), before);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), 0);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditRedo), 1);
}

TEST_F(UndoBufferTest, AFailingUndoFileClearsTheHistoryAndTheEditGoesOn) {
  QZTRACK* track = AddTrack();
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, kSecond), S_OK);
  Move(event, kSecond, L"one");
  // Table of which write fails: the step header, a record, the closing header.
  for (int failAt : {1, 2, 3, 5}) {
    // This gives the history a step to lose in every round, since the round before has emptied it.
    Move(event, 2 * kSecond, L"before");
    // Armed only after the good step is written, so the count of writes starts with the doomed
    // one. The results of the next calls are not checked, because which of them meets the failure
    // depends on the round.
    UndoResults_FailWriteAfter(failAt);
    UndoBegin(project, kFreeTextOp, L"doomed");
    UndoRecordEvent(project, event, kUndoKindEvent, 0);
    Event_Move(project, event, 7 * kSecond, nullptr, FALSE);
    UndoMarkModified(project);
    UndoEnd(project, FALSE);
    // Zero switches the failure off again, before the next round writes its good step.
    UndoResults_FailWriteAfter(0);
    EXPECT_EQ(event->start, 7 * kSecond) << failAt;  // the edit itself stands
    // Even a step whose writing failed must be closed, or the next begin would nest inside it.
    EXPECT_EQ(project->undoBuffer->depth, 0) << failAt;
    EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), 0) << "history cleared, write " << failAt;
    EXPECT_EQ(Undo_GetStepCount(project, kCmdEditRedo), 0) << failAt;
  }
}

TEST_F(UndoBufferTest, CommandsUndoRedoUndoAllAndTheirTexts) {
  QZTRACK* track = AddTrack();
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, kSecond), S_OK);
  UndoBuffer_ClearHistory(project);
  wchar_t text[160];
  // Set to TRUE so that the check for FALSE proves the call wrote it.
  BOOL enabled = TRUE;
  ASSERT_EQ(Undo_GetMenuItem(project, kCmdEditUndo, text, 160, &enabled), S_OK);
  EXPECT_STREQ(text, L"Can't Undo");
  EXPECT_FALSE(enabled);
  EXPECT_EQ(Undo_OnCommand(project, kCmdEditUndo, 0), S_FALSE);
  const wchar_t* names[] = {L"Move A", L"Move B", L"Move C"};
  for (int i = 0; i < 3; ++i) Move(event, (i + 1) * kSecond, names[i]);
  ASSERT_EQ(Undo_GetMenuItem(project, kCmdEditUndo, text, 160, &enabled), S_OK);
  EXPECT_STREQ(text, L"Undo Move C");
  EXPECT_TRUE(enabled);
  ASSERT_EQ(Undo_GetHistoryText(project, kCmdEditUndo, 2, text, 160), S_OK);
  EXPECT_STREQ(text, L"Move A");
  ASSERT_EQ(Undo_GetHistorySelectionText(kCmdEditUndo, 3, text, 160), S_OK);
  EXPECT_STREQ(text, L"Undo 3 actions");
  // Undoing C and B takes the start from 3 seconds to 1. B was undone last, so it is the step Redo
  // offers next.
  ASSERT_EQ(Undo_OnCommand(project, kCmdEditUndo, 2), S_OK);  // the history list's choice of two
  EXPECT_EQ(event->start, kSecond);
  ASSERT_EQ(Undo_GetMenuItem(project, kCmdEditRedo, text, 160, &enabled), S_OK);
  EXPECT_STREQ(text, L"Redo Move B");
  ASSERT_EQ(Undo_OnCommand(project, kCmdEditRedo, 0), S_OK);
  EXPECT_EQ(event->start, 2 * kSecond);
  // After the redo of B the undo side holds A and B and the redo side still holds C. Undoing all
  // brings the event to 0 and makes three redo steps.
  ASSERT_EQ(Undo_OnCommand(project, kCmdEditUndoAll, 0), S_OK);
  EXPECT_EQ(event->start, 0);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditRedo), 3);
  // The callback stands for the user's answer to the confirmation. A refusal gives S_FALSE and
  // keeps the steps.
  EXPECT_EQ(Undo_OnCommand(project, kCmdEditClearHistory, 0, [](const wchar_t*) -> BOOL { return FALSE; }), S_FALSE);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditRedo), 3);
  EXPECT_EQ(Undo_OnCommand(project, kCmdEditClearHistory, 0, [](const wchar_t*) -> BOOL { return TRUE; }), S_OK);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditRedo), 0);
  EXPECT_EQ(Undo_OnCommand(project, 1, 0), E_INVALIDARG);
}

}  // namespace

// A list left out of sorted order (an event added where a shorter one starts
// waits for its editor to re-sort) comes back as it stood, whether its events
// or its whole track were recorded.
TEST_F(UndoBufferTest, UndoKeepsAnEventListInTheOrderItStood) {
  struct Case {
    const char* name;
    int kind;
  };
  const Case cases[] = {{"event list", kUndoKindEventList}, {"removed track", kUndoKindTrackRemoved}};
  for (const Case& c : cases) {
    QZTRACK* track = AddTrack();
    QZEVENT* shorter = nullptr;
    QZEVENT* longer = nullptr;
    ASSERT_EQ(Track_AddEvent(&shorter, project, track, 3 * kSecond, kSecond), S_OK);
    ASSERT_EQ(Track_AddEvent(&longer, project, track, 3 * kSecond, 4 * kSecond), S_OK);
    // Both events start at 3 seconds, and the shorter, added first, must still stand first. If
    // adding sorted the list, the test would have no unusual order to preserve.
    ASSERT_EQ(*QzList_Item<QZEVENT*>(track->events, 0), shorter) << c.name << ": the fixture's order";
    UndoBuffer_ClearHistory(project);
    const std::string before = Stored();
    ASSERT_EQ(UndoBegin(project, kFreeTextOp, L"edit"), S_OK);
    ASSERT_EQ(UndoRecordTrack(project, track, c.kind, 0), S_OK);
    if (c.kind == kUndoKindTrackRemoved)
      ASSERT_EQ(Project_RemoveTrack(project, track, 0), S_OK);
    else
      ASSERT_EQ(Track_DeleteEventAt(project, track, 0, 0, TRUE), S_OK);
    UndoMarkModified(project);
    ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1))) << c.name;
    // Comparing to a bool keeps a failure from printing two long binary strings.
    EXPECT_EQ(Stored() == before, true) << c.name;
    while (project->tracks->count) Project_RemoveTrack(project, TrackAt(0), 0);
    // The steps go along with the tracks, so the second case starts from an empty project and an
    // empty history.
    UndoBuffer_ClearHistory(project);
  }
}
