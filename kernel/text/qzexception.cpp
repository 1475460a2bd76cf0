/*
 * Turns an exception record into one line of text in the caller's buffer: code, address, module
 * with offset, and thread, followed by the details of an access violation if there is room.
 */
#include "kernel/text/qzexception.h"

#include <cstdio>

// The id written is that of the calling thread, so call this on the thread that raised the
// exception for it to match threadName.
int QzErrorHandler_FormatException(const EXCEPTION_POINTERS* pointers, const char* threadName, char* buffer,
                                   int bytes) {
  if (!buffer || bytes <= 0) return 0;
  buffer[0] = 0;
  if (!pointers || !pointers->ExceptionRecord) return 0;
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  char module[MAX_PATH] = "?";
  HMODULE base = nullptr;
  // Finds the module whose code holds the address, without taking a reference, so there is nothing
  // to release. If none does, the name stays "?", base stays null and the offset equals the full
  // address.
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCSTR>(record->ExceptionAddress), &base)) {
    char path[MAX_PATH];
    if (GetModuleFileNameA(base, path, MAX_PATH)) {
      const char* name = path;
      for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
      snprintf(module, sizeof(module), "%s", name);
    }
  }
  const auto offset = reinterpret_cast<UINT_PTR>(record->ExceptionAddress) - reinterpret_cast<UINT_PTR>(base);
  int n = snprintf(buffer, static_cast<size_t>(bytes), "Exception 0x%08lX at %p (%s+0x%llX) in thread '%s' (%lu)",
                   static_cast<unsigned long>(record->ExceptionCode), record->ExceptionAddress, module,
                   static_cast<unsigned long long>(offset), threadName ? threadName : "",
                   static_cast<unsigned long>(GetCurrentThreadId()));
  if (n < 0) n = 0;
  // snprintf returns the length the whole text would have had. With 32 bytes and a text of 70, 31
  // characters were written and no room is left for more.
  if (n >= bytes) return bytes - 1;
  if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
    // The first parameter is the kind of access, 0 for a read and 8 for an execution; the second
    // is the address touched.
    const char* kind = record->ExceptionInformation[0] == 0 ? "reading" : record->ExceptionInformation[0] == 8 ? "executing" : "writing";
    int m = snprintf(buffer + n, static_cast<size_t>(bytes - n), "; access violation %s %p", kind,
                     reinterpret_cast<void*>(record->ExceptionInformation[1]));
    if (m > 0) n = n + m >= bytes ? bytes - 1 : n + m;
  }
  return n;
}
