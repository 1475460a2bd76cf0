/*
 * Turns still images into packed DIBs, converts integers between the two byte orders of an EXIF
 * block, and lists DirectDraw display devices for a combo box. Both loading routes end in PackDib:
 * a resource is first written to a temporary file, then read like a disk image. The
 * pointer-returning loaders wrap the HRESULT ones and reduce a failure to null. The device list is
 * built by a callback that adds to the counters of a caller-owned context, so that context must be
 * initialised before the enumeration starts.
 */
#include "preview/previewobject/previewimageexports.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "kernel/fileio/systemdecoders/wicstill.h"

namespace {

constexpr DWORD kEnumerateAttachedAndDetached = 3;  // DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES
constexpr size_t kLongestNumberedDescription = 240;

// Decodes into a separate top-down buffer, then copies the rows in reverse, because a positive
// biHeight declares a bottom-up DIB. GMEM_FIXED makes the handle itself the memory's address, so
// the header pointer can go straight to GlobalFree. `out` is written only on success; a failed
// decode frees the block here.
HRESULT PackDib(const QzWicStill& still, BITMAPINFOHEADER** out) {
  const int w = still.Width(), h = still.Height();
  if (w <= 0 || h <= 0) return E_FAIL;
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, sizeof(BITMAPINFOHEADER) + rowBytes * h);
  if (!block) return E_OUTOFMEMORY;
  auto* header = static_cast<BITMAPINFOHEADER*>(block);
  *header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, static_cast<DWORD>(rowBytes * h), 0, 0, 0, 0};
  std::vector<uint8_t> top(rowBytes * h);
  HRESULT hr = still.ReadBgra(top.data(), rowBytes, top.size());
  if (FAILED(hr)) {
    GlobalFree(block);
    return hr;
  }
  uint8_t* bits = reinterpret_cast<uint8_t*>(header + 1);
  // With h = 3, source row 0 lands in row 2 of the block, row 1 stays in place and row 2 lands in
  // row 0.
  for (int y = 0; y < h; ++y) std::memcpy(bits + rowBytes * (h - 1 - y), top.data() + rowBytes * y, rowBytes);
  *out = header;
  return S_OK;
}

}  // namespace

// The markers are held as a little-endian machine loads them: the bytes FF D8 read as one uint16_t
// give 0xD8FF, so they compare with raw, unconverted words.
const uint16_t CQzExifMetaDataHelper::JPEG_MARKER_SOI = 0xD8FF;
const uint16_t CQzExifMetaDataHelper::JPEG_MARKER_APP0 = 0xE0FF;
const uint16_t CQzExifMetaDataHelper::JPEG_MARKER_APP1 = 0xE1FF;
const uint16_t CQzExifMetaDataHelper::JPEG_MARKER_APP2 = 0xE2FF;
const uint16_t CQzExifMetaDataHelper::TIFF_BYTEORDERING_LITTLE = 0x4949;
const uint16_t CQzExifMetaDataHelper::TIFF_BYTEORDERING_BIG = 0x4D4D;
const uint16_t CQzExifMetaDataHelper::TIFF_ARBITRARY_MARKER = 0x002A;

CQzExifMetaDataHelper::CQzExifMetaDataHelper(bool bigEndian) : bigEndian_(bigEndian ? 1 : 0) {}
CQzExifMetaDataHelper::CQzExifMetaDataHelper(const CQzExifMetaDataHelper& other) = default;
CQzExifMetaDataHelper& CQzExifMetaDataHelper::operator=(const CQzExifMetaDataHelper& other) = default;
CQzExifMetaDataHelper::~CQzExifMetaDataHelper() = default;

// Any first two bytes other than "MM" select little-endian; there is no error result.
void CQzExifMetaDataHelper::SetByteOrder(const uint8_t* tiffHeader) {
  bigEndian_ = tiffHeader[0] == 'M' && tiffHeader[1] == 'M';
}
bool CQzExifMetaDataHelper::BigEndian() const { return bigEndian_ != 0; }

uint32_t CQzExifMetaDataHelper::ConvertWord(const uint8_t* p) const {
  return bigEndian_ ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8);
}
uint32_t CQzExifMetaDataHelper::ConvertDWord(const uint8_t* p) const {
  // The top byte is widened to unsigned first, since 0x80 or more shifted left by 24 as an int
  // would reach the sign bit.
  return bigEndian_ ? (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]
                    : p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t CQzExifMetaDataHelper::ConvertWord(uint16_t v) const { return bigEndian_ ? SwapWord(v) : v; }
uint32_t CQzExifMetaDataHelper::ConvertDWord(uint32_t v) const { return bigEndian_ ? SwapDWord(v) : v; }
uint16_t CQzExifMetaDataHelper::SwapWord(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
uint32_t CQzExifMetaDataHelper::SwapDWord(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

HRESULT QzLoadDiskJpegDibEx(const wchar_t* path, BITMAPINFOHEADER** header, void* loadInfo) {
  (void)loadInfo;
  if (!header) return E_POINTER;
  *header = nullptr;
  QzWicStill still;
  const HRESULT hr = still.Open(path);
  return FAILED(hr) ? hr : PackDib(still, header);
}

BITMAPINFOHEADER* QzLoadDiskJpegDib(const wchar_t* path) {
  BITMAPINFOHEADER* h = nullptr;
  return SUCCEEDED(QzLoadDiskJpegDibEx(path, &h, nullptr)) ? h : nullptr;
}

HRESULT QzLoadResourceJpegDibEx(HMODULE language, const wchar_t* name, BITMAPINFOHEADER** header) {
  if (!header) return E_POINTER;
  *header = nullptr;
  HMODULE module = language ? language : GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, name, L"JPEG");
  if (!found) found = FindResourceW(module, name, MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!found) return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = SizeofResource(module, found);
  if (!bytes || !size) return E_FAIL;
  // The decoder reads files: the resource goes through a temporary one.
  wchar_t folder[MAX_PATH], path[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  // With a unique number of 0 this call also creates the file, so it has to be deleted even when
  // the write below fails.
  if (!GetTempFileNameW(folder, L"qzj", 0, path)) return HRESULT_FROM_WIN32(GetLastError());
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  DWORD written = 0;
  const bool ok = f != INVALID_HANDLE_VALUE && WriteFile(f, bytes, size, &written, nullptr) && written == size;
  // The handle was opened with share mode 0, so it must be closed before the decoder can open the
  // same path.
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  const HRESULT hr = ok ? QzLoadDiskJpegDibEx(path, header, nullptr) : E_FAIL;
  DeleteFileW(path);
  return hr;
}

BITMAPINFOHEADER* QzLoadResourceJpegDib(HMODULE language, const wchar_t* name) {
  BITMAPINFOHEADER* h = nullptr;
  return SUCCEEDED(QzLoadResourceJpegDibEx(language, name, &h)) ? h : nullptr;
}

BOOL DisplayEnum_Device(GUID* guid, const wchar_t* description, const wchar_t* driver, DisplayEnumContext* c) {
  (void)driver;
  if (!c) return FALSE;
  ++c->enumerated;
  wchar_t text[MAX_PATH] = {};
  const wchar_t* desc = description ? description : L"";
  if (guid) {
    ++c->numbered;
    // The number counts only devices with a GUID, so the primary driver stays unnumbered. A
    // description of 240 characters or more leaves the text empty.
    if (wcslen(desc) < kLongestNumberedDescription) _snwprintf(text, MAX_PATH - 1, L"%d. %ls", c->numbered, desc);
  } else {
    wcsncpy(text, desc, MAX_PATH - 1);
  }
  LRESULT index = c->enumerated - 1;
  // The combo box's own position replaces the enumeration index. An error result is negative and
  // so stores no GUID below.
  if (c->combo) index = SendMessageW(c->combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (guid && index >= 0 && index < kDisplayEnumGuids) {
    c->guids[index] = *guid;
    c->guidValid[index] = 1;
  }
  // The whole text is compared, number included: a remembered "2. X" does not match the same
  // device listed as "1. X".
  if (c->remembered[0] && wcscmp(text, c->remembered) == 0) {
    if (guid) {
      c->foundGuid = *guid;
      c->foundHasGuid = 1;
    }
    c->found = 1;
    c->rememberedIndex = static_cast<int32_t>(index);
  }
  return TRUE;
}

namespace {
BOOL WINAPI EnumCallback(GUID* guid, LPWSTR description, LPWSTR driver, LPVOID context, HMONITOR) {
  return DisplayEnum_Device(guid, description, driver, static_cast<DisplayEnumContext*>(context));
}
using EnumerateExW = HRESULT(WINAPI*)(BOOL(WINAPI*)(GUID*, LPWSTR, LPWSTR, LPVOID, HMONITOR), LPVOID, DWORD);
}  // namespace

HRESULT DisplayEnum_Fill(DisplayEnumContext* context) {
  HMODULE ddraw = LoadLibraryW(L"ddraw.dll");
  if (!ddraw) return E_FAIL;
  auto enumerate = reinterpret_cast<EnumerateExW>(reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawEnumerateExW")));
  HRESULT hr = S_OK;
  if (enumerate) hr = enumerate(&EnumCallback, context, kEnumerateAttachedAndDetached);
  FreeLibrary(ddraw);
  return hr;
}
