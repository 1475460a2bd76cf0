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
// The slot is an atomic pointer: installing and calling may run on different
// threads, and an installed implementation must outlive its installation.
#pragma once

#include <atomic>

template <class Interface, class Quiet>
class QzService {
 public:
  constexpr QzService() = default;
  QzService(const QzService&) = delete;
  QzService& operator=(const QzService&) = delete;

  // Installs `service` (null takes the installed one back) and returns the
  // one it replaces, so a test can put it back.
  Interface* Install(Interface* service) { return slot_.exchange(service, std::memory_order_acq_rel); }
  // Takes `service` back only if it is still the installed one.
  void TakeBack(Interface* service) {
    slot_.compare_exchange_strong(service, nullptr, std::memory_order_acq_rel);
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
