/*
 * Reads zip archives held completely in memory and unpacks single entries. Opening fills bytes_
 * from the caller's memory or a file, and ReadDirectory turns the central directory into entries_;
 * if opening fails, both are left empty. Extraction finds an entry by name, locates its data
 * through the local header, copies or inflates it and accepts the result just if the CRC matches.
 * Bytes from QzZip_ExtractToMemory belong to the caller and go back through QzZip_FreeMemory.
 */
#include "ui/images/ziparchive.h"

#include <algorithm>
#include <new>

#include "ui/images/inflate.h"

namespace {

constexpr uint32_t kEndRecordSignature = 0x06054b50;
constexpr uint32_t kDirectorySignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kDirectoryHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kMaxCommentSize = 0xFFFF;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagUtf8Names = 0x0800;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
// Deflate cannot expand data by more than this ratio; a larger size stated
// in the directory is damage and would only make us allocate for nothing.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint64_t kMaxEntrySize = 1u << 30;

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before the shift; as an int, a top byte of 0x80 or more would run into the
// sign bit.
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

std::wstring DecodeName(const uint8_t* text, size_t size, bool utf8) {
  if (size == 0) return {};
  // Code page 437 is the zip format's default for names without the UTF-8 flag.
  const UINT codePage = utf8 ? CP_UTF8 : 437;
  const int n = MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(text), static_cast<int>(size), nullptr, 0);
  // If the conversion fails, each byte becomes one character, so the entry still gets a name.
  if (n <= 0) return std::wstring(text, text + size);
  std::wstring name(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(text), static_cast<int>(size), name.data(), n);
  return name;
}

// Applied to the wanted name and the entry's name alike, so that either slash matches the other.
std::wstring Normalised(const std::wstring& name) {
  std::wstring out = name;
  std::replace(out.begin(), out.end(), L'\\', L'/');
  return out;
}

}  // namespace

HRESULT CQzZipArchive::OpenMemory(const void* data, size_t size) {
  Close();
  if (!data && size) return E_POINTER;
  try {
    bytes_.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const HRESULT hr = ReadDirectory();
  if (FAILED(hr)) Close();
  return hr;
}

HRESULT CQzZipArchive::OpenFile(const wchar_t* path) {
  Close();
  if (!path) return E_POINTER;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  HRESULT hr = S_OK;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    hr = HRESULT_FROM_WIN32(GetLastError());
  } else if (static_cast<uint64_t>(size.QuadPart) > 0xFFFFFFFFu) {
    // ReadFile takes a 32-bit length, so a larger file could not be read in the single call below.
    hr = QZZIP_E_UNSUPPORTED;
  } else {
    try {
      bytes_.resize(static_cast<size_t>(size.QuadPart));
      DWORD read = 0;
      // An empty file skips the read and is refused by ReadDirectory as too short.
      if (!bytes_.empty() && (!ReadFile(file, bytes_.data(), static_cast<DWORD>(bytes_.size()), &read, nullptr) ||
                              read != bytes_.size()))
        hr = HRESULT_FROM_WIN32(ERROR_READ_FAULT);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  // Errors above set hr instead of returning, so that the handle is closed on each path.
  CloseHandle(file);
  if (SUCCEEDED(hr)) hr = ReadDirectory();
  if (FAILED(hr)) Close();
  return hr;
}

void CQzZipArchive::Close() {
  bytes_.clear();
  // clear alone keeps the capacity; this asks for the archive's memory to be given back.
  bytes_.shrink_to_fit();
  entries_.clear();
}

HRESULT CQzZipArchive::ReadDirectory() {
  const size_t size = bytes_.size();
  if (size < kEndRecordSize) return QZZIP_E_CORRUPT;
  // The end record sits at the end, after a comment of up to 64 KB.
  const uint8_t* base = bytes_.data();
  const uint8_t* end = nullptr;
  // A file of 100000 bytes is searched from offset 99978 down to 100000 - 22 - 65535 = 34443.
  const size_t lowest = size > kEndRecordSize + kMaxCommentSize ? size - kEndRecordSize - kMaxCommentSize : 0;
  // at starts one too high because the test lowers it before the body runs. This way offset 0 is
  // still tried and the unsigned counter ends the loop correctly.
  for (size_t at = size - kEndRecordSize + 1; at-- > lowest;) {
    // The stated comment length must reach exactly to the end of the file, which rules out most
    // chance signatures inside a comment.
    if (Read32(base + at) == kEndRecordSignature && at + kEndRecordSize + Read16(base + at + 20) == size) {
      end = base + at;
      break;
    }
  }
  if (!end) return QZZIP_E_CORRUPT;
  const uint16_t disk = Read16(end + 4), directoryDisk = Read16(end + 6);
  const uint16_t entriesHere = Read16(end + 8), entryCount = Read16(end + 10);
  const uint32_t directorySize = Read32(end + 12), directoryOffset = Read32(end + 16);
  // Values with every bit set mean that the real ones are in Zip64 records, which are not read
  // here.
  if (entryCount == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu) return QZZIP_E_UNSUPPORTED;
  // Archives split over several disks are refused.
  if (disk != 0 || directoryDisk != 0 || entriesHere != entryCount) return QZZIP_E_UNSUPPORTED;
  const size_t endOffset = static_cast<size_t>(end - base);
  // Comparing with the room left, instead of adding offset and size, avoids wrapping.
  if (directoryOffset > endOffset || directorySize > endOffset - directoryOffset) return QZZIP_E_CORRUPT;

  // Collected locally, so that entries_ changes just when the whole directory has been read.
  std::vector<Entry> entries;
  try {
    entries.reserve(entryCount);
    size_t at = directoryOffset;
    const size_t directoryEnd = static_cast<size_t>(directoryOffset) + directorySize;
    for (unsigned i = 0; i < entryCount; ++i) {
      // Each record is checked before at moves past it, so at cannot pass directoryEnd and the
      // subtraction cannot wrap.
      if (directoryEnd - at < kDirectoryHeaderSize) return QZZIP_E_CORRUPT;
      const uint8_t* h = base + at;
      if (Read32(h) != kDirectorySignature) return QZZIP_E_CORRUPT;
      const size_t nameSize = Read16(h + 28), extraSize = Read16(h + 30), commentSize = Read16(h + 32);
      const size_t recordSize = kDirectoryHeaderSize + nameSize + extraSize + commentSize;
      if (directoryEnd - at < recordSize) return QZZIP_E_CORRUPT;
      Entry entry;
      entry.flags = Read16(h + 8);
      entry.method = Read16(h + 10);
      entry.crc = Read32(h + 16);
      entry.compressedSize = Read32(h + 20);
      entry.uncompressedSize = Read32(h + 24);
      entry.localHeaderOffset = Read32(h + 42);
      entry.name = DecodeName(h + kDirectoryHeaderSize, nameSize, (entry.flags & kFlagUtf8Names) != 0);
      entries.push_back(std::move(entry));
      at += recordSize;
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  entries_ = std::move(entries);
  return S_OK;
}

// The pointer leads into entries_ and is valid until the archive is closed, opened again or
// destroyed.
const CQzZipArchive::Entry* CQzZipArchive::Find(const wchar_t* name) const {
  if (!name) return nullptr;
  const std::wstring wanted = Normalised(name);
  // An entry spelt exactly so comes before one that differs only in case.
  const Entry* caseless = nullptr;
  for (const Entry& entry : entries_) {
    const std::wstring candidate = Normalised(entry.name);
    if (candidate == wanted) return &entry;
    // The ordinal comparison ignores case without depending on the user's locale. The first such
    // entry is kept while the search for an exact match goes on.
    if (!caseless && CompareStringOrdinal(candidate.c_str(), static_cast<int>(candidate.size()), wanted.c_str(),
                                          static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL)
      caseless = &entry;
  }
  return caseless;
}

HRESULT CQzZipArchive::Extract(const wchar_t* name, std::vector<uint8_t>* data) const {
  if (!name || !data) return E_POINTER;
  const Entry* entry = Find(name);
  if (!entry) return QZZIP_E_NOENTRY;
  return ExtractEntry(*entry, data);
}

HRESULT CQzZipArchive::ExtractEntry(const Entry& entry, std::vector<uint8_t>* data) const {
  if (!data) return E_POINTER;
  // Cleared here and filled by the swap at the end, so a failure from here on leaves it empty.
  data->clear();
  if (entry.flags & kFlagEncrypted) return QZZIP_E_UNSUPPORTED;
  if (entry.method != kMethodStored && entry.method != kMethodDeflated) return QZZIP_E_UNSUPPORTED;
  const size_t size = bytes_.size();
  const size_t local = entry.localHeaderOffset;
  if (local > size || size - local < kLocalHeaderSize) return QZZIP_E_CORRUPT;
  const uint8_t* h = bytes_.data() + local;
  if (Read32(h) != kLocalSignature) return QZZIP_E_CORRUPT;
  // The local header's own name and extra lengths are used, because its extra field may differ in
  // size from the one in the directory.
  const size_t start = local + kLocalHeaderSize + Read16(h + 26) + Read16(h + 28);
  if (start > size || size - start < entry.compressedSize) return QZZIP_E_CORRUPT;
  const uint8_t* packed = bytes_.data() + start;
  const uint64_t unpacked = entry.uncompressedSize;
  // The stored copy below writes compressedSize bytes into a buffer of unpacked bytes, so the two
  // must be equal.
  if (entry.method == kMethodStored && entry.compressedSize != unpacked) return QZZIP_E_CORRUPT;
  // 10 compressed bytes may state at most 10 * 1032 + 8 = 10328 bytes. The check comes before the
  // buffer is allocated.
  if (entry.method == kMethodDeflated && unpacked > static_cast<uint64_t>(entry.compressedSize) * kMaxDeflateRatio + 8)
    return QZZIP_E_CORRUPT;
  if (unpacked > kMaxEntrySize) return QZZIP_E_UNSUPPORTED;

  std::vector<uint8_t> out;
  try {
    out.resize(static_cast<size_t>(unpacked));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (entry.method == kMethodStored) {
    std::copy(packed, packed + entry.compressedSize, out.begin());
  } else {
    const HRESULT hr = QzInflate(packed, entry.compressedSize, out.data(), out.size());
    if (FAILED(hr)) return QZZIP_E_CORRUPT;
  }
  // Also catches damage that still decodes to the right length, and covers stored entries, which
  // have no other check of their content.
  if (QzCrc32(0, out.data(), out.size()) != entry.crc) return QZZIP_E_CORRUPT;
  data->swap(out);
  return S_OK;
}

HRESULT QzZip_ExtractToMemory(const CQzZipArchive* archive, const wchar_t* name, uint8_t** data, size_t* size) {
  if (!archive || !name || !data || !size) return E_POINTER;
  *data = nullptr;
  *size = 0;
  std::vector<uint8_t> bytes;
  const HRESULT hr = archive->Extract(name, &bytes);
  if (FAILED(hr)) return hr;
  // An empty entry gets one byte, so success gives a pointer that is not null while *size is 0.
  uint8_t* copy = new (std::nothrow) uint8_t[bytes.empty() ? 1 : bytes.size()];
  if (!copy) return E_OUTOFMEMORY;
  std::copy(bytes.begin(), bytes.end(), copy);
  *data = copy;
  *size = bytes.size();
  return S_OK;
}

// Matches the new[] above; deleting null does nothing.
void QzZip_FreeMemory(uint8_t* data) { delete[] data; }

int64_t QzZipEnum_GetUncompressedSizeFromName(const CQzZipArchive* archive, const wchar_t* name) {
  const CQzZipArchive::Entry* entry = archive ? archive->Find(name) : nullptr;
  // -1 means no archive or no such entry, as distinct from 0 for an empty one. The size is the one
  // stated in the directory; nothing is unpacked.
  return entry ? static_cast<int64_t>(entry->uncompressedSize) : -1;
}
