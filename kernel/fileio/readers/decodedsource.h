// What the reader of decoded media asks of a system decoder: open a path,
// list the streams, deliver samples and frames. The Media Foundation and the
// imaging plug-ins each adapt their decoder to it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "kernel/fileio/systemdecoders/decodedstream.h"

class QzDecodedSource {
 public:
  virtual ~QzDecodedSource() = default;
  virtual HRESULT Open(const wchar_t* path) = 0;
  virtual void Close() = 0;
  virtual int StreamCount() const = 0;
  virtual HRESULT GetStreamInfo(int stream, QzDecodedStreamInfo* info) const = 0;
  // The format name shown to the user ("MP4", "PNG", ...).
  virtual const wchar_t* FormatName() const = 0;
  // Stills have one picture that stands for every frame and no frame rate.
  virtual bool IsStill() const = 0;
  // Interleaved frames of the layout from `position`; S_FALSE with 0 from the end on.
  virtual HRESULT ReadAudio(int stream, int64_t position, QzSampleLayout layout, void* buffer, int64_t frames,
                            int64_t* framesRead) = 0;
  // Frame `frame` as top-down BGRA rows of width x 4 bytes; S_FALSE past the end.
  virtual HRESULT ReadVideoFrame(int stream, int64_t frame, uint8_t* bgra, size_t bytes) = 0;
  // The same rows written `pitch` bytes apart from `top` (negative for a
  // bottom-up picture), within the `bytes` the caller holds; E_NOTIMPL for a
  // source that writes only top-down pictures of its own width.
  virtual HRESULT ReadVideoFrameRows(int /*stream*/, int64_t /*frame*/, uint8_t* /*top*/, ptrdiff_t /*pitch*/,
                                     size_t /*bytes*/) {
    return E_NOTIMPL;
  }
  // The picture reduced `shift` halvings (1 to 3), (width >> shift) x
  // (height >> shift), each pixel the average of the area it covers, written
  // as ReadVideoFrameRows writes; E_NOTIMPL for a source that cannot (the
  // stream then reduces the full picture itself).
  virtual HRESULT ReadVideoFrameReduced(int /*stream*/, int64_t /*frame*/, int /*shift*/, uint8_t* /*top*/,
                                        ptrdiff_t /*pitch*/, size_t /*bytes*/) {
    return E_NOTIMPL;
  }
  // True when every pixel of every picture the source writes has its fourth
  // byte 255 (a decoder whose pictures are converted from YUV).
  virtual bool WritesOpaque() const { return false; }
  // Starts making frame `frame` of a video stream quick to read for a read
  // `dueIn` 100-ns units from now (returns at once); S_FALSE where nothing is
  // needed, as for a decoder that reads any frame at once.
  virtual HRESULT PrepareVideoFrame(int /*stream*/, int64_t /*frame*/, int64_t /*dueIn*/) { return S_FALSE; }
};

// Makes a closed source of one decoder.
using QzDecodedSourceFactory = HRESULT (*)(std::unique_ptr<QzDecodedSource>* source);
