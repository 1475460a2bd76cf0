/*
 * Turns caption data records into SCC or XCC text and appends them to a file through Win32 calls.
 * Opening a file fixes its form and resets the record count, and that count decides when the
 * header is written, so a file that gets no line stays empty. A record is built as one string and
 * handed over in a single write. The side-file receiver goes through the same path but takes
 * ownership of its record, which the direct write leaves with the caller.
 */
#include "captions/files/captionfilewriter.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <string>

#include "captions/files/timecodes.h"
#include "captions/tables/cc708tables.h"

namespace CCLib {

namespace {

constexpr char kSccHeader[] = "Scenarist_SCC V1.0\r\n";
constexpr char kXccHeader[] = "Ulvo_Tavro_XCC_V1.0\r\n";
constexpr char kLineEnd[] = "\r\n";
constexpr uint32_t kLastCaptionChannel = 3;  // CC4; T1-T4 and XDS follow
constexpr uint32_t kCaptionFileWriterChannelMask = 0xFF;
constexpr size_t kPairBytes = 2;

// Whether the name ends in a dot and the three letters "xcc", any case.
bool NamesXcc(const wchar_t* path) {
  // The length test comes first so that indexing back from the end stays inside the string: ".xcc"
  // alone passes with n = 4, while "xcc" is refused before a character is read.
  const size_t n = wcslen(path);
  return n >= 4 && path[n - 4] == L'.' && towlower(path[n - 3]) == L'x' && towlower(path[n - 2]) == L'c' &&
         towlower(path[n - 1]) == L'c';
}

std::string TimecodeField(int64_t time, double rate, const char* tail) {
  const CaptionTimecode t = CaptionTimecode_FromTime(time, rate);
  char text[40];
  std::snprintf(text, sizeof(text), "%02d:%02d:%02d;%02d%s", t.hours, t.minutes, t.seconds, t.frames, tail);
  return text;
}

void AppendHex(std::string* line, uint8_t byte) {
  char hex[4];
  std::snprintf(hex, sizeof(hex), "%02x", byte);
  *line += hex;
}

}  // namespace

CaptionFileWriter::~CaptionFileWriter() { Close(); }

void CaptionFileWriter::SetFrameRate(double rate) {
  if (rate > kCaptionLowestFrameRate) rate_ = rate;
}

HRESULT CaptionFileWriter::Open(const wchar_t* path) {
  if (!path) return E_INVALIDARG;
  return OpenAs(path, NamesXcc(path));
}

HRESULT CaptionFileWriter::OpenAs(const wchar_t* path, bool xcc) {
  if (!path) return E_INVALIDARG;
  Close();
  file_ = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) return E_FAIL;
  scc_ = !xcc;
  written_ = 0;
  return S_OK;
}

HRESULT CaptionFileWriter::Put(const char* text, size_t size) {
  DWORD done = 0;
  if (!WriteFile(file_, text, static_cast<DWORD>(size), &done, nullptr)) return HRESULT_FROM_WIN32(GetLastError());
  // WriteFile can succeed with fewer bytes than asked for; reporting that as a full disk keeps a
  // cut line from passing as written.
  return done == size ? S_OK : HRESULT_FROM_WIN32(ERROR_DISK_FULL);
}

HRESULT CaptionFileWriter::WriteRecord(const CaptionData* record) {
  if (file_ == INVALID_HANDLE_VALUE) return E_FAIL;
  if (!record || record->size < kCaptionDataHeaderSize) return E_INVALIDARG;
  const bool cea708 = record->standard == kCaptionStandard708;
  if (cea708 && scc_) return E_INVALIDARG;
  // Returns ahead of the count and the header, so a skipped record leaves no trace in the file.
  if (!cea708 && (record->channel & kCaptionFileWriterChannelMask) > kLastCaptionChannel) return S_OK;
  const size_t n = record->size - kCaptionDataHeaderSize;
  std::string line;
  if (written_ == 0) line = scc_ ? kSccHeader : kXccHeader;
  ++written_;
  // The header or the previous record has already ended its own line, so this second line end
  // makes the empty line between them.
  line += kLineEnd;
  if (!cea708) {
    // One tab after the time code, as SCC readers expect: with blanks before
    // the tab, ffmpeg reads every line's first pair from the wrong column.
    line += TimecodeField(record->start, rate_, "\t");
    if (n < kPairBytes) {
      Put(line.data(), line.size());
      return E_UNEXPECTED;
    }
    // Bytes go out in whole pairs, and an odd last byte is dropped: with n = 5 the loop runs for i
    // = 0 and 2 and writes two groups.
    for (size_t i = 0; i + 1 < n; i += kPairBytes) {
      if (i) line += ' ';
      AppendHex(&line, record->data[i]);
      AppendHex(&line, record->data[i + 1]);
    }
  } else {
    char service[8];
    // The remainder keeps the number to two digits, so the field is four characters and its
    // terminator.
    std::snprintf(service, sizeof(service), "/%02u\t", (record->channel & kCaptionFileWriterChannelMask) % 100);
    line += TimecodeField(record->display, rate_, service);
    if (n == 0) {
      Put(line.data(), line.size());
      return E_UNEXPECTED;
    }
    for (size_t i = 0; i < n;) {
      // The code byte plus its parameters: a code at i = 3 with two parameters ends at 6 and needs
      // n to be at least 6.
      const size_t end = i + 1 + static_cast<size_t>(CC708_ParameterLength(record->data[i]));
      if (end > n) {
        Put(line.data(), line.size());  // what was written so far stays
        return E_UNEXPECTED;
      }
      for (; i < end; ++i) AppendHex(&line, record->data[i]);
      line += "  ";
    }
  }
  line += kLineEnd;
  return Put(line.data(), line.size());
}

HRESULT CaptionFileWriter::Close() {
  if (file_ == INVALID_HANDLE_VALUE) return S_OK;
  // A failed flush does not stop the close, and the first failure is the one returned. The handle
  // is forgotten either way, so a second call or the destructor finds nothing to do.
  HRESULT hr = FlushFileBuffers(file_) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
  if (!CloseHandle(file_) && SUCCEEDED(hr)) hr = HRESULT_FROM_WIN32(GetLastError());
  file_ = INVALID_HANDLE_VALUE;
  return hr;
}

HRESULT CaptionFileWriter::SideFileCallback(CaptionData* record, void* user) {
  HRESULT hr = S_OK;
  auto* writer = static_cast<CaptionFileWriter*>(user);
  if (writer && record && record->standard == kCaptionStandard608) hr = writer->WriteRecord(record);
  free(record);
  return hr;
}

}  // namespace CCLib
