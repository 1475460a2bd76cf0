// The render engine's crash-report lines, captured for the length of a scope.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "video/enginecrashnotes.h"

namespace video_test {

// The lines are static and shared by all instances, and each constructor clears them, so scopes
// should not be nested: an inner one would wipe what the outer one had captured.
class CapturedNotes final : IVideoCrashNotes {
 public:
  CapturedNotes() {
    Lines().clear();
    previous_ = VideoEngine_InstallCrashNotes(this);
  }
  ~CapturedNotes() { VideoEngine_InstallCrashNotes(previous_); }
  // Returns a copy made under the lock. The list itself is not emptied, so a second call gives the
  // same lines again.
  std::vector<std::wstring> Take() {
    std::lock_guard<std::mutex> hold(Mutex());
    return Lines();
  }
  int Count(const std::wstring& text) {
    int n = 0;
    for (const std::wstring& line : Take()) n += line == text;
    return n;
  }

 private:
  static std::vector<std::wstring>& Lines() {
    static std::vector<std::wstring> lines;
    return lines;
  }
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  void Add(const wchar_t* text) override {
    std::lock_guard<std::mutex> hold(Mutex());
    Lines().push_back(text);
  }
  IVideoCrashNotes* previous_;
};

}  // namespace video_test
