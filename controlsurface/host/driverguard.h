// The guard around every call into a driver's code (its sink, its pages, the
// ports it hands the program): a driver that throws, or that faults in the
// processor (an access violation, a division by zero), is answered as a
// failure of the call, and the caller is told so it can log the driver. A
// driver that faulted was left mid-call (what it held is lost): its caller
// calls it no more.
#pragma once

#include <windows.h>

#include "kernel/base/qzfaultguard.h"

// E_UNEXPECTED when the call threw or faulted (`*threw` set for both);
// `fault->code` is the fault's code, 0 when the call did not fault.
template <class Call>
HRESULT DriverGuard_Call(Call&& call, bool* threw = nullptr, QZGUARDFAULT* fault = nullptr) {
  HRESULT result = E_UNEXPECTED;
  bool thrown = false;
  QZGUARDFAULT met{};
  const HRESULT guarded = QzGuard_Run(
      [&] {
        try {
          result = call();
        } catch (...) {
          thrown = true;
        }
      },
      &met);
  if (fault) *fault = met;
  if (FAILED(guarded) || thrown) {
    if (threw) *threw = true;
    return E_UNEXPECTED;
  }
  return result;
}
