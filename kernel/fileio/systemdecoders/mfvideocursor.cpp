#include "kernel/fileio/systemdecoders/mfvideocursor.h"

#include <evr.h>
#include <mferror.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "kernel/fileio/systemdecoders/keptpictures.h"

namespace {

// Frames ahead of the current one that are decoded rather than sought to: a seek
// restarts the decoder at a key frame, which costs about as much.
constexpr int64_t kMinForwardFrames = 8;
constexpr int64_t kMfVideoCursorForwardSeconds = 1;
// How far before a frame a seek first aims, and how often it backs off further
// when the source lands after the frame.
constexpr int64_t kFirstBackoff = kQzUnitsPerSecond / 2;
constexpr int kMfVideoCursorMaxSeekAttempts = 8;
// A seek aims this far into its frame (a fraction of a frame's time), not at
// the frame's start: a source that decodes from the key frame before and
// clips the pictures to the seek's time hands over the picture before the
// frame, restamped with the seek's time, whenever that picture's end lies
// past it (the frame's time rounded down to 100 ns: frame 34 of 30 fps,
// 1.1333333 s, lies 33 ns after the seek to it); a seek into the frame leaves
// that picture wholly before, and the first picture is the frame's own.
constexpr int64_t kSeekIntoFrameDivisor = 4;
// How far back a step back seeks at most, in bytes of the pictures on its
// way: a group of pictures of 25 at 1920x1080 in NV12 (3.1 MB each).
constexpr size_t kStepBackSeekBytes = size_t(80) << 20;

// The layouts the converter reads, the decoder's usual ones first.
const GUID* const kOutputSubtypes[] = {&MFVideoFormat_NV12, &MFVideoFormat_I420, &MFVideoFormat_IYUV,
                                       &MFVideoFormat_YV12, &MFVideoFormat_YUY2};

// A planar picture's chroma rows are half its luma rows' pitch at widths of
// this multiple.
constexpr int kPlanarWidthMultiple = 8;

std::atomic<int64_t> g_seeks{0};
thread_local int64_t t_seeks = 0;
std::atomic<int64_t> g_decoded{0};

// Whether the stream's own coding is a layout the converter reads with rows
// laid out as it expects: a planar picture's chroma rows half its luma rows'
// pitch, which holds wherever the width is a multiple of 8 (a source pads
// each plane's rows to 4 bytes).
bool OwnLayoutFirst(const QzDecodedStreamInfo& info) {
  const GUID& own = info.subtype;
  if (own == MFVideoFormat_NV12 || own == MFVideoFormat_YUY2) return true;
  const bool planar = own == MFVideoFormat_I420 || own == MFVideoFormat_IYUV || own == MFVideoFormat_YV12;
  return planar && info.width % kPlanarWidthMultiple == 0;
}

// The most a source pads a row past its plain pitch.
constexpr LONG kMostRowPadding = 64;

}  // namespace

int64_t QzMfVideoCursor_SeekCount() { return g_seeks.load(); }
int64_t QzMfVideoCursor_ThreadSeekCount() { return t_seeks; }
int64_t QzMfVideoCursor_DecodedCount() { return g_decoded.load(); }

QzYuvConversion QzMf_StreamCoding(UINT32 transferMatrix, UINT32 nominalRange, bool jpeg) {
  QzYuvConversion coding;
  coding.matrix = transferMatrix == MFVideoTransferMatrix_BT709 ? QzYuvMatrix::Bt709 : QzYuvMatrix::Bt601;
  const bool full = nominalRange == MFNominalRange_0_255 || (nominalRange == MFNominalRange_Unknown && jpeg);
  coding.range = full ? QzYuvRange::Full : QzYuvRange::Studio;
  coding.levels = QzRgbLevels::Studio;
  return coding;
}
QzMfVideoCursor::QzMfVideoCursor(const wchar_t* path, DWORD readerStream, const QzDecodedStreamInfo& info,
                                 const QzYuvConversion& coding)
    : path_(path), readerStream_(readerStream), info_(info), coding_(coding) {}

QzMfVideoCursor::~QzMfVideoCursor() { DropKept(); }

int64_t QzMfVideoCursor::FrameOf(int64_t time) const {
  return QzMf_ScaleRound(time - origin_, info_.rateNumerator,
                         static_cast<int64_t>(info_.rateDenominator) * kQzUnitsPerSecond);
}

int64_t QzMfVideoCursor::TimeOf(int64_t frame) const {
  return origin_ + QzMf_ScaleRound(frame, static_cast<int64_t>(info_.rateDenominator) * kQzUnitsPerSecond,
                                   info_.rateNumerator);
}

HRESULT QzMfVideoCursor::EnsureReader() {
  if (reader_) return S_OK;
  HRESULT hr = QzMf_OpenSourceReader(path_.c_str(), readerStream_, &reader_);
  if (SUCCEEDED(hr)) hr = ChooseOutputType();
  if (SUCCEEDED(hr)) hr = ReadOutputLayout();
  if (SUCCEEDED(hr)) hr = FindOrigin();
  if (FAILED(hr)) reader_.Reset();
  return hr;
}

HRESULT QzMfVideoCursor::ChooseOutputType() {
  HRESULT hr = QZ_E_NOVIDEOTYPE;
  // A source that hands its pictures over uncompressed (the system's decoders
  // here name the stream by the I420 pictures they make) is asked for them as
  // they are: any other layout is a conversion of its own on every picture,
  // and the converter makes the same pixels of each.
  const GUID* order[std::size(kOutputSubtypes) + 1];
  size_t count = 0;
  for (const GUID* subtype : kOutputSubtypes)
    if (*subtype == info_.subtype && OwnLayoutFirst(info_)) order[count++] = subtype;
  for (const GUID* subtype : kOutputSubtypes)
    if (count == 0 || subtype != order[0]) order[count++] = subtype;
  for (size_t i = 0; i < count; ++i) {
    const GUID* subtype = order[i];
    ComPtr<IMFMediaType> type;
    hr = MFCreateMediaType(&type);
    if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_SUBTYPE, *subtype);
    if (SUCCEEDED(hr)) hr = QzMf_SetOutputType(reader_.Get(), readerStream_, type.Get());
    if (SUCCEEDED(hr)) return S_OK;
    if (hr == E_OUTOFMEMORY) return hr;
  }
  return FAILED(hr) ? hr : QZ_E_NOVIDEOTYPE;
}

HRESULT QzMfVideoCursor::ReadOutputLayout() {
  ComPtr<IMFMediaType> type;
  HRESULT hr = reader_->GetCurrentMediaType(readerStream_, &type);
  GUID subtype = GUID_NULL;
  if (SUCCEEDED(hr)) hr = type->GetGUID(MF_MT_SUBTYPE, &subtype);
  if (FAILED(hr)) return hr;
  if (subtype == MFVideoFormat_NV12) layout_ = PixelLayout::Nv12;
  else if (subtype == MFVideoFormat_I420 || subtype == MFVideoFormat_IYUV) layout_ = PixelLayout::I420;
  else if (subtype == MFVideoFormat_YV12) layout_ = PixelLayout::Yv12;
  else if (subtype == MFVideoFormat_YUY2) layout_ = PixelLayout::Yuy2;
  else return QZ_E_NOVIDEOTYPE;
  UINT32 width = 0, height = 0;
  if (FAILED(MFGetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, &width, &height))) {
    width = static_cast<UINT32>(info_.width);
    height = static_cast<UINT32>(info_.height);
  }
  if (width < static_cast<UINT32>(info_.width) || height < static_cast<UINT32>(info_.height)) return QZ_E_NOVIDEOTYPE;
  planeWidth_ = static_cast<int>(width);
  planeHeight_ = static_cast<int>(height);
  UINT32 stride = 0;
  defaultStride_ = SUCCEEDED(type->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)) ? static_cast<LONG>(stride) : 0;
  return S_OK;
}

HRESULT QzMfVideoCursor::FindOrigin() {
  if (haveOrigin_) return S_OK;
  QzMfSample first;
  const HRESULT hr = Pull(&first);
  if (FAILED(hr)) return hr;
  if (!first.sample) return MF_E_END_OF_STREAM;  // a stream without a single frame
  origin_ = first.time;
  haveOrigin_ = true;
  ahead_ = first;
  return S_OK;
}

HRESULT QzMfVideoCursor::Pull(QzMfSample* sample) {
  if (ahead_.sample) {
    *sample = ahead_;
    ahead_ = QzMfSample();
    return S_OK;
  }
  if (atEnd_) {
    *sample = QzMfSample();
    return S_OK;
  }
  HRESULT hr = QzMf_NextSample(reader_.Get(), sample);
  if (SUCCEEDED(hr) && (sample->flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED)) {
    // The source announces its type again after some seeks: the pictures
    // kept stay unless their layout changed.
    const PixelLayout layout = layout_;
    const int width = planeWidth_, height = planeHeight_;
    const LONG stride = defaultStride_;
    hr = ReadOutputLayout();
    sample->layoutChanged =
        FAILED(hr) || layout != layout_ || width != planeWidth_ || height != planeHeight_ || stride != defaultStride_;
    if (sample->layoutChanged) DropKept();
  }
  if (SUCCEEDED(hr) && !sample->sample) atEnd_ = true;
  if (SUCCEEDED(hr) && sample->sample) g_decoded.fetch_add(1);
  return hr;
}

int64_t QzMfVideoCursor::Place() const {
  if (heldFrame_ >= 0) return heldFrame_;
  if (ahead_.sample) return FrameOf(ahead_.time);
  return convertedFrame_;
}

int64_t QzMfVideoCursor::ForwardLimit() const {
  return std::max<int64_t>(kMinForwardFrames,
                           QzMf_ScaleRound(kMfVideoCursorForwardSeconds, info_.rateNumerator, info_.rateDenominator));
}

bool QzMfVideoCursor::WorthDecodingForward(int64_t frame) const {
  int64_t base = heldFrame_;
  if (base < 0 && ahead_.sample) base = FrameOf(ahead_.time);
  if (base < 0 || frame < base) return false;
  return frame - base <= ForwardLimit();
}

bool QzMfVideoCursor::ReachesLater(int64_t frame, int64_t ahead, bool moving) const {
  return ReachesLaterFrom(Place(), frame, ahead, moving);
}

bool QzMfVideoCursor::ReachesLaterFrom(int64_t base, int64_t frame, int64_t ahead, bool moving) const {
  if (base < 0) return false;
  ahead = std::max<int64_t>(0, ahead);
  const int64_t limit = ForwardLimit();
  // A play reads a little ahead of what it shows: a moving cursor may be up to
  // the forward limit further on than `ahead` says.
  // An idle one stays where it is: it reaches only what it decodes forward to from there.
  const int64_t lowest = moving ? std::max(base, base + ahead - limit) : base;
  const int64_t highest = (moving ? base + ahead : base) + limit;
  return frame >= lowest && frame <= highest;
}

int64_t QzMfVideoCursor::ReachCostFrom(int64_t place, int64_t frame) const {
  if (place < 0 || frame < place || frame - place > ForwardLimit()) return -1;
  return frame - place;
}

int64_t QzMfVideoCursor::ReachCost(int64_t frame) const {
  if (!reader_) return -1;
  if (frame == convertedFrame_ || frame == heldFrame_ || Kept(frame)) return 0;
  if (!WorthDecodingForward(frame)) return -1;
  const int64_t base = heldFrame_ >= 0 ? heldFrame_ : FrameOf(ahead_.time) - 1;
  return std::max<int64_t>(0, frame - base);
}

HRESULT QzMfVideoCursor::SeekBefore(int64_t frame) {
  const int64_t target = TimeOf(frame);
  const int64_t intoFrame = QzMf_ScaleRound(1, int64_t(info_.rateDenominator) * kQzUnitsPerSecond,
                                            int64_t(info_.rateNumerator) * kSeekIntoFrameDivisor);
  g_seeks.fetch_add(1);
  ++t_seeks;
  int64_t backoff = 0;
  for (int attempt = 0; attempt < kMfVideoCursorMaxSeekAttempts; ++attempt) {
    held_ = QzMfSample();
    heldFrame_ = -1;
    ahead_ = QzMfSample();
    atEnd_ = false;
    const int64_t aim = backoff ? std::max<int64_t>(0, target - backoff) : target + intoFrame;
    HRESULT hr = QzMf_Seek(reader_.Get(), aim);
    QzMfSample first;
    if (SUCCEEDED(hr)) hr = Pull(&first);
    if (FAILED(hr)) return hr;
    const bool landedAtOrBefore = first.sample && FrameOf(first.time) <= frame;
    if (landedAtOrBefore || aim == 0) {
      ahead_ = first;
      if (!first.sample) atEnd_ = true;
      return S_OK;
    }
    backoff = backoff ? backoff * 2 : kFirstBackoff;
  }
  return QZ_E_DECODERSTALLED;
}

namespace {

// The rows of a picture's plain pitch its layout holds: the luma rows and,
// for 4:2:0, the chroma rows (interleaved at the pitch, or two planes at half
// of it).
int PitchRows(QzMfVideoCursor::PixelLayout layout, int planeHeight) {
  return layout == QzMfVideoCursor::PixelLayout::Yuy2 ? planeHeight : planeHeight + (planeHeight + 1) / 2;
}

}  // namespace

// The sample's picture locked for reading: its bytes, their row pitch and length.
class QzMfVideoCursor::LockedPicture {
 public:
  // `pitchRows`: the rows of the plain pitch the picture's layout holds.
  LockedPicture(IMFSample* sample, LONG fallbackPitch, int pitchRows) {
    hr_ = sample->ConvertToContiguousBuffer(&buffer_);
    if (FAILED(hr_)) return;
    if (SUCCEEDED(buffer_.As(&twoD_)) && SUCCEEDED(twoD_->Lock2D(&data_, &pitch_)) && pitch_ > 0) {
      locked2D_ = true;
      DWORD contiguous = 0;
      if (FAILED(twoD_->GetContiguousLength(&contiguous))) contiguous = 0;
      length_ = contiguous;
      return;
    }
    if (twoD_ && data_) twoD_->Unlock2D();
    data_ = nullptr;
    DWORD max = 0;
    hr_ = buffer_->Lock(&data_, &max, &length_);
    if (FAILED(hr_)) return;
    lockedPlain_ = true;
    pitch_ = fallbackPitch;
    // A buffer that names no pitch, filled whole by rows that the source
    // padded past the plain pitch (to 4 bytes, at a width that is not a
    // multiple of 4): the pitch its length tells.
    if (pitchRows > 0 && length_ % DWORD(pitchRows) == 0) {
      const LONG filled = LONG(length_ / DWORD(pitchRows));
      if (filled > pitch_ && filled - pitch_ < kMostRowPadding) pitch_ = filled;
    }
  }
  LockedPicture(const LockedPicture&) = delete;
  LockedPicture& operator=(const LockedPicture&) = delete;
  ~LockedPicture() {
    if (locked2D_) twoD_->Unlock2D();
    else if (lockedPlain_) buffer_->Unlock();
  }
  HRESULT Result() const { return hr_; }
  const BYTE* Data() const { return data_; }
  LONG Pitch() const { return pitch_; }
  DWORD Length() const { return length_; }

 private:
  HRESULT hr_ = S_OK;
  ComPtr<IMFMediaBuffer> buffer_;
  ComPtr<IMF2DBuffer> twoD_;
  BYTE* data_ = nullptr;
  LONG pitch_ = 0;
  DWORD length_ = 0;
  bool locked2D_ = false;
  bool lockedPlain_ = false;
};

LONG QzMfVideoCursor::PlainPitch() const {
  return defaultStride_ > 0 ? defaultStride_ : planeWidth_ * (layout_ == PixelLayout::Yuy2 ? 2 : 1);
}

int64_t QzMfVideoCursor::StepBackSpan() const {
  const size_t area = size_t(std::max(planeWidth_, info_.width)) * size_t(std::max(planeHeight_, info_.height));
  const size_t pictureBytes = std::max<size_t>(1, layout_ == PixelLayout::Yuy2 ? area * 2 : area + area / 2);
  const size_t reach = std::min<size_t>(kStepBackSeekBytes, size_t(std::max<int64_t>(0, QzKeptPictures_Limit())));
  return std::max<int64_t>(0, std::min<int64_t>(ForwardLimit(), static_cast<int64_t>(reach / pictureBytes)) - 1);
}

void QzMfVideoCursor::DropKept() {
  QzKeptPictures_Release(static_cast<int64_t>(keptBytes_));
  kept_.clear();
  keptBytes_ = 0;
}

std::vector<uint8_t> QzMfVideoCursor::DropFarthestKept(int64_t frame) {
  // The picture farthest from the frame asked goes first: a scrub comes back
  // to the pictures near where it is.
  auto farthest = kept_.begin();
  const auto last = std::prev(kept_.end());
  if (last->first - frame > frame - farthest->first) farthest = last;
  std::vector<uint8_t> memory;
  memory.swap(farthest->second.data);
  DropKept(farthest);
  return memory;
}

void QzMfVideoCursor::DropKept(std::map<int64_t, KeptPicture>::iterator picture) {
  keptBytes_ -= picture->second.bytes;
  QzKeptPictures_Release(static_cast<int64_t>(picture->second.bytes));
  kept_.erase(picture);
}

void QzMfVideoCursor::GiveWayOverLimit(int64_t frame) {
  while (!kept_.empty() && QzKeptPictures_Over()) DropFarthestKept(frame);
}

const QzMfVideoCursor::KeptPicture* QzMfVideoCursor::Kept(int64_t frame) const {
  const auto found = kept_.find(frame);
  return found == kept_.end() ? nullptr : &found->second;
}

namespace {

// A sample of a pool the decoder fills again once it is let go: holding it
// would leave the decoder short of samples, so its picture is copied.
bool FromAPool(IMFSample* sample) {
  ComPtr<IMFTrackedSample> tracked;
  return SUCCEEDED(sample->QueryInterface(IID_PPV_ARGS(&tracked)));
}

// The bytes of the sample's picture, 0 when it has none.
size_t SampleBytes(IMFSample* sample) {
  DWORD count = 0, length = 0;
  if (FAILED(sample->GetBufferCount(&count)) || count == 0) return 0;
  return SUCCEEDED(sample->GetTotalLength(&length)) ? length : 0;
}

}  // namespace

bool QzMfVideoCursor::KeepHeldSample() {
  // The decoder's own memory for this picture: the sample is held as it is.
  const size_t bytes = SampleBytes(held_.sample.Get());
  if (bytes == 0) return false;
  while (!QzKeptPictures_TryCharge(static_cast<int64_t>(bytes))) {
    if (kept_.empty()) return false;
    DropFarthestKept(heldFrame_);
  }
  try {
    kept_.emplace(heldFrame_, KeptPicture{0, {}, held_.sample, bytes});
  } catch (const std::bad_alloc&) {
    QzKeptPictures_Release(static_cast<int64_t>(bytes));
    throw;
  }
  keptBytes_ += bytes;
  return true;
}

bool QzMfVideoCursor::MayHold(IMFSample* sample) const { return samplesHeld_ && !FromAPool(sample); }

void QzMfVideoCursor::KeepPassed(bool mayCopy) {
  if (!held_.sample || heldFrame_ < 0 || Kept(heldFrame_)) return;
  if (MayHold(held_.sample.Get())) {
    KeepHeldSample();
    return;
  }
  if (!mayCopy) return;
  // A copy: the decoder hands the sample's memory to a later picture.
  const LockedPicture picture(held_.sample.Get(), PlainPitch(), PitchRows(layout_, planeHeight_));
  if (FAILED(picture.Result()) || !picture.Data() || picture.Length() == 0) return;
  const size_t bytes = picture.Length();
  std::vector<uint8_t> copy;
  // Within the limit all cursors share: this cursor's own pictures farthest
  // from this one give way to it.
  while (!QzKeptPictures_TryCharge(static_cast<int64_t>(bytes))) {
    if (kept_.empty()) return;
    copy = DropFarthestKept(heldFrame_);  // its memory serves the new picture
  }
  try {
    copy.assign(picture.Data(), picture.Data() + bytes);
    kept_.emplace(heldFrame_, KeptPicture{picture.Pitch(), std::move(copy), nullptr, bytes});
  } catch (const std::bad_alloc&) {
    QzKeptPictures_Release(static_cast<int64_t>(bytes));
    throw;
  }
  keptBytes_ += bytes;
}

HRESULT QzMfVideoCursor::DecodeUpTo(int64_t frame, bool copyPassed) {
  bool keepPassed = true;
  while (heldFrame_ != frame) {
    QzMfSample next;
    const HRESULT hr = Pull(&next);
    if (FAILED(hr)) return hr;
    if (!next.sample) break;
    const int64_t at = FrameOf(next.time);
    if (at > frame) {
      ahead_ = next;
      break;
    }
    if (next.layoutChanged) keepPassed = false;  // the picture held is in the layout before
    // A picture that the next one of the same frame replaces is not kept: a
    // source that lands before a seek's time restamps the picture it lands on.
    if (keepPassed && at > heldFrame_) {
      try {
        KeepPassed(copyPassed);
      } catch (const std::bad_alloc&) {
        DropKept();
        keepPassed = false;
      }
    }
    held_ = next;
    heldFrame_ = at;
    if (heldFrame_ != frame && pacing_) {
      const DWORD ms = pacing_->load();
      if (ms) Sleep(ms);
    }
  }
  if (!held_.sample && ahead_.sample) {
    // The stream's pictures begin after the frame asked: show its first one.
    held_ = ahead_;
    heldFrame_ = FrameOf(ahead_.time);
    ahead_ = QzMfSample();
  }
  return held_.sample ? S_OK : MF_E_END_OF_STREAM;
}

QzMfVideoCursor::PictureShape QzMfVideoCursor::Shape() const {
  PictureShape shape;
  shape.layout = layout_;
  shape.planeWidth = planeWidth_;
  shape.planeHeight = planeHeight_;
  shape.plainPitch = PlainPitch();
  shape.width = info_.width;
  shape.height = info_.height;
  shape.coding = coding_;
  return shape;
}

HRESULT QzMfVideoCursor::Convert(const PictureShape& shape, IMFSample* sample, uint8_t* bgra, ptrdiff_t outPitch,
                                 int shift) {
  const LockedPicture picture(sample, shape.plainPitch, PitchRows(shape.layout, shape.planeHeight));
  if (FAILED(picture.Result())) return picture.Result();
  return ConvertPicture(shape, picture.Data(), picture.Pitch(), picture.Length(), bgra, outPitch, shift);
}

HRESULT QzMfVideoCursor::ConvertDecoded(const DecodedPicture& picture, uint8_t* bgra) {
  if (!picture.sample || !bgra) return E_INVALIDARG;
  return Convert(picture.shape, picture.sample.Get(), bgra, picture.pitch, picture.shift);
}

HRESULT QzMfVideoCursor::ConvertPicture(const PictureShape& shape, const BYTE* data, LONG pitch, DWORD length,
                                        uint8_t* bgra, ptrdiff_t outPitch, int shift) {
  const PixelLayout layout = shape.layout;
  const size_t lumaRows = static_cast<size_t>(shape.planeHeight);
  const size_t chromaRows = (lumaRows + 1) / 2;
  size_t needed = 0;
  switch (layout) {
    case PixelLayout::Nv12: needed = static_cast<size_t>(pitch) * (lumaRows + chromaRows); break;
    case PixelLayout::I420:
    case PixelLayout::Yv12: needed = static_cast<size_t>(pitch) * lumaRows + 2 * (pitch / 2) * chromaRows; break;
    case PixelLayout::Yuy2: needed = static_cast<size_t>(pitch) * lumaRows; break;
  }
  const bool enough = length >= needed && pitch >= shape.planeWidth * (layout == PixelLayout::Yuy2 ? 2 : 1);
  if (enough) {
    if (layout == PixelLayout::Yuy2) {
      QzYuy2ToBgraReduced(data, pitch, shape.width, shape.height, shift, shape.coding, bgra, outPitch);
    } else {
      QzYuv420Planes planes;
      planes.y = data;
      planes.yPitch = pitch;
      const uint8_t* chroma = data + static_cast<size_t>(pitch) * lumaRows;
      if (layout == PixelLayout::Nv12) {
        planes.cb = chroma;
        planes.cr = chroma + 1;
        planes.chromaPitch = pitch;
        planes.chromaStep = 2;
      } else {
        const uint8_t* second = chroma + static_cast<size_t>(pitch / 2) * chromaRows;
        planes.cb = layout == PixelLayout::I420 ? chroma : second;
        planes.cr = layout == PixelLayout::I420 ? second : chroma;
        planes.chromaPitch = pitch / 2;
      }
      QzYuv420ToBgraReduced(planes, shape.width, shape.height, shift, shape.coding, bgra, outPitch);
    }
  }
  return enough ? S_OK : MF_E_INVALID_STREAM_DATA;
}

HRESULT QzMfVideoCursor::ReadFrame(int64_t frame, uint8_t* bgra, size_t bytes, ptrdiff_t pitch, int shift) {
  return ReadFrameOrHandOut(frame, bgra, bytes, pitch, shift, nullptr);
}

HRESULT QzMfVideoCursor::ReadFrameOrHandOut(int64_t frame, uint8_t* bgra, size_t bytes, ptrdiff_t pitch, int shift,
                                            DecodedPicture* later) {
  if (later) *later = DecodedPicture{};
  if (shift < 0 || shift > kQzYuvMaxReduceShift) return E_INVALIDARG;
  const int width = info_.width >> shift, height = info_.height >> shift;
  if (width <= 0 || height <= 0) return E_INVALIDARG;
  const ptrdiff_t row = ptrdiff_t(width) * 4;
  if (pitch == 0) pitch = row;
  if (frame < 0 || !bgra || bytes < QzBgraFrameBytes(width, height)) return E_INVALIDARG;
  if ((pitch > 0 ? pitch : -pitch) < row) return E_INVALIDARG;
  if (frame >= info_.length) return S_FALSE;
  HRESULT hr = EnsureReader();
  if (FAILED(hr)) return hr;
  GiveWayOverLimit(frame);
  if (frame != convertedFrame_ && frame != heldFrame_) {
    // A frame among the pictures kept (a step back in a scrub, or one scrubbed
    // or played over before): the cursor stays where it stands.
    if (const KeptPicture* kept = Kept(frame)) {
      hr = kept->sample ? Convert(Shape(), kept->sample.Get(), bgra, pitch, shift)
                        : ConvertPicture(Shape(), kept->data.data(), kept->pitch, static_cast<DWORD>(kept->data.size()), bgra,
                                         pitch, shift);
      if (SUCCEEDED(hr)) asked_ = frame;
      return hr;
    }
  }
  if (frame != convertedFrame_) {
    // Only a seek behind the frame delivered last copies the pictures on its
    // way (a play's or a render's seeks go forward, or are a place's first);
    // every way keeps the pictures it can hold with no copy.
    bool keep = false;
    if (heldFrame_ != frame && !WorthDecodingForward(frame)) {
      // A step back (a scrub going backwards) seeks far enough before the
      // frame for the steps after it to find their pictures kept.
      keep = asked_ >= 0 && frame < asked_;
      const bool stepBack = keep && asked_ - frame <= kQzStepBackFrames;
      // The picture it stands at stays among the kept ones.
      try {
        KeepPassed(keep);
      } catch (const std::bad_alloc&) {
        DropKept();
      }
      hr = SeekBefore(stepBack ? std::max<int64_t>(0, frame - StepBackSpan()) : frame);
    }
    if (SUCCEEDED(hr)) hr = DecodeUpTo(frame, keep);
    convertedFrame_ = -1;
    if (FAILED(hr)) return hr;
  }
  // Straight into the caller's picture: a frame read again is converted again
  // from the picture still held, which costs less over a play than copying
  // every frame out of a converted copy.
  if (later && held_.sample && MayHold(held_.sample.Get())) {
    // Held, a sample of the decoder's own stays the frame's picture; one of
    // a pool, or of a decoder whose samples are not to be held, is converted
    // here, while the read still holds the decoder that may fill it again.
    later->sample = held_.sample;
    later->shape = Shape();
    later->pitch = pitch;
    later->shift = shift;
    convertedFrame_ = frame;
    asked_ = frame;
    return S_OK;
  }
  hr = Convert(Shape(), held_.sample.Get(), bgra, pitch, shift);
  convertedFrame_ = SUCCEEDED(hr) ? frame : -1;
  if (SUCCEEDED(hr)) asked_ = frame;
  return hr;
}
