// Reads the frames of one video stream through its own Media Foundation source
// reader: decodes forward from where it stands for frames a little ahead, seeks
// for others, and always delivers the frame whose time the request names.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "kernel/fileio/systemdecoders/decodedstream.h"
#include "kernel/fileio/systemdecoders/mfcommon.h"
#include "kernel/fileio/systemdecoders/yuvtobgra.h"

// Seeks every video cursor of the process has made (each move to another
// place of its stream, however many tries the source takes to land before
// it): a benchmark's and a test's measure of how often the decoder restarts
// at a key frame.
int64_t QzMfVideoCursor_SeekCount();
// The seeks made on the calling thread.
int64_t QzMfVideoCursor_ThreadSeekCount();
// How far behind the frame delivered last a frame may be asked and be a
// step back (a scrub going backwards), not a jump.
constexpr int64_t kQzStepBackFrames = 8;
// Pictures every video cursor of the process has had from its decoder.
int64_t QzMfVideoCursor_DecodedCount();

// How a stream's pictures are converted, from its media type's transfer
// matrix (MFVideoTransferMatrix) and nominal range (MFNominalRange): the
// engine's studio RGB, BT.709 only when the stream says so (an untagged
// stream is BT.601 whatever its size, as ffmpeg reads it), studio-range codes
// unless the stream says 0-255 or is JPEG and says nothing.
QzYuvConversion QzMf_StreamCoding(UINT32 transferMatrix, UINT32 nominalRange, bool jpeg);
class QzMfVideoCursor {
 public:
  QzMfVideoCursor(const wchar_t* path, DWORD readerStream, const QzDecodedStreamInfo& info,
                  const QzYuvConversion& coding);
  ~QzMfVideoCursor();
  QzMfVideoCursor(const QzMfVideoCursor&) = delete;
  QzMfVideoCursor& operator=(const QzMfVideoCursor&) = delete;

  // Frame `frame` as top-down BGRA rows of width x 4 bytes into `bgra` (at
  // least QzBgraFrameBytes). S_FALSE, nothing written, for a frame past the end.
  // `pitch` as QzMfSourceReader::ReadVideoFrame has it. A `shift` of 1 to 3
  // converts the picture straight at (width >> shift) x (height >> shift),
  // each pixel the average of the area it covers (QzYuv420ToBgraReduced).
  HRESULT ReadFrame(int64_t frame, uint8_t* bgra, size_t bytes, ptrdiff_t pitch = 0, int shift = 0);
  // The layout of a decoded picture: what its conversion to BGRA reads.
  enum class PixelLayout { Nv12, I420, Yv12, Yuy2 };
  struct PictureShape {
    PixelLayout layout = PixelLayout::Nv12;
    int planeWidth = 0;   // the decoder's buffer, which may be larger than the picture
    int planeHeight = 0;
    LONG plainPitch = 0;  // the row pitch of a buffer that names none
    int width = 0;        // the picture
    int height = 0;
    QzYuvConversion coding;
  };
  // A decoded picture handed out to be converted once the caller has let go
  // of the cursor, so that its decoder goes on with the next frame while the
  // picture is converted: the decoder's sample, held, and its layout.
  struct DecodedPicture {
    ComPtr<IMFSample> sample;
    PictureShape shape;
    ptrdiff_t pitch = 0;  // the BGRA rows' pitch and the reduction the read asked
    int shift = 0;
  };
  // ReadFrame, except that a frame whose picture the cursor holds in a
  // sample of the decoder's own (not of a pool the decoder fills again, and
  // only while samples may be held: SetSamplesHeld) is
  // not converted but handed out in `later`
  // (S_OK with `later->sample` set; convert it with ConvertDecoded). Kept
  // pictures and frames past the end go as in ReadFrame (`later` left empty).
  HRESULT ReadFrameOrHandOut(int64_t frame, uint8_t* bgra, size_t bytes, ptrdiff_t pitch, int shift,
                             DecodedPicture* later);
  // The picture handed out converted into `bgra` (the picture the read that
  // handed it out was given): the same bytes ReadFrame writes.
  static HRESULT ConvertDecoded(const DecodedPicture& picture, uint8_t* bgra);
  // How many pictures this cursor decodes to deliver `frame` from where it
  // stands (0 for the frame it delivered last, holds or kept), or -1 when it
  // would seek: what a reader with several cursors on one stream picks by.
  int64_t ReachCost(int64_t frame) const;
  // Whether this cursor will reach `frame` by decoding forward when it is
  // read `ahead` frames from now: a cursor being played (`moving`) will stand
  // about `ahead` frames on from here by then, an idle one where it stands.
  // A place a cursor reaches so needs no decoder made ready for it. A picture
  // kept of the frame does not count: it shows that one frame, not the ones
  // an event plays on to from there, and a play moving on lets go of the
  // kept pictures farthest behind it first.
  bool ReachesLater(int64_t frame, int64_t ahead, bool moving) const;
  // The same two answers for the cursor once it stands at frame `place`:
  // what a reader asks of a cursor another thread is reading (they read
  // only the stream's format, which never changes).
  int64_t ReachCostFrom(int64_t place, int64_t frame) const;
  bool ReachesLaterFrom(int64_t place, int64_t frame, int64_t ahead, bool moving) const;
  // While set, the cursor waits this many milliseconds after each picture it
  // decodes on the way to a frame (a decoder made ready ahead leaves the
  // processors to the play); 0 or null: no wait. Read at each picture.
  void SetPacing(const std::atomic<DWORD>* paceMs) { pacing_ = paceMs; }
  // The pictures the cursor decoded on its ways to the frames asked, which
  // it keeps within the limit all cursors share (keptpictures.h), the ones
  // farthest from the frame asked giving way first: a frame among them (a
  // step back in a scrub, or a frame scrubbed or played over before) is
  // converted from its picture, with no seek. A picture the decoder gave in
  // memory of its own (not a sample of a pool it reuses) is kept by holding
  // the sample, with no copy, on every way (a play's too); a pooled one is
  // copied, and only on the ways of the seeks behind the frame delivered
  // last. A step back (kQzStepBackFrames) seeks about a second before the
  // frame (less where 80 MB or the limit holds fewer pictures), so that the
  // steps after it find theirs kept.
  size_t KeptPictureCount() const { return kept_.size(); }
  // Off: the decoder's pictures are kept as those of a decoder that reuses
  // its samples are (copied, on a scrub's ways only), and a read converts
  // its picture itself rather than handing the sample out. On unless set.
  void SetSamplesHeld(bool held) { samplesHeld_ = held; }
  // Whether `frame` is one of those kept pictures, away from where the cursor stands.
  bool KeepsAside(int64_t frame) const {
    return frame != convertedFrame_ && frame != heldFrame_ && Kept(frame) != nullptr;
  }

 private:
  HRESULT EnsureReader();
  HRESULT ChooseOutputType();
  HRESULT ReadOutputLayout();
  HRESULT FindOrigin();
  HRESULT SeekBefore(int64_t frame);
  HRESULT Pull(QzMfSample* sample);
  HRESULT DecodeUpTo(int64_t frame, bool copyPassed);
  PictureShape Shape() const;
  static HRESULT ConvertPicture(const PictureShape& shape, const BYTE* data, LONG pitch, DWORD length, uint8_t* bgra,
                                ptrdiff_t outPitch, int shift);
  LONG PlainPitch() const;
  int64_t StepBackSpan() const;  // how far before a step back's frame it seeks
  void KeepPassed(bool mayCopy);
  bool KeepHeldSample();
  // Whether the decoder's sample may be held past the read that pulled it.
  bool MayHold(IMFSample* sample) const;
  void DropKept();
  std::vector<uint8_t> DropFarthestKept(int64_t frame);  // the dropped picture's memory
  void GiveWayOverLimit(int64_t frame);
  class LockedPicture;
  static HRESULT Convert(const PictureShape& shape, IMFSample* sample, uint8_t* bgra, ptrdiff_t outPitch, int shift);
  int64_t FrameOf(int64_t time) const;
  int64_t TimeOf(int64_t frame) const;
  bool WorthDecodingForward(int64_t frame) const;
  int64_t Place() const;  // the frame it stands at, -1 before its first read
  int64_t ForwardLimit() const;

  std::wstring path_;
  DWORD readerStream_;
  QzDecodedStreamInfo info_;
  QzYuvConversion coding_;
  ComPtr<IMFSourceReader> reader_;
  PixelLayout layout_ = PixelLayout::Nv12;
  int planeWidth_ = 0;   // the decoder's buffer, which may be larger than the picture
  int planeHeight_ = 0;
  LONG defaultStride_ = 0;
  bool haveOrigin_ = false;
  int64_t origin_ = 0;   // time of frame 0
  // The newest sample pulled at or before the frame asked last, and the one
  // pulled after it, which the next frame in sequence takes first.
  QzMfSample held_;
  int64_t heldFrame_ = -1;
  QzMfSample ahead_;
  bool atEnd_ = false;
  // The frame converted last (from held_, which a second request of the same
  // frame converts again).
  int64_t convertedFrame_ = -1;
  const std::atomic<DWORD>* pacing_ = nullptr;
  // Pictures passed on the ways from seeks' landings to the frames asked, by
  // frame, within the shared limit.
  struct KeptPicture {
    LONG pitch;
    std::vector<uint8_t> data;  // a copy of the decoder's picture as it was locked
    ComPtr<IMFSample> sample;   // or the decoder's own sample, when not pooled
    size_t bytes;               // counted against the shared limit
  };
  const KeptPicture* Kept(int64_t frame) const;
  std::map<int64_t, KeptPicture> kept_;
  void DropKept(std::map<int64_t, KeptPicture>::iterator picture);
  int64_t asked_ = -1;  // the frame delivered last, from a kept picture or not
  size_t keptBytes_ = 0;
  bool samplesHeld_ = true;
};
