// The module of "Tavro Test VST Gain" (kernel/audio/tests/testgainvst.h):
// a VST 2 effect through the host's own declaration of the binary
// interface. With TAVRO_TEST_VST_WRONG_MAGIC the entry point answers a
// record of another magic (a module that is no VST effect); with
// TAVRO_TEST_VST_THROWS it throws (a module whose entry fails); with
// TAVRO_TEST_VST_FAULTS it writes through a null pointer (a module whose
// entry crashes), as each block of an effect made while the environment
// names TAVRO_TEST_VST_CRASH does. When the
// environment names a file in TAVRO_TEST_VST_TIME_LOG, each processed block
// first asks the host for the time and adds a line of its answer to the file
// (see testgainvst.h).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "kernel/audio/qzvstabi.h"
#include "kernel/audio/tests/testgainvst.h"

namespace {

struct Program {
  char name[kQzVstProgramNameBytes];
  float value;
};

struct GainEffect {
  QzVstEffect record;  // first: the record's address is the effect's
  Program programs[testgainvst::kPrograms];
  int32_t current = 0;
  QzVstHostCallback host = nullptr;
  bool crashes = false;  // each block writes through a null pointer
  float& value() { return programs[current].value; }
};

GainEffect* Of(QzVstEffect* e) { return reinterpret_cast<GainEffect*>(e); }

intptr_t Dispatch(QzVstEffect* e, int32_t code, int32_t index, intptr_t value, void* ptr, float /*option*/) {
  switch (code) {
    case kQzVstClose:
      delete Of(e);
      return 1;
    case kQzVstSetProgram:
      if (value >= 0 && value < testgainvst::kPrograms) Of(e)->current = int32_t(value);
      return 0;
    case kQzVstGetProgram:
      return Of(e)->current;
    case kQzVstSetProgramName:
      if (ptr) lstrcpynA(Of(e)->programs[Of(e)->current].name, static_cast<const char*>(ptr), kQzVstProgramNameBytes);
      return 0;
    case kQzVstGetProgramName:
      if (ptr) std::strcpy(static_cast<char*>(ptr), Of(e)->programs[Of(e)->current].name);
      return 0;
    case kQzVstGetProgramNameIndexed:
      if (index < 0 || index >= testgainvst::kPrograms || !ptr) return 0;
      std::strcpy(static_cast<char*>(ptr), Of(e)->programs[index].name);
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
  if (index == 0) Of(e)->value() = value;
}
float GetParameter(QzVstEffect* e, int32_t index) { return index == 0 ? Of(e)->value() : 0.0f; }

// The time log named by the environment, opened at the first block (null: none).
HANDLE TimeLog() {
  static HANDLE log = [] {
    wchar_t path[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(testgainvst::kTimeLogVariable, path, MAX_PATH)) return HANDLE(nullptr);
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? HANDLE(nullptr) : file;
  }();
  return log;
}

void LogTime(QzVstEffect* e) {
  HANDLE log = TimeLog();
  QzVstHostCallback host = Of(e)->host;
  if (!log || !host) return;
  const intptr_t answer = host(e, kQzVstHostGetTime, 0, testgainvst::kTimeFieldsAsked, nullptr, 0.0f);
  char line[256];
  int n = 0;
  if (!answer) {
    n = std::snprintf(line, sizeof line, "none\n");
  } else {
    const auto* t = reinterpret_cast<const QzVstTimeInfo*>(answer);
    n = std::snprintf(line, sizeof line, "%.0f %.0f %.6f %.6f %.6f %d %d %d\n", t->samplePos, t->sampleRate, t->ppqPos,
                      t->tempo, t->barStartPos, t->timeSigNumerator, t->timeSigDenominator, t->flags);
  }
  DWORD written = 0;
  if (n > 0) WriteFile(log, line, DWORD(n), &written, nullptr);
}

int* volatile g_nowhere = nullptr;  // volatile: the writes through it are made

void ProcessReplacing(QzVstEffect* e, float** inputs, float** outputs, int32_t frames) {
  LogTime(e);
  if (Of(e)->crashes) *g_nowhere = 1;
  const float gain = Of(e)->value() * testgainvst::kGainMaximum;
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
#ifdef TAVRO_TEST_VST_FAULTS
  *g_nowhere = 1;
#endif
  auto* effect = new (std::nothrow) GainEffect();
  if (!effect) return nullptr;
  effect->host = host;
  effect->crashes = GetEnvironmentVariableW(testgainvst::kCrashVariable, nullptr, 0) != 0;
  for (int32_t i = 0; i < testgainvst::kPrograms; ++i) {
    lstrcpynA(effect->programs[i].name, testgainvst::kProgramNames[i], kQzVstProgramNameBytes);
    effect->programs[i].value = testgainvst::kProgramValues[i];
  }
  QzVstEffect& r = effect->record;
#ifdef TAVRO_TEST_VST_WRONG_MAGIC
  r.magic = 0x4e6f5473;
#else
  r.magic = kQzVstMagic;
#endif
  r.dispatcher = &Dispatch;
  r.setParameter = &SetParameter;
  r.getParameter = &GetParameter;
  r.programCount = testgainvst::kPrograms;
  r.paramCount = 1;
  r.inputCount = testgainvst::kChannels;
  r.outputCount = testgainvst::kChannels;
  r.flags = kQzVstFlagCanReplace;
  r.uniqueId = testgainvst::kUniqueId;
  r.version = 1;
  r.processReplacing = &ProcessReplacing;
  return &r;
}
