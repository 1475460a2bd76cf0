// The QzFio_* functions on stream format records.
#include <cstring>

#include "kernel/fileio/qzfileiomgr.h"

namespace {

// The older layout: size, type, length, then the format and its extension.
constexpr uint32_t kV1Size = 120;
// The offsets follow from the older layout's packing: the format starts at 16 and takes 40 bytes,
// so the extension starts at 56, and its 64 bytes end at 120, which is kV1Size.
constexpr uint32_t kV1FormatOffset = 16;
constexpr uint32_t kV1ExtensionOffset = 56;
constexpr uint32_t kFormatBytes = 40;
constexpr uint32_t kExtensionBytes = 64;

}  // namespace

HRESULT QzFio_ConvertToV2ifV1(IQzReadFile* /*reader*/, int32_t /*stream*/, _QZFILESTREAMFORMATINFOv2* record,
                              uint32_t bytes) {
  // Capacity is checked before anything else because the conversion clears and fills the full
  // current size, even though the older record takes only 120 bytes.
  if (!record || bytes < QZFILESTREAMFORMATINFO_SIZE) return E_INVALIDARG;
  if (record->size == QZFILESTREAMFORMATINFO_SIZE) return S_OK;
  if (record->size != kV1Size) return E_INVALIDARG;
  // The two layouts overlap in the same memory, so the old bytes are set aside before the record
  // is cleared.
  BYTE old[kV1Size];
  std::memcpy(old, record, kV1Size);
  // Type and length are read through the current structure, which works only while both layouts
  // keep them at the same offsets.
  const int32_t type = record->type;
  const int64_t length = record->length;
  std::memset(record, 0, QZFILESTREAMFORMATINFO_SIZE);
  record->size = QZFILESTREAMFORMATINFO_SIZE;
  record->type = type;
  record->length = length;
  std::memcpy(record->format.bytes, old + kV1FormatOffset, kFormatBytes);
  std::memcpy(record->extension.bytes, old + kV1ExtensionOffset, kExtensionBytes);
  return S_OK;
}

HRESULT QzFio_SetStreamFormatInfo(_QZFILESTREAMFORMATINFOv2* record, const WAVEFORMATEX* format,
                                  const tQZAUDIOEXTENSION* extension, DWORD /*reserved*/) {
  if (!record || !format) return E_POINTER;
  // Only the extensible tag promises the longer structure; for any other tag just the plain header
  // is offered for reading.
  const uint32_t bytes =
      format->wFormatTag == WAVE_FORMAT_EXTENSIBLE ? sizeof(WAVEFORMATEXTENSIBLE) : sizeof(WAVEFORMATEX);
  _qzwaveformat wave{};
  // The format is parsed into a local, so a refused one leaves the caller's record untouched.
  HRESULT hr = wave.InitAsWfx(format, bytes);
  if (FAILED(hr)) return hr;
  std::memset(record, 0, sizeof(*record));
  record->size = QZFILESTREAMFORMATINFO_SIZE;
  record->type = QZSTREAM_AUDIO;
  record->format.wave = wave;
  // An extension of another size is ignored without an error, and its channel mask only fills in
  // for a wave format that has none.
  if (extension && extension->size == QZAUDIOEXTENSION_SIZE) {
    record->extension.audio = *extension;
    if (!record->format.wave.channelMask) record->format.wave.channelMask = extension->channelMask;
  }
  return S_OK;
}

HRESULT QzFio_SetStreamFormatInfo(_QZFILESTREAMFORMATINFOv2* record, const BITMAPINFOHEADER* header,
                                  const tQZVIDEOEXTENSION* extension, DWORD /*reserved*/) {
  if (!record || !header) return E_POINTER;
  // Longer headers are accepted, but only the first 40 bytes are kept, so biSize is rewritten to
  // match.
  if (header->biSize < sizeof(BITMAPINFOHEADER)) return E_INVALIDARG;
  std::memset(record, 0, sizeof(*record));
  record->size = QZFILESTREAMFORMATINFO_SIZE;
  record->type = QZSTREAM_VIDEO;
  record->format.header = *header;
  record->format.header.biSize = sizeof(BITMAPINFOHEADER);
  if (extension && extension->size == sizeof(tQZVIDEOEXTENSION)) record->extension.video = *extension;
  return S_OK;
}

bool QzFio_IsEmptyRequest(const _QZFILESTREAMFORMATINFOv2* record) {
  if (!record || record->size == 0 || record->type == 0) return true;
  if (record->type == QZSTREAM_VIDEO) {
    const BITMAPINFOHEADER& h = record->format.header;
    return h.biWidth == 0 && h.biHeight == 0 && h.biCompression == 0;
  }
  if (record->type == QZSTREAM_AUDIO) return record->format.wave.IsEmpty();
  // A type that is neither video nor audio counts as a real request.
  return false;
}

int QzFioFindLockedReader(const wchar_t* /*path*/, IQzFileIOMgrForApp* /*manager*/, IQzReadFileClass** fileClass) {
  if (fileClass) *fileClass = nullptr;
  return 1;
}

bool QzFio_IsPluginAccessible(IQzReadFileClass* fileClass) {
  // Only S_OK passes: S_FALSE, though a success code, counts as not accessible.
  return fileClass && fileClass->CheckAccessible() == S_OK;
}
