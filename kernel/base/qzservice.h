// The one way a lower layer reaches code above it: an installed service.
// A seam is an interface (a struct of pure virtual calls) plus one slot of
// this kind. Start-up (shell/programservices.cpp) or a test fixture installs
// the implementation; without one the slot answers with the interface's quiet
// null implementation, a class beside the slot whose comment says what it
// answers. Callers never test for null: `slot->Call()` always has an object.
//
//   struct QuietTransport final : IModelTransport { ... };   // FALSE, 0, ...
//   QzService<IModelTransport, QuietTransport> g_transport;
//   BOOL TransportClient_IsPlaying() { return g_transport->IsPlaying(); }
//
// A slot declared without a quiet class is a replacement: while something is
// installed it answers in place of the program's own code (a fake that
// answers a dialog for the user); with none installed the program's own
// code runs, so there is nothing quiet to answer:
//
//   QzService<INameSlotAnswers> g_answers;
//   if (INameSlotAnswers* answers = g_answers.Installed()) return answers->Answer(slot);
//
// The slot is an atomic pointer: installing and calling may run on different
// threads, and an installed implementation must outlive its installation.
#pragma once

#include <atomic>

template <class Interface, class Quiet = void>
class QzService {
 public:
  // Built at compile time: a slot is empty (and its quiet object made) before
  // any static constructor of the program can install into it.
  consteval QzService() {}
  QzService(const QzService&) = delete;
  QzService& operator=(const QzService&) = delete;

  // Installs `service` (null takes the installed one back) and returns the
  // one it replaces, so a test can put it back.
  Interface* Install(Interface* service) { return slot_.exchange(service, std::memory_order_acq_rel); }
  // Takes `service` back only if it is still the installed one.
  void TakeBack(Interface* service) {
    slot_.compare_exchange_strong(service, nullptr, std::memory_order_acq_rel);
  }
  // Installs `service` only into an empty slot; false when another is installed.
  bool InstallIfEmpty(Interface* service) {
    Interface* none = nullptr;
    return slot_.compare_exchange_strong(none, service, std::memory_order_acq_rel);
  }
  // The installed implementation, or null.
  Interface* Installed() const { return slot_.load(std::memory_order_acquire); }
  // The installed implementation, or the quiet one.
  Interface& Get() {
    Interface* service = Installed();
    return service ? *service : quiet_;
  }
  Interface* operator->() { return &Get(); }

 private:
  std::atomic<Interface*> slot_{nullptr};
  Quiet quiet_;
};

template <class Interface>
class QzService<Interface, void> {
 public:
  consteval QzService() {}
  QzService(const QzService&) = delete;
  QzService& operator=(const QzService&) = delete;

  Interface* Install(Interface* service) { return slot_.exchange(service, std::memory_order_acq_rel); }
  void TakeBack(Interface* service) {
    slot_.compare_exchange_strong(service, nullptr, std::memory_order_acq_rel);
  }
  bool InstallIfEmpty(Interface* service) {
    Interface* none = nullptr;
    return slot_.compare_exchange_strong(none, service, std::memory_order_acq_rel);
  }
  Interface* Installed() const { return slot_.load(std::memory_order_acquire); }
  // Whether something is installed, and the installed one (callers test first).
  explicit operator bool() const { return Installed() != nullptr; }
  Interface* operator->() const { return Installed(); }

 private:
  std::atomic<Interface*> slot_{nullptr};
};
