/*
 * Formats a line, then under one lock adds it to the text in memory and to the file, each with its
 * own limit. Open calls Close first and takes the lock afterwards, since both use the same
 * non-recursive mutex. A full file and a full memory copy are tracked apart, so one can go on
 * without the other.
 */
#include "plumeengine/plumelog.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

CPlumeLog::~CPlumeLog() { Close(); }

HRESULT CPlumeLog::Open(const wchar_t* path, unsigned /*mode*/, unsigned max_size) {
  Close();
  if (path == nullptr) {
    return S_OK;
  }
  HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return HRESULT_FROM_WIN32(GetLastError());
  }
  std::lock_guard<std::mutex> guard(lock_);
  file_ = file;
  max_size_ = max_size;
  file_bytes_ = 0;
  full_ = false;
  return S_OK;
}

void CPlumeLog::Close() {
  std::lock_guard<std::mutex> guard(lock_);
  if (file_ != INVALID_HANDLE_VALUE) {
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
}

void CPlumeLog::Write(unsigned /*flags*/, const wchar_t* format, ...) {
  std::vector<wchar_t> line(1024);
  va_list args;
  va_start(args, format);
  int length = _vsnwprintf(line.data(), line.size() - 1, format, args);
  va_end(args);
  // A text that does not fit gives a negative result, and its first 1023 characters are kept.
  if (length < 0) {
    length = static_cast<int>(line.size() - 1);
  }
  line[static_cast<size_t>(length)] = L'\0';
  std::lock_guard<std::mutex> guard(lock_);
  // Reaching the limit counts as full because the newline needs one character more.
  if (file_ != INVALID_HANDLE_VALUE && text_.size() + static_cast<size_t>(length) >= kPlumeLogMemoryChars)
    memory_full_ = true;
  if (!memory_full_) {
    text_.append(line.data(), static_cast<size_t>(length));
    text_.push_back(L'\n');
  }
  if (file_ != INVALID_HANDLE_VALUE && !full_) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) {
      WideCharToMultiByte(CP_UTF8, 0, line.data(), length, utf8.data(), bytes, nullptr, nullptr);
    }
    utf8 += "\r\n";
    // Room for the 49-byte notice is held back, so with a limit of 1048576 a line may bring the
    // file to 1048527 at most.
    if (max_size_ > 0 && file_bytes_ + utf8.size() + (sizeof(kPlumeLogFullLine) - 1) > max_size_) {
      utf8 = kPlumeLogFullLine;
      full_ = true;
    }
    DWORD written = 0;
    WriteFile(file_, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    file_bytes_ += written;
  }
}

std::wstring CPlumeLog::Text() const {
  std::lock_guard<std::mutex> guard(lock_);
  return text_;
}

void CPlumeLog::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  // The file and its full_ mark stay as they are.
  text_.clear();
  memory_full_ = false;
}
