/*
 * Presents the VOB files of a DVD title set as one byte-addressed source. Mpeg_OpenVob makes a
 * buffer, whose OpenTitleSet asks the name enumerator for one path after another and keeps each
 * opened handle with its size. Read turns a position in the configured byte range into a file and
 * an offset by walking those sizes, and carries on into the next file when one runs out. files_
 * tells how many entries are valid, so reads give nothing until OpenTitleSet has run.
 */
#include "disc/mpeg/titlesetinput.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "kernel/fileio/qzfileio.h"
#include "kernel/fileio/qzpathname.h"
#include "kernel/vocabulary/results.h"

void CQzMpegEnumVTSFiles::Begin(const MpegTitleSetDescription& description, bool checkExistence) {
  description_ = description;
  // Terminated here because the slash is added to it as a string. An empty folder gets no slash,
  // which leaves the names relative to the current directory.
  description_.folder[MAX_PATH - 1] = 0;
  if (description_.folder[0]) QzAddSlashToPathName(description_.folder, MAX_PATH);
  checkExistence_ = checkExistence;
  produced_ = 0;
}

HRESULT CQzMpegEnumVTSFiles::Next(wchar_t* path, size_t capacity) {
  wchar_t name[32];
  // Menu mode is tested first and wins, since titleSetMode is non-zero by default.
  if (description_.menuMode) {
    if (produced_ >= 1) return 1;
    if (description_.titleSetNumber == 0)
      std::swprintf(name, 32, L"VIDEO_TS.VOB");
    else
      std::swprintf(name, 32, L"VTS_%02u_0.VOB", description_.titleSetNumber);
  } else if (description_.titleSetMode) {
    if (produced_ >= kMostTitleFiles) return 1;
    // Parts count from 1: set 3 with nothing produced yet gives VTS_03_1.VOB.
    std::swprintf(name, 32, L"VTS_%02u_%u.VOB", description_.titleSetNumber, produced_ + 1);
  } else {
    return E_FAIL;
  }
  wchar_t full[MAX_PATH * 2];
  std::swprintf(full, MAX_PATH * 2, L"%ls%ls", description_.folder, name);
  ++produced_;
  // With checking on, a missing file is reported as the end of the list, not as an error.
  if (checkExistence_ && !QzDoesFileExist(full)) return 1;
  if (path && capacity) {
    std::wcsncpy(path, full, capacity - 1);
    path[capacity - 1] = 0;
  }
  return 0;
}

CQzMpegReadVOBStreamBuffer::~CQzMpegReadVOBStreamBuffer() { CloseFiles(); }

void CQzMpegReadVOBStreamBuffer::CloseFiles() {
  for (int i = 0; i < files_; ++i)
    if (handles_[i] && handles_[i] != INVALID_HANDLE_VALUE) CloseHandle(handles_[i]);
  files_ = 0;
}

HRESULT CQzMpegReadVOBStreamBuffer::OpenTitleSet(const MpegTitleSetDescription& description) {
  description_ = description;
  CloseFiles();
  CQzMpegEnumVTSFiles names;
  names.Begin(description, true);
  wchar_t path[MAX_PATH];
  HRESULT hr = S_OK;
  while (files_ < int(CQzMpegEnumVTSFiles::kMostTitleFiles) && (hr = names.Next(path, MAX_PATH)) == 0) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    LARGE_INTEGER size{};
    if (file == INVALID_HANDLE_VALUE) return QZ_E_FILEMISSING;
    if (!GetFileSizeEx(file, &size)) {
      CloseHandle(file);
      return QZ_E_FILEMISSING;
    }
    handles_[files_] = file;
    sizes_[files_] = uint64_t(size.QuadPart);
    ++files_;
  }
  // The enumerator's 1 is a success code, so a normal end of the list passes this test and the
  // file count decides the result.
  if (FAILED(hr)) return hr;
  return files_ ? S_OK : QZ_E_FILEMISSING;
}

uint64_t CQzMpegReadVOBStreamBuffer::TotalBytes() const {
  uint64_t total = 0;
  for (int i = 0; i < files_; ++i) total += sizes_[i];
  return total;
}

uint64_t CQzMpegReadVOBStreamBuffer::RangeBytes() const {
  // kToTheEnd exceeds the total, so an open range is cut to the data: files of 1000 and 500 bytes
  // with rangeStart 200 give 1300.
  const uint64_t end = std::min(description_.rangeEnd, TotalBytes());
  return end > description_.rangeStart ? end - description_.rangeStart : 0;
}

HRESULT CQzMpegReadVOBStreamBuffer::SourceSize(uint64_t* bytes) {
  *bytes = RangeBytes();
  return S_OK;
}

HRESULT CQzMpegReadVOBStreamBuffer::Read(uint8_t* destination, uint64_t position, uint32_t count,
                                         uint32_t* delivered) {
  *delivered = 0;
  if (!destination) return E_INVALIDARG;
  const uint64_t range = RangeBytes();
  if (position >= range) return MPEG_E_END_OF_DATA;
  count = uint32_t(std::min<uint64_t>(count, range - position));
  if (count == 0) return MPEG_E_END_OF_DATA;
  // With those same files, position 900 becomes 1100, which the walk below turns into offset 100
  // of the second file.
  uint64_t at = description_.rangeStart + position;
  int file = 0;
  while (file < files_ && at >= sizes_[file]) at -= sizes_[file++];
  if (file == files_) return MPEG_E_END_OF_DATA;
  while (*delivered < count && file < files_) {
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(at);
    // Each pass seeks, as the offset comes from `position` and not from where an earlier read left
    // the handle.
    if (!SetFilePointerEx(handles_[file], to, nullptr, FILE_BEGIN)) return E_FAIL;
    DWORD read = 0;
    if (!QzReadFile(handles_[file], destination + *delivered, count - *delivered, &read, nullptr))
      return QZ_E_SHORTRECORD;
    if (read == 0) break;
    *delivered += read;
    if (at + read >= sizes_[file]) {
      ++file;
      at = 0;
    } else {
      at += read;
    }
  }
  return *delivered ? S_OK : MPEG_E_END_OF_DATA;
}

HRESULT CQzMpegReadVOBStreamBuffer::Progress(uint32_t* percent) {
  if (!percent) return E_POINTER;
  // The range is the divisor below, so an empty one has to fail first.
  const uint64_t range = RangeBytes();
  if (range == 0) return E_FAIL;
  *percent = uint32_t(std::min<uint64_t>(BitPosition() / 8, range) * 100 / range);
  return S_OK;
}

HRESULT Mpeg_OpenVob(const MpegTitleSetDescription& description, CQzMpegVOBStreamReader** reader) {
  if (!reader) return E_POINTER;
  *reader = nullptr;
  auto* buffer = new (std::nothrow) CQzMpegReadVOBStreamBuffer();
  if (!buffer) return E_OUTOFMEMORY;
  const HRESULT hr = buffer->OpenTitleSet(description);
  // The buffer passes to the reader only once that exists; until then each failure path releases
  // it here.
  if (FAILED(hr)) {
    buffer->SelfDelete();
    return hr;
  }
  *reader = new (std::nothrow) CQzMpegVOBStreamReader(buffer);
  if (!*reader) {
    buffer->SelfDelete();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
