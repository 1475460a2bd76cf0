/*
 * Answers the queries that do not depend on a file's format. Public methods take the lock, ask the
 * derived reader through its virtual hooks (IsOpenLocked, StreamCountLocked and the like) and turn
 * the answers into results, mostly E_UNEXPECTED while the file is closed. The path has to be set
 * before the reader opens. The metadata getters at the end are fallbacks for readers that carry no
 * such item.
 */
#include "kernel/fileio/readers/readfilebase.h"

#include <cwchar>
#include <new>

#include "kernel/vocabulary/results.h"

namespace {
// Longer paths are taken for a caller's mistake.
constexpr size_t kMaxPathChars = 32768;
}  // namespace

QzReadFileBase::QzReadFileBase() { InitializeCriticalSection(&lock_); }

// Runs after the derived reader's destructor, which can therefore still take the lock.
QzReadFileBase::~QzReadFileBase() { DeleteCriticalSection(&lock_); }

// The terminator counts towards the capacity: "marker" into 6 characters gives "marke" and
// STRSAFE_E_INSUFFICIENT_BUFFER, and it takes 7 to fit. Whenever the arguments are accepted, the
// buffer ends up terminated.
HRESULT QzReadFileBase::CopyText(const wchar_t* text, wchar_t* buffer, int32_t capacity) {
  if (!buffer || capacity <= 0) return E_INVALIDARG;
  const size_t length = wcslen(text);
  const size_t n = length < size_t(capacity) ? length : size_t(capacity) - 1;
  wmemcpy(buffer, text, n);
  buffer[n] = 0;
  return n == length ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

HRESULT QzReadFileBase::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The casts matter because each interface base has its own address within the object. IUnknown
  // goes through IQzReadFile every time, as COM identity needs one fixed pointer for it.
  if (iid == IID_IUnknown || iid == IID_IQzReadFile)
    *out = static_cast<IQzReadFile*>(this);
  else if (iid == IID_IQzReadMeta)
    *out = static_cast<IQzReadMeta*>(this);
  else
    *out = QueryMoreInterface(iid);
  // The reference is added here for every face, so QueryMoreInterface must return its pointer
  // already cast to the interface and without a reference of its own.
  if (!*out) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG QzReadFileBase::AddRef() { return Add(); }

ULONG QzReadFileBase::Release() { return Drop(); }

HRESULT QzReadFileBase::GetFileClass(IQzReadFileClass** fileClass) {
  if (fileClass) *fileClass = nullptr;
  return E_NOTIMPL;
}

HRESULT QzReadFileBase::GetFileText(wchar_t* buffer, int32_t capacity, int32_t kind) {
  if (kind != QZTEXT_FORMAT_NAME) return E_NOTIMPL;
  Lock();
  // A copy taken under the lock lets the caller's buffer be filled after it is released, whatever
  // another thread then does to the file.
  const std::wstring name = FormatNameLocked();
  Unlock();
  if (name.empty()) return E_UNEXPECTED;
  return CopyText(name, buffer, capacity);
}

HRESULT QzReadFileBase::IsOpen() {
  Lock();
  const bool open = IsOpenLocked();
  Unlock();
  return open ? S_OK : S_FALSE;
}

HRESULT QzReadFileBase::SetPath(const wchar_t* path) {
  if (!path || !*path || wcslen(path) >= kMaxPathChars) return E_INVALIDARG;
  Lock();
  HRESULT hr = S_OK;
  if (IsOpenLocked()) {
    hr = E_UNEXPECTED;  // a reader is pointed at its file before it opens
  } else {
    try {
      // The exception is caught here so that the lock is still released and nothing is thrown
      // across the COM interface.
      path_ = path;
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  Unlock();
  return hr;
}

HRESULT QzReadFileBase::GetPath(wchar_t* buffer, int32_t capacity) {
  Lock();
  const std::wstring path = path_;
  Unlock();
  return CopyText(path, buffer, capacity);
}

// The longest stream decides: audio of 100,000,000 units (10 s) beside video of 96,000,000 gives
// 100,000,000. An open file without streams has length 0.
HRESULT QzReadFileBase::GetLength(int64_t* length) {
  if (!length) return E_POINTER;
  *length = 0;
  Lock();
  const HRESULT hr = IsOpenLocked() ? S_OK : E_UNEXPECTED;
  for (int32_t i = 0; SUCCEEDED(hr) && i < StreamCountLocked(); ++i) {
    const int64_t l = StreamLength(i);
    if (l > *length) *length = l;
  }
  Unlock();
  return hr;
}

// The count is written even when the result is E_UNEXPECTED, so callers have to go by the result.
HRESULT QzReadFileBase::GetStreamCount(int32_t* count) {
  if (!count) return E_POINTER;
  Lock();
  *count = StreamCountLocked();
  const bool open = IsOpenLocked();
  Unlock();
  return open ? S_OK : E_UNEXPECTED;
}

HRESULT QzReadFileBase::GetStreamTypeMask(int32_t* mask) {
  if (!mask) return E_POINTER;
  *mask = 0;
  Lock();
  for (int32_t i = 0; i < StreamCountLocked(); ++i)
    *mask |= StreamTypeLocked(i) == QZSTREAM_AUDIO ? QZSTREAMMASK_AUDIO : QZSTREAMMASK_VIDEO;
  const bool open = IsOpenLocked();
  Unlock();
  return open ? S_OK : E_UNEXPECTED;
}

HRESULT QzReadFileBase::GetStreamFormat(_QZFILESTREAMFORMATINFOv2* records, int32_t first, int32_t count) {
  if (!records) return E_POINTER;
  Lock();
  HRESULT hr = IsOpenLocked() ? S_OK : E_UNEXPECTED;
  const int32_t streams = StreamCountLocked();
  // Written as a subtraction because first + count could overflow. With 3 streams, first 2 and
  // count 2 fail, as 2 > 3 - 2.
  if (SUCCEEDED(hr) && (first < 0 || count <= 0 || count > streams || first > streams - count)) hr = E_INVALIDARG;
  // The caller sets each record's size beforehand. All are checked before any is filled, so one
  // bad record leaves the whole array untouched.
  for (int32_t i = 0; SUCCEEDED(hr) && i < count; ++i)
    if (records[i].size < QZFILESTREAMFORMATINFO_SIZE) hr = E_INVALIDARG;
  for (int32_t i = 0; SUCCEEDED(hr) && i < count; ++i) FillReportedFormat(first + i, &records[i]);
  Unlock();
  return hr;
}

HRESULT QzReadFileBase::GetStreamType(int32_t stream, int32_t* type, int32_t* ordinal) {
  Lock();
  const HRESULT hr = CheckIndex(stream);
  if (SUCCEEDED(hr)) StreamId(stream, type, ordinal);
  Unlock();
  return hr;
}

HRESULT QzReadFileBase::GetStreamIndex(int32_t ordinal, int32_t type, int32_t* stream) {
  if (!stream) return E_POINTER;
  *stream = -1;
  Lock();
  // E_INVALIDARG doubles as "still searching": it keeps the loop going and is the answer when
  // nothing matches.
  HRESULT hr = IsOpenLocked() ? E_INVALIDARG : E_UNEXPECTED;
  int32_t seen = 0;
  for (int32_t i = 0; hr == E_INVALIDARG && i < StreamCountLocked(); ++i) {
    if (StreamTypeLocked(i) != type) continue;
    // For streams audio, video, audio, ordinal 1 of audio passes index 0 (seen 0) and stops at
    // index 2 (seen 1). A negative ordinal matches nothing.
    if (seen++ == ordinal) {
      *stream = i;
      hr = S_OK;
    }
  }
  Unlock();
  return hr;
}

HRESULT QzReadFileBase::GetMetadata(IQzReadMeta** meta) {
  if (!meta) return E_POINTER;
  *meta = static_cast<IQzReadMeta*>(this);
  // The metadata face is the same object under the same count, so holding it keeps the whole
  // reader alive.
  AddRef();
  return S_OK;
}

HRESULT QzReadFileBase::ReservedB(DWORD* out, DWORD, DWORD) {
  if (out) *out = 0;
  return E_NOTIMPL;
}

// The reverse of GetStreamIndex. The index is not checked here, so callers run CheckIndex first;
// either output may be null.
void QzReadFileBase::StreamId(int32_t index, int32_t* type, int32_t* ordinal) const {
  const int32_t t = StreamTypeLocked(index);
  int32_t n = 0;
  for (int32_t i = 0; i < index; ++i) n += StreamTypeLocked(i) == t;
  if (type) *type = t;
  if (ordinal) *ordinal = n;
}

// GetStreamIndex takes the lock itself, which a thread already holding it may do, as critical
// sections are re-entrant. A QZSTREAM_ANY index passes through unchecked, and a failed search
// leaves -1.
HRESULT QzReadFileBase::FileIndexOf(int32_t type, int32_t index, int32_t* fileIndex) {
  *fileIndex = index;
  return type == QZSTREAM_ANY ? S_OK : GetStreamIndex(index, type, fileIndex);
}

HRESULT QzReadFileBase::CheckIndex(int32_t index) const {
  if (!IsOpenLocked()) return E_UNEXPECTED;
  if (index < 0 || index >= StreamCountLocked()) return E_INVALIDARG;
  return S_OK;
}

HRESULT QzReadFileBase::GetMarkerStream(IStream** stream) {
  if (stream) *stream = nullptr;
  return QZ_E_NOTFOUND;
}
HRESULT QzReadFileBase::GetCommandStream(IStream** stream) {
  if (stream) *stream = nullptr;
  return QZ_E_NOTFOUND;
}
HRESULT QzReadFileBase::GetKeyframeStream(IStream** stream) {
  if (stream) *stream = nullptr;
  return QZ_E_NOTFOUND;
}
// The buffer is emptied even though nothing is found, so a caller that ignores the result reads an
// empty string.
HRESULT QzReadFileBase::GetSummaryText(DWORD, wchar_t* buffer, int32_t capacity) {
  if (!buffer || capacity <= 0) return E_INVALIDARG;
  buffer[0] = 0;
  return QZ_E_NOTFOUND;
}
// Here a null pointer is an error, whereas the three stream getters above accept it and answer
// QZ_E_NOTFOUND.
HRESULT QzReadFileBase::GetSummaryStream(IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  return QZ_E_NOTFOUND;
}
