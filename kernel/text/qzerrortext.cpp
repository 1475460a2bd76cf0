/*
 * Finds a text for an HRESULT and keeps the calling thread's error details. Registered tables are
 * shared by all threads under one lock, while detail lines and the last error live in a per-thread
 * slot and need none. A code's text is sought in the tables, newest first, then in the system's
 * messages, and is finally made from the number.
 */
#include "kernel/text/qzerrortext.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kernel/text/qzprintf.h"
#include "kernel/base/qzthreadslot.h"
#include "kernel/vocabulary/results.h"

namespace {

// The language handle is used at each lookup, so it must stay open while the table is registered;
// null means the language current at that moment.
struct ErrorTable {
  HQZLANG language;
  const QZERRORTABLEENTRY* source;  // the registered table, which RemoveErrorTable names
  // A copy, so lookups do not read the caller's array again.
  std::vector<QZERRORTABLEENTRY> entries;
};

struct Globals {
  std::mutex lock;
  std::vector<ErrorTable> tables;
};

Globals& G() {
  static Globals g;
  return g;
}

struct ThreadState {
  std::vector<std::pair<HRESULT, std::wstring>> details;
  HRESULT lastError = S_OK;
};

ThreadState& State() {
  static QzThreadSlot<ThreadState> slot;
  static ThreadState fallback;  // only when the system is out of slots or memory
  ThreadState* state = slot.Get();
  return state ? *state : fallback;
}

bool FindTableText(HRESULT code, std::wstring& text) {
  Globals& g = G();
  std::lock_guard guard(g.lock);
  // Walks backwards so that the table added last wins.
  for (auto table = g.tables.rbegin(); table != g.tables.rend(); ++table) {
    for (const QZERRORTABLEENTRY& e : table->entries) {
      if (e.code != code) continue;
      const wchar_t* s = QzGetString(table->language, e.stringId);
      // An entry whose string is missing or empty does not end the search; an older table may
      // still have a text.
      if (*s) {
        text = s;
        return true;
      }
    }
  }
  return false;
}

bool SystemText(HRESULT code, std::wstring& text) {
  wchar_t* message = nullptr;
  // The system allocates the buffer, hence the pointer to a pointer and the LocalFree below.
  // Inserts are ignored because no arguments are passed for them.
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&message), 0,
                                nullptr);
  if (!length || !message) return false;
  text.assign(message, length);
  LocalFree(message);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  // A message of nothing but blanks and line ends counts as none, so the caller goes on to the
  // numeric text.
  return !text.empty();
}

}  // namespace

HRESULT QzErrorHandler_AddErrorTable(HQZLANG language, const QZERRORTABLEENTRY* table, int count) {
  if (!table || count <= 0) return E_INVALIDARG;
  Globals& g = G();
  std::lock_guard guard(g.lock);
  g.tables.push_back({language, table, std::vector<QZERRORTABLEENTRY>(table, table + count)});
  return S_OK;
}

HRESULT QzErrorHandler_RemoveErrorTable(const QZERRORTABLEENTRY* table) {
  if (!table) return E_INVALIDARG;
  Globals& g = G();
  std::lock_guard guard(g.lock);
  const size_t before = g.tables.size();
  // The address identifies a registration, so a table added twice is removed twice over by one
  // call, and the next call returns S_FALSE.
  std::erase_if(g.tables, [table](const ErrorTable& t) { return t.source == table; });
  return g.tables.size() < before ? S_OK : S_FALSE;
}

HRESULT QzErrorHandler_GetHresultString(HRESULT code, wchar_t* buffer, int capacity) {
  if (!buffer || capacity <= 0) return E_INVALIDARG;
  std::wstring text = QzErrorHandler_CodeText(code);
  // The text goes in as an argument, so a percent sign in it is not read as a format.
  return QzCchPrintF(buffer, capacity, 0, L"%s", text.c_str());
}

std::wstring QzErrorHandler_CodeText(HRESULT code) {
  std::wstring text;
  if (FindTableText(code, text) || SystemText(code, text)) return text;
  return QzFormat(L"Error 0x%08X", static_cast<unsigned>(code));
}

void QzErrorHandler_DetailsInit() { State().details.clear(); }

HRESULT QzErrorHandler_DetailsAddString(HRESULT code, const wchar_t* text) {
  if (!text) return E_INVALIDARG;
  State().details.emplace_back(code, text);
  return S_OK;
}

int QzErrorHandler_DetailsCount() { return static_cast<int>(State().details.size()); }

std::vector<std::wstring> QzErrorHandler_DetailsTake() {
  // Takes the whole list and leaves the slot empty, so a second take returns no lines. The codes
  // are dropped here.
  auto details = std::move(State().details);
  State().details.clear();
  std::vector<std::wstring> lines;
  lines.reserve(details.size());
  for (auto& d : details) lines.push_back(std::move(d.second));
  return lines;
}

std::vector<QzErrorDetail> QzErrorHandler_DetailsTakeWithCodes() {
  auto details = std::move(State().details);
  State().details.clear();
  std::vector<QzErrorDetail> lines;
  lines.reserve(details.size());
  for (auto& d : details) lines.push_back({d.first, std::move(d.second)});
  return lines;
}

void QzErrorHandler_SetLastError(HRESULT code) { State().lastError = code; }

HRESULT QzErrorHandler_GetLastError() { return State().lastError; }

HRESULT QzErrorHandler_TranslateWin(DWORD win32Error) {
  // Error 5 becomes 0x80070005. A value with the top bit set, such as an HRESULT, passes through
  // unchanged.
  return win32Error ? HRESULT_FROM_WIN32(win32Error) : S_OK;
}
