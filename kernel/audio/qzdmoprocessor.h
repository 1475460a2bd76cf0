// A DirectX Media Object as the sound processor of one audio plug-in
// instance. The processor owns its object: it sets the object's input and
// output types for the blocks' rate and channels (32-bit float when the
// object takes it, else 16-bit PCM, converted on the way in and out), runs
// the blocks through IMediaObjectInPlace::Process when the object offers it
// and through ProcessInput/ProcessOutput otherwise, and hands the plug-in's
// parameter values (0 to 1) to IMediaParams::SetParam, mapped onto the
// object's own ranges, whenever they change.
//
// Every call into the object is guarded: a call that throws leaves the
// object out for the rest of the instance's life, a block the object fails
// passes on unchanged; both are written to the plug-in log once. Buffers are
// made when the format is set, never per block.
#pragma once

#include <windows.h>
#include <mediaobj.h>

#include <cstdint>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/base/qzlog.h"

// The log the scan's left-out objects and the processors' faults go to
// (closed until someone opens it).
CLog& QzDmo_Log();

// How a plug-in value (0 to 1) maps onto one parameter of the object.
struct QZDMOPARAMRANGE {
  float minimum;
  float maximum;
  int32_t whole;  // integer, enumeration or switch: the value is rounded
};

// The sample format the processor gives the object.
enum QzDmoSampleKind : int32_t {
  kQzDmoNoFormat = 0,
  kQzDmoFloat32 = 1,
  kQzDmoPcm16 = 2,
};

// Sets the object's input and output types for the format: float first,
// else 16-bit PCM. The kind taken, or kQzDmoNoFormat when it takes neither
// (its last failure in `result`, may be null).
QzDmoSampleKind QzDmo_SetTypes(IMediaObject* object, uint32_t rate, uint32_t channels, HRESULT* result);

// A processor over the object (referenced), its parameters mapped by the
// ranges (count entries, may be null for none), named in the log by `name`.
HRESULT QzDmo_CreateProcessor(IMediaObject* object, const QZDMOPARAMRANGE* ranges, int count, const wchar_t* name,
                              CQzAudioProcessor** out);

// What a processor made by QzDmo_CreateProcessor did (tests): the kind it set, whether it runs in place,
// and whether a fault left the object out.
struct QZDMOPROCESSORSTATE {
  QzDmoSampleKind kind;
  BOOL inPlace;
  BOOL faulted;
};
HRESULT QzDmo_GetProcessorState(CQzAudioProcessor* processor, QZDMOPROCESSORSTATE* state);
