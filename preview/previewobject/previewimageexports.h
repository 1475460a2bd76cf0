// The preview's small image services for other modules, in the program's
// export table (the program calls none of them): JPEG loaders that return
// packed DIBs, the EXIF helper's byte-order members; and the list of
// display devices the preferences offer (by their text).
#pragma once

#include <windows.h>

#include <cstdint>

// In the program's export table.
#define QZ_PROGRAM_EXPORT __attribute__((dllexport))

extern "C" {
// JPEG (or any still the system decodes) as a packed 32-bit bottom-up DIB in
// global memory: the header, then the pixels. The caller frees it with GlobalFree.
QZ_PROGRAM_EXPORT BITMAPINFOHEADER* QzLoadDiskJpegDib(const wchar_t* path);
QZ_PROGRAM_EXPORT HRESULT QzLoadDiskJpegDibEx(const wchar_t* path, BITMAPINFOHEADER** header, void* loadInfo);
// From a resource of type RT_RCDATA (or "JPEG") of the module `language` (null: the program).
QZ_PROGRAM_EXPORT BITMAPINFOHEADER* QzLoadResourceJpegDib(HMODULE language, const wchar_t* name);
QZ_PROGRAM_EXPORT HRESULT QzLoadResourceJpegDibEx(HMODULE language, const wchar_t* name, BITMAPINFOHEADER** header);
}

// The byte order of an EXIF block's TIFF header. Its members and constants
// are defined in the program (previewimageexports.cpp), which exports them.
class QZ_PROGRAM_EXPORT CQzExifMetaDataHelper {
 public:
  static const uint16_t JPEG_MARKER_SOI;           // bytes FF D8
  static const uint16_t JPEG_MARKER_APP0;          // bytes FF E0
  static const uint16_t JPEG_MARKER_APP1;          // bytes FF E1
  static const uint16_t JPEG_MARKER_APP2;          // bytes FF E2
  static const uint16_t TIFF_BYTEORDERING_LITTLE;  // "II"
  static const uint16_t TIFF_BYTEORDERING_BIG;     // "MM"
  static const uint16_t TIFF_ARBITRARY_MARKER;     // 42

  explicit CQzExifMetaDataHelper(bool bigEndian = false);
  CQzExifMetaDataHelper(const CQzExifMetaDataHelper& other);
  CQzExifMetaDataHelper& operator=(const CQzExifMetaDataHelper& other);
  virtual ~CQzExifMetaDataHelper();

  // From the TIFF header's first two bytes ("MM" big-endian).
  void SetByteOrder(const uint8_t* tiffHeader);
  bool BigEndian() const;

  // The value at `p` in the block's byte order (of a word, the low 16 bits).
  uint32_t ConvertWord(const uint8_t* p) const;
  uint32_t ConvertDWord(const uint8_t* p) const;
  // A value byte-reversed for a big-endian block, else as it is.
  uint16_t ConvertWord(uint16_t v) const;
  uint32_t ConvertDWord(uint32_t v) const;
  static uint16_t SwapWord(uint16_t v);
  static uint32_t SwapDWord(uint32_t v);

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
