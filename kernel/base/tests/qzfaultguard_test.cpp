// The fault guard: processor faults inside a guarded call come back as their
// codes with the caller's registers whole; guards nest; C++ exceptions and
// faults outside every guard pass by.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "kernel/base/qzfaultguard.h"

namespace {

// Volatile, so the division by it has to happen at run time instead of being folded or dropped by
// the compiler.
volatile int g_guardTestZero = 0;
volatile int g_guardTestSink = 0;

// The pointer itself is volatile, not the int it points to: its value must be loaded at run time,
// so the compiler can't recognise a store through null and put something else in its place.
int* volatile g_guardTestNull = nullptr;

// Kept out of line so that direct calls, inside a nested guard or outside every guard, still fault
// in a function of their own.
__attribute__((noinline)) void WriteNull(void*) { *g_guardTestNull = 1; }
// The lowest 64 KB of a Windows process are never mapped, so this read faults. The address is not
// zero, so a reported 0x10 can't be mistaken for a record that was left cleared.
void ReadHigh(void*) { g_guardTestSink = *reinterpret_cast<volatile int*>(uintptr_t{0x10}); }
void DivideByZero(void*) { g_guardTestSink = 7 / g_guardTestZero; }
// On x86 the built-in emits ud2, which the processor refuses as an illegal instruction.
void IllegalInstruction(void*) { __builtin_trap(); }
// The fault comes from fetching code at address 0, not from reading data. The access kind is
// therefore 8 (execute), and the faulting instruction's own address is null too.
void CallNull(void*) {
  void (*volatile nothing)() = nullptr;
  nothing();
}
// Adds instead of setting, so a guard that ran its function twice would leave 2.
void Returns(void* ran) { *static_cast<int*>(ran) += 1; }

// One fault and the record it must leave. The access kind is the one Windows reports: 0 for a
// read, 1 for a write, 8 for an execute. For other codes the last two fields are filler and are
// not compared.
struct FaultCase {
  const char* name;
  QzGuardedFn fn;
  DWORD code;
  ULONG_PTR accessKind;  // for access violations
  ULONG_PTR dataAddress;
};

TEST(QzFaultGuard, EachFaultComesBackAsItsCode) {
  const FaultCase cases[] = {
      {"write through null", &WriteNull, EXCEPTION_ACCESS_VIOLATION, 1, 0},
      {"read of a low address", &ReadHigh, EXCEPTION_ACCESS_VIOLATION, 0, 0x10},
      {"call through null", &CallNull, EXCEPTION_ACCESS_VIOLATION, 8, 0},
      {"integer division by zero", &DivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 0},
      {"illegal instruction", &IllegalInstruction, EXCEPTION_ILLEGAL_INSTRUCTION, 0, 0},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    QZGUARDFAULT fault{};
    // The result and the record carry the code in different forms: HRESULT_FROM_NT sets bit
    // 0x10000000, so 0xC0000005 is returned as 0xD0000005 while fault.code keeps 0xC0000005.
    EXPECT_EQ(QzGuard_Call(c.fn, nullptr, &fault), HRESULT_FROM_NT(c.code));
    EXPECT_EQ(fault.code, c.code);
    EXPECT_TRUE(QzGuard_IsFault(fault.code));
    if (c.code == EXCEPTION_ACCESS_VIOLATION) {
      EXPECT_EQ(fault.accessKind, c.accessKind);
      EXPECT_EQ(fault.dataAddress, c.dataAddress);
    }
    if (c.fn != &CallNull) EXPECT_NE(fault.address, nullptr);  // a call through null faults at 0
    // The same thread guards again after the fault, and a null record is allowed.
    EXPECT_EQ(QzGuard_Call(c.fn, nullptr, nullptr), HRESULT_FROM_NT(c.code));
  }
}

TEST(QzFaultGuard, ACallThatReturnsIsSOkAndRanOnce) {
  int ran = 0;
  QZGUARDFAULT fault{};
  EXPECT_EQ(QzGuard_Call(&Returns, &ran, &fault), S_OK);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(fault.code, 0u);
  // QzGuard_Run takes any callable, here a lambda with captures; 1 + 10 = 11 shows that it ran
  // once.
  EXPECT_EQ(QzGuard_Run([&] { ran += 10; }, nullptr), S_OK);
  EXPECT_EQ(ran, 11);
}

// In the "both fault" case WriteNull ends just the inner call. The outer lambda goes on, sets
// `after`, and its division then ends the outer call with the other code, so the two results can't
// be confused.
TEST(QzFaultGuard, GuardsNestAndTheInnermostTakesTheFault) {
  struct Case {
    const char* name;
    bool innerFaults;
    bool outerFaultsAfter;
    HRESULT inner;
    HRESULT outer;
  };
  const HRESULT av = HRESULT_FROM_NT(EXCEPTION_ACCESS_VIOLATION);
  const HRESULT div = HRESULT_FROM_NT(EXCEPTION_INT_DIVIDE_BY_ZERO);
  const Case cases[] = {
      {"inner faults, outer goes on", true, false, av, S_OK},
      {"inner returns, outer faults after it", false, true, S_OK, div},
      {"both fault", true, true, av, div},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // E_FAIL is none of the expected results, so an inner guard that never delivered one would
    // show.
    HRESULT inner = E_FAIL;
    bool after = false;
    const HRESULT outer = QzGuard_Run(
        [&] {
          inner = QzGuard_Run([&] { if (c.innerFaults) WriteNull(nullptr); }, nullptr);
          after = true;
          if (c.outerFaultsAfter) DivideByZero(nullptr);
        },
        nullptr);
    EXPECT_EQ(inner, c.inner);
    EXPECT_TRUE(after);
    EXPECT_EQ(outer, c.outer);
  }
}

TEST(QzFaultGuard, ACppExceptionPassesThroughToTheCaller) {
  bool caught = false;
  try {
    // The throw leaves QzGuard_Run itself, so there is no result to compare; reaching the handler
    // below is the proof.
    QzGuard_Run([] { throw std::runtime_error("the plug-in's own"); }, nullptr);
  } catch (const std::runtime_error&) {
    caught = true;
  }
  EXPECT_TRUE(caught);
  // A throw caught inside the guarded call stays there.
  EXPECT_EQ(QzGuard_Run(
                [] {
                  try {
                    throw 5;
                  } catch (int) {
                  }
                },
                nullptr),
            S_OK);
}

TEST(QzFaultGuard, ManyFaultsInARowAndOnOtherThreads) {
  // ASSERT stops at the first bad round and prints its number. State left behind by one fault
  // would show in a later round.
  for (int round = 0; round < 500; ++round)
    ASSERT_EQ(QzGuard_Call(&WriteNull, nullptr, nullptr), HRESULT_FROM_NT(EXCEPTION_ACCESS_VIOLATION)) << round;
  HRESULT results[4] = {};
  std::thread threads[4];
  for (int t = 0; t < 4; ++t)
    threads[t] = std::thread([&results, t] {
      // Each thread writes its own element and the main thread reads after the joins, so no lock
      // is needed. Results are gathered with OR: equal codes leave the code unchanged, and a bit
      // foreign to it would stay visible.
      for (int round = 0; round < 50; ++round) results[t] |= QzGuard_Call(&DivideByZero, nullptr, nullptr);
    });
  for (std::thread& t : threads) t.join();
  for (HRESULT hr : results) EXPECT_EQ(hr, HRESULT_FROM_NT(EXCEPTION_INT_DIVIDE_BY_ZERO));
}

TEST(QzFaultGuard, DescribesTheFault) {
  struct Case {
    QZGUARDFAULT fault;
    const wchar_t* starts;
  };
  const Case cases[] = {
      {{EXCEPTION_ACCESS_VIOLATION, nullptr, 1, 0}, L"an access violation (0xC0000005) writing 0x0 at 0x0"},
      {{EXCEPTION_INT_DIVIDE_BY_ZERO, nullptr, 0, 0}, L"an integer division by zero (0xC0000094) at 0x0"},
      {{EXCEPTION_ILLEGAL_INSTRUCTION, nullptr, 0, 0}, L"an illegal instruction (0xC000001D)"},
  };
  for (const Case& c : cases) {
    wchar_t text[160] = L"";
    QzGuard_Describe(c.fault, text, 160);
    // rfind with position 0 can match at the start only, so this is a prefix test, and wording
    // after the expected text may vary.
    EXPECT_EQ(std::wstring(text).rfind(c.starts, 0), 0u) << std::string(text, text + wcslen(text));
  }
  wchar_t small[8] = L"";
  // Room for 8 characters holds 7 and the terminator: the longer text must be cut, not overrun the
  // buffer or come back empty.
  QzGuard_Describe(cases[0].fault, small, 8);
  EXPECT_EQ(wcslen(small), 7u);
}

}  // namespace

// The registers a caller keeps across the guarded call, set to known values
// before it and read after it, while the guarded call spoils every one of
// them (and the MXCSR and x87 control word) before it faults.
extern "C" {
// Gives the assembly below an unmangled name to call. The arguments arrive in rcx, rdx and r8,
// which the assembly fills with the function, a null context and a null record.
HRESULT GuardTest_Call(QzGuardedFn fn, void* context, QZGUARDFAULT* fault) {
  return QzGuard_Call(fn, context, fault);
}
// Leaves through its store to address 0, so its `add rsp` and `ret` never run. The guard must
// therefore restore the stack pointer as well, and clear the direction flag that `std` has set.
void GuardTest_SpoilAndFault(void*);
// out: rbx rbp rsi rdi r12 r13 r14 r15, xmm6..xmm15 (low halves), the
// result, the MXCSR and x87 control word before and after.
void GuardTest_CallKeeping(uint64_t* out);
}

asm(R"(
  .intel_syntax noprefix
  .text
  .globl GuardTest_SpoilAndFault
GuardTest_SpoilAndFault:
  mov rax, 0x5A5A5A5A5A5A5A5A
  mov rbx, rax
  mov rbp, rax
  mov rsi, rax
  mov rdi, rax
  mov r12, rax
  mov r13, rax
  mov r14, rax
  mov r15, rax
  movq xmm6, rax
  movq xmm7, rax
  movq xmm8, rax
  movq xmm9, rax
  movq xmm10, rax
  movq xmm11, rax
  movq xmm12, rax
  movq xmm13, rax
  movq xmm14, rax
  movq xmm15, rax
  sub rsp, 8
  mov dword ptr [rsp], 0x7F80
  ldmxcsr dword ptr [rsp]
  mov word ptr [rsp+4], 0x0C7F
  fldcw word ptr [rsp+4]
  std
  mov qword ptr [0], rax
  add rsp, 8
  ret

  .globl GuardTest_CallKeeping
GuardTest_CallKeeping:
  push rbx
  push rbp
  push rsi
  push rdi
  push r12
  push r13
  push r14
  push r15
  sub rsp, 216
  mov qword ptr [rsp+32], rcx
  movaps xmmword ptr [rsp+48], xmm6
  movaps xmmword ptr [rsp+64], xmm7
  movaps xmmword ptr [rsp+80], xmm8
  movaps xmmword ptr [rsp+96], xmm9
  movaps xmmword ptr [rsp+112], xmm10
  movaps xmmword ptr [rsp+128], xmm11
  movaps xmmword ptr [rsp+144], xmm12
  movaps xmmword ptr [rsp+160], xmm13
  movaps xmmword ptr [rsp+176], xmm14
  movaps xmmword ptr [rsp+192], xmm15
  stmxcsr dword ptr [rcx+152]
  fnstcw word ptr [rcx+160]
  mov rbx, 0x1001
  mov rbp, 0x1002
  mov rsi, 0x1003
  mov rdi, 0x1004
  mov r12, 0x1005
  mov r13, 0x1006
  mov r14, 0x1007
  mov r15, 0x1008
  mov rax, 0x2006
  movq xmm6, rax
  inc rax
  movq xmm7, rax
  inc rax
  movq xmm8, rax
  inc rax
  movq xmm9, rax
  inc rax
  movq xmm10, rax
  inc rax
  movq xmm11, rax
  inc rax
  movq xmm12, rax
  inc rax
  movq xmm13, rax
  inc rax
  movq xmm14, rax
  inc rax
  movq xmm15, rax
  lea rcx, [rip+GuardTest_SpoilAndFault]
  xor edx, edx
  xor r8d, r8d
  call GuardTest_Call
  mov rcx, qword ptr [rsp+32]
  mov qword ptr [rcx], rbx
  mov qword ptr [rcx+8], rbp
  mov qword ptr [rcx+16], rsi
  mov qword ptr [rcx+24], rdi
  mov qword ptr [rcx+32], r12
  mov qword ptr [rcx+40], r13
  mov qword ptr [rcx+48], r14
  mov qword ptr [rcx+56], r15
  movq qword ptr [rcx+64], xmm6
  movq qword ptr [rcx+72], xmm7
  movq qword ptr [rcx+80], xmm8
  movq qword ptr [rcx+88], xmm9
  movq qword ptr [rcx+96], xmm10
  movq qword ptr [rcx+104], xmm11
  movq qword ptr [rcx+112], xmm12
  movq qword ptr [rcx+120], xmm13
  movq qword ptr [rcx+128], xmm14
  movq qword ptr [rcx+136], xmm15
  mov dword ptr [rcx+144], eax
  stmxcsr dword ptr [rcx+156]
  fnstcw word ptr [rcx+162]
  pushfq
  pop rax
  mov qword ptr [rcx+168], rax
  movaps xmm6, xmmword ptr [rsp+48]
  movaps xmm7, xmmword ptr [rsp+64]
  movaps xmm8, xmmword ptr [rsp+80]
  movaps xmm9, xmmword ptr [rsp+96]
  movaps xmm10, xmmword ptr [rsp+112]
  movaps xmm11, xmmword ptr [rsp+128]
  movaps xmm12, xmmword ptr [rsp+144]
  movaps xmm13, xmmword ptr [rsp+160]
  movaps xmm14, xmmword ptr [rsp+176]
  movaps xmm15, xmmword ptr [rsp+192]
  add rsp, 216
  pop r15
  pop r14
  pop r13
  pop r12
  pop rdi
  pop rsi
  pop rbp
  pop rbx
  ret
  .att_syntax prefix
)");

namespace {

TEST(QzFaultGuard, TheCallersRegistersAreWholeAfterAFault) {
  // Indexes are the assembly's byte offsets divided by 8: 0 to 7 general registers, 8 to 17 xmm6
  // to xmm15, 18 the result (144 / 8), 19 the MXCSR pair, 20 the x87 pair, 21 the flags. A new
  // field needs a larger array here.
  uint64_t out[22] = {};
  GuardTest_CallKeeping(out);
  const char* names[] = {"rbx", "rbp", "rsi", "rdi", "r12", "r13", "r14", "r15"};
  for (int r = 0; r < 8; ++r) EXPECT_EQ(out[r], 0x1001u + r) << names[r];
  // The assembly counts up from 0x2006 by one per register, so xmm15 must hold 0x2006 + 9 =
  // 0x200F.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(out[8 + x], 0x2006u + x) << "xmm" << (6 + x);
  // Just the 32 bits of eax were stored in this slot, hence the narrowing before the comparison.
  EXPECT_EQ(HRESULT(uint32_t(out[18])), HRESULT_FROM_NT(EXCEPTION_ACCESS_VIOLATION));
  // The value before the call is at byte 152 and the one after it at 156: two 32-bit halves of one
  // slot.
  const uint32_t* words = reinterpret_cast<const uint32_t*>(&out[19]);
  EXPECT_EQ(words[1], words[0]) << "MXCSR";
  // Same scheme with 16-bit words, at bytes 160 and 162.
  const uint16_t* control = reinterpret_cast<const uint16_t*>(&out[20]);
  EXPECT_EQ(control[1], control[0]) << "x87 control word";
  // Bit 0x400 is the direction flag. The Windows x64 calling convention wants it clear on return;
  // left set, string instructions in the caller would run backwards through memory.
  EXPECT_EQ(out[21] & 0x400u, 0u) << "direction flag";
}

// Run only as the child of the test below: a fault outside every guard
// (after a guarded call has come and gone) ends the process as ever.
TEST(QzFaultGuard, DISABLED_ChildFaultsOutsideEveryGuard) {
  // Without this an error box could hold the child open until the parent's wait runs out.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  // Null removes a top-level filter set earlier in the process, so the system's default handling
  // ends it.
  SetUnhandledExceptionFilter(nullptr);
  QzGuard_Call(&WriteNull, nullptr, nullptr);
  WriteNull(nullptr);
  // Reached only if the unguarded write returned; exit code 0 then fails the parent's comparison.
  ExitProcess(0);
}

TEST(QzFaultGuard, AFaultOutsideEveryGuardEndsTheProcess) {
  wchar_t self[MAX_PATH] = L"";
  ASSERT_NE(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  // The path is quoted because it may contain spaces. Both switches are needed: the filter picks
  // the one test, and googletest skips DISABLED_ names unless told to run them. The string must be
  // writable, as CreateProcessW may modify its command line.
  std::wstring command = L"\"" + std::wstring(self) +
                         L"\" --gtest_also_run_disabled_tests "
                         L"--gtest_filter=QzFaultGuard.DISABLED_ChildFaultsOutsideEveryGuard";
  STARTUPINFOW start{sizeof(start)};
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &child));
  ASSERT_EQ(WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  // An unhandled exception's code becomes the exit code, so this is the raw 0xC0000005, without
  // the bit that HRESULT_FROM_NT adds.
  EXPECT_EQ(code, DWORD(EXCEPTION_ACCESS_VIOLATION));
}

}  // namespace
