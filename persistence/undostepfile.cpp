/*
 * Keeps undo steps in a temporary RIFF file used as a stack. A step is opened with a provisional
 * header, its payload follows, and closing it rewrites the header with the final sizes. Each
 * header stores the offset of the step before it, so reading walks back from the newest. Removing
 * a step only moves the write position back, and the next step overwrites the old bytes. The
 * position fields and the cached header are shared by these functions, and byteTotal must hold the
 * payload size before a step is closed.
 */
#include "persistence/undostepfile.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "kernel/fileio/qzpathname.h"
#include "kernel/vocabulary/results.h"
#include "persistence/filestream.h"
#include "persistence/undoresults.h"

namespace {

constexpr uint32_t kRiff = UndoFourCC('R', 'I', 'F', 'F');
constexpr uint32_t kFormUndo = UndoFourCC('U', 'E', 'D', 'L');
constexpr uint32_t kList = UndoFourCC('L', 'I', 'S', 'T');
constexpr uint32_t kEdit = UndoFourCC('e', 'd', 'i', 't');
constexpr uint32_t kFormat = UndoFourCC('f', 'm', 't', ' ');
constexpr uint32_t kFormatSize = 280;
// What a step's list size counts besides the payload: 4 bytes of list type, 8 of format id and
// size, and the 280 format bytes, 292 in all.
constexpr uint32_t kListSizeBias = 292;
// A RIFF size leaves out the id and the size field themselves, so an empty file counts just the
// 4-byte form type.
constexpr uint32_t kEmptyRiffSize = 4;
constexpr uint32_t kRiffSizeOffset = 4;
constexpr wchar_t kTempExtension[] = L".tmp";
constexpr int kUniqueTries = 64;

std::atomic<LONG> g_uniqueCounter{0};

HRESULT WriteRiffHeader(UndoStepFile* file) {
  const uint32_t header[3] = {kRiff, file->riffSize, kFormUndo};
  HRESULT hr = UndoStepFile_Seek(file, 0);
  if (SUCCEEDED(hr)) hr = UndoStepFile_Write(file, header, sizeof(header));
  return hr;
}

// Updates the size in place and leaves the file position just behind it, so whoever writes next
// has to seek first.
HRESULT WriteRiffSize(UndoStepFile* file) {
  HRESULT hr = UndoStepFile_Seek(file, kRiffSizeOffset);
  if (SUCCEEDED(hr)) hr = UndoStepFile_Write(file, &file->riffSize, sizeof(file->riffSize));
  return hr;
}

// Resets the bookkeeping only; the handle, path, flags and the bytes on disk are left alone.
void ResetPositions(UndoStepFile* file) {
  std::memset(&file->header, 0, sizeof(file->header));
  file->header.previous = kUndoFirstStepOffset;
  file->newestStart = kUndoFirstStepOffset;
  file->writeOffset = kUndoFirstStepOffset;
  file->riffSize = kEmptyRiffSize;
  file->stepCount = 0;
  file->byteTotal = 0;
  file->stepOpen = FALSE;
}

// A new empty file of a unique name in the folder, left open (read and write,
// not shared) in file->file; the path is kept. It is never closed between its
// making and its use: a starting instance deletes the undo files in the folder
// that no one holds open (UndoBuffer_DeleteStaleFiles).
HRESULT CreateUniqueFile(UndoStepFile* file, const wchar_t* folder, const wchar_t* prefix) {
  wchar_t base[MAX_PATH];
  // Leaves room for a slash and the terminator: with MAX_PATH at 260, the longest folder accepted
  // has 258 characters.
  if (!folder || !prefix || wcslen(folder) >= MAX_PATH - 1) return E_INVALIDARG;
  wcscpy(base, folder);
  if (!QzAddSlashToPathName(base, MAX_PATH)) return E_INVALIDARG;
  for (int attempt = 0; attempt < kUniqueTries; ++attempt) {
    // Mixes a counter, the tick count and the process id. Counter 1, tick 0x10 and process 4 give
    // 1 ^ 0x10000 ^ 0x400000, written as 00410001. Equal names remain possible; CREATE_NEW detects
    // them and the loop tries again.
    const unsigned unique = static_cast<unsigned>(g_uniqueCounter.fetch_add(1) + 1) ^
                            (GetTickCount() << 12) ^ (GetCurrentProcessId() << 20);
    const int n = _snwprintf(file->path, MAX_PATH, L"%ls%ls%08X%ls", base, prefix, unique, kTempExtension);
    // _snwprintf returns a negative value when the text is cut, and exactly MAX_PATH when there
    // was no room for the terminator.
    if (n < 0 || n >= MAX_PATH) return E_INVALIDARG;
    HANDLE h = CreateFileW(file->path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      file->file = h;
      return S_OK;
    }
    // Only a name already taken is worth another try; any other error would meet the next name as
    // well.
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  // The last name tried may be someone else's file. An empty path keeps UndoStepFile_Destroy from
  // deleting it.
  file->path[0] = 0;
  return QZ_E_FILEMISSING;
}

}  // namespace

HRESULT UndoStepFile_Create(UndoStepFile* file, QZPROJECT* project, int32_t kind, const wchar_t* folder,
                            const wchar_t* prefix) {
  if (!file) return E_POINTER;
  // Wipes the struct without releasing anything, so a file in use has to be destroyed before it is
  // created again.
  std::memset(file, 0, sizeof(*file));
  file->project = project;
  file->kind = kind;
  file->file = INVALID_HANDLE_VALUE;
  ResetPositions(file);
  HRESULT hr = CreateUniqueFile(file, folder, prefix);
  if (FAILED(hr)) return hr;
  file->stream = IQzFileStream::Create(file->file);
  if (!file->stream) {
    UndoStepFile_Destroy(file);
    return E_OUTOFMEMORY;
  }
  // Has to be set before the header is written, since seeking and writing refuse a file without
  // this flag.
  file->flags |= kUndoFileOpen;
  hr = WriteRiffHeader(file);
  if (SUCCEEDED(hr) && !SetEndOfFile(file->file)) hr = E_FAIL;
  if (SUCCEEDED(hr)) FlushFileBuffers(file->file);
  if (FAILED(hr)) UndoStepFile_Destroy(file);
  return hr;
}

void UndoStepFile_Destroy(UndoStepFile* file) {
  if (!file) return;
  // The handle is closed before the file is deleted, because it was opened without sharing and the
  // deletion would fail. Each member is reset once released, so a second call does no harm.
  if (file->stream) file->stream->Release();
  file->stream = nullptr;
  if (file->file && file->file != INVALID_HANDLE_VALUE) CloseHandle(file->file);
  file->file = INVALID_HANDLE_VALUE;
  if (file->path[0]) DeleteFileW(file->path);
  file->path[0] = 0;
  file->flags = 0;
  ResetPositions(file);
}

HRESULT UndoStepFile_Clear(UndoStepFile* file) {
  if (!file) return E_POINTER;
  // Nothing was written, so there is nothing to clear; this succeeds even if the file is not open.
  if (!(file->flags & kUndoFileWritten) && file->stepCount == 0 && !file->stepOpen) return S_OK;
  if (!(file->flags & kUndoFileOpen)) return QZ_E_FILEMISSING;
  file->flags &= ~kUndoFileWritten;
  // Comes before the header is written so that the empty size goes to disk. The file is then cut
  // right behind that header.
  ResetPositions(file);
  HRESULT hr = WriteRiffHeader(file);
  if (SUCCEEDED(hr) && !SetEndOfFile(file->file)) hr = E_FAIL;
  return hr;
}

HRESULT UndoStepFile_Seek(UndoStepFile* file, uint32_t offset) {
  if (!(file->flags & kUndoFileOpen)) return QZ_E_FILEMISSING;
  LARGE_INTEGER to;
  to.QuadPart = offset;
  return SetFilePointerEx(file->file, to, nullptr, FILE_BEGIN) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}

HRESULT UndoStepFile_Tell(UndoStepFile* file, uint32_t* offset) {
  if (!(file->flags & kUndoFileOpen)) return QZ_E_FILEMISSING;
  LARGE_INTEGER zero{}, at{};
  if (!SetFilePointerEx(file->file, zero, &at, FILE_CURRENT)) return HRESULT_FROM_WIN32(GetLastError());
  // Offsets are stored in 32 bits, so a position beyond that is refused and not cut short.
  if (at.QuadPart > 0xFFFFFFFFll) return QZ_E_UNDOSHORTWRITE;
  *offset = static_cast<uint32_t>(at.QuadPart);
  return S_OK;
}

HRESULT UndoStepFile_Write(UndoStepFile* file, const void* data, uint32_t bytes) {
  if (!(file->flags & kUndoFileOpen)) return QZ_E_FILEMISSING;
  // Asked once for each call on an open file, even one of zero bytes, which matters when counting
  // writes for the test switch.
  if (UndoResults_ShouldFailWrite()) return QZ_E_UNDOSHORTWRITE;
  DWORD written = 0;
  if (bytes && (!WriteFile(file->file, data, bytes, &written, nullptr) || written != bytes))
    return QZ_E_UNDOSHORTWRITE;
  return S_OK;
}

HRESULT UndoStepFile_Read(UndoStepFile* file, void* data, uint32_t bytes) {
  if (!(file->flags & kUndoFileOpen)) return QZ_E_FILEMISSING;
  DWORD read = 0;
  // ReadFile succeeds at the end of the file with fewer bytes, so the count is compared as well.
  if (bytes && (!ReadFile(file->file, data, bytes, &read, nullptr) || read != bytes)) return QZ_E_SHORTRECORD;
  return S_OK;
}

HRESULT UndoStepFile_BeginStep(UndoStepFile* file, uint32_t opCode, uint32_t stepNumber, const wchar_t* text) {
  if (!file) return E_POINTER;
  if (file->stepOpen) return E_FAIL;
  if (!(file->flags & kUndoFileOpen)) return QZ_E_FILEMISSING;
  UndoStepHeader h{};
  h.list = kList;
  h.listType = kEdit;
  h.formatId = kFormat;
  h.formatSize = kFormatSize;
  h.headerSize = kUndoStepHeaderSize;
  h.opCode = opCode;
  h.stepNumber = stepNumber;
  // Links back to the newest finished step. The first step gets its own offset here, as
  // newestStart then equals writeOffset.
  h.previous = file->newestStart;
  if (text) wcsncpy(h.text, text, kUndoStepTextMax);
  // wcsncpy adds no terminator when the text fills the limit.
  h.text[kUndoStepTextMax] = 0;
  // Set before the write, so that UndoStepFile_Clear also cuts off a header that was only partly
  // written.
  file->flags |= kUndoFileWritten;
  HRESULT hr = UndoStepFile_Seek(file, file->writeOffset);
  if (SUCCEEDED(hr)) hr = UndoStepFile_Write(file, &h, sizeof(h));
  if (FAILED(hr)) return hr;
  file->header = h;
  file->byteTotal = 0;
  file->stepOpen = TRUE;
  return S_OK;
}

HRESULT UndoStepFile_EndStep(UndoStepFile* file) {
  if (!file) return E_POINTER;
  if (!file->stepOpen) return E_FAIL;
  // With writeOffset 12, a 300-byte header and 100 payload bytes, end is 412 and listSize 392. An
  // empty file's riffSize of 4 becomes 404, which is 412 less the first 8 bytes.
  file->header.end = file->writeOffset + kUndoStepHeaderSize + file->byteTotal;
  file->header.listSize = file->byteTotal + kListSizeBias;
  HRESULT hr = UndoStepFile_Seek(file, file->writeOffset);
  if (SUCCEEDED(hr)) hr = UndoStepFile_Write(file, &file->header, sizeof(file->header));
  if (SUCCEEDED(hr)) {
    file->riffSize += file->byteTotal + kUndoStepHeaderSize;
    hr = WriteRiffSize(file);
  }
  if (FAILED(hr)) return hr;
  // The positions move on only after both writes have succeeded. A failed call leaves the step
  // open.
  file->newestStart = file->writeOffset;
  file->writeOffset = file->header.end;
  ++file->stepCount;
  file->stepOpen = FALSE;
  file->byteTotal = 0;
  return S_OK;
}

void UndoStepFile_AbandonStep(UndoStepFile* file) {
  if (!file || !file->stepOpen) return;
  file->stepOpen = FALSE;
  file->byteTotal = 0;
  std::memset(&file->header, 0, sizeof(file->header));
  // UndoStepFile_BeginStep replaced the cached header, so the newest finished step's is read back.
  // The abandoned bytes stay on disk until the next step overwrites them.
  if (file->stepCount > 0) {
    UndoStepHeader newest{};
    if (SUCCEEDED(UndoStepFile_Seek(file, file->newestStart)) &&
        SUCCEEDED(UndoStepFile_Read(file, &newest, sizeof(newest))))
      file->header = newest;
  }
}

HRESULT UndoStepFile_RemoveTopStep(UndoStepFile* file) {
  if (!file) return E_POINTER;
  if (file->stepOpen || file->stepCount <= 0) return E_FAIL;
  UndoStepHeader top{};
  HRESULT hr = UndoStepFile_Seek(file, file->newestStart);
  if (SUCCEEDED(hr)) hr = UndoStepFile_Read(file, &top, sizeof(top));
  if (FAILED(hr)) return hr;
  // listSize leaves out the list's own id and size, hence the 8: for 100 payload bytes, 392 + 8
  // takes off the 400 that closing the step added.
  file->riffSize -= top.listSize + 8;
  hr = WriteRiffSize(file);
  if (FAILED(hr)) return hr;
  // Must come before newestStart moves down, as the removed step's start is where the next one
  // goes.
  file->writeOffset = file->newestStart;
  --file->stepCount;
  if (file->stepCount == 0) {
    const uint32_t flags = file->flags;
    ResetPositions(file);
    file->flags = flags;
    return S_OK;
  }
  file->newestStart = top.previous;
  UndoStepHeader below{};
  hr = UndoStepFile_Seek(file, file->newestStart);
  if (SUCCEEDED(hr)) hr = UndoStepFile_Read(file, &below, sizeof(below));
  if (FAILED(hr)) return hr;
  file->header = below;
  return S_OK;
}

HRESULT UndoStepFile_ReadStepHeader(UndoStepFile* file, int32_t index, UndoStepHeader* header) {
  if (!file || !header) return E_POINTER;
  if (index < 0 || index >= file->stepCount) return E_INVALIDARG;
  // Index 0 is the newest finished step. The cached header belongs to it only while no step is
  // open; otherwise it is read from disk.
  if (index == 0 && !file->stepOpen) {
    *header = file->header;
    return S_OK;
  }
  // Follows the links back: for steps at 12, 412 and 700, index 2 reads 700, then 412, then 12.
  uint32_t at = file->newestStart;
  for (int32_t i = 0;; ++i) {
    HRESULT hr = UndoStepFile_Seek(file, at);
    if (SUCCEEDED(hr)) hr = UndoStepFile_Read(file, header, sizeof(*header));
    if (FAILED(hr)) return hr;
    if (i == index) return S_OK;
    if (header->previous >= at) return QZ_E_SHORTRECORD;  // a chain that does not go back is damaged
    at = header->previous;
  }
}

HRESULT UndoStepFile_ReadStepText(UndoStepFile* file, int32_t index, wchar_t* buffer, int32_t size) {
  if (!file || !buffer || size <= 0) return E_POINTER;
  // Emptied first, so the caller has a valid string even if the lookup fails.
  buffer[0] = 0;
  UndoStepHeader header{};
  HRESULT hr = UndoStepFile_ReadStepHeader(file, index, &header);
  if (FAILED(hr)) return hr;
  header.text[kUndoStepTextMax] = 0;
  // Text too long for the buffer is cut: a size of 4 turns "Split" into "Spl".
  wcsncpy(buffer, header.text, size - 1);
  buffer[size - 1] = 0;
  return S_OK;
}
