// The reader object of a media record and the interfaces the project model
// asks it for: its streams, frames of a video stream and the private state of
// generated media and image sequences.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/qzdib.h"
#include "media/mediarecord.h"

// The streams a reader offers.
struct IQzMediaReader : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetStreamCount(int32_t* count) = 0;
  // Type, length and format of stream i (the record's owner and flags are left alone).
  virtual HRESULT STDMETHODCALLTYPE GetStreamInfo(int32_t i, MediaStream* info) = 0;
};

// Frames of one video stream.
struct IQzVideoFrameSource : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* count) = 0;
  // Renders the frame into the image at the image's size.
  virtual HRESULT STDMETHODCALLTYPE DrawFrame(int64_t frame, QZDIB* image, DWORD options) = 0;
};

// Readers that offer frames hand out a frame source per video stream.
struct IQzVideoFrameSourceFactory : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OpenFrameSource(int32_t videoIndex, IQzVideoFrameSource** source) = 0;
};

// The private state of a video generator's reader.
struct IQzGeneratorState : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SaveState(IStream* stream, const wchar_t* path, BOOL deep) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadState(IStream* stream, const wchar_t* path) = 0;
};

constexpr DWORD QZSEQUENCE_RESCAN_FILES = 32;

// The private state of an image sequence's reader, and its re-scan of the files.
struct IQzSequenceState : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SaveState(IStream* stream, const wchar_t* path, BOOL deep) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadState(IStream* stream, const wchar_t* path) = 0;
  // S_OK when the re-scan changed the sequence, S_FALSE when it did not.
  virtual HRESULT STDMETHODCALLTYPE Rescan(DWORD flags) = 0;
};

extern const IID IID_IQzMediaReader;
extern const IID IID_IQzVideoFrameSource;
extern const IID IID_IQzVideoFrameSourceFactory;
extern const IID IID_IQzGeneratorState;  // {2A9BB781-8AD2-46A6-9DF4-293942F483A1}
extern const IID IID_IQzSequenceState;   // {787F2D47-D4A2-48F6-8DE3-7205B7D9FEC7}

// Sets the media's reader (a reference is taken; null clears it).
void Media_SetReader(QZMEDIA* media, IUnknown* reader);
// Re-reads the stream records from the reader: streams of the same type and
// index keep their flags. E_UNEXPECTED without reader; on failure the streams stay.
HRESULT Media_RefreshFromReader(QZMEDIA* media);
// A frame source on a video stream of the media. E_POINTER for nulls,
// E_INVALIDARG for a stream that is not video, E_NOINTERFACE when the reader offers none.
HRESULT VideoStream_OpenFrameSource(const MediaStream* stream, IQzVideoFrameSource** source);
