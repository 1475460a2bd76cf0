// What the host calls of the VST 2 plug-in binary interface, declared
// from the published interface (64-bit): the effect record a plug-in's entry
// point returns, the dispatcher codes we send, the host-callback codes we
// answer, and the flags we read. Nothing else of the interface is declared.
#pragma once

#include <cstdint>

struct QzVstEffect;

// The host callback a plug-in calls back through (the record, code, index, value, pointer, option).
typedef intptr_t (*QzVstHostCallback)(QzVstEffect* effect, int32_t code, int32_t index, intptr_t value, void* ptr,
                                      float option);
typedef intptr_t (*QzVstDispatcher)(QzVstEffect* effect, int32_t code, int32_t index, intptr_t value, void* ptr,
                                    float option);
typedef void (*QzVstProcess)(QzVstEffect* effect, float** inputs, float** outputs, int32_t frames);
typedef void (*QzVstSetParameter)(QzVstEffect* effect, int32_t index, float value);
typedef float (*QzVstGetParameter)(QzVstEffect* effect, int32_t index);
// The entry point ("VSTPluginMain", or "main" in older plug-ins).
typedef QzVstEffect* (*QzVstEntry)(QzVstHostCallback host);

// The effect record, in the layout of the binary interface.
struct QzVstEffect {
  int32_t magic;  // kQzVstMagic
  QzVstDispatcher dispatcher;
  QzVstProcess process;  // the accumulating process of old plug-ins (not called)
  QzVstSetParameter setParameter;
  QzVstGetParameter getParameter;
  int32_t programCount;
  int32_t paramCount;
  int32_t inputCount;
  int32_t outputCount;
  int32_t flags;
  intptr_t reserved1;
  intptr_t reserved2;
  int32_t initialDelay;  // frames of latency
  int32_t realQualities;
  int32_t offQualities;
  float ioRatio;
  void* object;
  void* user;
  int32_t uniqueId;
  int32_t version;
  QzVstProcess processReplacing;
  void* processDoubleReplacing;
  char future[56];
};

constexpr int32_t kQzVstMagic = 0x56737450;  // 'VstP'

// Effect flags.
constexpr int32_t kQzVstFlagCanReplace = 1 << 4;
constexpr int32_t kQzVstFlagIsInstrument = 1 << 8;

// Dispatcher codes.
enum : int32_t {
  kQzVstOpen = 0,
  kQzVstClose = 1,
  kQzVstSetProgram = 2,          // value: the program
  kQzVstGetProgram = 3,          // answers the current program
  kQzVstSetProgramName = 4,      // ptr: the current program's new name
  kQzVstGetProgramName = 5,      // ptr: the current program's name (kQzVstProgramNameBytes)
  kQzVstGetParamName = 8,
  kQzVstSetSampleRate = 10,
  kQzVstSetBlockSize = 11,
  kQzVstMainsChanged = 12,  // value 1 resumes, 0 suspends
  kQzVstGetProgramNameIndexed = 29,  // index: the program; ptr: its name; answers 1 when it has one
  kQzVstGetCategory = 35,
  kQzVstGetEffectName = 45,
  kQzVstGetVendorString = 47,
};
// The room of a program name, its terminator included.
constexpr int kQzVstProgramNameBytes = 24;
// The category an instrument answers.
constexpr intptr_t kQzVstCategoryInstrument = 2;

// Host callback codes answered.
enum : int32_t {
  kQzVstHostVersion = 1,
  kQzVstHostCurrentId = 2,
  kQzVstHostIdle = 3,
  kQzVstHostGetTime = 7,  // value: the fields asked for; answers a time record's address
  kQzVstHostGetSampleRate = 16,
  kQzVstHostGetBlockSize = 17,
  kQzVstHostGetVendorString = 32,
  kQzVstHostGetProductString = 33,
  kQzVstHostGetVendorVersion = 34,
};
constexpr intptr_t kQzVstHostVersionNumber = 2400;

// The time record the time request answers, as plug-ins read it.
struct QzVstTimeInfo {
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  double ppqPos;
  double tempo;
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  int32_t smpteOffset;
  int32_t smpteFrameRate;
  int32_t samplesToNextClock;
  int32_t flags;
};

// Text buffers of the string codes: the interface names short limits, which
// plug-ins overrun; ours are long enough for what they write.
constexpr int kQzVstTextBytes = 256;
