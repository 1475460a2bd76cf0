// Reading zip archives (skin archives): the central directory and the
// entries stored or deflated in it, each checked against its CRC-32.
// Multi-disk, zip64 and encrypted archives are refused.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The archive's structure is damaged (no end record, an entry outside the
// archive, a bad local header, a CRC or size mismatch, damaged deflate data).
constexpr HRESULT QZZIP_E_CORRUPT = HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
// A form of archive or entry this reader does not read (encryption, zip64,
// several disks, methods other than stored and deflated).
constexpr HRESULT QZZIP_E_UNSUPPORTED = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
// No entry of that name.
constexpr HRESULT QZZIP_E_NOENTRY = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

class CQzZipArchive {
 public:
  struct Entry {
    std::wstring name;  // as stored, UTF-8 or code page 437 decoded
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t localHeaderOffset = 0;
  };

  // Reads the central directory of an archive held in memory (copied) or in a
  // file; on failure the archive is left empty.
  HRESULT OpenMemory(const void* data, size_t size);
  HRESULT OpenFile(const wchar_t* path);
  void Close();

  const std::vector<Entry>& Entries() const { return entries_; }
  // The entry of a name, compared without regard to case and with '\' as '/'; null when absent.
  const Entry* Find(const wchar_t* name) const;
  // The entry's uncompressed bytes, checked against its size and CRC.
  HRESULT Extract(const wchar_t* name, std::vector<uint8_t>* data) const;
  HRESULT ExtractEntry(const Entry& entry, std::vector<uint8_t>* data) const;

 private:
  HRESULT ReadDirectory();

  std::vector<uint8_t> bytes_;
  std::vector<Entry> entries_;
};

// The kernel's forms: the entry's bytes in new memory (freed with
// QzZip_FreeMemory) and the entry's uncompressed size (-1 when absent).
HRESULT QzZip_ExtractToMemory(const CQzZipArchive* archive, const wchar_t* name, uint8_t** data, size_t* size);
void QzZip_FreeMemory(uint8_t* data);
int64_t QzZipEnum_GetUncompressedSizeFromName(const CQzZipArchive* archive, const wchar_t* name);
