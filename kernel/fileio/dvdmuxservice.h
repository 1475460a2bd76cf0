// What the MPEG-2 writer asks of a DVD multiplexer: a DVD-Video program
// stream (a video object) of 2,048-byte packs, cut into units at the
// video's groups of pictures with a navigation pack at each unit's head,
// the packs held to the DVD's decoder buffers and mux rate, the sound as
// LPCM. The disc MPEG library (disc/mpeg/) implements it; start-up
// installs it. Without one a DVD template's render answers QZ_E_NOCODEC.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

struct QzDvdMuxSettings {
  // 25 (PAL), 30,000/1,001 (NTSC), or NTSC's film rates 24 and 24,000/1,001
  // (pictures shown through 3:2 pulldown at the NTSC rate).
  double frameRate = 25.0;
  int32_t sampleRate = 0;    // 48,000 or 96,000; 0 without sound
  int32_t channels = 0;      // 1 to 8
};

// Where the multiplexer's bytes go: appended, and navigation packs
// rewritten in place once the units after them are known.
struct IQzDvdMuxSink {
  virtual HRESULT Append(const uint8_t* data, size_t bytes) = 0;
  virtual HRESULT Overwrite(int64_t offset, const uint8_t* data, size_t bytes) = 0;

 protected:
  ~IQzDvdMuxSink() = default;
};

struct IQzDvdMultiplexer {
  // One coded picture in coding order, shown one frame period after the one
  // before (film: after the three or two fields the one before showed);
  // `groupStart` when it opens a group of pictures (a unit starts
  // there). Bytes that start no picture (the sequence end) go with
  // `picture` false.
  virtual HRESULT AddVideo(const uint8_t* coded, size_t bytes, bool picture, bool groupStart) = 0;
  // Sound that follows what came before: big-endian 16-bit sample frames.
  virtual HRESULT AddAudio(const uint8_t* lpcm, size_t bytes) = 0;
  // Writes what waits, the end code, and the navigation packs' final fields.
  virtual HRESULT Finish() = 0;
  virtual void Destroy() = 0;

 protected:
  ~IQzDvdMultiplexer() = default;
};

struct IQzDvdMuxService {
  // E_INVALIDARG for a rate other than a DVD's or sound it cannot carry.
  virtual HRESULT CreateMultiplexer(const QzDvdMuxSettings& settings, IQzDvdMuxSink* sink,
                                    IQzDvdMultiplexer** mux) = 0;

 protected:
  ~IQzDvdMuxService() = default;
};

// Installs the implementation (null takes it back).
void QzFio_InstallDvdMux(IQzDvdMuxService* service);
IQzDvdMuxService* QzFio_GetDvdMuxService();
