// "Tavro Test Gain": the project's own DirectX Media Object of the audio
// effect category, one parameter "Gain" (linear, 0 to 2, 1 at the start)
// that multiplies every sample. It takes 32-bit float and 16-bit PCM sound
// and processes in place; the options make the variants the wrapper's tests
// need (no in-place interface, PCM only, a failing type or process). The
// plug-in module (plumeengine/tests/plugins/testgain.cpp) serves the plain one.
// It is a tempo client of the host: with the beat gate on, it lets through
// the first half of each quarter note by the tempo and position the host
// tells it, and silences the second half (and all, while the host has told
// it no position).
#pragma once

#include <windows.h>
#include <mediaerr.h>
#include <mediaobj.h>
#include <medparam.h>
#include <mmreg.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/audio/qzfxhosttempo.h"

namespace testgain {

// {7A3C1E52-9B4D-4E61-8F27-3D5C6B9A0E14}
inline const CLSID kClassId = {0x7a3c1e52, 0x9b4d, 0x4e61, {0x8f, 0x27, 0x3d, 0x5c, 0x6b, 0x9a, 0x0e, 0x14}};
inline const wchar_t kName[] = L"Tavro Test Gain";
inline const GUID kMediaTypeAudio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
// The first field of an audio subtype is the wave format tag, 1 for PCM and 3 for IEEE float; the
// remaining fields are the same for both.
inline const GUID kSubtypePcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
inline const GUID kSubtypeFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
inline const GUID kFormatWaveFormatEx = {0x05589f81, 0xc356, 0x11ce, {0xbf, 0x01, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a}};
inline const IID kIidMediaObject = {0xd8ad0f58, 0x5494, 0x4102, {0x97, 0xc5, 0xec, 0x79, 0x8e, 0x59, 0xbc, 0xf4}};
inline const IID kIidInPlace = {0x651b9ad0, 0x0fc7, 0x4aa9, {0x95, 0x38, 0xd8, 0x99, 0x31, 0x01, 0x07, 0x41}};
inline const IID kIidMediaParams = {0x6d6cbb61, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6e}};
inline const IID kIidTempoClient = {0x5bbdf239, 0x3046, 0x4daa, {0x8a, 0xdd, 0x3b, 0x93, 0x73, 0x54, 0x5b, 0x74}};
// The environment variable that turns the beat gate on in the module's objects ("1").
inline const wchar_t kBeatGateVariable[] = L"TAVRO_TEST_GAIN_BEAT_GATE";
// The one that makes them fault when told a position ("1").
inline const wchar_t kCrashTempoVariable[] = L"TAVRO_TEST_GAIN_CRASH_TEMPO";
// The unit of the positions the host tells. The beat gate is open for the first 12288 ticks of
// each quarter note.
constexpr LONG kTicksPerQuarter = 24576;
// 120 beats a minute is the entry 12000.
constexpr double kTempoEntryScale = 100.0;  // a tempo entry is beats a minute times this
// Differs from kIidMediaParams only in the last digit of its first field and in its last byte, so
// the two are easily swapped.
inline const IID kIidMediaParamInfo = {0x6d6cbb60, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6d}};
// Stream flags (whole samples, fixed sample size).
constexpr DWORD kStreamWholeSamples = 0x1;
constexpr DWORD kStreamFixedSampleSize = 0x4;
constexpr float kGainMinimum = 0.0f;
constexpr float kGainMaximum = 2.0f;
constexpr float kGainStart = 1.0f;

// The defaults make the plain object. Each object keeps its own copy, so changing an Options after
// construction has no effect on it.
struct Options {
  bool inPlace = true;      // offers IMediaObjectInPlace
  bool takesFloat = true;   // takes 32-bit float (16-bit PCM always)
  bool takesPcm = true;     // takes 16-bit PCM
  bool failProcess = false; // every block fails
  bool throwProcess = false;
  bool crashProcess = false;  // every block writes through a null pointer
  bool beatGate = false;      // the second half of each beat is silenced
  bool crashTempo = false;    // a position told writes through a null pointer
};

// What the object saw (shared with the test that made it).
struct Seen {
  // The counts are raised with interlocked calls, while lastGain, bits and lastTicks are plain
  // stores, to be read once the calls that set them have returned. The -1 in lastGain lies outside
  // the gain's range and so means that no gain was set yet.
  LONG inPlaceCalls = 0;
  LONG inputCalls = 0;
  LONG setParamCalls = 0;
  float lastGain = -1.0f;
  WORD bits = 0;
  LONG connects = 0;
  LONG positions = 0;  // positions and jumps the host told
  LONG lastTicks = -1;
};

// Sound goes one of two ways: Process changes the caller's block in place, or ProcessInput holds a
// buffer that the next ProcessOutput copies and changes. Both end in Apply, which reads the sample
// format from input_, so a type must be set first. The object starts with one reference, its
// creator's, and the private destructor leaves Release as the way to end it.
class Object final : public IMediaObject,
                     public IMediaObjectInPlace,
                     public IMediaParams,
                     public IMediaParamInfo,
                     public IFxTempoClient {
 public:
  // Without a Seen the object counts into its own. One that is passed in must outlive the object,
  // which writes through the pointer.
  explicit Object(Options options = {}, Seen* seen = nullptr) : options_(options), seen_(seen ? seen : &own_) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Several bases derive from IUnknown, so a cast has to name one. IUnknown goes through
    // IMediaObject each time, since COM compares these pointers to tell whether two interfaces
    // belong to one object.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidMediaObject)) *out = static_cast<IMediaObject*>(this);
    else if (IsEqualIID(iid, kIidInPlace) && options_.inPlace) *out = static_cast<IMediaObjectInPlace*>(this);
    else if (IsEqualIID(iid, kIidMediaParams)) *out = static_cast<IMediaParams*>(this);
    else if (IsEqualIID(iid, kIidMediaParamInfo)) *out = static_cast<IMediaParamInfo*>(this);
    else if (IsEqualIID(iid, kIidTempoClient)) *out = static_cast<IFxTempoClient*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  STDMETHODIMP_(ULONG) Release() override {
    // Kept in a local, because refs_ is gone once the object has deleted itself.
    const LONG left = InterlockedDecrement(&refs_);
    if (!left) delete this;
    return ULONG(left);
  }

  // IMediaObject
  STDMETHODIMP GetStreamCount(DWORD* in, DWORD* out) override {
    if (!in || !out) return E_POINTER;
    *in = *out = 1;
    return S_OK;
  }
  STDMETHODIMP GetInputStreamInfo(DWORD stream, DWORD* flags) override {
    if (stream) return DMO_E_INVALIDSTREAMINDEX;
    if (!flags) return E_POINTER;
    *flags = kStreamWholeSamples | kStreamFixedSampleSize;
    return S_OK;
  }
  STDMETHODIMP GetOutputStreamInfo(DWORD stream, DWORD* flags) override {
    if (stream) return DMO_E_INVALIDSTREAMINDEX;
    if (!flags) return E_POINTER;
    *flags = kStreamWholeSamples | kStreamFixedSampleSize;
    return S_OK;
  }
  STDMETHODIMP GetInputType(DWORD stream, DWORD index, DMO_MEDIA_TYPE* type) override {
    return OfferedType(stream, index, type);
  }
  STDMETHODIMP GetOutputType(DWORD stream, DWORD index, DMO_MEDIA_TYPE* type) override {
    return OfferedType(stream, index, type);
  }
  STDMETHODIMP SetInputType(DWORD stream, const DMO_MEDIA_TYPE* type, DWORD flags) override {
    return SetType(stream, type, flags, &input_);
  }
  STDMETHODIMP SetOutputType(DWORD stream, const DMO_MEDIA_TYPE* type, DWORD flags) override {
    // Compares 16 of the structure's 18 bytes, all but cbSize, which SetType clears in the kept
    // copy and a caller may have set. While no input type is set the check is skipped, and a call
    // that clears the type can pass null.
    if (type && input_.nChannels && std::memcmp(type->pbFormat, &input_, sizeof(WAVEFORMATEX) - sizeof(WORD)) != 0)
      return DMO_E_TYPE_NOT_ACCEPTED;  // the output is the input's format
    return SetType(stream, type, flags, &output_);
  }
  STDMETHODIMP GetInputCurrentType(DWORD, DMO_MEDIA_TYPE*) override { return E_NOTIMPL; }
  STDMETHODIMP GetOutputCurrentType(DWORD, DMO_MEDIA_TYPE*) override { return E_NOTIMPL; }
  // The smallest size is one frame, and it is 0 until a type is set.
  STDMETHODIMP GetInputSizeInfo(DWORD stream, DWORD* size, DWORD* lookahead, DWORD* alignment) override {
    if (stream) return DMO_E_INVALIDSTREAMINDEX;
    if (!size || !lookahead || !alignment) return E_POINTER;
    *size = input_.nBlockAlign;
    *lookahead = 0;
    *alignment = 1;
    return S_OK;
  }
  STDMETHODIMP GetOutputSizeInfo(DWORD stream, DWORD* size, DWORD* alignment) override {
    if (stream) return DMO_E_INVALIDSTREAMINDEX;
    if (!size || !alignment) return E_POINTER;
    *size = output_.nBlockAlign;
    *alignment = 1;
    return S_OK;
  }
  STDMETHODIMP GetInputMaxLatency(DWORD, REFERENCE_TIME* latency) override {
    if (!latency) return E_POINTER;
    *latency = 0;
    return S_OK;
  }
  STDMETHODIMP SetInputMaxLatency(DWORD, REFERENCE_TIME) override { return E_NOTIMPL; }
  STDMETHODIMP Flush() override {
    // Only forgets the pointer: no reference was taken on the buffer, so none is released.
    pending_ = nullptr;
    return S_OK;
  }
  STDMETHODIMP Discontinuity(DWORD) override { return S_OK; }
  // Doubles as the check that an input type was chosen, since there is nothing to allocate.
  STDMETHODIMP AllocateStreamingResources() override { return input_.nChannels ? S_OK : DMO_E_TYPE_NOT_SET; }
  STDMETHODIMP FreeStreamingResources() override { return S_OK; }
  STDMETHODIMP GetInputStatus(DWORD, DWORD* flags) override {
    if (!flags) return E_POINTER;
    *flags = pending_ ? 0 : DMO_INPUT_STATUSF_ACCEPT_DATA;
    return S_OK;
  }
  STDMETHODIMP ProcessInput(DWORD stream, IMediaBuffer* buffer, DWORD, REFERENCE_TIME, REFERENCE_TIME) override {
    if (stream) return DMO_E_INVALIDSTREAMINDEX;
    if (!buffer) return E_POINTER;
    // One buffer at a time: until ProcessOutput or Flush has cleared the last one, further input
    // is turned away and not counted.
    if (pending_) return DMO_E_NOTACCEPTING;
    if (!input_.nChannels || !output_.nChannels) return DMO_E_TYPE_NOT_SET;
    InterlockedIncrement(&seen_->inputCalls);
    pending_ = buffer;  // held until the output takes it (the caller keeps it alive)
    return S_OK;
  }
  STDMETHODIMP ProcessOutput(DWORD, DWORD count, DMO_OUTPUT_DATA_BUFFER* buffers, DWORD* status) override {
    if (!count || !buffers || !status) return E_POINTER;
    *status = 0;
    buffers[0].dwStatus = 0;
    // No input is waiting, which is a success code and not an error; the output buffer is left
    // untouched.
    if (!pending_) return S_FALSE;
    BYTE* in = nullptr;
    DWORD length = 0;
    BYTE* out = nullptr;
    DWORD room = 0;
    pending_->GetBufferAndLength(&in, &length);
    // Cleared before the block is processed, so a failing block is used up as well and the next
    // ProcessInput is accepted.
    pending_ = nullptr;
    buffers[0].pBuffer->GetBufferAndLength(&out, nullptr);
    buffers[0].pBuffer->GetMaxLength(&room);
    // The smaller of the two lengths, so the copy never runs past the end of the output buffer.
    const DWORD n = length < room ? length : room;
    std::memcpy(out, in, n);
    const HRESULT hr = Apply(out, n);
    // The output's length is set only after success, so a failed block does not announce any data.
    if (FAILED(hr)) return hr;
    buffers[0].pBuffer->SetLength(n);
    return S_OK;
  }
  STDMETHODIMP Lock(LONG) override { return S_OK; }

  // IMediaObjectInPlace
  STDMETHODIMP Process(ULONG size, BYTE* data, REFERENCE_TIME, DWORD) override {
    if (!data && size) return E_POINTER;
    if (!input_.nChannels) return DMO_E_TYPE_NOT_SET;
    // Counted ahead of Apply, so blocks made to fail, throw or crash are counted too.
    InterlockedIncrement(&seen_->inPlaceCalls);
    return Apply(data, size);
  }
  STDMETHODIMP Clone(IMediaObjectInPlace** out) override {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) Object(options_, seen_);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHODIMP GetLatency(REFERENCE_TIME* latency) override { return GetInputMaxLatency(0, latency); }

  // IMediaParams
  STDMETHODIMP GetParam(DWORD index, MP_DATA* value) override {
    if (index) return E_INVALIDARG;
    if (!value) return E_POINTER;
    *value = gain_;
    return S_OK;
  }
  STDMETHODIMP SetParam(DWORD index, MP_DATA value) override {
    if (index) return E_INVALIDARG;
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused as well. A refused value changes neither the gain nor the count.
    if (!(value >= kGainMinimum && value <= kGainMaximum)) return E_INVALIDARG;
    gain_ = value;
    InterlockedIncrement(&seen_->setParamCalls);
    seen_->lastGain = value;
    return S_OK;
  }
  STDMETHODIMP AddEnvelope(DWORD, DWORD, MP_ENVELOPE_SEGMENT*) override { return E_NOTIMPL; }
  STDMETHODIMP FlushEnvelope(DWORD, REFERENCE_TIME, REFERENCE_TIME) override { return S_OK; }
  STDMETHODIMP SetTimeFormat(GUID, MP_TIMEDATA) override { return E_NOTIMPL; }

  // IMediaParamInfo
  STDMETHODIMP GetParamCount(DWORD* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  STDMETHODIMP GetParamInfo(DWORD index, MP_PARAMINFO* info) override {
    if (index) return E_INVALIDARG;
    if (!info) return E_POINTER;
    *info = MP_PARAMINFO{};
    info->mpType = MPT_FLOAT;
    // The only curve offered is a jump, which fits AddEnvelope not being implemented. The limits
    // below are the ones SetParam enforces.
    info->mopCaps = MP_CAPS_CURVE_JUMP;
    info->mpdMinValue = kGainMinimum;
    info->mpdMaxValue = kGainMaximum;
    info->mpdNeutralValue = kGainStart;
    lstrcpyW(info->szUnitText, L"x");
    lstrcpyW(info->szLabel, L"Gain");
    return S_OK;
  }
  STDMETHODIMP GetParamText(DWORD, WCHAR**) override { return E_NOTIMPL; }
  STDMETHODIMP GetNumTimeFormats(DWORD* count) override {
    // With no time formats, GetSupportedTimeFormat refuses every index.
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetSupportedTimeFormat(DWORD, GUID*) override { return E_INVALIDARG; }
  STDMETHODIMP GetCurrentTimeFormat(GUID*, MP_TIMEDATA*) override { return E_NOTIMPL; }

  // IFxTempoClient
  STDMETHODIMP Connect(IMfxTempoMap* map) override {
    if (!map) return E_POINTER;
    // Gives back an earlier map and forgets the position, so after each Connect the gate stays
    // silent until the host tells a new one.
    Disconnect();
    map->AddRef();
    tempoMap_ = map;
    InterlockedIncrement(&seen_->connects);
    return S_OK;
  }
  // May be called again or without a map; Connect and the destructor rely on that.
  STDMETHODIMP Disconnect() override {
    if (tempoMap_) tempoMap_->Release();
    tempoMap_ = nullptr;
    located_ = false;
    return S_OK;
  }
  STDMETHODIMP SetPosition(LONG ticks) override { return Locate(ticks); }
  // Only the place after the jump matters, as the gate keeps no history.
  STDMETHODIMP PositionJump(LONG ticksAfter, LONG) override { return Locate(ticksAfter); }
  STDMETHODIMP FlushPosition(LONG) override { return S_OK; }

 private:
  ~Object() { Disconnect(); }

  HRESULT Locate(LONG ticks) {
    // Faults before anything is stored, so the position is not counted in Seen.
    if (options_.crashTempo) *static_cast<int* volatile>(nowhere_) = 1;
    positionTicks_ = ticks;
    framesSince_ = 0;
    // A position told before a map is connected is recorded and counted, yet it does not open the
    // gate.
    located_ = tempoMap_ != nullptr;
    InterlockedIncrement(&seen_->positions);
    seen_->lastTicks = ticks;
    return S_OK;
  }

  // The beat gate's factor for each frame of a block of `frames`: 1 in the
  // first half of a quarter note, 0 in the second and while not located.
  void GateFrames(DWORD frames, std::vector<float>* open) {
    // Starts with every frame closed, so the early return below means silence. For a block with
    // frames the vector is never empty, which is how Apply tells a closed gate from one that is
    // switched off.
    open->assign(frames, 0.0f);
    LONG tick = 0, tempo = 0;
    // Entry 0 is read anew for each block, so a changed tempo takes effect at the next one. A
    // tempo of 0 or less is treated like no tempo.
    if (!located_ || !tempoMap_ || FAILED(tempoMap_->GetTempoEntry(0, &tick, &tempo)) || tempo <= 0) return;
    // An entry of 12000 at 48000 Hz: 120 beats a minute are 2 quarters a second, 49152 ticks a
    // second and 1.024 ticks a frame. The gate is then open for 12000 frames and closed for 12000.
    const double ticksPerFrame = tempo / kTempoEntryScale / 60.0 * kTicksPerQuarter / input_.nSamplesPerSec;
    for (DWORD f = 0; f < frames; ++f) {
      // Worked out from the frame count each time and not added up frame by frame, so rounding
      // errors do not build up.
      const double at = positionTicks_ + double(framesSince_ + f) * ticksPerFrame;
      (*open)[f] = std::fmod(at, double(kTicksPerQuarter)) < kTicksPerQuarter / 2 ? 1.0f : 0.0f;
    }
    // Lets the next block go on where this one ended, even when the host tells no position between
    // them.
    framesSince_ += frames;
  }

  bool Takes(const GUID& subtype) const {
    return (subtype == kSubtypeFloat && options_.takesFloat) || (subtype == kSubtypePcm && options_.takesPcm);
  }

  HRESULT OfferedType(DWORD stream, DWORD index, DMO_MEDIA_TYPE* type) const {
    if (stream) return DMO_E_INVALIDSTREAMINDEX;
    const GUID* order[] = {&kSubtypeFloat, &kSubtypePcm};
    // Counts only the subtypes the options allow, so the offered indexes have no gaps: without
    // float, index 0 is PCM and index 1 ends the list.
    DWORD seen = 0;
    for (const GUID* subtype : order) {
      if (!Takes(*subtype)) continue;
      if (seen++ != index) continue;
      // A null type only asks whether the index exists.
      if (!type) return S_OK;
      *type = DMO_MEDIA_TYPE{};
      // Only the major type and the subtype are offered; the caller has to add a wave format block
      // before SetType accepts the type.
      type->majortype = kMediaTypeAudio;
      type->subtype = *subtype;
      return S_OK;
    }
    return DMO_E_NO_MORE_ITEMS;
  }

  HRESULT SetType(DWORD stream, const DMO_MEDIA_TYPE* type, DWORD flags, WAVEFORMATEX* kept) {
    if (stream) return DMO_E_INVALIDSTREAMINDEX;
    // Comes before the null check, as a caller that clears the type has none to pass.
    if (flags & DMO_SET_TYPEF_CLEAR) {
      *kept = WAVEFORMATEX{};
      return S_OK;
    }
    if (!type) return E_POINTER;
    if (type->majortype != kMediaTypeAudio || !Takes(type->subtype) || type->formattype != kFormatWaveFormatEx ||
        type->cbFormat < sizeof(WAVEFORMATEX) || !type->pbFormat)
      return DMO_E_TYPE_NOT_ACCEPTED;
    WAVEFORMATEX format;
    // Copied out, since pbFormat is a plain byte pointer that need not be aligned for the
    // structure.
    std::memcpy(&format, type->pbFormat, sizeof format);
    const bool isFloat = type->subtype == kSubtypeFloat;
    // The block size must agree with the other fields: stereo float is 2 * 32 / 8 = 8 bytes. Zero
    // channels must be refused, because nChannels of 0 marks a type that is not set.
    if (format.wBitsPerSample != (isFloat ? 32 : 16) || !format.nChannels || !format.nSamplesPerSec ||
        format.nBlockAlign != format.nChannels * format.wBitsPerSample / 8)
      return DMO_E_TYPE_NOT_ACCEPTED;
    // A test runs every check but must leave the kept format and Seen as they are.
    if (flags & DMO_SET_TYPEF_TEST_ONLY) return S_OK;
    // Whatever followed the structure is not copied, so the kept format must not claim extra
    // bytes.
    format.cbSize = 0;
    *kept = format;
    seen_->bits = format.wBitsPerSample;
    return S_OK;
  }

  HRESULT Apply(BYTE* data, DWORD size) {
    // The failures made on purpose come before the first sample is touched, so the block keeps its
    // contents.
    if (options_.throwProcess) throw 1;
    if (options_.crashProcess) *static_cast<int* volatile>(nowhere_) = 1;
    if (options_.failProcess) return E_FAIL;
    const DWORD channels = input_.nChannels ? input_.nChannels : 1;
    std::vector<float> open;
    // Bytes to samples to frames: 512 bytes of 16-bit stereo are 256 samples and 128 frames.
    if (options_.beatGate) GateFrames(size / (input_.wBitsPerSample / 8) / channels, &open);
    // The channels of a frame share one gate factor: in stereo, samples 4 and 5 both use frame 2.
    // This relies on blocks of whole frames, which the stream flags announce.
    const auto gainOf = [&](DWORD sample) { return open.empty() ? gain_ : gain_ * open[sample / channels]; };
    if (input_.wBitsPerSample == 32) {
      auto* samples = reinterpret_cast<float*>(data);
      // Float samples are not limited: 0.8 at gain 2 leaves as 1.6.
      for (DWORD i = 0; i < size / sizeof(float); ++i) samples[i] *= gainOf(i);
    } else {
      auto* samples = reinterpret_cast<int16_t*>(data);
      for (DWORD i = 0; i < size / sizeof(int16_t); ++i) {
        // Rounds to the nearest integer, halves upward: 3 at gain 0.5 is 1.5 and gives 2, while -3
        // gives -1.
        const float v = std::floor(float(samples[i]) * gainOf(i) + 0.5f);
        // The limit comes before the cast, because converting a float outside the range of int16_t
        // is undefined: 20000 at gain 2 is 40000 and becomes 32767.
        samples[i] = int16_t(v < -32768.0f ? -32768.0f : v > 32767.0f ? 32767.0f : v);
      }
    }
    return S_OK;
  }

  LONG refs_ = 1;
  Options options_;
  void* volatile nowhere_ = nullptr;  // volatile: the crash's write is made
  Seen own_;
  Seen* seen_;
  // Zero channels mean that no type is set; the processing calls and the output's format check
  // test for that.
  WAVEFORMATEX input_{};
  WAVEFORMATEX output_{};
  float gain_ = kGainStart;
  IMediaBuffer* pending_ = nullptr;
  IMfxTempoMap* tempoMap_ = nullptr;  // the host's, while connected
  // True only if a position was told while a map was connected; Disconnect clears it.
  bool located_ = false;
  LONG positionTicks_ = 0;  // the last position the host told
  int64_t framesSince_ = 0;  // frames processed since it
};

}  // namespace testgain
