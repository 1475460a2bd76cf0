// The drive library's jobs: an erase or a burn that works on a thread of its
// own once started and is polled for its status. The program's loops
// (discjobloop.h) relay each status into a progress object and abort the job
// on a confirmed Cancel.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

enum : int32_t {
  kDiscJobPreparing = 0,
  kDiscJobLeadIn = 1,
  kDiscJobTracks = 2,
  kDiscJobLeadOut = 3,
  kDiscJobClosing = 4,
  kDiscJobNoNews = 6,  // nothing changed since the last poll
  kDiscJobFinished = 7,
};

// What a job says at a poll (the caller zeroes it).
struct DiscJobStatus {
  int32_t state;
  int32_t step;  // within the state; only compared with the previous poll's
  uint32_t position;
  uint32_t total;
  uint64_t bufferPosition;
  uint64_t bufferTotal;
  uint32_t unused[2];
  HRESULT result;  // the job's outcome, in kDiscJobFinished
};
static_assert(offsetof(DiscJobStatus, bufferPosition) == 16 && offsetof(DiscJobStatus, result) == 40);

struct IQzCDJob {
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;  // the last one aborts the work and waits for its end
  virtual HRESULT STDMETHODCALLTYPE Start() = 0;
  // S_OK with the status, or kDiscJobNoNews in it when nothing changed.
  virtual HRESULT STDMETHODCALLTYPE GetStatus(DiscJobStatus* status) = 0;
  virtual HRESULT STDMETHODCALLTYPE Abort() = 0;

 protected:
  ~IQzCDJob() = default;
};

// What a job's work tells its job while it runs (on the job's thread).
class DiscJobReport {
 public:
  virtual void Set(int32_t state, int32_t step, uint32_t position, uint32_t total) = 0;
  virtual void SetBuffer(uint64_t position, uint64_t total) = 0;
  // True once the job was aborted: the work stops and leaves the disc as it was.
  virtual bool Aborted() const = 0;

 protected:
  ~DiscJobReport() = default;
};

// A job whose work is `work` (run on the job's thread, its result the job's).
class DiscJobWork {
 public:
  virtual ~DiscJobWork() = default;
  virtual HRESULT Run(DiscJobReport& report) = 0;
};
// Takes the work; null when no job can be made (the work is freed).
IQzCDJob* DiscJob_Create(DiscJobWork* work);

// The erase job of an image recorder: the disc's files are removed one by
// one and the disc marked blank.
IQzCDJob* ImageEraseJob_Create(const std::wstring& folder);
