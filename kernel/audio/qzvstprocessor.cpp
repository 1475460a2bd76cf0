/*
 * Runs a VST 2 effect behind the audio processor and program interfaces, and answers what the
 * effect asks of its host. Process sends the changed values and cuts the block into chunks; Chunk
 * copies interleaved samples into one lane per channel, calls the effect and copies the result
 * back. The order is load, Prepare, process, unload, and Process calls Prepare itself when the
 * format changes. The first fault in processing, in setting the format or in a program or value
 * call sets faulted_, and such calls are refused from then on. The host's rate and time source are
 * shared by all effects.
 */
#include "kernel/audio/qzvstprocessor.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/audio/qzdmoprocessor.h"
#include "kernel/audio/qzvstpresets.h"
#include "kernel/base/qzfaultguard.h"

const char QZVST_HOST_NAME[] = "Tavro";

namespace {

constexpr intptr_t kVstHostVendorVersion = 1000;
constexpr uint32_t kVstHostDefaultRate = 44100;

// What the host callback answers for the rate and block size: the last
// format an effect was prepared for (an effect asks while it is set up).
std::atomic<uint32_t> g_vstHostRate{kVstHostDefaultRate};

struct TimeSource {
  QzVstTimeSource fill;
  void* context;
};
std::atomic<TimeSource*> g_timeSource{nullptr};
TimeSource g_timeSourceSlots[2];  // the installed one and the one before, so a caller in flight keeps a whole pair
int g_timeSourceSlot = 0;

// Each thread's answer: a plug-in reads it after the call returns, and the
// next answer on that thread compares against it.
thread_local QzVstTimeInfo t_timeInfo{};

// The result is the address of this thread's own record, so it stays readable after the return,
// until the thread's next request overwrites it. 0 tells the effect that no time is known, either
// for want of a source or because the source failed.
intptr_t AnswerTime(int32_t requested) {
  TimeSource* source = g_timeSource.load();
  if (!source || !source->fill) return 0;
  if (FAILED(source->fill(source->context, requested, &t_timeInfo))) return 0;
  return reinterpret_cast<intptr_t>(&t_timeInfo);
}

void CopyText(void* to, const char* text) {
  if (to) std::strcpy(static_cast<char*>(to), text);
}

// Takes over an effect that is already open, and its destructor unloads it. The destructor is
// private, so an instance ends through Release.
class VstProcessor final : public CQzAudioProcessor, public CQzVstPrograms {
 public:
  VstProcessor(const QZVSTLOADED& loaded, const wchar_t* name) : loaded_(loaded) {
    lstrcpynW(name_, name ? name : L"", 128);
    // The effect reports this number itself, so it is bounded at both ends before it is used to
    // index sent_. Parameters past the maximum are out of reach for the host.
    count_ = std::clamp(loaded_.effect->paramCount, 0, QZAUDIOFX_MAX_PARAMS);
    // Values run from 0 to 1, so -1 differs from all of them and the first block sends the whole
    // set.
    for (int p = 0; p < QZAUDIOFX_MAX_PARAMS; ++p) sent_[p] = -1.0f;  // no value sent yet
  }

  // Past the fault check, prepared_ stays false until the last step, so a format that failed makes
  // Process skip its blocks. The rate and channels are stored before they are checked, so Process
  // does not try a refused format again on every block; a different format or a direct call does.
  HRESULT Prepare(uint32_t rate, uint32_t channels) override {
    if (faulted_) return E_UNEXPECTED;
    prepared_ = false;
    rate_ = rate;
    channels_ = channels;
    if (!rate || !channels || channels > QZVST_MOST_CHANNELS) return E_INVALIDARG;
    QzVstEffect* e = loaded_.effect;
    const int32_t inputs = std::clamp(e->inputCount, 0, int32_t(QZVST_MOST_CHANNELS));
    const int32_t outputs = std::clamp(e->outputCount, 0, int32_t(QZVST_MOST_CHANNELS));
    try {
      // Each lane holds QZVST_MAX_BLOCK samples and the lanes lie end to end. With 2 inputs and 1
      // output both vectors get 2 * 1024 = 2048 floats, and lane 1 starts at float 1024.
      const size_t lanes = size_t(std::max(inputs, outputs));
      in_.assign(lanes * QZVST_MAX_BLOCK, 0.0f);
      out_.assign(lanes * QZVST_MAX_BLOCK, 0.0f);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // These pointers lead into the vectors' storage, which assign may move, so they are set again
    // after it.
    for (int32_t c = 0; c < inputs; ++c) inputs_[c] = in_.data() + size_t(c) * QZVST_MAX_BLOCK;
    for (int32_t c = 0; c < outputs; ++c) outputs_[c] = out_.data() + size_t(c) * QZVST_MAX_BLOCK;
    inputCount_ = inputs;
    outputCount_ = outputs;
    QZGUARDFAULT fault{};
    const HRESULT hr = QzGuard_Try(
        [&] {
          // A running effect is switched off before its rate and block size change and switched on
          // again afterwards.
          if (resumed_) e->dispatcher(e, kQzVstMainsChanged, 0, 0, nullptr, 0.0f);
          resumed_ = false;
          // Stored ahead of the calls below, because the effect may ask the host callback for the
          // rate while it handles them.
          g_vstHostRate = rate;
          e->dispatcher(e, kQzVstSetSampleRate, 0, 0, nullptr, float(rate));
          e->dispatcher(e, kQzVstSetBlockSize, 0, intptr_t(QZVST_MAX_BLOCK), nullptr, 0.0f);
          e->dispatcher(e, kQzVstMainsChanged, 0, 1, nullptr, 0.0f);
          resumed_ = true;
        },
        &fault);
    if (FAILED(hr)) {
      Fault(L"while its format was set", fault);
      return hr;
    }
    // An effect without processReplacing is refused here although it was switched on; resumed_
    // stays true, so the destructor still switches it off.
    prepared_ = e->processReplacing != nullptr;
    return prepared_ ? S_OK : E_NOTIMPL;
  }

  // S_FALSE says the block was not processed, or not to its end. The work is done in place, so
  // after a fault in a later chunk the earlier chunks already hold the effect's output.
  HRESULT Process(const float* values, float* data, uint32_t frames, uint32_t channels, uint32_t rate) override {
    if (faulted_) return S_FALSE;
    if ((rate != rate_ || channels != channels_) && FAILED(Prepare(rate, channels))) return S_FALSE;
    if (!prepared_) return S_FALSE;
    QzVstEffect* e = loaded_.effect;
    QZGUARDFAULT fault{};
    const HRESULT hr = QzGuard_Try(
        [&] {
          SendParams(values);
          // 2500 frames go out as 1024, 1024 and 452. In stereo the second chunk starts 1024 * 2 =
          // 2048 floats into data.
          for (uint32_t done = 0; done < frames;) {
            const uint32_t n = std::min(frames - done, QZVST_MAX_BLOCK);
            Chunk(e, data + size_t(done) * channels, n);
            done += n;
          }
        },
        &fault);
    if (FAILED(hr)) {
      Fault(L"while it processed", fault);
      return S_FALSE;
    }
    return S_OK;
  }

  void Release() override { delete this; }

  // Null stands for an effect without programs. Otherwise the pointer is this same object, so it
  // must not be used after Release.
  CQzVstPrograms* Programs() override { return loaded_.effect->programCount > 0 ? this : nullptr; }

  // CQzVstPrograms
  int32_t UniqueId() override { return loaded_.effect->uniqueId; }
  int32_t Version() override { return loaded_.effect->version; }
  int32_t ProgramCount() override { return std::max(loaded_.effect->programCount, 0); }
  int32_t ParamCount() override { return count_; }
  // The index is written only once the effect has answered, so it keeps its old content when the
  // call fails.
  HRESULT CurrentProgram(int32_t* index) override {
    return Guarded(L"when asked for its program", [&] {
      *index = int32_t(loaded_.effect->dispatcher(loaded_.effect, kQzVstGetProgram, 0, 0, nullptr, 0.0f));
    });
  }
  HRESULT SetProgram(int32_t index) override {
    if (index < 0 || index >= ProgramCount()) return E_INVALIDARG;
    return Guarded(L"when its program was set", [&] {
      loaded_.effect->dispatcher(loaded_.effect, kQzVstSetProgram, 0, intptr_t(index), nullptr, 0.0f);
    });
  }
  // The effect writes into a scratch buffer, which is then cut to kQzVstProgramNameBytes with its
  // closing zero. An effect that gives no name by index, asked for a program that is not its
  // current one, yields an empty name and a success code.
  HRESULT ProgramName(int32_t index, char* name) override {
    char text[kQzVstTextBytes] = {};
    const HRESULT hr = Guarded(L"when asked for a program's name", [&] {
      if (!loaded_.effect->dispatcher(loaded_.effect, kQzVstGetProgramNameIndexed, index, 0, text, 0.0f)) {
        // An effect that names only its current program: ask for it there.
        int32_t current = 0;
        current = int32_t(loaded_.effect->dispatcher(loaded_.effect, kQzVstGetProgram, 0, 0, nullptr, 0.0f));
        if (current == index) loaded_.effect->dispatcher(loaded_.effect, kQzVstGetProgramName, 0, 0, text, 0.0f);
      }
    });
    text[kQzVstProgramNameBytes - 1] = 0;
    lstrcpynA(name, text, kQzVstProgramNameBytes);
    return hr;
  }
  // The effect gets a writable copy cut to the length of a program name, and null is passed on as
  // an empty text. No index is sent, because the request applies to the current program.
  HRESULT SetProgramName(const char* name) override {
    char text[kQzVstTextBytes] = {};
    lstrcpynA(text, name ? name : "", kQzVstProgramNameBytes);
    return Guarded(L"when its program was renamed", [&] {
      loaded_.effect->dispatcher(loaded_.effect, kQzVstSetProgramName, 0, 0, text, 0.0f);
    });
  }
  HRESULT GetValue(int32_t param, float* value) override {
    // Checked against the bounded count_, not the effect's own number, so the same range holds
    // here as in SendParams.
    if (param < 0 || param >= count_ || !loaded_.effect->getParameter) return E_INVALIDARG;
    return Guarded(L"when asked for a value", [&] { *value = loaded_.effect->getParameter(loaded_.effect, param); });
  }
  HRESULT SetValue(int32_t param, float value) override {
    if (param < 0 || param >= count_ || !loaded_.effect->setParameter) return E_INVALIDARG;
    return Guarded(L"when a value was set", [&] { loaded_.effect->setParameter(loaded_.effect, param, value); });
  }

 private:
  // The effect is switched off before QzVst_Unload closes it. A fault in this call is dropped,
  // since the unload has to follow in either case.
  ~VstProcessor() override {
    if (resumed_ && !faulted_)
      QzGuard_Try([&] { loaded_.effect->dispatcher(loaded_.effect, kQzVstMainsChanged, 0, 0, nullptr, 0.0f); },
                  nullptr);
    QzVst_Unload(&loaded_);
  }

  // The gate in front of the program and value calls. The first failure is logged with `what` and
  // shuts it; later calls get E_UNEXPECTED without entering the effect.
  template <typename Call>
  HRESULT Guarded(const wchar_t* what, Call call) {
    if (faulted_) return E_UNEXPECTED;
    QZGUARDFAULT fault{};
    const HRESULT hr = QzGuard_Try(call, &fault);
    if (FAILED(hr)) Fault(what, fault);
    return hr;
  }

  // `when` says what the host asked ("while it processed"); a fault's code
  // 0 is a throw.
  void Fault(const wchar_t* when, const QZGUARDFAULT& fault) {
    // Nothing sets this back to false, and the guarded paths test it first, so an instance is
    // reported as left out once.
    faulted_ = true;
    QzVst_LogFault(name_, when, fault);
    QzDmo_Log().Write(kQzLogError, L"VST plug-in \"%ls\" is left out from now on", name_);
  }

  void SendParams(const float* values) {
    if (!values || !loaded_.effect->setParameter) return;
    for (int p = 0; p < count_; ++p) {
      // An exact comparison without a tolerance, so even the smallest step of an envelope reaches
      // the effect while a steady value costs no call.
      if (values[p] == sent_[p]) continue;
      loaded_.effect->setParameter(loaded_.effect, p, values[p]);
      sent_[p] = values[p];
    }
  }

  // The frames spread over the input lanes (lanes beyond our channels are
  // silent), processed, and the output lanes gathered back (channels beyond
  // the effect's outputs keep what they held).
  void Chunk(QzVstEffect* e, float* data, uint32_t frames) {
    // The caller keeps frames within QZVST_MAX_BLOCK, the length of a lane. In stereo, frame 3 of
    // channel 1 is data[3 * 2 + 1] = data[7] and lands at place 3 of lane 1.
    for (int32_t c = 0; c < inputCount_; ++c) {
      float* lane = inputs_[c];
      if (uint32_t(c) < channels_)
        for (uint32_t f = 0; f < frames; ++f) lane[f] = data[size_t(f) * channels_ + c];
      else
        std::fill(lane, lane + frames, 0.0f);
    }
    e->processReplacing(e, inputs_, outputs_, int32_t(frames));
    for (int32_t c = 0; c < outputCount_ && uint32_t(c) < channels_; ++c) {
      const float* lane = outputs_[c];
      for (uint32_t f = 0; f < frames; ++f) data[size_t(f) * channels_ + c] = lane[f];
    }
  }

  // Owned by this object: the open effect and one reference to its module.
  QZVSTLOADED loaded_;
  wchar_t name_[128];
  int count_ = 0;
  // The last value handed over for each parameter by SendParams.
  float sent_[QZAUDIOFX_MAX_PARAMS];
  uint32_t rate_ = 0;
  uint32_t channels_ = 0;
  // prepared_ allows blocks to run, resumed_ records that the effect is switched on and has to be
  // switched off, and faulted_ is final. An effect can be resumed without being prepared.
  bool prepared_ = false;
  bool resumed_ = false;
  bool faulted_ = false;
  int32_t inputCount_ = 0;
  int32_t outputCount_ = 0;
  std::vector<float> in_;
  std::vector<float> out_;
  float* inputs_[QZVST_MOST_CHANNELS] = {};
  float* outputs_[QZVST_MOST_CHANNELS] = {};
};

}  // namespace

void QzVst_SetTimeSource(QzVstTimeSource source, void* context) {
  if (!source) {
    // The slots keep their content, so a thread that fetched the pointer just before this can
    // still read its pair.
    g_timeSource.store(nullptr);
    return;
  }
  // The pair is written to the other slot first and published afterwards. If slot 0 is current the
  // new pair goes into slot 1, and slot 0 keeps the old pair until the next install.
  g_timeSourceSlot ^= 1;
  g_timeSourceSlots[g_timeSourceSlot] = TimeSource{source, context};
  g_timeSource.store(&g_timeSourceSlots[g_timeSourceSlot]);
}

// The effect argument goes unused since the answers are the same for all effects. It could not be
// relied on anyway, as an effect may ask while its entry point is still running.
intptr_t QzVst_HostCallback(QzVstEffect* /*effect*/, int32_t code, int32_t /*index*/, intptr_t value, void* ptr,
                            float /*option*/) {
  switch (code) {
    case kQzVstHostGetTime:
      return AnswerTime(int32_t(value));
    case kQzVstHostVersion:
      return kQzVstHostVersionNumber;
    case kQzVstHostGetSampleRate:
      return intptr_t(g_vstHostRate.load());
    case kQzVstHostGetBlockSize:
      return intptr_t(QZVST_MAX_BLOCK);
    case kQzVstHostGetVendorString:
    case kQzVstHostGetProductString:
      CopyText(ptr, QZVST_HOST_NAME);
      return 1;
    case kQzVstHostGetVendorVersion:
      return kVstHostVendorVersion;
    default:
      return 0;
  }
}

void QzVst_LogFault(const wchar_t* plugin, const wchar_t* when, const QZGUARDFAULT& fault) {
  // A throw has no fault code to describe, so its line holds only the plug-in and the moment.
  if (!fault.code) {
    QzDmo_Log().Write(kQzLogError, L"VST plug-in \"%ls\" threw %ls", plugin ? plugin : L"", when);
    return;
  }
  wchar_t what[160] = L"";
  QzGuard_Describe(fault, what, 160);
  QzDmo_Log().Write(kQzLogError, L"VST plug-in \"%ls\" faulted %ls: %ls", plugin ? plugin : L"", when, what);
}

HRESULT QzVst_Load(const wchar_t* path, QZVSTLOADED* loaded) {
  if (!path || !loaded) return E_POINTER;
  *loaded = QZVSTLOADED{};
  // With this flag Windows looks for the DLLs the module depends on in the module's own folder,
  // not in the application's.
  HMODULE module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return HRESULT_FROM_WIN32(GetLastError());
  // VSTPluginMain is the current name of the entry point; older effects export it as main.
  auto entry = reinterpret_cast<QzVstEntry>(reinterpret_cast<void*>(GetProcAddress(module, "VSTPluginMain")));
  if (!entry) entry = reinterpret_cast<QzVstEntry>(reinterpret_cast<void*>(GetProcAddress(module, "main")));
  if (!entry) {
    FreeLibrary(module);
    return E_NOINTERFACE;
  }
  QzVstEffect* effect = nullptr;
  QZGUARDFAULT fault{};
  const HRESULT hr = QzGuard_Try(
      [&] {
        // The entry point may return null or some other structure, so the magic is compared before
        // the dispatcher is called.
        effect = entry(&QzVst_HostCallback);
        if (effect && effect->magic == kQzVstMagic && effect->dispatcher)
          effect->dispatcher(effect, kQzVstOpen, 0, 0, nullptr, 0.0f);
      },
      &fault);
  if (FAILED(hr)) {  // the module is freed once the exception (its own object) is gone
    QzVst_LogFault(path, L"while it was opened", fault);
    FreeLibrary(module);
    return hr;
  }
  if (!effect || effect->magic != kQzVstMagic || !effect->dispatcher) {
    FreeLibrary(module);
    return E_FAIL;
  }
  // From here the caller owns the open effect and the module reference, and gives both back
  // through QzVst_Unload.
  loaded->module = module;
  loaded->effect = effect;
  return S_OK;
}

// The close comes first because the effect's code lives in the module. Clearing the struct at the
// end makes a second call do nothing.
void QzVst_Unload(QZVSTLOADED* loaded) {
  if (!loaded) return;
  if (loaded->effect)
    QzGuard_Try([&] { loaded->effect->dispatcher(loaded->effect, kQzVstClose, 0, 0, nullptr, 0.0f); }, nullptr);
  if (loaded->module) FreeLibrary(loaded->module);
  *loaded = QZVSTLOADED{};
}

HRESULT QzVst_CreateProcessor(const wchar_t* path, const wchar_t* name, CQzAudioProcessor** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  QZVSTLOADED loaded{};
  HRESULT hr = QzVst_Load(path, &loaded);
  if (FAILED(hr)) return hr;
  // The new processor takes over the loaded effect. If its allocation fails there is no destructor
  // to unload the effect, so that is done here.
  try {
    *out = new VstProcessor(loaded, name);
  } catch (const std::bad_alloc&) {
    QzVst_Unload(&loaded);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
