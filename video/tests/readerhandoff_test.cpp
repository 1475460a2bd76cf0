// Which thread reads a layer's frames: a stream that lends the frame is read
// by the thread that renders it, never handed to a prefetch reader; a
// stream whose frames decode each on their own (DV) is read there too while
// the render threads fill the processors; a stream that decodes from key
// frames keeps its readers (which read its frames in order), also when it
// offers to lend and lends nothing (a decoder's stream lends only a still's
// picture); with no render threads the caller's frames still have their DV
// layers decoded ahead by the readers. The pixels are the same whichever
// thread read them.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/threads.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/base/qzcpu.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/fileio/qzreadvideolend.h"
#include "video/buffers/imagebuffer.h"
#include "video/frames/frameentry.h"
#include "video/frames/renderservices.h"
#include "video/tests/engineproject.h"
#include "video/tests/forwardingvideostream.h"

namespace {

using enginetest::EngineProject;
using enginetest::kSecond;
using enginetest::ServicesScope;

constexpr double kDvAspect = 1.0926;
constexpr int64_t kMediaFrames = 50;
constexpr int64_t kFrames = 12;

constexpr DWORD FourCc(char a, char b, char c, char d) {
  return DWORD(BYTE(a)) | DWORD(BYTE(b)) << 8 | DWORD(BYTE(c)) << 16 | DWORD(BYTE(d)) << 24;
}
constexpr DWORD kDv = FourCc('d', 'v', 's', 'd');
constexpr DWORD kH264 = FourCc('H', '2', '6', '4');

enum class Lending { kNone, kNothing, kEveryFrame };

// A picture of 720x576 32-bit rows the stream lends for every frame.
class StillPicture final : public IQzLentPicture {
 public:
  static constexpr int32_t kWidth = 720, kHeight = 576, kStride = kWidth * 4;
  StillPicture() : bytes_(size_t(kStride) * kHeight) {
    for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = BYTE(i * 13 + 5);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = --refs_;
    if (left == 0) delete this;
    return ULONG(left);
  }
  const BYTE* STDMETHODCALLTYPE Pixels() override { return bytes_.data(); }
  uint32_t STDMETHODCALLTYPE Size() override { return uint32_t(bytes_.size()); }

 private:
  std::vector<BYTE> bytes_;
  std::atomic<LONG> refs_{1};
};

// Passes a DV stream on, telling the engine the native compression the test
// chooses, offering to lend or not, and lending every frame (the one
// picture) or none; counts the reads and lends by the kind of thread that
// made them.
class ThreadTellingStream final : public frametest::ForwardingVideoStream, public IQzReadVideoLend {
 public:
  ThreadTellingStream(IQzReadVideoStream* inner, DWORD compression, Lending lending, DWORD testThread)
      : ForwardingVideoStream(inner), compression_(compression), lending_(lending), testThread_(testThread) {}
  int ByRenderThreads() const { return byRenderThreads_; }
  int ByCaller() const { return byCaller_; }
  int ByOthers() const { return byOthers_; }
  // The engine's questions of the stream's native format.
  int Questions() const { return questions_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid != IID_IQzReadVideoLend) return ForwardingVideoStream::QueryInterface(iid, out);
    *out = nullptr;
    if (lending_ == Lending::kNone) return E_NOINTERFACE;
    *out = static_cast<IQzReadVideoLend*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ForwardingVideoStream::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return ForwardingVideoStream::Release(); }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* f) override {
    ++questions_;
    const HRESULT hr = inner_->GetNativeFormat(f);
    if (SUCCEEDED(hr)) f->format.header.biCompression = compression_;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const QzFrameRequest* r, _qzmemorytoken buffer,
                                      QzFrameRecord* rec, int32_t* written) override {
    Count();
    return inner_->ReadFrame(frame, r, buffer, rec, written);
  }
  HRESULT STDMETHODCALLTYPE LendFrame(int64_t frame, const QzFrameRequest*, IQzLentPicture** picture,
                                      QzFrameRecord* rec) override {
    if (!picture || !rec) return E_POINTER;
    *picture = nullptr;
    if (lending_ != Lending::kEveryFrame) return S_FALSE;
    Count();
    picture_->AddRef();
    *picture = picture_;
    std::memset(rec, 0, sizeof(*rec));
    rec->frame = frame;
    rec->scale = 1.0;
    rec->header.biSize = sizeof(BITMAPINFOHEADER);
    rec->header.biWidth = StillPicture::kWidth;
    rec->header.biHeight = StillPicture::kHeight;
    rec->header.biPlanes = 1;
    rec->header.biBitCount = 32;
    rec->header.biCompression = BI_RGB;
    rec->header.biSizeImage = picture_->Size();
    rec->imageSize = picture_->Size();
    rec->stride = StillPicture::kStride;
    return S_OK;
  }

 private:
  ~ThreadTellingStream() override { picture_->Release(); }
  void Count() {
    if (GetCurrentThreadId() == testThread_)
      ++byCaller_;
    else if (std::strcmp(Thread_GetName(), kRenderThreadName) == 0)
      ++byRenderThreads_;
    else
      ++byOthers_;
  }
  StillPicture* picture_ = new StillPicture();
  const DWORD compression_;
  const Lending lending_;
  const DWORD testThread_;
  std::atomic<int> byRenderThreads_{0}, byCaller_{0}, byOthers_{0}, questions_{0};
};

uint64_t Digest(CImageBuffer* buffer) {
  uint64_t h = 1469598103934665603ull;
  const int rows = std::abs(buffer->GetHeight());
  const int bytes = buffer->GetWidth() * buffer->GetBytesPerPixel();
  const BYTE* top = buffer->GetData(1);
  for (int y = 0; y < rows; ++y) {
    const BYTE* r = top + ptrdiff_t(y) * buffer->GetStride(1);
    for (int x = 0; x < bytes; ++x) h = (h ^ r[x]) * 1099511628211ull;
  }
  return h;
}

// Frames 0..kFrames-1, each queued a few ahead as a render stream queues them;
// the digest of all of them.
uint64_t RenderAll(QZPROJECT* project, int threads) {
  ServicesScope services(threads);
  VideoFrameContextRef context{project, 0};
  uint64_t all = 0;
  for (int64_t f = 0; f < kFrames; ++f) {
    for (int64_t k = f; threads > 0 && k < std::min(kFrames, f + threads + 2); ++k)
      VideoFrame_QueueRender(&context, k, 0, 1, 0, 0, 0, -1);
    CImageBuffer* buffer = nullptr;
    const HRESULT hr = VideoFrame_Get(f, &context, nullptr, nullptr, nullptr, nullptr, nullptr, &buffer, nullptr,
                                      nullptr, 0, nullptr, 0, kSecondPassNone, nullptr, 0, 1, 0, 0, 1, 0, nullptr);
    EXPECT_EQ(hr, S_OK) << "frame " << f;
    if (!buffer) continue;
    all = all * 31 + Digest(buffer);
    ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
  }
  return all;
}

struct HandOffCase {
  const char* name;
  DWORD compression;
  Lending lending;
  bool renderThreadsFillProcessors;  // else no render threads: the caller renders
  bool readersRead;                  // some reads made by prefetch readers
};

TEST(ReaderHandOff, ReadsStayWithTheRendererWhenAReaderWouldOnlyPassThemOn) {
  REQUIRE_FRAME_FIXTURES();
  const int processors = static_cast<int>(QzGetProcessorCount());
  const HandOffCase cases[] = {
      {"lends every frame, render threads", kH264, Lending::kEveryFrame, true, false},
      {"lends every frame, on the caller", kH264, Lending::kEveryFrame, false, false},
      {"DV, render threads", kDv, Lending::kNone, true, false},
      {"DV, on the caller", kDv, Lending::kNone, false, true},
      {"key-frame codec, render threads", kH264, Lending::kNone, true, true},
      {"key-frame codec lending nothing, render threads", kH264, Lending::kNothing, true, true},
  };
  // The frames of the DV file, and of the lent picture.
  uint64_t reference[2] = {};
  for (const HandOffCase& c : cases) {
    frametest::ManagerScope manager;
    EngineProject p(manager.get());
    p.SetOutput({720, 576, kDvAspect, 0});
    QZMEDIA* media = p.AddMedia(L"dvA.avi", 720, 576, kDvAspect, kMediaFrames);
    ASSERT_NE(media, nullptr);
    MediaStream* s = media->GetStreamOfType(kMediaStreamVideo, 0);
    ASSERT_TRUE(s && s->typedInterface);
    auto* inner = static_cast<IQzReadVideoStream*>(s->typedInterface);
    auto* telling = new ThreadTellingStream(inner, c.compression, c.lending, GetCurrentThreadId());
    inner->Release();
    s->typedInterface = static_cast<IQzReadVideoStream*>(telling);
    telling->AddRef();
    QZTRACK* front = p.AddTrack(0.5f);
    QZTRACK* back = p.AddTrack(1.0f);
    p.AddEvent(front, media, 0, kSecond, 4 * kSecond / 25);
    p.AddEvent(back, media, 0, kSecond, 0);
    p.Finish();
    const uint64_t digest = RenderAll(p.get(), c.renderThreadsFillProcessors ? processors : 0);
    uint64_t& expected = reference[c.lending == Lending::kEveryFrame ? 1 : 0];
    if (expected == 0) expected = digest;
    EXPECT_EQ(digest, expected) << c.name << ": other pixels";
    EXPECT_GT(telling->ByRenderThreads() + telling->ByCaller() + telling->ByOthers(), 0) << c.name;
    if (c.readersRead)
      EXPECT_GT(telling->ByOthers(), 0) << c.name << ": no reads ahead by the readers";
    else
      EXPECT_EQ(telling->ByOthers(), 0) << c.name << ": reads handed to the readers";
    // Each question takes the file's lock, which a reader holds through a
    // decode: asked at every queued frame, the queueing waits for decodes.
    if (c.renderThreadsFillProcessors)
      EXPECT_LT(telling->Questions(), kFrames) << c.name << ": the stream asked again and again";
    telling->Release();
  }
  EXPECT_NE(reference[0], reference[1]) << "the lent picture was not what the frames showed";
}

}  // namespace
