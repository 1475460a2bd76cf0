#include "cmake/testcrashreport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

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
  CONTEXT context = *info->ContextRecord;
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
  fflush(stderr);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void TavroTest_InstallCrashReport() { SetUnhandledExceptionFilter(&ReportCrash); }
