// Compressed audio and video (MP4 and MOV, MP3, WebM, AVI and whatever else
// the system's Media Foundation decoders read) opened through the Media
// Foundation source reader. Lists the audio and video streams with their
// formats and lengths; reads audio as interleaved PCM or float at any sample
// position and video frame N, exactly, as top-down 32-bit BGRA. Any thread may
// call: operations are serialised, except that the decoders of a video
// stream's places decode side by side.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/fileio/systemdecoders/decodedstream.h"

class QzAudioStreamCursor;
class QzMfVideoCursor;

// Decoders one video stream keeps open at most: the events playing one file
// at the same time (a cross-fade of two, a third on another track) and one
// more for a thumbnail or a jump.
constexpr int kQzVideoCursorLimit = 4;
// Decoders one audio stream keeps open at most, one for each place being
// read (each event playing the file), as the video streams have.
constexpr int kQzAudioCursorLimit = 4;
// Seconds ahead of a place's last read that its decoder decodes forward to
// rather than another decoder taking the read.
constexpr int64_t kQzAudioForwardSeconds = 2;
// Reads of a stream after which a decoder not read among them is closed:
// more than the frames a render asks for ahead of the one it writes.
constexpr uint64_t kQzIdleCursorReads = 64;
// A decoder read among the last this many reads of its stream, forward from
// its read before, is being played: by the time a place is due it will have
// moved on with the play.
constexpr uint64_t kQzMovingCursorReads = 8;
// A decoder made ready ahead and not read yet is closed only after this many
// reads of its stream go by without it (its event may be seconds away).
constexpr uint64_t kQzIdlePreparedReads = 4 * kQzIdleCursorReads;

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

  // See QzAudioStreamCursor::Read; E_INVALIDARG for a stream that is not audio.
  // Each place of an audio stream being read gets a decoder of its own, up
  // to the cursor limit, as each place of a video stream does: a read goes
  // to the cursor whose last read ends at or a little before it, so two
  // events of one file never make each other seek. An MP4 file's AAC track
  // decodes every sample the same however it is reached (QzMfAacCursor).
  HRESULT ReadAudio(int stream, int64_t position, QzSampleLayout layout, void* buffer, int64_t frames,
                    int64_t* framesRead);
  // See QzMfVideoCursor::ReadFrame; E_INVALIDARG for a stream that is not video.
  // Each place of a video stream being read (each event playing the file)
  // gets a decoder of its own, up to the cursor limit: the frame goes to the
  // cursor that reaches it by decoding forward, so two events of one file
  // never make each other seek. The decoders decode side by side: a read
  // holds only its own decoder while it decodes (a read for a place another
  // read's decoder is on its way to waits for that decoder). A cursor not
  // read for kQzIdleCursorReads reads of its stream is closed.
  // `pitch` 0 writes top-down rows of width x 4 bytes; another pitch (negative
  // for bottom-up) writes the rows that far apart from `bgra`, the top row.
  // `shift` 1 to 3 writes the picture reduced that many halvings (see
  // QzMfVideoCursor::ReadFrame), rows of (width >> shift) x 4 bytes.
  HRESULT ReadVideoFrame(int stream, int64_t frame, uint8_t* bgra, size_t bytes, ptrdiff_t pitch = 0, int shift = 0);
  // At most `limit` decoders a video stream (kQzVideoCursorLimit unless
  // set; at least 1: one decoder that seeks between every place read).
  void SetVideoCursorLimit(int limit);
  // Whether the decoders a read opens from now on keep pictures in the
  // decoder's own memory by holding its samples (QzMfVideoCursor::SetSamplesHeld).
  void SetDecoderSamplesHeld(bool held);
  // The decoders a video stream holds open now.
  int VideoCursorCount(int stream) const;
  // Makes a decoder ready at `frame` of a video stream on a thread of its own
  // (its source reader opened and sought, the frame decoded and converted,
  // at the stream's own frame rate after the seek so that it leaves the
  // processors to the play) while the stream's other places go on being read, so that the first read
  // of an event starting there, `dueIn` 100-ns units from now, waits for none
  // of that. S_OK once that thread runs; S_FALSE when nothing is to be done: a
  // decoder will reach the frame by decoding forward by then (one being played
  // moves on with the play; one standing idle before it is kept for it from
  // then on, as a decoder made ready is), one is being made ready near it, the stream has
  // its decoder limit with every decoder being played or made ready (one
  // that is neither, such as a thumbnail's, is closed for it),
  // the frame is past the end, or the stream stalled.
  // E_INVALIDARG for a stream that is not video or a negative frame. A read
  // of a frame a decoder is being made ready for waits for it rather than
  // seeking a decoder of its own; a decoder that fails to get ready is dropped
  // (the read there meets the failure itself).
  HRESULT PrepareVideoPlace(int stream, int64_t frame, int64_t dueIn);
  // Waits until no decoder is being made ready (Close and Open wait too).
  void WaitForPreparedPlaces();

 private:
  struct Stream;

  struct AudioCursorEntry;
  // Under the lock: the audio cursor a read at `position` takes.
  HRESULT AudioCursorFor(Stream& s, int64_t position, AudioCursorEntry** chosen);
  std::unique_ptr<QzAudioStreamCursor> MakeAudioCursor(Stream& s) const;
  struct VideoCursorEntry;
  // Under the lock: the decoder a read of the frame takes, or null when the
  // read is to wait for a decoder another read holds.
  VideoCursorEntry* CursorFor(Stream& s, int64_t frame);
  struct PrepareJob;
  // Under the lock: whether a decoder reaches the frame by decoding forward,
  // and whether one is being made ready near it.
  static bool Reached(const Stream& s, int64_t frame);
  static PrepareJob* Preparing(const Stream& s, int64_t frame);
  static int64_t ForwardFrames(const Stream& s);  // a second of the stream
  // Under the lock: closes the decoder read longest ago among those neither
  // being played (read on forward among the stream's last reads) nor made
  // ready ahead, such as a place a thumbnail or a jump read, so that a place
  // due to be played gets a decoder at the limit; false when every decoder
  // is in use.
  static bool CloseIdleCursor(Stream& s);
  static DWORD WINAPI PrepareThread(void* job);
  void FinishPrepare(PrepareJob* job, HRESULT hr, std::unique_ptr<QzMfVideoCursor> cursor);
  // Under the lock: no decoder is being made ready or read once it returns.
  void WaitForPreparesLocked();

  HRESULT ListStreams(struct IMFSourceReader* reader, const wchar_t* path);

  mutable CRITICAL_SECTION lock_;
  std::wstring path_;
  int64_t duration_ = 0;
  std::vector<std::unique_ptr<Stream>> streams_;
  int videoCursorLimit_ = kQzVideoCursorLimit;
  bool samplesHeld_ = true;
  int preparing_ = 0;        // decoders being made ready (their threads run)
  int reading_ = 0;          // video reads under way, waiting or decoding outside the lock
  CONDITION_VARIABLE prepared_;  // woken as each of them and each read ends
};

// Decoders made ready by PrepareVideoPlace in this process, and those of
// them that got ready and joined their stream.
int64_t QzMfSourceReader_PreparedCount();
int64_t QzMfSourceReader_PreparedReadyCount();
// Reads of video frames in this process that had to seek a decoder (a place
// no decoder reached and none was made ready for).
int64_t QzMfSourceReader_ReadSeekCount();
