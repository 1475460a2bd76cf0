// The audio and video stream objects of QzMediaFile. Each holds a reference to
// its file and reads through the file's lock.
#pragma once

#include <vector>

#include "kernel/fileio/readers/mediafile.h"

class QzMediaStreamBase {
 public:
  virtual ~QzMediaStreamBase() = default;
  virtual IQzReadStream* Face() = 0;
  int32_t Index() const { return index_; }

 protected:
  QzMediaStreamBase(QzMediaFile* file, int32_t index) : file_(file), index_(index) { file_->AddRef(); }
  QzMediaFile* file_;
  int32_t index_;
};

// The stream object of stream `index` of the open file, one reference.
HRESULT QzAudioStream_Create(QzMediaFile* file, int32_t index, QzMediaStreamBase** stream);
HRESULT QzVideoStream_Create(QzMediaFile* file, int32_t index, QzMediaStreamBase** stream);

// Delivered video formats: RGB rows bottom-up at 24 or 32 bits, or the stored DV frames.
struct QzDeliveredVideo {
  bool passThrough;  // the stored frame bytes as they are
  int bitCount;      // 24 or 32 when not passed through
};
// The delivered format a request asks for; E_INVALIDARG for one the stream cannot deliver.
HRESULT QzVideo_DeliveredFor(const QzParsedVideo& video, const QzFrameRequest* request, QzDeliveredVideo* out);
// The bitmap header of a delivered format.
BITMAPINFOHEADER QzVideo_DeliveredHeader(const QzParsedVideo& video, const QzDeliveredVideo& delivered);
