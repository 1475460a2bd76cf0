// The fault guard: a call into code we do not own (a plug-in, a driver)
// that faults in the processor (an access violation, a division by zero, an
// illegal instruction) comes back to its caller with the fault's code
// instead of ending the program.
//
// The guard is a frame of its own on the stack with a handler in the x64
// unwind tables: the system's dispatcher reaches it only after the frames
// below it (the plug-in's own handlers) have declined the fault, so a fault
// a plug-in handles itself stays its own. The handler resumes at the guard's
// frame with the registers the guard saved at its start (the nonvolatile
// integer and XMM registers, the MXCSR and the x87 control word), so the
// frames between the guard and the fault are abandoned: no destructor of
// theirs runs, and what they held (memory, locks) is lost. A caller marks
// the plug-in as failed and calls it no more. Guards nest (the innermost one
// takes the fault); a fault outside every guard, and any exception that is
// not a processor fault (a C++ throw among them), passes by untouched.
#pragma once

#include <windows.h>

#include <cstdint>
#include <type_traits>

// What a guarded call that faulted met.
struct QZGUARDFAULT {
  DWORD code;              // the exception code (EXCEPTION_ACCESS_VIOLATION, ...)
  const void* address;     // the instruction that faulted
  ULONG_PTR accessKind;    // an access violation's kind: 0 read, 1 write, 8 execute
  ULONG_PTR dataAddress;   // an access violation's address
};

using QzGuardedFn = void (*)(void* context);

// Calls fn(context) under the guard. S_OK when it returned; when it faulted,
// HRESULT_FROM_NT of the fault's code (an access violation gives
// 0xD0000005) and the fault described in `fault` (may be null). A C++
// exception fn lets out passes through the guard to the caller.
HRESULT QzGuard_Call(QzGuardedFn fn, void* context, QZGUARDFAULT* fault);

// Whether a code is one of the processor faults the guard takes.
bool QzGuard_IsFault(DWORD code);

// The fault's name for a log line ("an access violation writing 0x0 at
// 0x7FF612340000"), cut to `count` characters with its terminator.
void QzGuard_Describe(const QZGUARDFAULT& fault, wchar_t* text, size_t count);

// A call of any callable under the guard.
template <typename Call>
HRESULT QzGuard_Run(Call&& call, QZGUARDFAULT* fault) {
  auto thunk = [](void* context) { (*static_cast<std::remove_reference_t<Call>*>(context))(); };
  return QzGuard_Call(thunk, &call, fault);
}

// A call into a plug-in, guarded against both what it throws and its faults:
// S_OK when it returned, E_UNEXPECTED when it threw (the exception is gone
// when this returns; `fault->code` is 0) or faulted (`fault` describes it).
template <typename Call>
HRESULT QzGuard_Try(Call&& call, QZGUARDFAULT* fault) {
  QZGUARDFAULT met{};
  bool threw = false;
  const HRESULT hr = QzGuard_Run(
      [&] {
        try {
          call();
        } catch (...) {
          threw = true;
        }
      },
      &met);
  if (fault) *fault = met;
  return threw || FAILED(hr) ? E_UNEXPECTED : S_OK;
}
