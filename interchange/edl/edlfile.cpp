/*
 * Loads a whole file into memory and writes a buffer through a handle its caller opened, both in
 * pieces of at most 1 MiB.
 */
#include "interchange/edl/edlfile.h"

#include <algorithm>
#include <new>

#include "kernel/vocabulary/results.h"

namespace {

// Edit lists are text: anything larger is no list we read.
constexpr LONGLONG kLargestList = 256LL * 1024 * 1024;
// Bounds reads as well as writes, so the narrowing of a size_t to a DWORD never loses bits.
constexpr DWORD kWriteChunk = 1u << 20;

}  // namespace

HRESULT EdlFile_ReadAll(const wchar_t* path, std::vector<char>* bytes) {
  if (!path || !bytes) return E_POINTER;
  bytes->clear();
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return QZ_E_FILEMISSING;
  LARGE_INTEGER size{};
  HRESULT hr = S_OK;
  if (!GetFileSizeEx(file, &size)) hr = QZ_E_FILEMISSING;
  else if (size.QuadPart > kLargestList) hr = E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) {
    try {
      bytes->resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  size_t done = 0;
  while (SUCCEEDED(hr) && done < bytes->size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes->size() - done, kWriteChunk));
    // A read of zero bytes means the file ended before its measured size; without this test the
    // loop would never finish.
    if (!ReadFile(file, bytes->data() + done, want, &got, nullptr) || got == 0) hr = QZ_E_FILEMISSING;
    done += got;
  }
  CloseHandle(file);
  // A failure part way leaves an empty buffer, never the first part of a list.
  if (FAILED(hr)) bytes->clear();
  return hr;
}

bool EdlFile_Write(HANDLE file, const char* bytes, size_t count) {
  while (count > 0) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(count, kWriteChunk));
    DWORD wrote = 0;
    if (!WriteFile(file, bytes, want, &wrote, nullptr) || wrote != want) return false;
    bytes += wrote;
    count -= wrote;
  }
  return true;
}
