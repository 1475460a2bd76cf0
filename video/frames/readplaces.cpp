#include "video/frames/readplaces.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "kernel/dib/qzpixeltype.h"
#include "kernel/fileio/qzreadvideolend.h"
#include "video/sources/mediaframeread.h"

namespace {

// Streams whose answers are kept; more are asked at each frame.
constexpr size_t kMostStreams = 64;
constexpr uint16_t kByteRequestBits = 32, kFloatRequestBits = 128;

constexpr DWORD FourCc(char a, char b, char c, char d) {
  return DWORD(BYTE(a)) | DWORD(BYTE(b)) << 8 | DWORD(BYTE(c)) << 16 | DWORD(BYTE(d)) << 24;
}
// Compressions whose every frame decodes on its own, so that frames of one
// stream may be read in any order and from several threads at once.
constexpr DWORD kIntraOnlyCompressions[] = {FourCc('d', 'v', 's', 'd'), FourCc('D', 'V', 'S', 'D'),
                                            FourCc('d', 'v', '2', '5'), FourCc('d', 'v', '5', '0')};

bool IsIntraOnly(IQzReadVideoStream* stream) {
  _QZFILESTREAMFORMATINFOv2 format{};
  format.size = sizeof(format);
  if (FAILED(stream->GetNativeFormat(&format))) return false;
  const DWORD compression = format.format.header.biCompression;
  return std::find(std::begin(kIntraOnlyCompressions), std::end(kIntraOnlyCompressions), compression) !=
         std::end(kIntraOnlyCompressions);
}

// Whether the stream lends the frame these parameters read: the lend asked
// for with the request a read of them makes. A stream may offer lending and
// lend only some frames (a decoder's stream lends a still's picture and
// decodes everything else).
bool LendsFrame(IQzReadVideoStream* stream, const MediaReadParams& p) {
  if (p.readFlags & kFrameReadNative) return false;
  IQzReadVideoLend* lend = nullptr;
  if (FAILED(stream->QueryInterface(IID_IQzReadVideoLend, reinterpret_cast<void**>(&lend))) || !lend) return false;
  MediaFrameReadRequest request{};
  request.flags = p.readFlags;
  request.bitCount = p.pixelType == QZPIXEL_RGBAFLOAT ? kFloatRequestBits : kByteRequestBits;
  request.gamma = p.pixelType == QZPIXEL_RGBAFLOAT ? p.bufferAttribute : 0.0;
  request.mipLevel = p.levelOfDetail;
  request.quality = p.quality;
  request.scale = std::ldexp(1.0, -p.levelOfDetail);
  request.hasRegion = 1;
  request.region = RECT{p.region[0], p.region[1], p.region[2], p.region[3]};
  IQzLentPicture* picture = nullptr;
  QzFrameRecord record{};
  const HRESULT hr =
      lend->LendFrame(p.frameIndex, reinterpret_cast<const QzFrameRequest*>(&request), &picture, &record);
  lend->Release();
  if (picture) picture->Release();
  return hr == S_OK && picture;
}

}  // namespace

CReadPlaces::~CReadPlaces() { Forget(); }

bool CReadPlaces::OnRenderThread(const MediaReadState& state, bool threadsFillProcessors) {
  if (!state.stream || state.count <= 0) return false;
  bool known = false;
  Answers answers{state.stream, false, false};
  AcquireSRWLockShared(&lock_);
  for (const Answers& a : streams_)
    if (a.stream == state.stream) {
      answers = a;
      known = true;
      break;
    }
  ReleaseSRWLockShared(&lock_);
  if (!known) {
    answers.lends = LendsFrame(state.stream, state.requests[0].params);
    answers.intraOnly = IsIntraOnly(state.stream);
    AcquireSRWLockExclusive(&lock_);
    const bool asked = std::any_of(streams_.begin(), streams_.end(),
                                   [&](const Answers& a) { return a.stream == state.stream; });
    if (!asked && streams_.size() < kMostStreams) {
      try {
        streams_.push_back(answers);
        answers.stream->AddRef();
      } catch (const std::bad_alloc&) {
      }
    }
    ReleaseSRWLockExclusive(&lock_);
  }
  return answers.lends || (threadsFillProcessors && answers.intraOnly);
}

void CReadPlaces::ForgetUnused() {
  std::vector<Answers> going;
  AcquireSRWLockExclusive(&lock_);
  for (size_t i = 0; i < streams_.size();) {
    // Ours the only reference left: the stream would have gone already.
    IQzReadVideoStream* stream = streams_[i].stream;
    stream->AddRef();
    if (stream->Release() > 1) {
      ++i;
      continue;
    }
    try {
      going.push_back(streams_[i]);
    } catch (const std::bad_alloc&) {
      ++i;
      continue;
    }
    streams_.erase(streams_.begin() + static_cast<ptrdiff_t>(i));
  }
  ReleaseSRWLockExclusive(&lock_);
  for (const Answers& a : going) a.stream->Release();
}

void CReadPlaces::Forget() {
  std::vector<Answers> going;
  AcquireSRWLockExclusive(&lock_);
  going.swap(streams_);
  ReleaseSRWLockExclusive(&lock_);
  for (const Answers& a : going) a.stream->Release();
}
