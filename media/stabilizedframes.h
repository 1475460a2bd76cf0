// What a stabilized sub-clip's video stream asks of the renderer of
// stabilized frames: the media pool implements it (over the stabilisation
// layer) and start-up installs it. Without one a sub-clip plays its source
// frames unstabilized.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"

class StabilizeMediaData;

struct IStabilizedFrameReader {
  // Takes the address of the media's stabilization data (read again at every
  // call), the stream's field order (0 progressive, 1 upper first, 2 lower
  // first) and the source stream (referenced). E_FAIL without data bytes, a
  // stream or a source.
  virtual HRESULT Attach(StabilizeMediaData* const* holder, int32_t fieldOrder, IQzReadVideoStream* source) = 0;
  // Attached, and the media still holds data with bytes.
  virtual bool IsReady() const = 0;
  // As the reader interface's calls of the same names, for the source frame
  // at `sourceFrame`; ReadFrame also gets the frame's index in the sub-clip
  // (the analysis's frame). E_FAIL while not ready, S_FALSE for a request that
  // only asks for the size of a rendering source, E_NOTIMPL for a layout the
  // renderer cannot take.
  virtual HRESULT GetFrameBufferSize(int64_t sourceFrame, const QzFrameRequest* request, int32_t* bytes) = 0;
  virtual HRESULT GetFrameInfo(int64_t sourceFrame, const QzFrameRequest* request, QzFrameRecord* record) = 0;
  virtual HRESULT ReadFrame(int64_t clipFrame, int64_t sourceFrame, const QzFrameRequest* request,
                            _qzmemorytoken buffer, QzFrameRecord* record, int32_t* written) = 0;
  virtual void Destroy() = 0;

 protected:
  ~IStabilizedFrameReader() = default;
};

struct IStabilizedFrameReaders {
  // A new reader, or null without memory.
  virtual IStabilizedFrameReader* Create() = 0;

 protected:
  ~IStabilizedFrameReaders() = default;
};

// Installs the maker (null takes it back); returns the one it replaces.
IStabilizedFrameReaders* MediaServices_SetStabilizedFrameReaders(IStabilizedFrameReaders* readers);
// A new reader from the installed maker; null without one.
IStabilizedFrameReader* StabilizedFrameReader_Create();
