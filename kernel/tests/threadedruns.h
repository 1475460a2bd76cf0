// Work run on threads of its own at once, as the engine's readers and render
// threads run: each job on its own thread, all waited for.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace kerneltest {

// Runs `job(i)` for i in [0, count), each on a thread of its own, and waits
// for them all; false when a thread could not be started (its job not run).
inline bool RunOnThreads(size_t count, const std::function<void(size_t)>& job) {
  struct Start {
    const std::function<void(size_t)>* job;
    size_t index;
  };
  std::vector<Start> starts(count);
  std::vector<HANDLE> threads;
  bool all = true;
  for (size_t i = 0; i < count; ++i) {
    starts[i] = Start{&job, i};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* arg) -> DWORD {
          const auto* start = static_cast<const Start*>(arg);
          (*start->job)(start->index);
          return 0;
        },
        &starts[i], 0, nullptr);
    if (thread) threads.push_back(thread);
    else all = false;
  }
  for (HANDLE thread : threads) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  return all;
}

}  // namespace kerneltest
