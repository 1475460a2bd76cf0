/*
 * Turns error codes into text and shows them in a message box. The registered tables, the caption
 * and the box hook are shared by the process behind one lock, while detail lines and the pending
 * error are kept per thread. A caller first collects details or sets a pending error;
 * QzErrorHandler_MsgBox then takes them, builds the text and passes it to QzErrorHandler_ShowText,
 * which picks the hook or the system box.
 */
#include "kernel/qzerrorhandler.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kernel/qzprintf.h"
#include "kernel/qzthreadslot.h"
#include "kernel/qzresult.h"

namespace {

struct ErrorTable {
  HQZLANG language;
  std::vector<QZERRORTABLEENTRY> entries;
};

struct Globals {
  std::mutex lock;
  std::vector<ErrorTable> tables;
  std::wstring caption = L"Tavro";
  QZERRORBOXHOOK hook = nullptr;
  void* hookContext = nullptr;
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

// Searches the newest table first. An entry whose string is empty is passed over, so an older
// table can still supply the text; if none does, text stays unchanged.
bool FindTableText(HRESULT code, std::wstring& text) {
  Globals& g = G();
  std::lock_guard guard(g.lock);
  for (auto table = g.tables.rbegin(); table != g.tables.rend(); ++table) {
    for (const QZERRORTABLEENTRY& e : table->entries) {
      if (e.code != code) continue;
      const wchar_t* s = QzGetString(table->language, e.stringId);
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
  // No arguments are passed, so inserts such as %1 in a system message must be left as they are.
  // The system allocates the buffer, which has to go back through LocalFree.
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&message), 0,
                                nullptr);
  if (!length || !message) return false;
  text.assign(message, length);
  LocalFree(message);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  // A message of nothing but blanks and line ends counts as missing, so CodeText falls back to the
  // number.
  return !text.empty();
}

std::wstring CodeText(HRESULT code) {
  std::wstring text;
  if (FindTableText(code, text) || SystemText(code, text)) return text;
  return QzFormat(L"Error 0x%08X", static_cast<unsigned>(code));
}

// Fills the first "%s" (or "$s") of an operation text with the subject.
std::wstring FillSubject(const std::wstring& operation, const wchar_t* subject) {
  // Only one placeholder is filled, and "$s" is tried only when there is no "%s". A null subject
  // just removes the placeholder.
  for (const wchar_t* placeholder : {L"%s", L"$s"}) {
    size_t at = operation.find(placeholder);
    if (at != std::wstring::npos) {
      std::wstring filled = operation;
      filled.replace(at, 2, subject ? subject : L"");
      return filled;
    }
  }
  return operation;
}

}  // namespace

HRESULT QzErrorHandler_AddErrorTable(HQZLANG language, const QZERRORTABLEENTRY* table, int count) {
  if (!table || count <= 0) return E_INVALIDARG;
  Globals& g = G();
  std::lock_guard guard(g.lock);
  // The entries are copied, so the caller's array may go away, but the language handle is kept and
  // used by later lookups.
  g.tables.push_back({language, std::vector<QZERRORTABLEENTRY>(table, table + count)});
  return S_OK;
}

HRESULT QzErrorHandler_GetHresultString(HRESULT code, wchar_t* buffer, int capacity) {
  if (!buffer || capacity <= 0) return E_INVALIDARG;
  std::wstring text = CodeText(code);
  // The text goes in as an argument because a message may itself contain percent signs.
  return QzCchPrintF(buffer, capacity, 0, L"%s", text.c_str());
}

void QzErrorHandler_DetailsInit() { State().details.clear(); }

HRESULT QzErrorHandler_DetailsAddString(HRESULT code, const wchar_t* text) {
  if (!text) return E_INVALIDARG;
  State().details.emplace_back(code, text);
  return S_OK;
}

int QzErrorHandler_DetailsCount() { return static_cast<int>(State().details.size()); }

void QzErrorHandler_SetLastError(HRESULT code) { State().lastError = code; }

HRESULT QzErrorHandler_GetLastError() { return State().lastError; }

HRESULT QzErrorHandler_TranslateWin(DWORD win32Error) {
  // Error 5, for example, becomes 0x80070005.
  return win32Error ? HRESULT_FROM_WIN32(win32Error) : S_OK;
}

HRESULT QzErrorHandler_SetCaption(const wchar_t* caption) {
  Globals& g = G();
  std::lock_guard guard(g.lock);
  g.caption = caption ? caption : L"";
  return S_OK;
}

void QzErrorHandler_SetBoxHook(QZERRORBOXHOOK hook, void* context) {
  Globals& g = G();
  std::lock_guard guard(g.lock);
  g.hook = hook;
  g.hookContext = context;
}

int QzErrorHandler_MsgBox(HWND owner, UINT style, UINT operation, HRESULT code, const wchar_t* subject,
                          UINT flags) {
  ThreadState& state = State();
  // The pending error stands in only for S_OK; an explicit code wins and leaves the pending one in
  // place.
  if (code == S_OK && (flags & QZERRBOX_PENDING)) {
    code = state.lastError;
    state.lastError = S_OK;
  }
  // Taken before the early returns, so a cancelled operation drops its details too, and before the
  // box, whose message loop can run code on this thread that adds lines for a later box.
  auto details = std::move(state.details);
  state.details.clear();
  if (code == QZ_E_CANCELLED) return IDCANCEL;
  // An operation id is enough to go on, even with S_OK and no details.
  if (code == S_OK && details.empty() && !operation) return IDOK;

  std::wstring text;
  bool subjectShown = false;
  if (operation) {
    std::wstring op = QzGetString(nullptr, operation);
    if (!op.empty()) {
      std::wstring filled = FillSubject(op, subject);
      subjectShown = filled != op;
      text = filled;
    }
  }
  if (FAILED(code)) {
    if (!text.empty()) text += L"\r\n\r\n";
    text += CodeText(code);
  }
  if (subject && *subject && !subjectShown) {
    if (!text.empty()) text += L"\r\n\r\n";
    text += subject;
  }
  if (!details.empty()) {
    // One line end here and one before each detail leave a blank line after the text: "Failed", an
    // empty line, then the details one per line.
    if (!text.empty()) text += L"\r\n";
    for (const auto& d : details) {
      text += L"\r\n";
      text += d.second;
    }
  }
  if (!(style & MB_ICONMASK)) style |= MB_ICONERROR;
  return QzErrorHandler_ShowText(owner, nullptr, text.c_str(), style);
}

int QzErrorHandler_ShowText(HWND owner, const wchar_t* caption, const wchar_t* text, UINT style) {
  QZERRORBOXHOOK hook;
  void* context;
  std::wstring shownCaption;
  {
    Globals& g = G();
    std::lock_guard guard(g.lock);
    // Copied out so that the lock is free while the box waits for an answer; a hook that set the
    // caption would otherwise block on the lock its own thread holds.
    hook = g.hook;
    context = g.hookContext;
    shownCaption = caption ? caption : g.caption;
  }
  if (!text) text = L"";
  if (hook) return hook(context, owner, shownCaption.c_str(), text, style);
  // Owner -1: a box of a worker thread, with no owner but on top.
  if (owner == reinterpret_cast<HWND>(-1)) return MessageBoxW(nullptr, text, shownCaption.c_str(), style | MB_TOPMOST);
  return MessageBoxW(owner, text, shownCaption.c_str(), style);
}
