// The transport suspended around a change of the mixer configuration, when
// it is doing anything, and resumed with the change's outcome.
#pragma once

#include <windows.h>

#include "model/services/transport.h"
#include "kernel/transport/qztransportsuspend.h"

class TransportSuspension {
 public:
  explicit TransportSuspension(bool allowed = true)
      : suspended_(allowed && TransportClient_IsAnyActive() && Transport_SuspendEx() == S_OK) {}
  ~TransportSuspension() { Resume(S_OK); }
  TransportSuspension(const TransportSuspension&) = delete;
  TransportSuspension& operator=(const TransportSuspension&) = delete;
  void Resume(HRESULT outcome) {
    if (!suspended_) return;
    suspended_ = false;
    Transport_ResumeEx(FAILED(outcome) ? TRUE : FALSE);
  }

 private:
  bool suspended_;
};
