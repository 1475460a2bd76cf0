// The job loops: a job's statuses reach the progress object (the step text
// and ranges once per state and step, the positions at each news), a
// confirmed Cancel aborts the job, and the loop's result is the job's.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "disc/drivelib/discjobloop.h"
#include "kernel/vocabulary/results.h"

namespace {

// A job that answers its polls from a script (then "nothing new").
class ScriptedJob final : public IQzCDJob {
 public:
  explicit ScriptedJob(std::vector<DiscJobStatus> script) : script_(std::move(script)) {}
  // The job lives on the test's stack, so the counts are constants and Release never deletes
  // anything.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // The comma records the attempt before the result is returned, so started becomes true even when
  // startResult is a failure.
  HRESULT STDMETHODCALLTYPE Start() override { return started = true, startResult; }
  // Hands out one scripted status per call and then reports no news forever, always with S_OK. A
  // script therefore needs a state 7 entry, or a cancel that ends the loop, or a loop waiting for
  // the job's end would never return.
  HRESULT STDMETHODCALLTYPE GetStatus(DiscJobStatus* status) override {
    *status = DiscJobStatus{};
    status->state = kDiscJobNoNews;
    if (next_ < script_.size()) *status = script_[next_++];
    ++polls;
    return S_OK;
  }
  // Only notes the call; the remaining script is still played, which lets the erase test watch
  // what happens after an abort.
  HRESULT STDMETHODCALLTYPE Abort() override { return aborted = true, S_OK; }
  bool started = false, aborted = false;
  HRESULT startResult = S_OK;
  int polls = 0;

 private:
  std::vector<DiscJobStatus> script_;
  size_t next_ = 0;
};

// Writes what it is told into a log; cancels (as a confirmed Cancel does)
// once a position reaches `cancelAt`.
class LoggingProgress final : public IQZCDIProgressEx {
 public:
  // The default is a position that no script reaches, so such a progress object never cancels.
  explicit LoggingProgress(uint32_t cancelAt = UINT32_MAX) : cancelAt_(cancelAt) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Begin() override { return finished_ = false, S_OK; }
  HRESULT STDMETHODCALLTYPE SetText(const wchar_t* text) override {
    // Each call appends one entry closed by a bar, so comparing a single string checks the calls,
    // their values and their order together.
    return log += L"text " + std::wstring(text) + L"|", S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetRange(uint32_t total, uint32_t) override {
    return log += L"range " + std::to_wstring(total) + L"|", S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPos(uint32_t position, uint32_t) override {
    // Kept for CheckCancel, which compares the latest position with cancelAt_.
    position_ = position;
    return log += L"pos " + std::to_wstring(position) + L"|", S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetBufferRange(uint32_t total, uint32_t) override {
    // Buffer calls are logged too. No expected log holds one, so a burn loop that made such a call
    // would fail the comparison.
    return log += L"buffer range " + std::to_wstring(total) + L"|", S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetBufferPos(uint32_t position, uint32_t) override {
    return log += L"buffer " + std::to_wstring(position) + L"|", S_OK;
  }
  HRESULT STDMETHODCALLTYPE CheckCancel() override { return position_ >= cancelAt_ ? QZ_E_CANCELLED : S_OK; }
  HRESULT STDMETHODCALLTYPE GetState(HRESULT* result) override {
    if (result) *result = result_;
    // Returns 0 once SetDone has been called and 1 until then; the stored result is handed out
    // through the pointer, which may be null.
    return finished_ ? 0 : 1;
  }
  HRESULT STDMETHODCALLTYPE SetDone(HRESULT result) override { return result_ = result, finished_ = true, S_OK; }
  std::wstring log;

 private:
  uint32_t cancelAt_;
  uint32_t position_ = 0;
  bool finished_ = false;
  HRESULT result_ = S_OK;
};

DiscJobStatus Status(int32_t state, int32_t step, uint32_t position, uint32_t total, HRESULT result = S_OK) {
  DiscJobStatus s{};
  s.state = state, s.step = step, s.position = position, s.total = total, s.result = result;
  return s;
}

// Takes the expected wording from DiscJob_StepText itself, so the cases check when a text is shown
// and not how it reads.
std::wstring Step(int32_t state, bool test) { return std::wstring(L"text ") + DiscJob_StepText(state, test) + L"|"; }

TEST(DiscBurnLoop, StatusesReachTheProgressAndACancelAbortsTheJob) {
  const DiscJobStatus none = Status(kDiscJobNoNews, 0, 0, 0);
  // Each expected log opens with this text because the loop shows it before any status arrives.
  // The first case has it twice, as its script also starts with a state 0 status.
  const std::wstring preparing = Step(kDiscJobPreparing, false);
  struct Case {
    const char* name;
    std::vector<DiscJobStatus> script;
    bool testWrite;
    uint32_t cancelAt;
    HRESULT result;
    // In the first case, 10 of 100 logs text, range and position, 20 logs only its position, and
    // step 1 logs text and range again. The successful end then moves 30 up to the last total,
    // 200. A position already at its total is not repeated (second case), and a failed end adds
    // nothing (third case).
    std::wstring log;
    // True only for the cancel case: position 10 is below 40 and the loop goes on, position 40
    // triggers the abort, and the scripted 60 and the successful end never reach the log.
    bool aborted;
  } cases[] = {
      // A job that ends between two looks shows its last step's end.
      {"the text and range once a state and step, the positions at each news",
       {Status(0, 0, 0, 1), none, Status(2, 0, 10, 100), Status(2, 0, 20, 100), Status(2, 1, 30, 200),
        Status(7, 0, 0, 0, S_OK)},
       false, UINT32_MAX, S_OK,
       preparing + preparing + L"range 1|pos 0|" + Step(2, false) + L"range 100|pos 10|pos 20|" + Step(2, false) +
           L"range 200|pos 30|pos 200|",
       false},
      {"a test write's texts",
       {Status(1, 0, 5, 50), Status(4, 0, 50, 50), Status(7, 0, 0, 0, S_OK)}, true, UINT32_MAX, S_OK,
       preparing + Step(1, true) + L"range 50|pos 5|" + Step(4, true) + L"range 50|pos 50|", false},
      {"the job's failure is the result",
       {Status(2, 0, 10, 100), Status(7, 0, 0, 0, QZ_E_WRITEFAILED)}, false, UINT32_MAX, QZ_E_WRITEFAILED,
       preparing + Step(2, false) + L"range 100|pos 10|", false},
      {"a cancel aborts the job and ends the loop before the job's end",
       {Status(2, 0, 10, 100), Status(2, 0, 40, 100), Status(2, 0, 60, 100), Status(7, 0, 0, 0, S_OK)}, false, 40,
       QZ_E_CANCELLED, preparing + Step(2, false) + L"range 100|pos 10|pos 40|", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedJob job(c.script);
    LoggingProgress progress(c.cancelAt);
    DiscBurnOptions options;
    options.testWrite = c.testWrite;
    EXPECT_EQ(DiscBurn_RunJob(&job, &progress, options), c.result);
    EXPECT_TRUE(job.started);
    EXPECT_EQ(job.aborted, c.aborted);
    EXPECT_EQ(progress.log, c.log);
  }
}

TEST(DiscBurnLoop, AJobThatDoesNotStartEndsTheLoopWithItsFailure) {
  ScriptedJob job({});
  job.startResult = E_OUTOFMEMORY;
  LoggingProgress progress;
  EXPECT_EQ(DiscBurn_RunJob(&job, &progress, DiscBurnOptions{}), E_OUTOFMEMORY);
  // The failed start must come back at once, without a single GetStatus call.
  EXPECT_EQ(job.polls, 0);
}

// The erase loop polls on after a cancel until the job itself has ended; the
// job's own result is not the loop's.
TEST(DiscEraseLoop, ACancelWaitsForTheJobsEnd) {
  // The cancel comes at position 2, yet position 3 and the end are still fetched, which makes four
  // polls.
  ScriptedJob job({Status(2, 0, 1, 4), Status(2, 0, 2, 4), Status(2, 0, 3, 4), Status(7, 0, 0, 0, QZ_E_WRITEFAILED)});
  LoggingProgress progress(2);
  EXPECT_EQ(DiscErase_RunModal(&job, &progress), QZ_E_CANCELLED);
  EXPECT_TRUE(job.aborted);
  EXPECT_EQ(job.polls, 4) << "the loop ends with the job";
  // Starts as S_OK, so the cancel code can only have come from the loop's own SetDone call.
  HRESULT stored = S_OK;
  EXPECT_EQ(progress.GetState(&stored), 0);
  EXPECT_EQ(stored, QZ_E_CANCELLED);

  ScriptedJob failing({Status(7, 0, 0, 0, QZ_E_WRITEFAILED)});
  LoggingProgress quiet;
  // Without a cancel the loop returns S_OK even though the job ended with a write failure, so a
  // caller cannot learn of that failure from this return value.
  EXPECT_EQ(DiscErase_RunModal(&failing, &quiet), S_OK);
}

}  // namespace
