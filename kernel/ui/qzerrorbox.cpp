/*
 * Composes the text of an error box and shows it through a replaceable box service.
 * QzErrorHandler_MsgBox gathers the parts and passes them to QzErrorHandler_ShowText, which picks
 * the caption and calls the box. The caption is shared state behind a lock.
 */
#include "kernel/ui/qzerrorbox.h"

#include <cwchar>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/base/qzservice.h"
#include "kernel/vocabulary/results.h"

namespace {

struct BoxGlobals {
  std::mutex lock;
  std::wstring caption = L"Tavro";
};

// Without an installed box: the system message box.
struct SystemErrorBox final : IQzErrorBox {
  int Show(HWND owner, const wchar_t* caption, const wchar_t* text, UINT style) override {
    // Owner -1: a box of a worker thread, with no owner but on top.
    if (owner == reinterpret_cast<HWND>(-1)) return MessageBoxW(nullptr, text, caption, style | MB_TOPMOST);
    return MessageBoxW(owner, text, caption, style);
  }
};
QzService<IQzErrorBox, SystemErrorBox> g_box;

BoxGlobals& G() {
  static BoxGlobals g;
  return g;
}

// Fills the first "%s" (or "$s") of an operation text with the subject.
std::wstring FillSubject(const std::wstring& operation, const wchar_t* subject) {
  // Looks through the whole text for "%s" before trying "$s". A null subject leaves nothing in the
  // placeholder's place.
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

// Fills the first "%08X" of an operation text with the code in eight
// upper-case hexadecimal digits.
std::wstring FillCode(const std::wstring& operation, HRESULT code) {
  constexpr wchar_t kCodePlaceholder[] = L"%08X";
  const size_t at = operation.find(kCodePlaceholder);
  if (at == std::wstring::npos) return operation;
  wchar_t digits[9] = {};
  swprintf(digits, 9, L"%08X", static_cast<unsigned>(code));
  std::wstring filled = operation;
  // The array's size counts the terminator, so 5 - 1 = 4 characters are replaced: 0x80070005 puts
  // "80070005" there.
  filled.replace(at, std::size(kCodePlaceholder) - 1, digits);
  return filled;
}

}  // namespace

HRESULT QzErrorHandler_SetCaption(const wchar_t* caption) {
  BoxGlobals& g = G();
  std::lock_guard guard(g.lock);
  g.caption = caption ? caption : L"";
  return S_OK;
}

void QzErrorHandler_GetCaption(wchar_t* buffer, int chars) {
  if (!buffer || chars <= 0) return;
  BoxGlobals& g = G();
  std::lock_guard guard(g.lock);
  lstrcpynW(buffer, g.caption.c_str(), chars);
}

IQzErrorBox* QzErrorHandler_InstallBox(IQzErrorBox* box) { return g_box.Install(box); }

IQzErrorBox* QzErrorHandler_InstalledBox() { return g_box.Installed(); }

int QzErrorHandler_MsgBox(HWND owner, UINT style, UINT operation, HRESULT code, const wchar_t* subject,
                          UINT flags) {
  if (code == S_OK && (flags & QZERRBOX_PENDING)) {
    code = QzErrorHandler_GetLastError();
    QzErrorHandler_SetLastError(S_OK);
  }
  // Taken ahead of the early returns, so a cancelled call takes the lines as well.
  const std::vector<std::wstring> details = QzErrorHandler_DetailsTake();
  if (code == QZ_E_CANCELLED) return IDCANCEL;
  if (code == S_OK && details.empty() && !operation) return IDOK;

  std::wstring text;
  bool subjectShown = false;
  if (operation) {
    std::wstring op = QzGetString(nullptr, operation);
    if (!op.empty()) {
      // The code goes in before the subject, so a "%08X" inside the subject's own text is left as
      // it is.
      const std::wstring withCode = FillCode(op, code);
      std::wstring filled = FillSubject(withCode, subject);
      // Remembers whether the operation's text took the subject in; if not, it gets a paragraph of
      // its own below.
      subjectShown = filled != withCode;
      text = filled;
    }
  }
  // A success code other than S_OK adds no text.
  if (FAILED(code)) {
    if (!text.empty()) text += L"\r\n\r\n";
    text += QzErrorHandler_CodeText(code);
  }
  if (subject && *subject && !subjectShown) {
    if (!text.empty()) text += L"\r\n\r\n";
    text += subject;
  }
  if (!details.empty()) {
    // This break and the one before the first line together leave a blank line.
    if (!text.empty()) text += L"\r\n";
    for (const std::wstring& line : details) {
      text += L"\r\n";
      text += line;
    }
  }
  // An icon the caller chose is kept.
  if (!(style & MB_ICONMASK)) style |= MB_ICONERROR;
  return QzErrorHandler_ShowText(owner, nullptr, text.c_str(), style);
}

int QzErrorHandler_ShowText(HWND owner, const wchar_t* caption, const wchar_t* text, UINT style) {
  std::wstring shownCaption;
  if (caption) {
    shownCaption = caption;
  } else {
    // The caption is copied under the lock, which is released before Show; a box waiting for its
    // answer does not block other threads that use the caption.
    BoxGlobals& g = G();
    std::lock_guard guard(g.lock);
    shownCaption = g.caption;
  }
  return g_box->Show(owner, shownCaption.c_str(), text ? text : L"", style);
}
