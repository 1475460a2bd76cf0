/*
 * Feeds the project's mix to a disc burn as 16-bit stereo samples, pulled through Open, Read and
 * Close. MixReader does the work for both burn modes: Open creates a mixdown stream and switches
 * the mixer's routing, Read hands out the pregap's silence and then the mix, and Close undoes both
 * steps of Open. DaoReader and TaoReader derive from it and differ in the stretch of the project
 * they cover. Times are in 100-ns units and are converted to samples with CdLayout_TimeToSamples.
 */
#include "disc/cddaoreader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kernel/base/qzmemorytoken.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "model/core/cdlayout.h"
#include "model/mixer/mixdownrender.h"
#include "render/renderstream.h"

namespace {

// A burn routes every bus that feeds the mix into the mixer's mixdown while
// its reader is open, and gives the mixer its live graph back at the close.
constexpr int32_t kEveryMixedBus = -1;
constexpr BOOL kRestoreLiveGraph = TRUE;

// One sample here covers both channels, 2 x 2 = 4 bytes, which is the block size Read uses for its
// byte offsets.
WAVEFORMATEX CdFormat() {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = static_cast<DWORD>(kCdSampleRate);
  format.nAvgBytesPerSec = static_cast<DWORD>(kCdSampleRate * 4);
  format.nBlockAlign = 4;
  format.wBitsPerSample = 16;
  return format;
}

// The mix of [start, start + length) after `pregap` of silence.
template <class Interface>
class MixReader : public Interface {
 public:
  // samples_ is derived from length, so code that changes length_ later has to set samples_ too,
  // as SetUseSelection does.
  MixReader(QZPROJECT* project, int64_t start, int64_t length, int64_t pregap)
      : project_(project), start_(start), length_(length), samples_(CdLayout_TimeToSamples(length)), pregap_(pregap),
        format_(CdFormat()) {}
  // Virtual because Release deletes through this class and the derived part must go too. Closing
  // here ends the mixdown routing even when the last reference is dropped while the reader is
  // open.
  virtual ~MixReader() { Close(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // Counted with interlocked operations, so references may be taken and dropped on different
  // threads.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&count_);
    if (!left) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE Open() override {
    // A second Open starts over from the first sample; without this the earlier stream and routing
    // would be left behind.
    Close();
    HRESULT hr = MixdownStream_Create(project_, format_, CdLayout_TimeToSamples(start_), samples_, &stream_);
    if (FAILED(hr)) return hr;
    hr = Project_BeginMixdownRouting(project_, &format_, start_, length_, kEveryMixedBus, kRestoreLiveGraph);
    // Tells Close whether there is a routing to end, since a stream can be open without one.
    routed_ = SUCCEEDED(hr);
    // Without a kernel mixer (E_UNEXPECTED) there is nothing to route: the stream mixes by itself.
    if (FAILED(hr) && hr != E_UNEXPECTED) {
      stream_->Release(), stream_ = nullptr;
      return hr;
    }
    read_ = 0;
    pregapLeft_ = CdLayout_TimeToSamples(pregap_);
    return S_OK;
  }
  // Fills the buffer with what is left of the silence and then with the mix; count is in samples,
  // not bytes. With 100 samples of silence left and a count of 588, the first 400 bytes are zeroed
  // and 488 samples are read in behind them. A block that is not filled returns S_FALSE, which
  // FAILED does not catch, so the caller has to look at *read.
  HRESULT STDMETHODCALLTYPE Read(void* buffer, uint32_t count, uint32_t* read) override {
    if (read) *read = 0;
    if (!stream_) return E_UNEXPECTED;
    if (!buffer && count) return E_POINTER;
    uint32_t done = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (pregapLeft_ > 0) {
      const uint32_t silence = static_cast<uint32_t>(std::min<int64_t>(pregapLeft_, count));
      std::memset(bytes, 0, size_t(silence) * format_.nBlockAlign);
      pregapLeft_ -= silence;
      done = silence;
    }
    HRESULT hr = S_OK;
    if (done < count && read_ < samples_) {
      const int32_t want = static_cast<int32_t>(std::min<int64_t>(count - done, samples_ - read_));
      _qzmemorytoken token{};
      QzMemoryToken_Init(&token, bytes + size_t(done) * format_.nBlockAlign, uint32_t(want) * format_.nBlockAlign);
      int32_t got = 0;
      // read_ counts from 0 even when the mix starts later in the project, because the stream was
      // created with start_ as its origin.
      hr = stream_->ReadSamples(read_, token, want, &got);
      if (FAILED(hr)) return hr;
      // Advances by what was delivered, not by what was asked, so the next Read leaves no hole.
      read_ += got;
      done += static_cast<uint32_t>(got);
    }
    if (read) *read = done;
    return done < count ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    // stream_ marks the reader as open, so a repeated Close does nothing.
    if (!stream_) return S_OK;
    if (routed_) Project_EndMixdownRouting(project_, kEveryMixedBus, kRestoreLiveGraph);
    routed_ = false;
    stream_->Release(), stream_ = nullptr;
    return S_OK;
  }
  // The caller gets a pointer into the reader: it must not free it or use it after the last
  // Release.
  HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX** format) override {
    if (!format) return E_POINTER;
    *format = &format_;
    return S_OK;
  }
  // Works before Open as well, since it uses the stored lengths. At 44.1 kHz a pregap of 2 s and a
  // mix of 60 s give 88200 + 2646000 = 2734200 samples.
  HRESULT STDMETHODCALLTYPE GetSampleCount(int64_t* samples) override {
    if (!samples) return E_POINTER;
    *samples = CdLayout_TimeToSamples(pregap_) + samples_;
    return S_OK;
  }

 protected:
  LONG count_ = 1;
  QZPROJECT* project_;
  int64_t start_;
  int64_t length_;  // of the mix, 100-ns units
  int64_t samples_;
  int64_t pregap_;
  WAVEFORMATEX format_;
  IQzReadAudioStream* stream_ = nullptr;
  bool routed_ = false;  // the mixdown routing begun at the open
  int64_t read_ = 0;
  int64_t pregapLeft_ = 0;
};

class DaoReader final : public MixReader<IQzCDAudioReaderStats> {
 public:
  DaoReader(QZPROJECT* project, int64_t length, int64_t pregap) : MixReader(project, 0, length, pregap) {}
  HRESULT STDMETHODCALLTYPE GetStats() override { return 1; }
};

// The whole project, or the loop region once the library asked for it
// (before Open).
class TaoReader final : public MixReader<IQzCDTAOXAudioReader> {
 public:
  TaoReader(QZPROJECT* project, int64_t length, int64_t loopStart, int64_t loopLength)
      : MixReader(project, 0, length, 0), projectLength_(length), loopStart_(loopStart), loopLength_(loopLength) {}
  // Open passes the start and length to the stream and the routing, while Read checks samples_, so
  // a change with the stream open would make them disagree. Without a loop region the request
  // falls back to the whole project.
  HRESULT STDMETHODCALLTYPE SetUseSelection(BOOL useSelection) override {
    const bool loop = useSelection && loopLength_ > 0;
    start_ = loop ? loopStart_ : 0;
    length_ = loop ? loopLength_ : projectLength_;
    samples_ = CdLayout_TimeToSamples(length_);
    return S_OK;
  }

 private:
  int64_t projectLength_, loopStart_, loopLength_;
};

}  // namespace

IQzCDAudioReaderStats* CdDaoReader_Create(QZPROJECT* project, int64_t length, int64_t pregap) {
  if (!project || length < 0 || pregap < 0) return nullptr;
  return new (std::nothrow) DaoReader(project, length, pregap);
}

// The loop values are not checked here, because SetUseSelection ignores a loop whose length is not
// positive.
IQzCDTAOXAudioReader* CdTaoReader_Create(QZPROJECT* project, int64_t length, int64_t loopStart, int64_t loopLength) {
  if (!project || length < 0) return nullptr;
  return new (std::nothrow) TaoReader(project, length, loopStart, loopLength);
}
