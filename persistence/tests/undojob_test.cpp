// Undo and Redo as jobs of the real job manager, and media records undone and
// redone byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "framework/memorystream.h"
#include "kernel/vocabulary/results.h"
#include "media/mediapersist.h"
#include "media/mediarecord.h"
#include "media/tests/wavfile.h"
#include "model/core/event.h"
#include "model/core/projectaccessors.h"
#include "model/services/jobs.h"
#include "model/services/undorecordkinds.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undocommands.h"
#include "shell/jobs/jobmanager.h"
#include "shell/jobs/jobsmodelservice.h"
#include "framework/tests/streambytes.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

// These tests run undo and redo through the job manager and check what they do to media records.
// The first fixture starts a real manager with a hidden frame window and installs it as the
// model's job service, so that a command queues its work behind a job the test holds open. The
// media tests use the plain undo fixture, where the effect can be read as soon as the command
// returns. Stored forms taken before and after an edit are compared with those found after each
// command.
constexpr int64_t kSecond = 10000000;
constexpr int kUndoJobFreeTextOp = 1111;
// An upper limit for each wait, so that a lost signal makes the test fail instead of hanging.
constexpr DWORD kWaitMs = 20000;
const wchar_t kHostClass[] = L"Tavro.Test.UndoJobHost";

// The job manager sees each message first, and only those it does not handle get the default
// treatment.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (JobManager_HandleFrameMessage(window, message, wParam, lParam, &result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

// A job that holds the worker until its event is set, then notes the
// project's stored form as it finds it.
struct BlockingJob {
  // Must stay the first member: the manager is given a pointer to it, and the procedure casts that
  // pointer back to the whole structure.
  Job header;
  HANDLE started;
  HANDLE release;
  // A plain function pointer with its owner passed as void*, because the memory comes from
  // Job_Alloc as raw bytes and no constructor runs on it.
  std::string (*capture)(void*);
  void* owner;
  std::string* seen;
};

HRESULT BlockingProcedure(Job* job, int phase) {
  auto* b = reinterpret_cast<BlockingJob*>(job);
  // Only the run phase does work; the others hand back the job's result unchanged.
  if (phase != JOB_PHASE_RUN) return job->result;
  // Signalled from inside the run, so whoever waits on it knows the worker is now occupied.
  SetEvent(b->started);
  WaitForSingleObject(b->release, kWaitMs);
  *b->seen = b->capture(b->owner);
  return S_OK;
}

class UndoJobTest : public UndoTest {
 protected:
  void SetUp() override {
    UndoTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kHostClass;
    RegisterClassW(&wc);
    host = CreateWindowW(kHostClass, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(JobManager_Start(), 1);
    JobManager_SetFrameWindow(host);
    // The earlier service is kept before it is replaced, because TearDown has to put it back.
    savedJobs = ModelServices_GetJobs();
    ModelServices_SetJobs(JobManager_ModelService());
  }
  void TearDown() override {
    // Taken down in reverse: the model stops using the manager before it ends, and the window goes
    // only after the manager has stopped and let go of it.
    ModelServices_SetJobs(savedJobs);
    JobManager_Stop();
    JobManager_SetFrameWindow(nullptr);
    DestroyWindow(host);
    // Windows refuses to unregister a class that still has a window, so this follows
    // DestroyWindow. The next test can then register the same name.
    UnregisterClassW(kHostClass, GetModuleHandleW(nullptr));
    // The base comes last because it destroys the project, which a job could still be using while
    // the manager runs.
    UndoTest::TearDown();
  }
  // Static so that its address fits the job's capture pointer; the fixture itself arrives as the
  // argument.
  static std::string Capture(void* self) { return static_cast<UndoJobTest*>(self)->Stored(); }

  HWND host = nullptr;
  IModelJobs* savedJobs = nullptr;
};

TEST_F(UndoJobTest, AnUndoQueuedBehindARunningJobRunsAfterItToTheSameStoredForm) {
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
  UndoBuffer_ClearHistory(project);
  const std::string before = Stored();
  ASSERT_EQ(UndoBegin(project, kUndoJobFreeTextOp, L"add event"), S_OK);
  ASSERT_EQ(UndoRecordTrack(project, track, kUndoKindEventList, 0), S_OK);
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, kSecond, kSecond), S_OK);
  UndoMarkModified(project);
  ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
  const std::string after = Stored();
  // If the edit changed nothing, the comparisons below would hold without any undo taking place.
  ASSERT_NE(before, after);

  auto* blocking = reinterpret_cast<BlockingJob*>(Job_Alloc(sizeof(BlockingJob)));
  ASSERT_NE(blocking, nullptr);
  blocking->header.procedure = &BlockingProcedure;
  // Both events are manual-reset and start unsignalled, so a signal given before the other side
  // waits is not lost.
  blocking->started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  blocking->release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  blocking->capture = &Capture;
  blocking->owner = this;
  // Copies of the handles, so that the test never has to read the job again once it is queued.
  const HANDLE started = blocking->started, release = blocking->release;
  std::string seenByFirst;
  blocking->seen = &seenByFirst;
  ASSERT_EQ(JobManager_Queue(&blocking->header), S_OK);
  // The undo may be queued only once the worker is inside the blocking job; otherwise nothing
  // would prove that it had to wait.
  ASSERT_EQ(WaitForSingleObject(started, kWaitMs), WAIT_OBJECT_0);

  // S_OK here means queued, not done: the step count is still 1 until the worker is released.
  ASSERT_EQ(Undo_OnCommand(project, kCmdEditUndo, 1), S_OK);
  EXPECT_EQ(Stored(), after) << "the undo waits for the running job";
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), 1);
  SetEvent(release);
  // Once the manager is idle, the worker has finished with both the project and seenByFirst, so
  // this thread can read them.
  JobManager_WaitIdle(FALSE);
  EXPECT_EQ(seenByFirst, after) << "the undo ran before the job queued first ended";
  EXPECT_EQ(Stored(), before) << "undo";
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), 0);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditRedo), 1);

  ASSERT_EQ(Undo_OnCommand(project, kCmdEditRedo, 1), S_OK);
  JobManager_WaitIdle(FALSE);
  EXPECT_EQ(Stored(), after) << "redo";
  CloseHandle(started);
  CloseHandle(release);
}

// The record's persisted bytes, so that two states can be compared in all the fields that are
// stored.
std::string MediaForm(QZMEDIA* media) {
  IQzMemoryBufferStream* stream = nullptr;
  EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
  EXPECT_EQ(Media_Persist(media, stream, nullptr, FALSE), S_OK);
  return StreamBytes(stream);
}

using UndoMediaTest = UndoTest;

TEST_F(UndoMediaTest, AMediaRecordUndoesAndRedoesByteForByte) {
  const std::wstring path = folder_.Path() + L"\\ramp.wav";
  ASSERT_TRUE(test_wav::WriteBytes(path, test_wav::PcmBytes(8000, 1, 800, 40)));
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
  ASSERT_EQ(project->mediaList.AddRef(media), S_OK);
  // The record is looked up by its id from here on, since an undo reads it back and the old
  // pointer need not be the listed one.
  const int32_t id = media->id;
  UndoBuffer_ClearHistory(project);
  auto current = [&] {
    QZMEDIA* listed = nullptr;
    EXPECT_EQ(project->mediaList.FindById(id, &listed), S_OK);
    // A record missing from the list gives an empty string, which cannot equal a stored form.
    return listed ? MediaForm(listed) : std::string();
  };
  const std::string before = current();

  ASSERT_EQ(UndoBegin(project, kUndoJobFreeTextOp, L"media properties"), S_OK);
  ASSERT_EQ(UndoRecordMedia(project, kUndoKindMedia, media), S_OK);
  ASSERT_EQ(media->SetComment(L"take two"), S_OK);
  ASSERT_EQ(media->SetTapeName(L"reel 7"), S_OK);
  UndoMarkModified(project);
  ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
  const std::string after = current();
  ASSERT_NE(before, after);

  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_TRUE(current() == before) << "undo";
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
  EXPECT_TRUE(current() == after) << "redo";
  // The second undo uses the step that the redo wrote, so it shows that a redo records enough to
  // be taken back.
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_TRUE(current() == before) << "undo again";
}

// A media record read back by an undo or a redo is marked changed, so that
// what is made from its values (the pool's thumbnail of a rotation taken
// back, the events' pictures) is made again.
TEST_F(UndoMediaTest, AMediaRecordReadBackIsMarkedChanged) {
  const std::wstring path = folder_.Path() + L"\\marked.wav";
  ASSERT_TRUE(test_wav::WriteBytes(path, test_wav::PcmBytes(8000, 1, 800, 40)));
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
  ASSERT_EQ(project->mediaList.AddRef(media), S_OK);
  const int32_t id = media->id;
  UndoBuffer_ClearHistory(project);
  ASSERT_EQ(UndoBegin(project, kUndoJobFreeTextOp, L"media properties"), S_OK);
  ASSERT_EQ(UndoRecordMedia(project, kUndoKindMedia, media), S_OK);
  ASSERT_EQ(media->SetTapeName(L"reel 7"), S_OK);
  UndoMarkModified(project);
  ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
  for (const UINT command : {kCmdEditUndo, kCmdEditRedo}) {
    SCOPED_TRACE(command);
    // Both bits are cleared before each command, so the check afterwards can only see what that
    // command set.
    media->flags &= ~(QZMEDIA_F_CHANGED | QZMEDIA_F_REFRESH);  // as the catch-up after the edit leaves it
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, command, 1)));
    JobManager_WaitIdle(FALSE);
    QZMEDIA* listed = nullptr;
    ASSERT_EQ(project->mediaList.FindById(id, &listed), S_OK);
    ASSERT_NE(listed, nullptr);
    // Compared with the whole pair, because a test for nonzero would pass with just one of the
    // bits set.
    EXPECT_EQ(listed->flags & (QZMEDIA_F_CHANGED | QZMEDIA_F_REFRESH), QZMEDIA_F_CHANGED | QZMEDIA_F_REFRESH);
  }
}

// An undo or a redo after the project was saved leaves it different from its
// file: the project is dirty again (closing it asks to save), as after an edit.
TEST_F(UndoMediaTest, AnUndoOrRedoAfterASaveMakesTheProjectDirty) {
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\takes\\reel.wav", &media), S_OK);
  ASSERT_EQ(project->mediaList.AddRef(media), S_OK);
  UndoBuffer_ClearHistory(project);
  ASSERT_EQ(UndoBegin(project, kUndoJobFreeTextOp, L"media properties"), S_OK);
  ASSERT_EQ(UndoRecordMedia(project, kUndoKindMedia, media), S_OK);
  ASSERT_EQ(media->SetTapeName(L"reel 7"), S_OK);
  UndoMarkModified(project);
  ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
  EXPECT_TRUE(Project_IsDirty(project)) << "the edit";
  // Undo has to come first: it creates the redo step that the second round needs.
  for (const UINT command : {kCmdEditUndo, kCmdEditRedo}) {
    SCOPED_TRACE(command);
    project->undoBuffer->modifiedFlag = 0;  // as a save leaves it
    // Confirms that clearing the flag is enough to make the project count as saved, so the later
    // dirty state comes from the command.
    ASSERT_FALSE(Project_IsDirty(project));
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, command, 1)));
    JobManager_WaitIdle(FALSE);
    EXPECT_TRUE(Project_IsDirty(project));
  }
}

}  // namespace
