// The script job's completion with and without a scripting host, and the
// metadata text that publishing builds from the project summary.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "kernel/ui/qzerrorbox.h"
#include "kernel/tests/fakeerrorbox.h"
#include "kernel/fileio/qzsummary.h"
#include "shell/jobs/job.h"
#include "shell/app/notifywindow.h"
#include "shell/files/render/publishmetadata.h"
#include "shell/jobs/scriptjob.h"

namespace {

struct ScriptRun {
  std::wstring path, arguments;
  int runs = 0;
};
ScriptRun g_run;

struct FakeRunner final : IScriptFileRunner {
  HRESULT Run(const wchar_t* path, const wchar_t* arguments) override {
    g_run.path = path;
    g_run.arguments = arguments;
    ++g_run.runs;
    return S_FALSE;
  }
} g_fakeRunner;

// A script job as the queue makes it, without the worker.
Job* MakeJob(const wchar_t* path, const wchar_t* arguments) {
  const size_t size = sizeof(Job) + (kJobSubjectPathLength + std::wcslen(arguments) + 1) * sizeof(wchar_t);
  Job* job = Job_Alloc(size);
  if (!job) return nullptr;
  job->flags |= JOB_F_SUBJECTPATH;
  std::wcscpy(Job_SubjectPath(job), path);
  std::wcscpy(Job_Data<wchar_t>(job), arguments);
  return job;
}

class ScriptJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_run = ScriptRun{};
    previous = ScriptJob_InstallRunner(nullptr);
    QzErrorHandler_DetailsInit();
    QzErrorHandler_InstallBox(&errorBox);
  }
  void TearDown() override {
    QzErrorHandler_InstallBox(nullptr);
    ScriptJob_InstallRunner(previous);
    QzErrorHandler_DetailsInit();
  }
  std::wstring box;  // the last error box's text
  FakeErrorBox errorBox{[this](HWND, const wchar_t*, const wchar_t* text, UINT) {
    box = text;
    return IDOK;
  }};
  IScriptFileRunner* previous = nullptr;
};

// Cancelled, not run, no scripting host, and run through the host.
TEST_F(ScriptJobTest, CompletionRunsTheScriptOnlyWhenItMayAndCan) {
  struct Case {
    bool cancelled, run, host;
    HRESULT result;
    int runs;
  };
  const Case cases[] = {{true, true, true, kScriptCancelled, 0},
                        {false, false, true, S_OK, 0},
                        {false, true, false, E_NOTIMPL, 0},
                        {false, true, true, S_FALSE, 1}};
  const wchar_t path[] = L"C:\\scripts\\r\u00e9gl\u00e9 \u4e2d.js";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cancelled " << c.cancelled << " run " << c.run << " host " << c.host);
    g_run = ScriptRun{};
    ScriptJob_InstallRunner(c.host ? &g_fakeRunner : nullptr);
    Job* job = MakeJob(path, L"-x 1");
    ASSERT_NE(job, nullptr);
    if (c.cancelled) job->flags |= JOB_F_CANCELLED;
    EXPECT_EQ(ScriptJob_Done(job, c.run), c.result);
    EXPECT_EQ(g_run.runs, c.runs);
    if (c.runs) {
      EXPECT_EQ(g_run.path, path);
      EXPECT_EQ(g_run.arguments, L"-x 1");
    }
    Job_Free(job);
  }
}

// Without a scripting host a script run at once fails and says why; an empty
// path or one too long for the job is refused before anything is queued.
TEST_F(ScriptJobTest, WithoutAScriptingHostScriptsSayWhatTheyWaitFor) {
  EXPECT_EQ(ScriptJob_RunNow(L"a.js", nullptr), E_NOTIMPL);
  QzErrorHandler_MsgBox(nullptr, MB_ICONWARNING, 0, E_NOTIMPL, nullptr, 0);
  EXPECT_NE(box.find(L"scripting host"), std::wstring::npos);
  ScriptJob_InstallRunner(&g_fakeRunner);
  EXPECT_EQ(ScriptJob_RunNow(L"a.js", nullptr), S_FALSE);
  EXPECT_EQ(g_run.arguments, L"");
  EXPECT_EQ(ScriptJob_RunNow(L"", L""), E_INVALIDARG);
  EXPECT_EQ(FileCommand_QueueScript(nullptr, L"", nullptr), E_INVALIDARG);
  EXPECT_EQ(FileCommand_QueueScript(nullptr, std::wstring(kJobSubjectPathLength, L'x').c_str(), nullptr), E_INVALIDARG);
}

// Lines only for the values present, in the fixed order, cut at the capacity.
TEST(PublishMetadata, LinesForTheSummaryValuesPresent) {
  HQZSUMMARY summary = nullptr;
  ASSERT_EQ(QzSummary_Create(&summary), S_OK);
  wchar_t text[kPublishMetadataCapacity];
  ASSERT_EQ(Publish_BuildMetadataText(summary, text, kPublishMetadataCapacity), S_OK);
  EXPECT_STREQ(text, L"");
  QzSummary_SetItem(summary, QzSummaryCode("ICOP"), L"(c) 2026");
  QzSummary_SetItem(summary, QzSummaryCode("INAM"), L"Sommerfilm \u00e9t\u00e9");
  QzSummary_SetItem(summary, QzSummaryCode("IENG"), L"Mix room");
  ASSERT_EQ(Publish_BuildMetadataText(summary, text, kPublishMetadataCapacity), S_OK);
  EXPECT_STREQ(text, L"Title=Sommerfilm \u00e9t\u00e9\r\nEngineer=Mix room\r\nCopyright=(c) 2026\r\n");
  QzSummary_SetItem(summary, QzSummaryCode("IART"), std::wstring(2000, L'a').c_str());
  ASSERT_EQ(Publish_BuildMetadataText(summary, text, kPublishMetadataCapacity), S_OK);
  EXPECT_EQ(std::wcslen(text), static_cast<size_t>(kPublishMetadataCapacity - 1));
  EXPECT_EQ(std::wstring(text).find(L"Artist=aaa"), std::wcslen(L"Title=Sommerfilm \u00e9t\u00e9\r\n"));
  EXPECT_EQ(Publish_BuildMetadataText(summary, nullptr, 10), E_INVALIDARG);
  QzSummary_Destroy(summary);
}

}  // namespace
