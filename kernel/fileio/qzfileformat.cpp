#include "kernel/fileio/qzfileformat.h"

#include <cwchar>

#include <new>

#include "kernel/vocabulary/results.h"
#include "kernel/base/qzrefcounted.h"

namespace {

HRESULT CopyText(const wchar_t* text, wchar_t* buffer, int32_t capacity) {
  if (!buffer || capacity <= 0) return E_INVALIDARG;
  const size_t length = wcslen(text);
  if (length >= static_cast<size_t>(capacity)) {
    wmemcpy(buffer, text, capacity - 1);
    buffer[capacity - 1] = 0;
    return STRSAFE_E_INSUFFICIENT_BUFFER;
  }
  wmemcpy(buffer, text, length + 1);
  return S_OK;
}

class TableFileClass final : public QzComObject<IQzReadFileClass, IID_IQzReadFileClass> {
 public:
  explicit TableFileClass(const QzFileFormat* format) : format_(format) {}

  HRESULT STDMETHODCALLTYPE GetClassId(GUID* classId) override {
    if (!classId) return E_POINTER;
    *classId = *format_->classId;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int32_t capacity) override {
    return CopyText(format_->name, buffer, capacity);
  }
  HRESULT STDMETHODCALLTYPE GetExtensions(wchar_t* buffer, int32_t capacity) override {
    return CopyText(format_->extensions, buffer, capacity);
  }
  HRESULT STDMETHODCALLTYPE Probe(const BYTE* head, uint32_t bytes, int64_t fileSize, const wchar_t* path,
                                  int32_t* confidence) override {
    if (!confidence) return E_POINTER;
    *confidence = QZPROBE_NO;
    if (!head && bytes) return E_INVALIDARG;
    int32_t sure = format_->probe(head, bytes, fileSize);
    if (sure == QZPROBE_NO && path && QzFileFormat_HasExtension(path, format_->extensions))
      sure = QZPROBE_EXTENSION;
    *confidence = sure;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateReader(IQzReadFile** reader) override {
    if (!reader) return E_POINTER;
    *reader = nullptr;
    return format_->createReader(reader);
  }
  HRESULT STDMETHODCALLTYPE CheckAccessible() override { return format_->accessible ? format_->accessible() : S_OK; }

 private:
  ~TableFileClass() = default;
  const QzFileFormat* format_;
};

}  // namespace

HRESULT QzFileFormat_CreateClass(const QzFileFormat* format, IQzReadFileClass** fileClass) {
  if (!fileClass) return E_POINTER;
  *fileClass = nullptr;
  if (!format || !format->classId || !format->probe || !format->createReader) return E_INVALIDARG;
  *fileClass = new (std::nothrow) TableFileClass(format);
  return *fileClass ? S_OK : E_OUTOFMEMORY;
}

bool QzFileFormat_HasExtension(const wchar_t* path, const wchar_t* extensions) {
  if (!path || !extensions) return false;
  const wchar_t* dot = wcsrchr(path, L'.');
  const wchar_t* slash = wcspbrk(dot ? dot : path, L"\\/");
  if (!dot || slash) return false;
  const size_t length = wcslen(dot);
  for (const wchar_t* p = extensions; *p;) {
    const wchar_t* end = wcschr(p, L';');
    const size_t n = end ? static_cast<size_t>(end - p) : wcslen(p);
    if (n == length && _wcsnicmp(p, dot, n) == 0) return true;
    if (!end) break;
    p = end + 1;
  }
  return false;
}
