/*
 * Maps a file name, and where needed the file's bytes, to a row of one static table, and reads the
 * file with that row's reader. An import checks the arguments and the extension, loads the whole
 * file into memory, picks the row by content and calls the reader, turning exceptions into result
 * codes. The side-file queries go over the same table, so its row order decides both which reader
 * wins and which side file is looked for first. Nothing here changes the table, and the loaded
 * bytes last only for the import.
 */
#include "captions/files/captionformats.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <new>
#include <string>
#include <vector>

#include "captions/files/exchangefiles.h"
#include "captions/files/mccreader.h"
#include "captions/files/sccreader.h"
#include "captions/files/textreaders.h"
#include "kernel/fileio/qzwholefile.h"

namespace CCLib {

namespace {

bool IsExchangeMarkup(const CaptionFileBytes& file) {
  return CaptionExchange_FormOf(file) == CaptionExchangeForm::kMarkup;
}
bool IsExchangeText(const CaptionFileBytes& file) {
  return CaptionExchange_FormOf(file) == CaptionExchangeForm::kText;
}
// These two adapters fix the extra arguments of the shared readers, so that they fit the function
// type the table holds.
HRESULT ReadExchangeMarkup(const CaptionReader& reader, const CaptionFileBytes& file) {
  return CaptionReader_ReadMarkupFile(reader, file, false);
}
HRESULT ReadExchangeText(const CaptionReader& reader, const CaptionFileBytes& file) {
  return CaptionReader_ReadCaptionTextFile(reader, file, true, false);
}

// Searches stop at the first match, so rows with a test must stand before the row of the same
// extension without one: were the plain ".txt" row first, the two exchange rows would never be
// reached. Likewise ".xcc" stands before ".scc" in the side-file order.
const CaptionFormat kFormats[] = {
    {L".rt", nullptr, L"RealText", CaptionReader_ReadRealText, CaptionFileForm::kNotWritten, false},
    {L".srt", nullptr, L"SubRip", CaptionReader_ReadSrt, CaptionFileForm::kNotWritten, false},
    {L".smi", nullptr, L"SAMI", CaptionReader_ReadSami, CaptionFileForm::kNotWritten, false},
    {L".txt", IsExchangeMarkup, L"Caption exchange markup", ReadExchangeMarkup, CaptionFileForm::kNotWritten, false},
    {L".txt", IsExchangeText, L"Caption exchange text", ReadExchangeText, CaptionFileForm::kNotWritten, false},
    {L".txt", nullptr, L"QuickTime text or plain text", CaptionReader_ReadTextFile, CaptionFileForm::kNotWritten,
     false},
    {L".xcc", nullptr, L"Extended closed captions", CaptionReader_ReadScc, CaptionFileForm::kXcc, true},
    {L".scc", nullptr, L"Scenarist closed captions", CaptionReader_ReadScc, CaptionFileForm::kScc, true},
    {L".mcc", nullptr, L"MacCaption", CaptionReader_ReadMcc, CaptionFileForm::kNotWritten, false},
    {L".sub", nullptr, L"Subtitle lines", CaptionReader_ReadSub, CaptionFileForm::kNotWritten, false},
};

// "Clip.SRT" gives ".srt". A path without a dot gives an empty string, which equals no extension
// in the table.
std::wstring LowerExtension(const wchar_t* path) {
  const wchar_t* dot = wcsrchr(path, L'.');
  std::wstring extension = dot ? dot : L"";
  for (wchar_t& c : extension) c = static_cast<wchar_t>(towlower(c));
  return extension;
}

}  // namespace

const CaptionFormat* CaptionFormats(size_t* count) {
  if (count) *count = sizeof(kFormats) / sizeof(kFormats[0]);
  return kFormats;
}

// Looks at the name alone, so for ".txt" this is the exchange markup row whatever the file holds.
// Use it to learn whether an extension is known or for fields its rows share; the reader to call
// comes from CaptionFormat_ForFile.
const CaptionFormat* CaptionFormat_ForPath(const wchar_t* path) {
  if (!path) return nullptr;
  const std::wstring extension = LowerExtension(path);
  for (const CaptionFormat& format : kFormats)
    if (extension == format.extension) return &format;
  return nullptr;
}

const CaptionFormat* CaptionFormat_ForFile(const wchar_t* path, const CaptionFileBytes& file) {
  if (!path) return nullptr;
  const std::wstring extension = LowerExtension(path);
  for (const CaptionFormat& format : kFormats)
    if (extension == format.extension && (!format.holds || format.holds(file))) return &format;
  return nullptr;
}

// An extension is added only when not yet in the list, so the three ".txt" rows give one entry, at
// the place of the first.
std::vector<std::wstring> CaptionFormats_Extensions() {
  std::vector<std::wstring> extensions;
  for (const CaptionFormat& format : kFormats)
    if (std::find(extensions.begin(), extensions.end(), format.extension) == extensions.end())
      extensions.push_back(format.extension);
  return extensions;
}

std::vector<std::wstring> CaptionFormats_SideFileSuffixes() {
  std::vector<std::wstring> suffixes;
  size_t count = 0;
  const CaptionFormat* formats = CaptionFormats(&count);
  for (size_t i = 0; i < count; ++i)
    if (formats[i].sideFile) suffixes.push_back(formats[i].extension);
  return suffixes;
}

namespace {
class TableSideFileSuffixes final : public IQzCaptionSideSuffixes {
 public:
  std::vector<std::wstring> Suffixes() override { return CaptionFormats_SideFileSuffixes(); }
};
// One object for the whole program: the service pointer handed out below refers to it, and callers
// must not delete it.
TableSideFileSuffixes g_sideFileSuffixes;
}  // namespace

IQzCaptionSideSuffixes* CaptionFormats_SideFileSuffixService() { return &g_sideFileSuffixes; }

const wchar_t* CaptionFormats_WrittenSideFileSuffix() {
  // The form is tested as well because the ".xcc" row is also a side-file row and comes first; the
  // loop passes over it and returns ".scc".
  for (const CaptionFormat& format : kFormats)
    if (format.sideFile && format.written == CaptionFileForm::kScc) return format.extension;
  return L".scc";
}

HRESULT CaptionFile_ImportBytes(const wchar_t* path, const CaptionFileBytes& file, const CaptionReader& reader) {
  if (!path || !reader.callback) return E_INVALIDARG;
  if (!wcsrchr(path, L'.')) return E_INVALIDARG;
  const CaptionFormat* format = CaptionFormat_ForFile(path, file);
  if (!format) return E_FAIL;
  // Readers and the receivers they call may throw; callers get a result code instead. Records
  // already handed over stay with the receiver, so a failed import can have delivered some
  // captions.
  try {
    return format->read(reader, file);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT CaptionFile_ReadBytes(const wchar_t* path, std::vector<uint8_t>* bytes) {
  if (!path || !bytes) return E_INVALIDARG;
  bytes->clear();
  HANDLE handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  LARGE_INTEGER size{};
  HRESULT hr = S_OK;
  // The size is checked before memory is taken. The limit of 64 MiB also keeps the size within the
  // DWORD that ReadFile takes. Errors are fetched before CloseHandle, which could replace the
  // thread's last error.
  if (!GetFileSizeEx(handle, &size)) {
    hr = HRESULT_FROM_WIN32(GetLastError());
  } else if (size.QuadPart > static_cast<LONGLONG>(kCaptionFileMaxBytes)) {
    hr = kCaptionFileTooLarge;
  } else {
    try {
      bytes->resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    DWORD got = 0;
    // An empty file skips the read and succeeds, since got and the size are both 0. A read that
    // succeeds but brings fewer bytes than the size asked for, as when the file shrinks in
    // between, gives E_UNEXPECTED.
    if (SUCCEEDED(hr) && !bytes->empty() &&
        !ReadFile(handle, bytes->data(), static_cast<DWORD>(bytes->size()), &got, nullptr))
      hr = HRESULT_FROM_WIN32(GetLastError());
    else if (SUCCEEDED(hr) && got != bytes->size())
      hr = E_UNEXPECTED;
  }
  CloseHandle(handle);
  // A caller never sees part of a file: after a failure the vector is empty.
  if (FAILED(hr)) bytes->clear();
  return hr;
}

HRESULT CaptionFile_WriteWhole(const wchar_t* path, const void* data, size_t size) {
  // Null data is accepted only with a size of 0, which writes an empty file.
  if (!path || (!data && size)) return E_INVALIDARG;
  QzWholeFile file;
  if (FAILED(file.Create(path))) return E_INVALIDARG;
  HRESULT hr = file.Write(data, size);
  // Keep comes only after a full write, since it is the step that puts the new file in the old
  // one's place.
  if (SUCCEEDED(hr)) hr = file.Keep();
  return hr;
}

HRESULT CaptionFile_Import(const wchar_t* path, const CaptionReader& reader) {
  if (!path || !reader.callback) return E_INVALIDARG;
  if (!wcsrchr(path, L'.')) return E_INVALIDARG;
  // Turns away an unknown extension before the disk is touched; the exact row is chosen later,
  // once the bytes are there to test.
  if (!CaptionFormat_ForPath(path)) return E_FAIL;
  std::vector<uint8_t> bytes;
  const HRESULT hr = CaptionFile_ReadBytes(path, &bytes);
  if (FAILED(hr)) return hr;
  // CaptionFileBytes only points into the vector, which therefore has to live until the reader
  // returns.
  return CaptionFile_ImportBytes(path, CaptionFileBytes{bytes.data(), bytes.size()}, reader);
}

}  // namespace CCLib
