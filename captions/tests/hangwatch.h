// A watch on the reads of damaged input: a thread of its own looks at the
// processor time the reading thread has spent on the current read, and when
// it passes the limit (a read that hangs never returns to say so) prints
// what was being read and ends the process, so that the failure names its
// seed. Processor time, not the clock, so that a loaded machine does not
// make a slow read of a healthy parser look like a hang.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class HangWatch {
 public:
  explicit HangWatch(double limitSeconds) : limit_(static_cast<uint64_t>(limitSeconds * 1e7)) {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &reader_, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    watcher_ = std::thread([this] { Watch(); });
  }
  ~HangWatch() {
    stop_ = true;
    watcher_.join();
    CloseHandle(reader_);
  }
  HangWatch(const HangWatch&) = delete;
  HangWatch& operator=(const HangWatch&) = delete;

  // A read starts: `what` names it (the seed and the file).
  void Start(const std::string& what) {
    std::lock_guard<std::mutex> hold(lock_);
    what_ = what;
    startTicks_ = Ticks();
    watching_ = true;
  }
  // The read returned: the processor time it took, in seconds.
  double Stop() {
    std::lock_guard<std::mutex> hold(lock_);
    watching_ = false;
    const double spent = static_cast<double>(Ticks() - startTicks_) * 1e-7;
    if (spent > longest_) longest_ = spent, longestWhat_ = what_;
    return spent;
  }
  double Longest() const { return longest_; }
  const std::string& LongestWhat() const { return longestWhat_; }

 private:
  uint64_t Ticks() const {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(reader_, &created, &exited, &kernel, &user)) return 0;
    const auto join = [](const FILETIME& t) { return static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
    return join(kernel) + join(user);
  }
  void Watch() {
    while (!stop_) {
      Sleep(50);
      std::lock_guard<std::mutex> hold(lock_);
      if (watching_ && Ticks() - startTicks_ > limit_) {
        std::fprintf(stderr, "HANG: %s took more than %.1f s of processor time\n", what_.c_str(),
                     static_cast<double>(limit_) * 1e-7);
        std::fflush(stderr);
        std::_Exit(3);
      }
    }
  }

  const uint64_t limit_;
  HANDLE reader_ = nullptr;
  std::thread watcher_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::string what_, longestWhat_;
  uint64_t startTicks_ = 0;
  bool watching_ = false;
  double longest_ = 0;
};
