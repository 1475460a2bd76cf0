#include "cmake/testcrashreport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMostFrames = 24;

// "module+0xoffset", or "no module" for an address no loaded image holds
// (code of an unloaded library, or a corrupted pointer).
void PrintPlace(const char* label, DWORD64 address) {
  HMODULE module = nullptr;
  char name[MAX_PATH] = "no module";
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(address), &module) &&
      module) {
    char path[MAX_PATH] = {};
    if (GetModuleFileNameA(module, path, MAX_PATH)) {
      const char* slash = strrchr(path, '\\');
      snprintf(name, sizeof(name), "%s", slash ? slash + 1 : path);
    }
  }
  const DWORD64 base = reinterpret_cast<DWORD64>(module);
  fprintf(stderr, "  %s 0x%016llx %s+0x%llx\n", label, static_cast<unsigned long long>(address), name,
          static_cast<unsigned long long>(module ? address - base : 0));
}

bool Readable(DWORD64 address) {
  MEMORY_BASIC_INFORMATION info{};
  if (!VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof(info))) return false;
  return info.State == MEM_COMMIT && !(info.Protect & (PAGE_NOACCESS | PAGE_GUARD));
}

// The place of the context, then the return addresses as far as the stack unwinds.
void PrintStack(CONTEXT context) {
  PrintPlace("at", context.Rip);
  for (int frame = 0; frame < kMostFrames; ++frame) {
    DWORD64 base = 0;
    PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &base, nullptr);
    if (!function) {
      // No unwind data (a leaf, or code that is gone): take the return address on top of the stack.
      if (!Readable(context.Rsp)) break;
      context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
      context.Rsp += sizeof(DWORD64);
    } else {
      void* handlerData = nullptr;
      DWORD64 establisher = 0;
      RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, context.Rip, function, &context, &handlerData, &establisher, nullptr);
    }
    if (!context.Rip) break;
    PrintPlace("by", context.Rip);
  }
}

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  fprintf(stderr, "\n== unhandled exception 0x%08lx in thread %04lx during %s.%s\n", record->ExceptionCode,
          GetCurrentThreadId(), test ? test->test_suite_name() : "(no test)", test ? test->name() : "");
  if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
    static const char* const kKinds[] = {"read", "write", "?", "?", "?", "?", "?", "?", "execute"};
    const ULONG_PTR kind = record->ExceptionInformation[0];
    fprintf(stderr, "  %s access to 0x%016llx\n", kind < 9 ? kKinds[kind] : "?",
            static_cast<unsigned long long>(record->ExceptionInformation[1]));
  }
  PrintStack(*info->ContextRecord);
  fflush(stderr);
  return EXCEPTION_CONTINUE_SEARCH;
}

// The stall watch: the running test and when it started, kept by a listener
// on the test thread and read each second by the watch's thread.
constexpr DWORD kDefaultStallSeconds = 600;
constexpr UINT kStalledExitCode = 0x5747;
constexpr DWORD kWatchTickMs = 1000;

struct StallWatch {
  SRWLOCK lock = SRWLOCK_INIT;
  char test[512] = {};
  ULONGLONG startedMs = 0;
  bool running = false;
  HANDLE testThread = nullptr;
  ULONGLONG limitMs = 0;
};
StallWatch g_stallWatch;

class StallListener final : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& test) override {
    AcquireSRWLockExclusive(&g_stallWatch.lock);
    snprintf(g_stallWatch.test, sizeof(g_stallWatch.test), "%s.%s", test.test_suite_name(), test.name());
    g_stallWatch.startedMs = GetTickCount64();
    g_stallWatch.running = true;
    ReleaseSRWLockExclusive(&g_stallWatch.lock);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    AcquireSRWLockExclusive(&g_stallWatch.lock);
    g_stallWatch.running = false;
    ReleaseSRWLockExclusive(&g_stallWatch.lock);
  }
};

// Ends the program once one test has run past the limit, naming the test and
// where its thread stands, so that a hang costs the limit, not the entry's
// whole time out, and says where it hangs.
DWORD WINAPI WatchForStalls(void*) {
  for (;;) {
    Sleep(kWatchTickMs);
    AcquireSRWLockShared(&g_stallWatch.lock);
    const bool stalled = g_stallWatch.running && GetTickCount64() - g_stallWatch.startedMs > g_stallWatch.limitMs;
    ReleaseSRWLockShared(&g_stallWatch.lock);
    if (!stalled) continue;
    fprintf(stderr, "\n== %s has run for more than %llu s: taken for stalled, the program ends\n", g_stallWatch.test,
            static_cast<unsigned long long>(g_stallWatch.limitMs / 1000));
    CONTEXT context{};
    context.ContextFlags = CONTEXT_FULL;
    if (SuspendThread(g_stallWatch.testThread) != static_cast<DWORD>(-1) &&
        GetThreadContext(g_stallWatch.testThread, &context))
      PrintStack(context);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), kStalledExitCode);
  }
}

}  // namespace

void TavroTest_InstallCrashReport() { SetUnhandledExceptionFilter(&ReportCrash); }

void TavroTest_InstallStallWatch() {
  DWORD seconds = kDefaultStallSeconds;
  char text[16] = {};
  if (GetEnvironmentVariableA("TAVRO_TEST_STALL_SECONDS", text, sizeof(text)) > 0) seconds = strtoul(text, nullptr, 10);
  if (seconds == 0) return;
  g_stallWatch.limitMs = static_cast<ULONGLONG>(seconds) * 1000;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_stallWatch.testThread,
                  THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, 0);
  ::testing::UnitTest::GetInstance()->listeners().Append(new StallListener);
  if (HANDLE watch = CreateThread(nullptr, 0, &WatchForStalls, nullptr, 0, nullptr)) CloseHandle(watch);
}
