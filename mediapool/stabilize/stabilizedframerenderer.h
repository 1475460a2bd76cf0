// Stabilized frames of a stabilized sub-clip: each read takes the source
// frame at full size, turns a YUV frame into 32-bit RGB and lets the
// stabilisation layer render it through the correction the analysis kept for
// that frame (interlaced frames field by field). All stabilized frames of the
// process share two scratch buffers, so they are made one at a time.
#pragma once

#include <windows.h>

#include "framework/blob.h"
#include "media/stabilizedframes.h"

class StabilizedFrameRenderer final : public IStabilizedFrameReader {
 public:
  StabilizedFrameRenderer();
  HRESULT Attach(StabilizeMediaData* const* holder, int32_t fieldOrder, IQzReadVideoStream* source) override;
  bool IsReady() const override;
  HRESULT GetFrameBufferSize(int64_t sourceFrame, const QzFrameRequest* request, int32_t* bytes) override;
  HRESULT GetFrameInfo(int64_t sourceFrame, const QzFrameRequest* request, QzFrameRecord* record) override;
  HRESULT ReadFrame(int64_t clipFrame, int64_t sourceFrame, const QzFrameRequest* request, _qzmemorytoken buffer,
                    QzFrameRecord* record, int32_t* written) override;
  void Destroy() override { delete this; }

 private:
  ~StabilizedFrameRenderer();
  // The caller's request as the source is read: S_OK with `out` filled,
  // S_FALSE or E_NOTIMPL for requests the renderer answers at once.
  static HRESULT SourceRequest(const QzFrameRequest* request, QzFrameRequest* out);

  bool ready_ = false;
  StabilizeMediaData* const* holder_ = nullptr;
  int32_t fieldOrder_ = 0;
  IQzReadVideoStream* source_ = nullptr;
  CQzPtr<CQzBlob> blob_;
};

// Installs the renderer as the media records' maker of stabilized frame readers.
void StabilizedFrames_Install();
void StabilizedFrames_Uninstall();
// Users of the shared scratch buffers (for tests).
int StabilizeScratchPool_Users();
