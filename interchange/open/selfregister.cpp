/*
 * Walks an image file from header to header with plain file reads: DOS header, PE signature, file
 * header, optional header, section table, export directory, export names. Each step yields the
 * offset or the size the next one needs, so their order is fixed. The export data is addressed by
 * RVA, which the section table turns into file offsets before anything there can be read.
 */
#include "interchange/open/selfregister.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel/vocabulary/results.h"

namespace {

constexpr char kRegisterExport[] = "DllRegisterServer";
// An export table larger than this is no plug-in's: the probe gives up.
constexpr uint32_t kMaxExportNames = 65536;
constexpr uint32_t kMaxSections = 96;

class ImageFile {
 public:
  explicit ImageFile(const wchar_t* path)
      : file_(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~ImageFile() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }
  // A short read counts as a failure, so a structure that runs past the end of the file is never
  // used half filled.
  bool Read(uint64_t offset, void* buffer, DWORD bytes) const {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD got = 0;
    return SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) && ReadFile(file_, buffer, bytes, &got, nullptr) &&
           got == bytes;
  }

 private:
  HANDLE file_;
};

struct Section {
  uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

// Fails for an address no section backs with file bytes. With virtualAddress 0x1000, virtualSize
// 0x300, rawOffset 0x400 and rawSize 0x200, rva 0x1010 gives 0x410, while 0x1250 lies in memory
// only and gives false. A virtualSize of 0 falls back to rawSize.
bool ToFileOffset(const std::vector<Section>& sections, uint32_t rva, uint64_t* offset) {
  for (const Section& s : sections) {
    const uint32_t extent = s.virtualSize ? s.virtualSize : s.rawSize;
    if (rva >= s.virtualAddress && rva - s.virtualAddress < extent && rva - s.virtualAddress < s.rawSize) {
      *offset = static_cast<uint64_t>(s.rawOffset) + (rva - s.virtualAddress);
      return true;
    }
  }
  return false;
}

}  // namespace

HRESULT QzSelfRegister_IsSupported(const wchar_t* path) {
  if (!path) return E_INVALIDARG;
  ImageFile image(path);
  if (!image.IsOpen()) return HRESULT_FROM_WIN32(GetLastError());
  IMAGE_DOS_HEADER dos{};
  if (!image.Read(0, &dos, sizeof(dos)) || dos.e_magic != IMAGE_DOS_SIGNATURE) return QZ_E_MALFORMED;
  // The cast keeps a negative e_lfanew from being sign-extended; it becomes an offset of 2 GB or
  // more.
  const uint64_t peAt = static_cast<uint32_t>(dos.e_lfanew);
  DWORD signature = 0;
  IMAGE_FILE_HEADER header{};
  if (!image.Read(peAt, &signature, sizeof(signature)) || signature != IMAGE_NT_SIGNATURE ||
      !image.Read(peAt + 4, &header, sizeof(header)) || header.NumberOfSections > kMaxSections)
    return QZ_E_MALFORMED;
  const uint64_t optionalAt = peAt + 4 + sizeof(header);
  // The magic is read alone first, because the 32-bit and 64-bit optional headers hold their data
  // directories at different offsets.
  WORD magic = 0;
  if (!image.Read(optionalAt, &magic, sizeof(magic))) return QZ_E_MALFORMED;
  IMAGE_DATA_DIRECTORY exports{};
  if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    IMAGE_OPTIONAL_HEADER64 optional{};
    if (header.SizeOfOptionalHeader < sizeof(optional) || !image.Read(optionalAt, &optional, sizeof(optional)))
      return QZ_E_MALFORMED;
    exports = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  } else if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    IMAGE_OPTIONAL_HEADER32 optional{};
    if (header.SizeOfOptionalHeader < sizeof(optional) || !image.Read(optionalAt, &optional, sizeof(optional)))
      return QZ_E_MALFORMED;
    exports = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  } else {
    return QZ_E_MALFORMED;
  }
  if (exports.VirtualAddress == 0 || exports.Size == 0) return E_NOTIMPL;
  std::vector<Section> sections;
  // The section table follows the optional header at the size the file declares, which may exceed
  // the structure read above.
  const uint64_t sectionsAt = optionalAt + header.SizeOfOptionalHeader;
  for (WORD i = 0; i < header.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER s{};
    if (!image.Read(sectionsAt + i * sizeof(s), &s, sizeof(s))) return QZ_E_MALFORMED;
    sections.push_back({s.VirtualAddress, s.Misc.VirtualSize, s.PointerToRawData, s.SizeOfRawData});
  }
  uint64_t directoryAt = 0, namesAt = 0;
  IMAGE_EXPORT_DIRECTORY directory{};
  if (!ToFileOffset(sections, exports.VirtualAddress, &directoryAt) ||
      !image.Read(directoryAt, &directory, sizeof(directory)) || directory.NumberOfNames > kMaxExportNames ||
      !ToFileOffset(sections, directory.AddressOfNames, &namesAt))
    return QZ_E_MALFORMED;
  for (DWORD i = 0; i < directory.NumberOfNames; ++i) {
    uint32_t nameRva = 0;
    uint64_t nameAt = 0;
    // The buffer has room for the terminating zero, so comparing all 18 bytes rejects a longer
    // name such as DllRegisterServerEx.
    char name[sizeof(kRegisterExport)] = {};
    if (!image.Read(namesAt + 4ull * i, &nameRva, sizeof(nameRva))) return QZ_E_MALFORMED;
    // A name that cannot be mapped or read in full cannot be the one sought, so the search goes
    // on.
    if (!ToFileOffset(sections, nameRva, &nameAt) || !image.Read(nameAt, name, sizeof(name))) continue;
    if (std::memcmp(name, kRegisterExport, sizeof(name)) == 0) return S_OK;
  }
  return E_NOTIMPL;
}
