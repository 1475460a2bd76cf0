// What the media records need of the job manager: background jobs whose work
// runs on the job thread and whose end runs on the GUI thread, their
// progress and their cancel. The shell implements it; start-up installs it.
#pragma once

#include <windows.h>

// `work` runs on the job thread; `done` runs once on the GUI thread with the
// work's result (QZ_E_CANCELLED when the job was discarded) and frees `context`.
typedef HRESULT (*MediaJobWork)(void* context);
typedef void (*MediaJobDone)(void* context, HRESULT result);
// The job's title for the progress display, while it runs and after it failed.
typedef void (*MediaJobTitle)(void* context, HRESULT result, wchar_t* text, int capacity);

struct IMediaJobs {
  // On failure nothing was queued and `done` is not called.
  virtual HRESULT Queue(MediaJobWork work, MediaJobDone done, MediaJobTitle title, void* context) = 0;
  // The running job's percentage.
  virtual void SetJobValue(int percent) = 0;
  // TRUE when no job runs or the running one was cancelled.
  virtual BOOL IsCurrentCancelled() = 0;

 protected:
  ~IMediaJobs() = default;
};

void MediaServices_SetJobs(IMediaJobs* service);
IMediaJobs* MediaServices_GetJobs();

// Queues through the installed service. Without one the work and its end run
// at once on the calling thread (the answer is then S_FALSE).
HRESULT MediaJobs_Queue(MediaJobWork work, MediaJobDone done, MediaJobTitle title, void* context);
void MediaJobs_SetValue(int percent);
// FALSE while a job runs on the calling thread without a service.
BOOL MediaJobs_IsCancelled();

// Who is told of a file a job's end wrote (a peak file, an audio proxy), on
// the GUI thread. The shell's Explorer reads the folder again; without one
// nobody is told.
struct IMediaWrittenFiles {
  virtual void FileWritten(const wchar_t* path) = 0;

 protected:
  ~IMediaWrittenFiles() = default;
};

void MediaServices_SetWrittenFiles(IMediaWrittenFiles* service);
void MediaJobs_TellWritten(const wchar_t* path);
