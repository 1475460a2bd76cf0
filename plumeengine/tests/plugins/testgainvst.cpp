// The module of "Tavro Test VST Gain" (kernel/audio/tests/testgainvst.h):
// a VST 2 effect through the host's own declaration of the binary
// interface. With TAVRO_TEST_VST_WRONG_MAGIC the entry point answers a
// record of another magic (a module that is no VST effect); with
// TAVRO_TEST_VST_THROWS it throws (a module whose entry fails).
#include <cstring>
#include <new>
#include <stdexcept>

#include "kernel/audio/qzvstabi.h"
#include "kernel/audio/tests/testgainvst.h"

namespace {

struct GainEffect {
  QzVstEffect record;  // first: the record's address is the effect's
  float value = testgainvst::kStartValue;
  QzVstHostCallback host = nullptr;
};

GainEffect* Of(QzVstEffect* e) { return reinterpret_cast<GainEffect*>(e); }

intptr_t Dispatch(QzVstEffect* e, int32_t code, int32_t index, intptr_t /*value*/, void* ptr, float /*option*/) {
  switch (code) {
    case kQzVstClose:
      delete Of(e);
      return 1;
    case kQzVstGetParamName:
      if (index == 0 && ptr) std::strcpy(static_cast<char*>(ptr), testgainvst::kParamNameBytes);
      return 1;
    case kQzVstGetEffectName:
      if (ptr) std::strcpy(static_cast<char*>(ptr), testgainvst::kNameBytes);
      return 1;
    case kQzVstGetVendorString:
      if (ptr) std::strcpy(static_cast<char*>(ptr), testgainvst::kVendorBytes);
      return 1;
    default:
      return 0;
  }
}

void SetParameter(QzVstEffect* e, int32_t index, float value) {
  if (index == 0) Of(e)->value = value;
}
float GetParameter(QzVstEffect* e, int32_t index) { return index == 0 ? Of(e)->value : 0.0f; }

void ProcessReplacing(QzVstEffect* e, float** inputs, float** outputs, int32_t frames) {
  const float gain = Of(e)->value * testgainvst::kGainMaximum;
  for (int32_t c = 0; c < testgainvst::kChannels; ++c)
    for (int32_t f = 0; f < frames; ++f) outputs[c][f] = inputs[c][f] * gain;
}

}  // namespace

extern "C" __declspec(dllexport) QzVstEffect* VSTPluginMain(QzVstHostCallback host) {
  // A host that answers no version is no VST host.
  if (!host || host(nullptr, kQzVstHostVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
#ifdef TAVRO_TEST_VST_THROWS
  throw std::runtime_error("the tests' failing entry point");
#endif
  auto* effect = new (std::nothrow) GainEffect();
  if (!effect) return nullptr;
  effect->host = host;
  QzVstEffect& r = effect->record;
#ifdef TAVRO_TEST_VST_WRONG_MAGIC
  r.magic = 0x4e6f5473;
#else
  r.magic = kQzVstMagic;
#endif
  r.dispatcher = &Dispatch;
  r.setParameter = &SetParameter;
  r.getParameter = &GetParameter;
  r.programCount = 1;
  r.paramCount = 1;
  r.inputCount = testgainvst::kChannels;
  r.outputCount = testgainvst::kChannels;
  r.flags = kQzVstFlagCanReplace;
  r.uniqueId = testgainvst::kUniqueId;
  r.version = 1;
  r.processReplacing = &ProcessReplacing;
  return &r;
}
