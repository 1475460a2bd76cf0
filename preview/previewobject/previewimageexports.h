// The preview's small image services for other modules: JPEG loaders that
// return packed DIBs, the EXIF helper's byte-order members, and the list of
// display devices the preferences offer (by their text).
#pragma once

#include <windows.h>

#include <cstdint>

// JPEG (or any still the system decodes) as a packed 32-bit bottom-up DIB in
// global memory: the header, then the pixels. The caller frees it with GlobalFree.
BITMAPINFOHEADER* QzLoadDiskJpegDib(const wchar_t* path);
HRESULT QzLoadDiskJpegDibEx(const wchar_t* path, BITMAPINFOHEADER** header, void* loadInfo);
// From a resource of type RT_RCDATA (or "JPEG") of the module `language` (null: the program).
BITMAPINFOHEADER* QzLoadResourceJpegDib(HMODULE language, const wchar_t* name);
HRESULT QzLoadResourceJpegDibEx(HMODULE language, const wchar_t* name, BITMAPINFOHEADER** header);

// The byte order of an EXIF block's TIFF header.
class CQzExifMetaDataHelper {
 public:
  static constexpr uint16_t JPEG_MARKER_SOI = 0xD8FF;
  static constexpr uint16_t JPEG_MARKER_APP0 = 0xE0FF;
  static constexpr uint16_t JPEG_MARKER_APP1 = 0xE1FF;
  static constexpr uint16_t JPEG_MARKER_APP2 = 0xE2FF;
  static constexpr uint16_t TIFF_BYTEORDERING_LITTLE = 0x4949;
  static constexpr uint16_t TIFF_BYTEORDERING_BIG = 0x4D4D;
  static constexpr uint16_t TIFF_ARBITRARY_MARKER = 0x002A;

  explicit CQzExifMetaDataHelper(bool bigEndian = false) : bigEndian_(bigEndian ? 1 : 0) {}
  CQzExifMetaDataHelper(const CQzExifMetaDataHelper& other) = default;
  CQzExifMetaDataHelper& operator=(const CQzExifMetaDataHelper& other) = default;
  virtual ~CQzExifMetaDataHelper() = default;

  // From the TIFF header's first two bytes ("MM" big-endian).
  void SetByteOrder(const uint8_t* tiffHeader) { bigEndian_ = tiffHeader[0] == 'M' && tiffHeader[1] == 'M'; }
  bool BigEndian() const { return bigEndian_ != 0; }

  uint32_t ConvertWord(const uint8_t* p) const { return bigEndian_ ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8); }
  uint32_t ConvertDWord(const uint8_t* p) const {
    return bigEndian_ ? (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]
                      : p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
  }
  uint16_t ConvertWord(uint16_t v) const { return bigEndian_ ? SwapWord(v) : v; }
  uint32_t ConvertDWord(uint32_t v) const { return bigEndian_ ? SwapDWord(v) : v; }
  static uint16_t SwapWord(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
  static uint32_t SwapDWord(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
  }

 private:
  int32_t bigEndian_;
};

// The display devices for a combo box, remembered by their text.
constexpr int kDisplayEnumGuids = 20;
struct DisplayEnumContext {
  HWND combo;
  int32_t rememberedIndex;
  int32_t enumerated;
  int32_t numbered;
  int32_t found;
  int32_t foundHasGuid;
  GUID foundGuid;
  GUID guids[kDisplayEnumGuids];
  int32_t guidValid[kDisplayEnumGuids];
  wchar_t remembered[MAX_PATH];  // the chosen device's text
};
// One device of the enumeration (GUID null for the primary driver); TRUE to go on.
BOOL DisplayEnum_Device(GUID* guid, const wchar_t* description, const wchar_t* driver, DisplayEnumContext* context);
// Enumerates the DirectDraw devices into the context: E_FAIL without ddraw.dll, 0 without its enumerator.
HRESULT DisplayEnum_Fill(DisplayEnumContext* context);
