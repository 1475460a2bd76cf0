// Hears when a modal window of the program is up and its loop runs, with the
// window (tests drive it from there as a user would). A window that offers
// this keeps one replacement slot, `QzService<IQzWindowWatcher<W>>`, behind an
// `..._InstallWatcher` that returns the watcher it replaces; the program
// installs none, so without one nobody hears.
#pragma once

#include <functional>
#include <utility>

template <class Window>
struct IQzWindowWatcher {
  virtual void Shown(Window window) = 0;

 protected:
  ~IQzWindowWatcher() = default;
};

// A watcher that calls a function (what a test writes as a lambda).
template <class Window>
class QzWindowWatcherCall final : public IQzWindowWatcher<Window> {
 public:
  explicit QzWindowWatcherCall(std::function<void(Window)> call) : call_(std::move(call)) {}
  void Shown(Window window) override {
    if (call_) call_(window);
  }

 private:
  std::function<void(Window)> call_;
};
