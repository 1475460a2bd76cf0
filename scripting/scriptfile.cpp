#include "scripting/scriptfile.h"

#include <cstdint>
#include <vector>

#include "kernel/fileio/qzwholefile.h"

namespace {

constexpr DWORD kMaxScriptFileBytes = 16u << 20;

HRESULT LastError() {
  const DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace

HRESULT ScriptFile_ReadBytes(const wchar_t* path, size_t maxBytes, std::vector<char>* bytes) {
  if (!path || !bytes) return E_POINTER;
  bytes->clear();
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  LARGE_INTEGER size{};
  HRESULT hr = GetFileSizeEx(file, &size) ? S_OK : LastError();
  if (SUCCEEDED(hr) && static_cast<uint64_t>(size.QuadPart) > maxBytes) hr = E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) {
    bytes->resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes->empty() && (!ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) ||
                            read != bytes->size())) {
      hr = LastError();
    }
  }
  CloseHandle(file);
  if (FAILED(hr)) bytes->clear();
  return hr;
}

HRESULT ScriptFile_Read(const wchar_t* path, std::wstring* text, ScriptFileEncoding* encoding) {
  if (!path || !text) return E_POINTER;
  std::vector<char> bytes;
  const HRESULT hr = ScriptFile_ReadBytes(path, kMaxScriptFileBytes, &bytes);
  if (FAILED(hr)) return hr;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t count = bytes.size();
  if (count >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    text->assign(reinterpret_cast<const wchar_t*>(data + 2), (count - 2) / 2);
    if (encoding) *encoding = ScriptFileEncoding::Utf16;
    return S_OK;
  }
  const bool marked = count >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
  const size_t skip = marked ? 3 : 0;
  const char* start = bytes.data() + skip;
  const int length = static_cast<int>(count - skip);
  if (encoding) *encoding = marked ? ScriptFileEncoding::Utf8 : ScriptFileEncoding::Ansi;
  if (length == 0) {
    text->clear();
    return S_OK;
  }
  UINT codePage = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  int chars = MultiByteToWideChar(codePage, flags, start, length, nullptr, 0);
  if (chars <= 0) {
    codePage = CP_ACP;
    flags = 0;
    chars = MultiByteToWideChar(codePage, flags, start, length, nullptr, 0);
  }
  if (chars <= 0) return LastError();
  text->resize(static_cast<size_t>(chars));
  MultiByteToWideChar(codePage, flags, start, length, text->data(), chars);
  return S_OK;
}

HRESULT ScriptFile_Write(const wchar_t* path, const std::wstring& text, ScriptFileEncoding encoding) {
  if (!path) return E_POINTER;
  std::vector<char> bytes;
  if (encoding == ScriptFileEncoding::Utf16) {
    bytes = {'\xFF', '\xFE'};
    const char* raw = reinterpret_cast<const char*>(text.data());
    bytes.insert(bytes.end(), raw, raw + text.size() * sizeof(wchar_t));
  } else {
    bool wide = encoding == ScriptFileEncoding::Utf8;
    for (wchar_t c : text) wide = wide || c > 0x7F;
    if (wide) bytes = {'\xEF', '\xBB', '\xBF'};
    const int length = static_cast<int>(text.size());
    if (length > 0) {
      const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
      if (needed <= 0) return LastError();
      const size_t at = bytes.size();
      bytes.resize(at + static_cast<size_t>(needed));
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data() + at, needed, nullptr, nullptr);
    }
  }
  return ScriptFile_WriteBytes(path, bytes.data(), bytes.size());
}

HRESULT ScriptFile_WriteBytes(const wchar_t* path, const void* bytes, size_t count) {
  if (!path || (!bytes && count)) return E_POINTER;
  if (count > MAXDWORD) return E_INVALIDARG;
  // Written beside the file first, so that a failed write leaves the old one.
  return QzFile_WriteWhole(path, bytes, count);
}
