// "AsyncPreroll": the thread that runs the disk read-ahead's passes off the
// mixer's thread. The mixer posts a pass and goes on at once; a pass posted
// while an earlier one still waits replaces it (only the newest position
// matters). Sync returns once every pass posted before it has run or been
// replaced. The pass itself is the caller's routine.
#pragma once

#include <windows.h>

#include <cstdint>

struct PrerollPass {
  const void* what;  // what the routine reads ahead
  int64_t position;
  double speed;
};
using PrerollPassRoutine = void (*)(void* context, const PrerollPass& pass);

class PrerollThread {
 public:
  // E_OUTOFMEMORY, or the failure to start the thread.
  static HRESULT Create(PrerollPassRoutine routine, void* context, PrerollThread** out);
  // Runs the pass that waits, then ends the thread.
  ~PrerollThread();
  PrerollThread(const PrerollThread&) = delete;
  PrerollThread& operator=(const PrerollThread&) = delete;

  // Never waits for a pass: only for the moment the thread takes one.
  void Post(const PrerollPass& pass);
  void Sync();
  // Passes run and passes replaced before they ran.
  int32_t PassesRun() const;
  int32_t PassesReplaced() const;

 private:
  PrerollThread(PrerollPassRoutine routine, void* context);
  static DWORD WINAPI ThreadProc(void* param);

  PrerollPassRoutine routine_;
  void* context_;
  HANDLE thread_ = nullptr;
  mutable SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE wake_ = CONDITION_VARIABLE_INIT;  // a pass or the end waits
  CONDITION_VARIABLE idle_ = CONDITION_VARIABLE_INIT;  // nothing waits and nothing runs
  PrerollPass pending_{};
  bool havePending_ = false;
  bool running_ = false;
  bool quit_ = false;
  int32_t passesRun_ = 0;
  int32_t passesReplaced_ = 0;
};
