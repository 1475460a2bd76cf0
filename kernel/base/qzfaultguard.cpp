/*
 * Runs a callback inside a hand-written stack frame whose exception handler turns a processor
 * fault into a return value. QzGuard_Call enters the frame through QzGuard_Enter; on a fault the
 * dispatcher calls QzGuard_FrameHandler, which fills the fault record and redirects the thread to
 * QzGuard_Recover. That path restores the saved registers and returns 1 from QzGuard_Enter, as if
 * the callback had come back. The assembly and the handler share the frame layout, so an offset
 * changed in one must change in the other.
 */
#include "kernel/base/qzfaultguard.h"

#include <cwchar>

// The guard's frame, as QzGuard_Enter lays it out below the nonvolatile
// registers it pushes (offsets from the stack pointer of its body, which is
// the frame the dispatcher hands the handler):
//   0   the callee's home area (32 bytes)
//   32  xmm6 to xmm15 (16 bytes each)
//   192 the caller's QZGUARDFAULT (may be null)
//   200 the MXCSR, 204 the x87 control word
// The frame is 216 bytes so that the call it makes is 16-byte aligned.
namespace {
// Must equal the offset at which the assembly stores r8, the third argument.
constexpr size_t kFaultSlot = 192;
}  // namespace

extern "C" {
// Returns 0 when fn returned, 1 when the handler resumed it after a fault.
int QzGuard_Enter(QzGuardedFn fn, void* context, QZGUARDFAULT* fault);
// A label inside QzGuard_Enter, not a function to call: it expects rsp to be at the guard's frame
// already.
void QzGuard_Recover();
EXCEPTION_DISPOSITION QzGuard_FrameHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context, void* dispatch);
}

// The return address (8 bytes), eight pushes (64) and the 216 below make 288, a multiple of 16,
// which both the call and the movaps saves rely on. Each .seh_ directive must match the
// instruction before it, since the unwinder finds the frame from them. On the recovery path fninit
// drops whatever the callback left on the x87 stack and any pending exception before the control
// word is loaded, and cld restores the direction flag the ABI expects clear.
asm(R"(
  .intel_syntax noprefix
  .text
  .p2align 4
  .globl QzGuard_Enter
  .def QzGuard_Enter; .scl 2; .type 32; .endef
  .seh_proc QzGuard_Enter
QzGuard_Enter:
  .seh_handler QzGuard_FrameHandler, @except
  push rbp
  .seh_pushreg rbp
  push rbx
  .seh_pushreg rbx
  push rdi
  .seh_pushreg rdi
  push rsi
  .seh_pushreg rsi
  push r12
  .seh_pushreg r12
  push r13
  .seh_pushreg r13
  push r14
  .seh_pushreg r14
  push r15
  .seh_pushreg r15
  sub rsp, 216
  .seh_stackalloc 216
  movaps xmmword ptr [rsp+32], xmm6
  .seh_savexmm xmm6, 32
  movaps xmmword ptr [rsp+48], xmm7
  .seh_savexmm xmm7, 48
  movaps xmmword ptr [rsp+64], xmm8
  .seh_savexmm xmm8, 64
  movaps xmmword ptr [rsp+80], xmm9
  .seh_savexmm xmm9, 80
  movaps xmmword ptr [rsp+96], xmm10
  .seh_savexmm xmm10, 96
  movaps xmmword ptr [rsp+112], xmm11
  .seh_savexmm xmm11, 112
  movaps xmmword ptr [rsp+128], xmm12
  .seh_savexmm xmm12, 128
  movaps xmmword ptr [rsp+144], xmm13
  .seh_savexmm xmm13, 144
  movaps xmmword ptr [rsp+160], xmm14
  .seh_savexmm xmm14, 160
  movaps xmmword ptr [rsp+176], xmm15
  .seh_savexmm xmm15, 176
  .seh_endprologue
  mov qword ptr [rsp+192], r8
  stmxcsr dword ptr [rsp+200]
  fnstcw word ptr [rsp+204]
  mov rax, rcx
  mov rcx, rdx
  call rax
  xor eax, eax
QzGuard_Leave:
  movaps xmm6, xmmword ptr [rsp+32]
  movaps xmm7, xmmword ptr [rsp+48]
  movaps xmm8, xmmword ptr [rsp+64]
  movaps xmm9, xmmword ptr [rsp+80]
  movaps xmm10, xmmword ptr [rsp+96]
  movaps xmm11, xmmword ptr [rsp+112]
  movaps xmm12, xmmword ptr [rsp+128]
  movaps xmm13, xmmword ptr [rsp+144]
  movaps xmm14, xmmword ptr [rsp+160]
  movaps xmm15, xmmword ptr [rsp+176]
  add rsp, 216
  pop r15
  pop r14
  pop r13
  pop r12
  pop rsi
  pop rdi
  pop rbx
  pop rbp
  ret
  .globl QzGuard_Recover
QzGuard_Recover:
  cld
  fninit
  fldcw word ptr [rsp+204]
  ldmxcsr dword ptr [rsp+200]
  mov eax, 1
  jmp QzGuard_Leave
  .seh_endproc
  .att_syntax prefix
)");

EXCEPTION_DISPOSITION QzGuard_FrameHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context, void*) {
  constexpr DWORD kNotOurs = EXCEPTION_NONCONTINUABLE | EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND;
  // A noncontinuable exception cannot be resumed, and an unwind already under way must not be
  // diverted, so both go on to the next handler, as do codes that are no processor fault.
  if ((record->ExceptionFlags & kNotOurs) || !QzGuard_IsFault(record->ExceptionCode)) return ExceptionContinueSearch;
  auto* body = static_cast<unsigned char*>(frame);
  if (QZGUARDFAULT* fault = *reinterpret_cast<QZGUARDFAULT**>(body + kFaultSlot)) {
    fault->code = record->ExceptionCode;
    fault->address = record->ExceptionAddress;
    // Only these two codes carry the access kind and the data address as their first two
    // parameters; for the other faults both fields stay 0. A write through a null pointer gives
    // kind 1 and address 0.
    const bool access = record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION ||
                        record->ExceptionCode == EXCEPTION_IN_PAGE_ERROR;
    fault->accessKind = access && record->NumberParameters >= 2 ? record->ExceptionInformation[0] : 0;
    fault->dataAddress = access && record->NumberParameters >= 2 ? record->ExceptionInformation[1] : 0;
  }
  // Resume in the guard's own frame; its recovery restores the rest.
  context->Rsp = reinterpret_cast<DWORD64>(body);
  // The other registers in the context still hold the callback's values. That does no harm,
  // because QzGuard_Recover reloads the nonvolatile ones from the frame.
  context->Rip = reinterpret_cast<DWORD64>(&QzGuard_Recover);
  return ExceptionContinueExecution;
}

namespace {
// Float exceptions raised by SSE instructions with their masks cleared.
constexpr DWORD kFloatMultipleFaults = 0xC00002B4;
constexpr DWORD kFloatMultipleTraps = 0xC00002B5;
}  // namespace

// Decides by the code alone. Breakpoints, single steps and C++ exceptions reach the default and
// are left to other handlers.
bool QzGuard_IsFault(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
    case kFloatMultipleFaults:
    case kFloatMultipleTraps:
      return true;
    default:  // a stack overflow among them: its guard page is spent, so the thread cannot go on
      return false;
  }
}

HRESULT QzGuard_Call(QzGuardedFn fn, void* context, QZGUARDFAULT* fault) {
  QZGUARDFAULT met{};
  // The handler writes to the local record, so the caller's one changes only after a fault and
  // keeps its old content on S_OK.
  if (!QzGuard_Enter(fn, context, &met)) return S_OK;
  if (fault) *fault = met;
  // Sets the NT facility bit in the status: an integer division by zero, 0xC0000094, becomes
  // 0xD0000094, which still counts as a failure.
  return HRESULT_FROM_NT(met.code);
}

void QzGuard_Describe(const QZGUARDFAULT& fault, wchar_t* text, size_t count) {
  if (!text || !count) return;
  const wchar_t* name = L"a processor fault";
  switch (fault.code) {
    case EXCEPTION_ACCESS_VIOLATION: name = L"an access violation"; break;
    case EXCEPTION_IN_PAGE_ERROR: name = L"a page that could not be read in"; break;
    case EXCEPTION_INT_DIVIDE_BY_ZERO: name = L"an integer division by zero"; break;
    case EXCEPTION_INT_OVERFLOW: name = L"an integer overflow"; break;
    case EXCEPTION_ILLEGAL_INSTRUCTION: name = L"an illegal instruction"; break;
    case EXCEPTION_PRIV_INSTRUCTION: name = L"a privileged instruction"; break;
    case EXCEPTION_DATATYPE_MISALIGNMENT: name = L"a misaligned access"; break;
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: name = L"an array bound exceeded"; break;
    default:
      // The floating-point codes share one name; the number printed beside it tells them apart. A
      // code the guard does not take keeps the general name.
      if (QzGuard_IsFault(fault.code)) name = L"a floating-point exception";
      break;
  }
  const unsigned long long at = reinterpret_cast<uintptr_t>(fault.address);
  // These two faults also print the kind and the data address; the others print only the address
  // of the instruction.
  if (fault.code == EXCEPTION_ACCESS_VIOLATION || fault.code == EXCEPTION_IN_PAGE_ERROR) {
    const wchar_t* kind = fault.accessKind == 1 ? L"writing" : fault.accessKind == 8 ? L"executing" : L"reading";
    swprintf(text, count, L"%ls (0x%08lX) %ls 0x%llX at 0x%llX", name, static_cast<unsigned long>(fault.code), kind,
             static_cast<unsigned long long>(fault.dataAddress), at);
  } else {
    swprintf(text, count, L"%ls (0x%08lX) at 0x%llX", name, static_cast<unsigned long>(fault.code), at);
  }
}
