/*
 * Stores effect packages as single files in a folder, each with a fixed head, a package id, the
 * data and a checksum. PathOf turns folder and name into a path, with a shared default folder,
 * guarded by a lock, standing in when none is given. Reading goes through ReadChecked, which
 * accepts two file versions and passes nothing on as good before the checksum agrees. Saving
 * writes the current version and first looks for an id to carry over, so a package keeps its
 * identity when saved again or renamed. The enumerator builds a sorted list from the files that
 * pass the same check.
 */
#include "kernel/videofx/qzfxpackage.h"

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "kernel/fileio/qzfileio.h"
#include "kernel/fileio/qzwholefile.h"
#include "kernel/vocabulary/results.h"

namespace {

// Room for a folder and a name of full length, with 16 characters over for the backslash, the
// extension and the terminator.
constexpr int kFullPathChars = 2 * kQzFxPackagePathChars + 16;
wchar_t g_defaultPath[kQzFxPackagePathChars] = {};
// Guards g_defaultPath, which FolderOf copies out under the shared lock, so no caller works on the
// text while another thread replaces it.
SRWLOCK g_pathLock = SRWLOCK_INIT;

#pragma pack(push, 1)
// The first 24 bytes of a file, written and read as they lie in memory, so order and size of the
// fields are the file format. The current version has the 16 bytes of the id next and then the
// data; the first version has the data at once. dataSize counts the data alone, and crc does not
// cover the head itself.
struct PackageHead {
  uint32_t tag;
  uint32_t version;
  int32_t kind;
  uint32_t dataSize;
  uint32_t crc;
  uint32_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(PackageHead) == kQzFxPackageHeadSize);

// Carried on from an earlier run: start with 0xFFFFFFFF, end with ~crc.
uint32_t Crc32Run(uint32_t crc, const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the constant is mixed
    // in just for a set bit, without a branch. From 1 the step gives 0xEDB88320, from 2 it gives
    // 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

uint32_t Crc32(const uint8_t* bytes, size_t length) { return ~Crc32Run(0xFFFFFFFFu, bytes, length); }

// The checksum of a current file: its id, then its data.
uint32_t IdAndDataCrc(const GUID& id, const uint8_t* bytes, size_t length) {
  // The run is not inverted between the two parts, so the result is the same as for one block
  // holding the id followed by the data.
  const uint32_t crc = Crc32Run(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(&id), sizeof(id));
  return ~Crc32Run(crc, bytes, length);
}

// Works on lower-case characters, so "Glow" and "glow" give the same value, as they name the same
// file. Each character goes in as two bytes, the low one first. Ids of first-version files come
// from this, so a change here would give those packages other ids.
uint64_t NameHash(const wchar_t* text, uint64_t seed) {
  uint64_t h = seed;
  for (const wchar_t* p = text; p && *p; ++p) {
    const uint32_t c = static_cast<uint32_t>(towlower(*p));
    for (int b = 0; b < 2; ++b) {
      h ^= (c >> (8 * b)) & 0xff;
      h *= 1099511628211ull;
    }
  }
  return h;
}

HRESULT LastError() { return HRESULT_FROM_WIN32(GetLastError()); }

// Copies the given folder, or the default one when it is null or empty. The result may be empty
// too, when no default was set, and callers have to check for that. out needs room for
// kQzFxPackagePathChars characters.
void FolderOf(const wchar_t* folder, wchar_t* out) {
  if (folder && folder[0]) {
    lstrcpynW(out, folder, kQzFxPackagePathChars);
    return;
  }
  AcquireSRWLockShared(&g_pathLock);
  lstrcpynW(out, g_defaultPath, kQzFxPackagePathChars);
  ReleaseSRWLockShared(&g_pathLock);
}

bool QzFxPackageValidName(const wchar_t* name) {
  // Both slashes and the colon are among the refused characters, so a name stays a plain file name
  // inside the folder.
  return name && name[0] && !std::wcspbrk(name, L"\\/:*?\"<>|") && std::wcslen(name) < kQzFxPackagePathChars;
}

// "<folder>\<name>.tavfx".
HRESULT PathOf(const wchar_t* folder, const wchar_t* name, wchar_t* path) {
  if (!QzFxPackageValidName(name)) return E_INVALIDARG;
  wchar_t base[kQzFxPackagePathChars];
  FolderOf(folder, base);
  if (!base[0]) return QZ_E_FILEMISSING;  // no folder to keep packages in
  const size_t length = std::wcslen(base);
  // A folder such as "C:\" already ends in a backslash and gets no second one; base[length - 1]
  // relies on the check for an empty folder above.
  _snwprintf(path, kFullPathChars - 1, L"%ls%ls%ls%ls", base, base[length - 1] == L'\\' ? L"" : L"\\", name,
             kQzFxPackageExtension);
  // _snwprintf writes no terminator when the text fills its limit.
  path[kFullPathChars - 1] = 0;
  return S_OK;
}

// The whole file, checked: its head, its id (made from `name` for a file of
// the first version) and its data.
HRESULT ReadChecked(const wchar_t* path, const wchar_t* name, PackageHead* head, GUID* id,
                    std::vector<uint8_t>* data) {
  // Sharing for reading alone makes the open fail while another handle has the file open for
  // writing, so a half-written file is not taken in.
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  HRESULT hr = S_OK;
  LARGE_INTEGER size = {};
  DWORD read = 0;
  if (!GetFileSizeEx(file, &size)) {
    hr = LastError();
  } else if (size.QuadPart < static_cast<LONGLONG>(kQzFxPackageHeadSize) ||
             size.QuadPart > static_cast<LONGLONG>(kQzFxPackageHeadSize) + kQzFxPackageMaxData) {
    hr = QZ_E_MALFORMED;
  } else if (!ReadFile(file, head, sizeof(*head), &read, nullptr) || read != sizeof(*head)) {
    hr = QZ_E_MALFORMED;
  } else if (head->tag != kQzFxPackageTag ||
             (head->version != kQzFxPackageVersion && head->version != kQzFxPackageNamedVersion) ||
             head->reserved != 0 ||
             static_cast<LONGLONG>(head->dataSize) + kQzFxPackageHeadSize +
                     (head->version == kQzFxPackageVersion ? kQzFxPackageIdSize : 0) !=
                 size.QuadPart) {
    hr = QZ_E_MALFORMED;
  } else {
    const bool named = head->version == kQzFxPackageNamedVersion;
    *id = named ? QzFxPackage_IdForName(name) : GUID{};
    // Comes after the length check, so a damaged dataSize cannot ask for more memory than the file
    // has bytes.
    data->resize(head->dataSize);
    // The steps follow the file's order: the id is read before the data, then the checksum is
    // compared. The first version's checksum covers the data alone, because its id is made from
    // the name and not stored. On failure id and data may be partly filled, so callers use them
    // just after success.
    if (!named && (!ReadFile(file, id, sizeof(*id), &read, nullptr) || read != sizeof(*id)))
      hr = QZ_E_MALFORMED;
    else if (head->dataSize &&
             (!ReadFile(file, data->data(), head->dataSize, &read, nullptr) || read != head->dataSize))
      hr = QZ_E_MALFORMED;
    else if ((named ? Crc32(data->data(), data->size()) : IdAndDataCrc(*id, data->data(), data->size())) !=
             head->crc)
      hr = QZ_E_MALFORMED;
  }
  CloseHandle(file);
  return hr;
}

// The bytes a stream holds from its start.
HRESULT StreamBytes(IStream* stream, std::vector<uint8_t>* bytes) {
  STATSTG stat = {};
  HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  if (stat.cbSize.QuadPart > kQzFxPackageMaxData) return E_OUTOFMEMORY;
  bytes->resize(static_cast<size_t>(stat.cbSize.QuadPart));
  LARGE_INTEGER zero = {};
  // The stream's position is wherever its writer left it, usually at the end.
  hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  if (SUCCEEDED(hr) && !bytes->empty()) hr = stream->Read(bytes->data(), static_cast<ULONG>(bytes->size()), &read);
  if (SUCCEEDED(hr) && read != bytes->size()) hr = QZ_E_SHORTRECORD;
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

HRESULT FXPackage_SetDefaultSavePath(const wchar_t* path) {
  if (!path) return E_POINTER;
  // Refused instead of cut short, since a shortened path would name another folder.
  if (std::wcslen(path) >= kQzFxPackagePathChars) return E_INVALIDARG;
  AcquireSRWLockExclusive(&g_pathLock);
  lstrcpynW(g_defaultPath, path, kQzFxPackagePathChars);
  ReleaseSRWLockExclusive(&g_pathLock);
  return S_OK;
}

HRESULT FXPackage_GetDefaultSavePath(wchar_t* buffer, int size) {
  if (!buffer) return E_POINTER;
  if (size <= 0) return E_INVALIDARG;
  FolderOf(nullptr, buffer);  // the stored path always fits kQzFxPackagePathChars
  if (std::wcslen(buffer) >= static_cast<size_t>(size)) {
    buffer[size - 1] = 0;
    return STRSAFE_E_INSUFFICIENT_BUFFER;
  }
  return S_OK;
}

namespace {

// The id a save gives the package: the one the file holds (a package saved
// over stays the same package), else a new one.
HRESULT IdForSave(const wchar_t* path, const wchar_t* name, GUID* id) {
  PackageHead head = {};
  std::vector<uint8_t> old;
  if (SUCCEEDED(ReadChecked(path, name, &head, id, &old))) return S_OK;
  // Reached when there is no file yet, and also when the one there cannot be read or fails its
  // check; the new id then replaces whatever the failed read left in id.
  return CoCreateGuid(id);
}

}  // namespace

GUID QzFxPackage_IdForName(const wchar_t* name) {
  const uint64_t a = NameHash(name, 14695981039346656037ull);
  // The second hash starts from a seed that depends on the first, so the two halves of the id
  // differ although they come from the same text.
  const uint64_t b = NameHash(name, 0x84222325cbf29ce4ull ^ a);
  GUID id{};
  id.Data1 = static_cast<unsigned long>(a >> 32);
  id.Data2 = static_cast<unsigned short>(a >> 16);
  // Keeps the low 12 bits and puts 5 in the top four, the version of the id: 0xABCD becomes
  // 0x5BCD.
  id.Data3 = static_cast<unsigned short>((a & 0x0fff) | 0x5000);  // a name-based id
  for (int i = 0; i < 8; ++i) id.Data4[i] = static_cast<unsigned char>(b >> (8 * i));
  // The top two bits become binary 10, the variant of standard ids: 0xFF becomes 0xBF.
  id.Data4[0] = static_cast<unsigned char>((id.Data4[0] & 0x3f) | 0x80);
  return id;
}

HRESULT FXPackage_SavePackageData(const void* data, uint32_t size, const QZFXPACKAGE* package, int32_t kind) {
  // Null data is accepted with size 0, which makes a package of head and id alone.
  if (!package || (!data && size)) return E_POINTER;
  if (size > kQzFxPackageMaxData) return E_INVALIDARG;
  wchar_t path[kFullPathChars];
  HRESULT hr = PathOf(package->folder, package->name, path);
  if (FAILED(hr)) return hr;
  GUID id = {};
  // Has to run before the file is created, while the old package can still be read for its id.
  hr = IdForSave(path, package->name, &id);
  if (FAILED(hr)) return hr;
  wchar_t folder[kQzFxPackagePathChars];
  FolderOf(package->folder, folder);
  // Every missing level of the store is made (a new user has none of it);
  // an existing folder is fine, and a failure shows at the file.
  QzCreateDirectoryTree(folder);
  QzWholeFile file;
  hr = file.Create(path);
  if (FAILED(hr)) return hr;
  const PackageHead head = {kQzFxPackageTag, kQzFxPackageVersion, kind, size,
                            IdAndDataCrc(id, static_cast<const uint8_t*>(data), size), 0};
  // Head, id and data go out in the order ReadChecked expects. Keep is reached just when all three
  // writes succeeded.
  hr = file.Write(&head, sizeof(head));
  if (SUCCEEDED(hr)) hr = file.Write(&id, sizeof(id));
  if (SUCCEEDED(hr)) hr = file.Write(data, size);
  return SUCCEEDED(hr) ? file.Keep() : hr;
}

HRESULT FXPackage_SavePackage(IPersistStream* source, const QZFXPACKAGE* package) {
  if (!source || !package) return E_POINTER;
  IStream* stream = nullptr;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  std::vector<uint8_t> bytes;
  hr = source->Save(stream, TRUE);
  if (SUCCEEDED(hr)) hr = StreamBytes(stream, &bytes);
  stream->Release();
  if (SUCCEEDED(hr)) hr = FXPackage_SavePackageData(bytes.data(), static_cast<uint32_t>(bytes.size()), package, 0);
  return hr;
}

HRESULT FXPackage_GetPackageCount(const wchar_t* folder, int* count) {
  if (!count) return E_POINTER;
  *count = 0;
  tQZLIST* list = nullptr;
  // Counts through the enumerator, so damaged files are left out and the number matches the list a
  // caller gets. Every package in the folder is read whole for it.
  const HRESULT hr = FXPackage_CreateEnumerator(folder, &list);
  if (FAILED(hr)) return hr;
  *count = list->count;
  QzList_Destroy(list);
  return S_OK;
}

HRESULT FXPackage_LoadPackageData(IStream* target, const QZFXPACKAGE* package) {
  if (!target || !package) return E_POINTER;
  wchar_t path[kFullPathChars];
  HRESULT hr = PathOf(package->folder, package->name, path);
  PackageHead head = {};
  GUID id = {};
  std::vector<uint8_t> data;
  if (SUCCEEDED(hr)) hr = ReadChecked(path, package->name, &head, &id, &data);
  ULONG written = 0;
  // Writes at the target's current position and leaves it behind the data, so the caller does any
  // rewinding. The file has been checked in full by now; a damaged one puts nothing into the
  // target.
  if (SUCCEEDED(hr) && !data.empty()) hr = target->Write(data.data(), static_cast<ULONG>(data.size()), &written);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT FXPackage_LoadPackage(IPersistStream* target, const QZFXPACKAGE* package, DWORD flags, void* reserved) {
  if (!target || !package) return E_POINTER;
  if (flags || reserved) return E_INVALIDARG;
  IStream* stream = nullptr;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  hr = FXPackage_LoadPackageData(stream, package);
  LARGE_INTEGER zero = {};
  // The data was just written to this stream, so its position is at the end and the target would
  // find nothing to read.
  if (SUCCEEDED(hr)) hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(hr)) hr = target->Load(stream);
  stream->Release();
  return hr;
}

HRESULT FXPackage_DeletePackage(const QZFXPACKAGE* package) {
  if (!package) return E_POINTER;
  wchar_t path[kFullPathChars];
  const HRESULT hr = PathOf(package->folder, package->name, path);
  if (FAILED(hr)) return hr;
  // The file is not read first, so a damaged package can be deleted as well.
  return DeleteFileW(path) ? S_OK : LastError();
}

HRESULT FXPackage_RenamePackage(const QZFXPACKAGE* package) {
  if (!package) return E_POINTER;
  wchar_t from[kFullPathChars], to[kFullPathChars];
  HRESULT hr = PathOf(package->folder, package->name, from);
  if (SUCCEEDED(hr)) hr = PathOf(package->folder, package->newName, to);
  if (FAILED(hr)) return hr;
  // A file of the first version takes its name's id into the file first,
  // so that the renamed package is the same package.
  PackageHead head = {};
  GUID id = {};
  std::vector<uint8_t> data;
  // A file that fails the check is no error here: it skips this step and is renamed as it is.
  if (SUCCEEDED(ReadChecked(from, package->name, &head, &id, &data)) && head.version == kQzFxPackageNamedVersion) {
    // Saves under the old name, where the id made from that name is picked up and written into the
    // file in the current version. After the move the id could no longer be made, as the new name
    // gives another one.
    hr = FXPackage_SavePackageData(data.data(), head.dataSize, package, head.kind);
    if (FAILED(hr)) return hr;
  }
  // Without flags the move does not replace an existing file, so a new name already in use gives
  // an error and both packages stay.
  return MoveFileExW(from, to, 0) ? S_OK : LastError();
}

HRESULT FXPackage_GetPackageInfo(QZFXPACKAGEINFO* info, const QZFXPACKAGE* package) {
  if (!info || !package) return E_POINTER;
  wchar_t path[kFullPathChars];
  HRESULT hr = PathOf(package->folder, package->name, path);
  PackageHead head = {};
  GUID id = {};
  std::vector<uint8_t> data;
  if (SUCCEEDED(hr)) hr = ReadChecked(path, package->name, &head, &id, &data);
  // The caller's structure is cleared and filled after this point, so a failure leaves it
  // untouched.
  if (FAILED(hr)) return hr;
  std::memset(info, 0, sizeof(*info));
  lstrcpynW(info->name, package->name, kQzFxPackagePathChars);
  info->kind = head.kind;
  info->dataSize = head.dataSize;
  info->id = id;
  return S_OK;
}

HRESULT FXPackage_CreateEnumerator(const wchar_t* folder, tQZLIST** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  tQZLIST* found = nullptr;
  HRESULT hr = QzList_CreateEx(&found, sizeof(QZFXPACKAGEINFO), -1, -1, 0);
  if (FAILED(hr)) return hr;
  wchar_t base[kQzFxPackagePathChars], pattern[kFullPathChars];
  FolderOf(folder, base);
  // With no folder at all the result is an empty list and S_OK, not an error.
  if (base[0]) {
    const size_t length = std::wcslen(base);
    _snwprintf(pattern, kFullPathChars - 1, L"%ls%ls*%ls", base, base[length - 1] == L'\\' ? L"" : L"\\",
               kQzFxPackageExtension);
    pattern[kFullPathChars - 1] = 0;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern, &entry);
    for (bool more = search != INVALID_HANDLE_VALUE; more && SUCCEEDED(hr); more = FindNextFileW(search, &entry)) {
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      const size_t chars = std::wcslen(entry.cFileName);
      const size_t extension = std::wcslen(kQzFxPackageExtension);
      // Checks the long name itself, because the search also looks at short 8.3 names. A file
      // called just ".tavfx" has no name in front and is passed over.
      if (chars <= extension || _wcsicmp(entry.cFileName + chars - extension, kQzFxPackageExtension) != 0) continue;
      QZFXPACKAGE package = {};
      lstrcpynW(package.folder, base, kQzFxPackagePathChars);
      // The count includes the terminator: "Glow.tavfx" has 10 characters, less 6 for the
      // extension plus 1 gives 5, which copies "Glow".
      lstrcpynW(package.name, entry.cFileName, static_cast<int>(chars - extension + 1));
      QZFXPACKAGEINFO info;
      if (FAILED(FXPackage_GetPackageInfo(&info, &package))) continue;  // damaged: not offered
      int at = 0;
      while (at < found->count && _wcsicmp(QzList_Item<QZFXPACKAGEINFO>(found, at)->name, info.name) < 0) ++at;
      // Goes in before the first entry that does not sort below it, ignoring case, so the list is
      // in order after every insert: "Glow" between "Blur" and "Soft" gets at = 1. A failure here
      // ends the loop, and the list is destroyed below instead of being returned in part.
      hr = QzList_InsertList(found, at, &info, 1);
    }
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
  }
  if (FAILED(hr)) {
    QzList_Destroy(found);
    return hr;
  }
  *list = found;
  return S_OK;
}
