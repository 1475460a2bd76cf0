/*
 * Unpacks a zip entry into a temporary buffer and passes those bytes to the image decoder.
 */
#include "ui/images/dibzip.h"

#include "ui/images/dibwic.h"

HRESULT QzDib_LoadFromZip(const CQzZipArchive* archive, CQzPtr<CQzDib>* image, const wchar_t* name) {
  if (!image) return E_POINTER;
  uint8_t* data = nullptr;
  size_t extracted = 0;
  HRESULT hr = QzZip_ExtractToMemory(archive, name, &data, &extracted);
  if (FAILED(hr)) return hr;
  const int64_t size = QzZipEnum_GetUncompressedSizeFromName(archive, name);
  // An empty entry still has an allocated buffer, so this case must reach the free below too.
  if (size <= 0)
    hr = QZDIB_E_EMPTYENTRY;
  else if (static_cast<uint64_t>(size) != extracted || extracted > 0xFFFFFFFFu)
    hr = QZZIP_E_CORRUPT;
  else
    hr = QzLoadDibFromMemory(data, static_cast<UINT>(extracted), image);
  QzZip_FreeMemory(data);
  return hr;
}
