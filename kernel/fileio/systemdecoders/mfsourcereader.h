// Compressed audio and video (MP4 and MOV, MP3, WebM, AVI and whatever else
// the system's Media Foundation decoders read) opened through the Media
// Foundation source reader. Lists the audio and video streams with their
// formats and lengths; reads audio as interleaved PCM or float at any sample
// position and video frame N, exactly, as top-down 32-bit BGRA. Operations are
// serialised, so any thread may call.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/fileio/systemdecoders/decodedstream.h"

class QzMfAudioCursor;
class QzMfVideoCursor;

// Decoders one video stream keeps open at most: the events playing one file
// at the same time (a cross-fade of two, a third on another track) and one
// more for a thumbnail or a jump.
constexpr int kQzVideoCursorLimit = 4;
// Reads of a stream after which a decoder not read among them is closed:
// more than the frames a render asks for ahead of the one it writes.
constexpr uint64_t kQzIdleCursorReads = 64;

class QzMfSourceReader {
 public:
  QzMfSourceReader();
  ~QzMfSourceReader();
  QzMfSourceReader(const QzMfSourceReader&) = delete;
  QzMfSourceReader& operator=(const QzMfSourceReader&) = delete;

  // Opens `path` and lists its streams; a reader already open is closed first.
  // A file with neither an audio nor a video stream fails with MF_E_INVALIDMEDIATYPE.
  HRESULT Open(const wchar_t* path);
  void Close();
  bool IsOpen() const;
  const std::wstring& Path() const { return path_; }

  // The file's length in 100-ns units.
  int64_t Duration() const;
  int StreamCount() const;
  HRESULT GetStreamInfo(int stream, QzDecodedStreamInfo* info) const;
  // The stream index of the `ordinal`-th stream of `type`, or -1.
  int FindStream(int type, int ordinal) const;

  // See QzMfAudioCursor::Read; E_INVALIDARG for a stream that is not audio.
  HRESULT ReadAudio(int stream, int64_t position, QzSampleLayout layout, void* buffer, int64_t frames,
                    int64_t* framesRead);
  // See QzMfVideoCursor::ReadFrame; E_INVALIDARG for a stream that is not video.
  // Each place of a video stream being read (each event playing the file)
  // gets a decoder of its own, up to the cursor limit: the frame goes to the
  // cursor that reaches it by decoding forward, so two events of one file
  // never make each other seek. A cursor not read for kQzIdleCursorReads
  // reads of its stream is closed.
  HRESULT ReadVideoFrame(int stream, int64_t frame, uint8_t* bgra, size_t bytes);
  // At most `limit` decoders a video stream (kQzVideoCursorLimit unless
  // set; at least 1: one decoder that seeks between every place read).
  void SetVideoCursorLimit(int limit);
  // The decoders a video stream holds open now.
  int VideoCursorCount(int stream) const;

 private:
  struct Stream;

  QzMfVideoCursor* CursorFor(Stream& s, int64_t frame);

  HRESULT ListStreams(struct IMFSourceReader* reader, const wchar_t* path);

  mutable CRITICAL_SECTION lock_;
  std::wstring path_;
  int64_t duration_ = 0;
  std::vector<std::unique_ptr<Stream>> streams_;
  int videoCursorLimit_ = kQzVideoCursorLimit;
};
