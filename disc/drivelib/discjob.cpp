/*
 * Runs a DiscJobWork on a thread of its own behind the IQzCDJob interface. The work reports
 * through DiscJobReport, which the job itself implements, into a single status record that
 * GetStatus reads under the same lock. Cancelling goes the other way through a flag the work has
 * to poll. Start begins the thread, and the last Release aborts it and waits. Erasing an image
 * disc is one such work.
 */
#include "disc/drivelib/discjob.h"

#include <process.h>

#include <iterator>
#include <memory>
#include <new>

#include "disc/drivelib/cdafile.h"
#include "disc/drivelib/imagerecorder.h"
#include "kernel/vocabulary/results.h"

namespace {

class ThreadJob final : public IQzCDJob, private DiscJobReport {
 public:
  explicit ThreadJob(DiscJobWork* work) : work_(work) { InitializeCriticalSection(&lock_); }
  // The thread holds a bare pointer to this object and no reference, so the wait is what keeps the
  // object alive until Run has returned. The last Release can therefore block, and made from the
  // work's own thread it would wait for itself.
  ~ThreadJob() {
    Abort();
    if (thread_) {
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
    }
    DeleteCriticalSection(&lock_);
  }

  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&count_);
    if (!left) delete this;
    return static_cast<ULONG>(left);
  }
  // The handle is kept until destruction, so a job starts once only, even after its work has
  // finished.
  HRESULT STDMETHODCALLTYPE Start() override {
    if (thread_) return E_UNEXPECTED;
    thread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Main, this, 0, nullptr));
    return thread_ ? S_OK : E_OUTOFMEMORY;
  }
  // Hands out each news once. Two reports between polls leave only the later one, and a poll with
  // nothing new gets kDiscJobNoNews. The finished state is also given once, so the caller must
  // remember it.
  HRESULT STDMETHODCALLTYPE GetStatus(DiscJobStatus* status) override {
    if (!status) return E_POINTER;
    EnterCriticalSection(&lock_);
    if (changed_) {
      *status = status_;
      changed_ = false;
    } else {
      *status = DiscJobStatus{};
      status->state = kDiscJobNoNews;
    }
    LeaveCriticalSection(&lock_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Abort() override {
    InterlockedExchange(&aborted_, 1);
    return S_OK;
  }

 private:
  static unsigned __stdcall Main(void* context) {
    auto* job = static_cast<ThreadJob*>(context);
    const HRESULT result = job->work_->Run(*job);
    EnterCriticalSection(&job->lock_);
    job->status_.state = kDiscJobFinished;
    job->status_.result = result;
    job->changed_ = true;
    LeaveCriticalSection(&job->lock_);
    return 0;
  }
  void Set(int32_t state, int32_t step, uint32_t position, uint32_t total) override {
    EnterCriticalSection(&lock_);
    status_.state = state, status_.step = step, status_.position = position, status_.total = total;
    changed_ = true;
    LeaveCriticalSection(&lock_);
  }
  void SetBuffer(uint64_t position, uint64_t total) override {
    EnterCriticalSection(&lock_);
    status_.bufferPosition = position, status_.bufferTotal = total;
    changed_ = true;
    LeaveCriticalSection(&lock_);
  }
  // Exchanging 0 for 0 changes nothing and serves as an atomic read; the cast is there because the
  // method is const.
  bool Aborted() const override { return InterlockedCompareExchange(const_cast<LONG*>(&aborted_), 0, 0) != 0; }

  // Starts at 1, the reference of whoever created the job.
  LONG count_ = 1;
  LONG aborted_ = 0;
  std::unique_ptr<DiscJobWork> work_;
  HANDLE thread_ = nullptr;
  CRITICAL_SECTION lock_;
  DiscJobStatus status_{};
  bool changed_ = false;
};

// Erasing an image recorder's disc: each file of its image is one step.
class EraseWork final : public DiscJobWork {
 public:
  explicit EraseWork(std::wstring folder) : folder_(std::move(folder)) {}
  HRESULT Run(DiscJobReport& report) override {
    const wchar_t* files[] = {kImageRecorderBin, kImageRecorderCue, kImageRecorderToc, kImageRecorderIso};
    // Four files and one closing step make 5, so the bar is full only after the state is written.
    const uint32_t total = static_cast<uint32_t>(std::size(files)) + 1;
    report.Set(kDiscJobPreparing, 0, 0, total);
    for (uint32_t i = 0; i < std::size(files); ++i) {
      if (report.Aborted()) return QZ_E_CANCELLED;
      DeleteFileW(ImageRecorder_DiscFile(folder_, files[i]).c_str());
      report.Set(kDiscJobTracks, 0, i + 1, total);
    }
    CdaFile_RemoveDiscFiles(folder_);
    // The disc is marked blank after its files were dealt with; a cancelled erase returns earlier
    // and leaves the state untouched.
    ImageRecorderState state = ImageRecorder_ReadState(folder_);
    state.blank = true;
    const HRESULT hr = ImageRecorder_WriteState(folder_, state);
    report.Set(kDiscJobClosing, 0, total, total);
    return hr;
  }

 private:
  std::wstring folder_;
};

}  // namespace

// Takes ownership of the work in every case: the job deletes it at its end, or it is deleted here
// when no job can be made.
IQzCDJob* DiscJob_Create(DiscJobWork* work) {
  if (!work) return nullptr;
  auto* job = new (std::nothrow) ThreadJob(work);
  if (!job) delete work;
  return job;
}

IQzCDJob* ImageEraseJob_Create(const std::wstring& folder) {
  return DiscJob_Create(new (std::nothrow) EraseWork(folder));
}
