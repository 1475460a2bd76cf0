#include "kernel/audio/qzdmoprocessor.h"

#include <medparam.h>
#include <mmreg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "kernel/audio/qzfxhosttempo.h"
#include "kernel/base/qzfaultguard.h"
#include "kernel/base/qzrefcounted.h"

namespace {

const GUID kDmoMediaTypeAudio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const GUID kDmoSubtypePcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const GUID kDmoSubtypeFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const GUID kDmoFormatWaveFormatEx = {0x05589f81, 0xc356, 0x11ce, {0xbf, 0x01, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a}};
const IID kIidDmoInPlace = {0x651b9ad0, 0x0fc7, 0x4aa9, {0x95, 0x38, 0xd8, 0x99, 0x31, 0x01, 0x07, 0x41}};
const IID kIidDmoBuffer = {0x59eff8b9, 0x938c, 0x4a26, {0x82, 0xf2, 0x95, 0xcb, 0x84, 0xcd, 0xc8, 0x37}};
const IID kIidDmoMediaParams = {0x6d6cbb61, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6e}};

// Frames the object is handed at a time: the buffers are made for this many.
constexpr uint32_t kDmoChunkFrames = QZAUDIOFX_PARAM_STEP;
constexpr uint32_t kDmoMostChannels = 8;
constexpr float kDmoPcmScale = 32768.0f;

CLog g_dmoLog;

HRESULT TryDmoTypes(IMediaObject* object, const GUID& subtype, WORD bits, uint32_t rate, uint32_t channels) {
  WAVEFORMATEX format{};
  format.wFormatTag = subtype == kDmoSubtypeFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
  format.nChannels = WORD(channels);
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = bits;
  format.nBlockAlign = WORD(channels * bits / 8);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  DMO_MEDIA_TYPE type{};
  type.majortype = kDmoMediaTypeAudio;
  type.subtype = subtype;
  type.bFixedSizeSamples = TRUE;
  type.lSampleSize = format.nBlockAlign;
  type.formattype = kDmoFormatWaveFormatEx;
  type.cbFormat = sizeof format;
  type.pbFormat = reinterpret_cast<BYTE*>(&format);
  HRESULT hr = object->SetInputType(0, &type, 0);
  if (SUCCEEDED(hr)) hr = object->SetOutputType(0, &type, 0);
  if (FAILED(hr)) {
    object->SetInputType(0, nullptr, DMO_SET_TYPEF_CLEAR);
    object->SetOutputType(0, nullptr, DMO_SET_TYPEF_CLEAR);
  }
  return hr;
}

// Logs a call into the plug-in `name` that threw (a fault's code 0) or
// faulted, `when` what the host asked, and what follows for the plug-in.
void LogFault(const wchar_t* name, const QZGUARDFAULT& fault, const wchar_t* when, const wchar_t* then) {
  constexpr int kWhatChars = 160;
  wchar_t what[kWhatChars] = L"threw";
  if (fault.code) {
    lstrcpyW(what, L"faulted (");
    QzGuard_Describe(fault, what + lstrlenW(what), kWhatChars - lstrlenW(what) - 1);
    lstrcatW(what, L")");
  }
  g_dmoLog.Write(kQzLogError, L"Audio plug-in \"%ls\" %ls %ls; %ls", name, what, when, then);
}

// Set once the object's tempo client has thrown or faulted; shared by the
// processor and every client it handed on, any of which may outlive it. A
// plug-in whose tempo client faulted is left out from then on, as one that
// faulted while it processed: its sound passes on unchanged.
using TempoFaultMark = std::shared_ptr<std::atomic<bool>>;

// The object's tempo client as the host's tempo object holds it: every call
// into the object runs under the fault guard, as the processor's own do. A
// client that throws or faults is logged and called no more (its calls answer
// E_UNEXPECTED), its reference is let go without calling it again, and the
// plug-in is left out of the sound from then on.
class GuardedTempoClient final : public QzComObject<IFxTempoClient, kIidFxTempoClient> {
 public:
  GuardedTempoClient(IFxTempoClient* inner, const wchar_t* name, TempoFaultMark faulted)
      : inner_(inner), faulted_(std::move(faulted)) {
    lstrcpynW(name_, name ? name : L"", static_cast<int>(std::size(name_)));
  }

  HRESULT STDMETHODCALLTYPE Connect(IMfxTempoMap* map) override {
    return Call(L"while it was connected to the host's tempo", [&] { return inner_->Connect(map); });
  }
  HRESULT STDMETHODCALLTYPE Disconnect() override {
    return Call(L"while it was disconnected from the host's tempo", [&] { return inner_->Disconnect(); });
  }
  HRESULT STDMETHODCALLTYPE SetPosition(LONG ticks) override {
    return Call(L"while it was told the position", [&] { return inner_->SetPosition(ticks); });
  }
  HRESULT STDMETHODCALLTYPE PositionJump(LONG after, LONG before) override {
    return Call(L"while it was told a jump", [&] { return inner_->PositionJump(after, before); });
  }
  HRESULT STDMETHODCALLTYPE FlushPosition(LONG ticks) override {
    return Call(L"while it was told to flush its position", [&] { return inner_->FlushPosition(ticks); });
  }

 private:
  ~GuardedTempoClient() override {
    if (inner_ && !*faulted_) Call(L"while its tempo client was released", [&] { return HRESULT(inner_->Release()); });
  }

  template <typename Fn>
  HRESULT Call(const wchar_t* when, Fn&& fn) {
    if (*faulted_ || !inner_) return E_UNEXPECTED;
    HRESULT hr = E_UNEXPECTED;
    QZGUARDFAULT fault{};
    if (SUCCEEDED(QzGuard_Try([&] { hr = fn(); }, &fault))) return hr;
    *faulted_ = true;
    LogFault(name_, fault, when, L"it is left out from now on");
    return E_UNEXPECTED;
  }

  IFxTempoClient* inner_;
  wchar_t name_[128];
  TempoFaultMark faulted_;
};

// A buffer over memory the processor owns (no reference counting of its own:
// it lives as long as the processor, which outlives every use the object makes).
class DmoFixedBuffer final : public IMediaBuffer {
 public:
  void Attach(BYTE* data, DWORD capacity) {
    data_ = data;
    capacity_ = capacity;
    length_ = 0;
  }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidDmoBuffer)) {
      *out = static_cast<IMediaBuffer*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP SetLength(DWORD length) override {
    if (length > capacity_) return E_INVALIDARG;
    length_ = length;
    return S_OK;
  }
  STDMETHODIMP GetMaxLength(DWORD* length) override {
    if (!length) return E_POINTER;
    *length = capacity_;
    return S_OK;
  }
  STDMETHODIMP GetBufferAndLength(BYTE** data, DWORD* length) override {
    if (!data && !length) return E_POINTER;
    if (data) *data = data_;
    if (length) *length = length_;
    return S_OK;
  }

 private:
  BYTE* data_ = nullptr;
  DWORD capacity_ = 0;
  DWORD length_ = 0;
};

class DmoProcessor final : public CQzAudioProcessor {
 public:
  DmoProcessor(IMediaObject* object, const QZDMOPARAMRANGE* ranges, int count, const wchar_t* name)
      : object_(object), count_(count), tempoFaulted_(std::make_shared<std::atomic<bool>>(false)) {
    object_->AddRef();
    if (FAILED(object_->QueryInterface(kIidDmoInPlace, reinterpret_cast<void**>(&inPlace_))))
      inPlace_ = nullptr;
    if (count_ > 0 && FAILED(object_->QueryInterface(kIidDmoMediaParams, reinterpret_cast<void**>(&params_))))
      params_ = nullptr;
    for (int p = 0; p < count_; ++p) {
      ranges_[p] = ranges[p];
      sent_[p] = -1.0f;  // no value sent yet
    }
    lstrcpynW(name_, name ? name : L"", 128);
  }

  HRESULT Prepare(uint32_t rate, uint32_t channels) override {
    if (LeftOut()) return E_UNEXPECTED;
    kind_ = kQzDmoNoFormat;
    rate_ = rate;
    channels_ = channels;
    if (!rate || !channels || channels > kDmoMostChannels) return E_INVALIDARG;
    HRESULT hr = E_FAIL;
    QZGUARDFAULT fault{};
    if (FAILED(QzGuard_Try(
            [&] {
              object_->FreeStreamingResources();
              kind_ = QzDmo_SetTypes(object_, rate, channels, &hr);
              if (kind_ != kQzDmoNoFormat) hr = object_->AllocateStreamingResources();
            },
            &fault))) {
      kind_ = kQzDmoNoFormat;
      Fault(L"while its format was set", fault);
      return E_UNEXPECTED;
    }
    if (kind_ == kQzDmoNoFormat || FAILED(hr)) {
      if (kind_ != kQzDmoNoFormat) kind_ = kQzDmoNoFormat;
      g_dmoLog.Write(kQzLogError, L"Audio plug-in \"%ls\" takes no format of %u Hz, %u channels (0x%08lX)", name_,
                  rate, channels, static_cast<unsigned long>(hr));
      return FAILED(hr) ? hr : E_FAIL;
    }
    const size_t samples = size_t(kDmoChunkFrames) * channels;
    try {
      const size_t bytes = samples * (kind_ == kQzDmoFloat32 ? sizeof(float) : sizeof(int16_t));
      in_.assign(bytes, 0);
      out_.assign(bytes, 0);
      keep_.assign(samples, 0.0f);
    } catch (const std::bad_alloc&) {
      kind_ = kQzDmoNoFormat;
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT Process(const float* values, float* data, uint32_t frames, uint32_t channels, uint32_t rate) override {
    if (LeftOut()) return S_FALSE;
    if ((rate != rate_ || channels != channels_) && FAILED(Prepare(rate, channels))) return S_FALSE;
    if (kind_ == kQzDmoNoFormat) return S_FALSE;
    HRESULT result = S_FALSE;
    QZGUARDFAULT fault{};
    if (FAILED(QzGuard_Try(
            [&] {
              SendParams(values);
              for (uint32_t done = 0; done < frames;) {
                const uint32_t n = std::min(frames - done, kDmoChunkFrames);
                if (Chunk(data + size_t(done) * channels, n) == S_OK) result = S_OK;
                done += n;
              }
            },
            &fault))) {
      Fault(L"while it processed", fault);
      return S_FALSE;
    }
    return result;
  }

  void Release() override { delete this; }

  // The object's tempo client, for the host's tempo object to connect to.
  HRESULT QueryPlugIn(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (LeftOut() || !IsEqualIID(iid, kIidFxTempoClient)) return E_NOINTERFACE;
    HRESULT hr = E_NOINTERFACE;
    IFxTempoClient* client = nullptr;
    QZGUARDFAULT fault{};
    if (FAILED(QzGuard_Try([&] { hr = object_->QueryInterface(iid, reinterpret_cast<void**>(&client)); }, &fault))) {
      Fault(L"while it was asked for its tempo client", fault);
      return E_NOINTERFACE;
    }
    if (FAILED(hr) || !client) return FAILED(hr) ? hr : E_NOINTERFACE;
    // The host calls the client from then on: through the guard, like every other call.
    auto* guarded = new (std::nothrow) GuardedTempoClient(client, name_, tempoFaulted_);
    if (!guarded) {
      QzGuard_Try([&] { client->Release(); }, &fault);
      return E_OUTOFMEMORY;
    }
    *out = static_cast<IFxTempoClient*>(guarded);
    return S_OK;
  }

  void GetState(QZDMOPROCESSORSTATE* state) const {
    state->kind = kind_;
    state->inPlace = inPlace_ ? TRUE : FALSE;
    state->faulted = LeftOut() ? TRUE : FALSE;
  }

 private:
  ~DmoProcessor() override {
    QzGuard_Try(
        [&] {
          object_->FreeStreamingResources();
          if (params_) params_->Release();
          if (inPlace_) inPlace_->Release();
          object_->Release();
        },
        nullptr);
  }

  // A fault of the object's own calls or of its tempo client's.
  bool LeftOut() const { return faulted_ || *tempoFaulted_; }

  // `when` says what the host asked ("while it processed"); a fault's code
  // 0 is a throw.
  void Fault(const wchar_t* when, const QZGUARDFAULT& fault) {
    faulted_ = true;
    LogFault(name_, fault, when, L"it is left out from now on");
  }

  void SendParams(const float* values) {
    if (!params_ || !values) return;
    for (int p = 0; p < count_; ++p) {
      if (values[p] == sent_[p]) continue;
      const QZDMOPARAMRANGE& r = ranges_[p];
      float value = r.minimum + values[p] * (r.maximum - r.minimum);
      if (r.whole) value = std::floor(value + 0.5f);
      if (SUCCEEDED(params_->SetParam(DWORD(p), value))) sent_[p] = values[p];
    }
  }

  // One chunk of at most kDmoChunkFrames frames. S_OK processed; S_FALSE the
  // chunk passed on unchanged (the object failed it).
  HRESULT Chunk(float* data, uint32_t frames) {
    const size_t samples = size_t(frames) * channels_;
    std::memcpy(keep_.data(), data, samples * sizeof(float));
    const DWORD bytes = DWORD(samples * (kind_ == kQzDmoFloat32 ? sizeof(float) : sizeof(int16_t)));
    BYTE* work = kind_ == kQzDmoFloat32 ? reinterpret_cast<BYTE*>(data) : in_.data();
    if (kind_ == kQzDmoPcm16) ToPcm(data, reinterpret_cast<int16_t*>(in_.data()), samples);
    HRESULT hr = S_OK;
    if (inPlace_) {
      hr = inPlace_->Process(bytes, work, 0, DMO_INPLACE_NORMAL);
    } else {
      if (work != in_.data()) std::memcpy(in_.data(), work, bytes);
      hr = RunThrough(bytes);
      work = out_.data();
    }
    if (FAILED(hr)) {
      std::memcpy(data, keep_.data(), samples * sizeof(float));
      if (!failedOnce_) {
        failedOnce_ = true;
        g_dmoLog.Write(kQzLogError, L"Audio plug-in \"%ls\" failed a block (0x%08lX); bypassed for it", name_,
                    static_cast<unsigned long>(hr));
      }
      return S_FALSE;
    }
    if (kind_ == kQzDmoPcm16) FromPcm(reinterpret_cast<const int16_t*>(work), data, samples);
    else if (work != reinterpret_cast<BYTE*>(data)) std::memcpy(data, work, bytes);
    return S_OK;
  }

  // The input buffer through ProcessInput and ProcessOutput into the output
  // buffer; what the object keeps back is silence in this chunk.
  HRESULT RunThrough(DWORD bytes) {
    input_.Attach(in_.data(), bytes);
    input_.SetLength(bytes);
    HRESULT hr = object_->ProcessInput(0, &input_, 0, 0, 0);
    if (FAILED(hr)) return hr;
    output_.Attach(out_.data(), bytes);
    DMO_OUTPUT_DATA_BUFFER buffer{};
    buffer.pBuffer = &output_;
    DWORD status = 0;
    hr = object_->ProcessOutput(0, 1, &buffer, &status);
    if (FAILED(hr)) return hr;
    DWORD made = 0;
    output_.GetBufferAndLength(nullptr, &made);
    if (made < bytes) std::memset(out_.data() + made, 0, bytes - made);
    return S_OK;
  }

  static void ToPcm(const float* from, int16_t* to, size_t samples) {
    for (size_t i = 0; i < samples; ++i) {
      const float v = std::floor(from[i] * kDmoPcmScale + 0.5f);
      to[i] = v != v ? int16_t(0) : int16_t(v < -32768.0f ? -32768.0f : v > 32767.0f ? 32767.0f : v);
    }
  }
  static void FromPcm(const int16_t* from, float* to, size_t samples) {
    for (size_t i = 0; i < samples; ++i) to[i] = float(from[i]) / kDmoPcmScale;
  }

  IMediaObject* object_;
  IMediaObjectInPlace* inPlace_ = nullptr;
  IMediaParams* params_ = nullptr;
  int count_;
  QZDMOPARAMRANGE ranges_[QZAUDIOFX_MAX_PARAMS] = {};
  float sent_[QZAUDIOFX_MAX_PARAMS] = {};
  wchar_t name_[128];
  uint32_t rate_ = 0;
  uint32_t channels_ = 0;
  QzDmoSampleKind kind_ = kQzDmoNoFormat;
  // Set on the real-time thread by a fault while it processed, read by the
  // host's queries on others.
  std::atomic<bool> faulted_{false};
  // Once the tempo client faulted, the filter hands it on no more and the
  // object processes no more.
  const TempoFaultMark tempoFaulted_;
  bool failedOnce_ = false;
  std::vector<BYTE> in_;
  std::vector<BYTE> out_;
  std::vector<float> keep_;
  DmoFixedBuffer input_;
  DmoFixedBuffer output_;
};

}  // namespace

CLog& QzDmo_Log() { return g_dmoLog; }

QzDmoSampleKind QzDmo_SetTypes(IMediaObject* object, uint32_t rate, uint32_t channels, HRESULT* result) {
  HRESULT hr = E_POINTER;
  QzDmoSampleKind kind = kQzDmoNoFormat;
  if (object) {
    hr = TryDmoTypes(object, kDmoSubtypeFloat, 32, rate, channels);
    if (SUCCEEDED(hr)) {
      kind = kQzDmoFloat32;
    } else {
      hr = TryDmoTypes(object, kDmoSubtypePcm, 16, rate, channels);
      if (SUCCEEDED(hr)) kind = kQzDmoPcm16;
    }
  }
  if (result) *result = hr;
  return kind;
}

HRESULT QzDmo_CreateProcessor(IMediaObject* object, const QZDMOPARAMRANGE* ranges, int count, const wchar_t* name,
                              CQzAudioProcessor** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!object || (count && !ranges)) return E_POINTER;
  if (count < 0 || count > QZAUDIOFX_MAX_PARAMS) return E_INVALIDARG;
  DmoProcessor* processor = nullptr;
  try {
    processor = new DmoProcessor(object, ranges, count, name);
  } catch (...) {
    return E_OUTOFMEMORY;  // a query the object threw in leaves no processor
  }
  *out = processor;
  return S_OK;
}

HRESULT QzDmo_GetProcessorState(CQzAudioProcessor* processor, QZDMOPROCESSORSTATE* state) {
  if (!processor || !state) return E_POINTER;
  static_cast<DmoProcessor*>(processor)->GetState(state);
  return S_OK;
}
