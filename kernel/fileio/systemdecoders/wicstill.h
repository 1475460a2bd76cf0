// Still images (PNG, JPEG, BMP, TIFF, GIF and whatever else the system's
// imaging codecs read) opened through the Windows Imaging Component and
// delivered as 32-bit top-down BGRA, alpha kept where the image has it. The
// first frame of a file that holds several is the still. Operations are
// serialised, so any thread may call.
#pragma once

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/dib/qzdib.h"
#include "kernel/fileio/systemdecoders/decodedstream.h"

class QzWicStill {
 public:
  QzWicStill();
  ~QzWicStill();
  QzWicStill(const QzWicStill&) = delete;
  QzWicStill& operator=(const QzWicStill&) = delete;

  // Opens `path`, a reader already open being closed first. The pixels are
  // decoded here, so a later read cannot fail on the file.
  HRESULT Open(const wchar_t* path);
  void Close();
  bool IsOpen() const;
  int Width() const;
  int Height() const;
  // The codec's container format (GUID_ContainerFormatPng and the like).
  GUID ContainerFormat() const;
  // Whether the image carries an alpha channel of its own.
  bool HasAlpha() const;

  // Copies the picture as rows of `pitch` bytes (at least width x 4) into `bgra`,
  // which holds `bytes`.
  HRESULT ReadBgra(uint8_t* bgra, size_t pitch, size_t bytes) const;
  // A new 32-bit DIB holding the picture; the caller destroys it.
  HRESULT CreateDib(QZDIB** dib) const;

 private:
  mutable CRITICAL_SECTION lock_;
  std::wstring path_;
  int width_ = 0;
  int height_ = 0;
  GUID container_ = GUID_NULL;
  bool alpha_ = false;
  std::vector<uint8_t> pixels_;  // width_ x 4 bytes a row, top-down
};
