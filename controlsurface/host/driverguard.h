// The guard around every call into a driver's code (its sink, its pages, the
// ports it hands the program): a driver that throws is answered as a failure
// of the call, and the caller is told so it can log the driver.
#pragma once

#include <windows.h>

template <class Call>
HRESULT DriverGuard_Call(Call&& call, bool* threw = nullptr) {
  try {
    return call();
  } catch (...) {
    if (threw) *threw = true;
    return E_UNEXPECTED;
  }
}
