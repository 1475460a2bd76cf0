// The log lines the program writes to its debug output while a DebugLines
// lives (a vectored handler sees the debug-print exceptions first and lets
// them go on). GUI or any thread; one catcher at a time.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#ifndef DBG_PRINTEXCEPTION_WIDE_C
#define DBG_PRINTEXCEPTION_WIDE_C 0x4001000AL
#endif

class DebugLines {
 public:
  DebugLines() : handler_(AddVectoredExceptionHandler(1, &Catch)) { lines_ = &seen_; }
  ~DebugLines() {
    RemoveVectoredExceptionHandler(handler_);
    lines_ = nullptr;
  }
  DebugLines(const DebugLines&) = delete;
  DebugLines& operator=(const DebugLines&) = delete;
  // True when a line since the last Clear held the text (a line can come as
  // wide and as narrow text).
  bool Heard(const std::string& text) const {
    for (const std::string& line : seen_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  void Clear() { seen_.clear(); }

 private:
  static LONG CALLBACK Catch(EXCEPTION_POINTERS* e) {
    const EXCEPTION_RECORD* r = e->ExceptionRecord;
    if (!lines_ || r->NumberParameters < 2 || !r->ExceptionInformation[1]) return EXCEPTION_CONTINUE_SEARCH;
    if (r->ExceptionCode == DBG_PRINTEXCEPTION_C) {
      lines_->emplace_back(reinterpret_cast<const char*>(r->ExceptionInformation[1]));
    } else if (r->ExceptionCode == DBG_PRINTEXCEPTION_WIDE_C) {
      const std::wstring wide(reinterpret_cast<const wchar_t*>(r->ExceptionInformation[1]));
      lines_->emplace_back(wide.begin(), wide.end());
    }
    return EXCEPTION_CONTINUE_SEARCH;
  }
  static inline std::vector<std::string>* lines_ = nullptr;
  std::vector<std::string> seen_;
  PVOID handler_;
};
