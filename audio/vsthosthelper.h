// The VST host helper: VST plug-ins in the kernel's audio graph ask their host
// for the transport's time (sample position and rate, musical position,
// tempo, bar start, loop, time signature and SMPTE rate) in the VST 2
// time-info record. One program-wide object fills it from the transport
// client, the host mixer and the current project's tempo map; the plug-in
// tempo host hands it to the kernel's plug-in host (audio/fxtempo.h).
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "kernel/audio/qzvstabi.h"

// The VST 2 time-info record, as plug-ins read it.
using VstTimeInfo = QzVstTimeInfo;

// Its flag bits.
enum : int32_t {
  kVstTransportChanged = 1,
  kVstTransportPlaying = 1 << 1,
  kVstTransportCycleActive = 1 << 2,
  kVstPpqPosValid = 1 << 9,
  kVstTempoValid = 1 << 10,
  kVstBarsValid = 1 << 11,
  kVstCyclePosValid = 1 << 12,
  kVstTimeSigValid = 1 << 13,
  kVstSmpteValid = 1 << 14,
};

// Its SMPTE frame rates.
enum : int32_t {
  kVstSmpte24fps = 0,
  kVstSmpte25fps = 1,
  kVstSmpte2997fps = 2,
  kVstSmpte30fps = 3,
  kVstSmpte2997dfps = 4,
  kVstSmpteFilm16mm = 6,
  kVstSmpteFilm35mm = 7,
  kVstSmpte239fps = 10,
};

extern const IID IID_IVSTHostHelper;  // {F7C3B880-0557-44BB-8C30-3A77D5E910BA}
class IVSTHostHelper : public IUnknown {
 public:
  // Fills `timeInfo` for the caller's sample position (used while playing)
  // and the flags it asks for; the caller's record keeps its previous
  // answer, against which kVstTransportChanged is set. E_INVALIDARG without
  // the host mixer, E_UNEXPECTED without a project or tempo map (the sample
  // position and rate are written before).
  virtual HRESULT STDMETHODCALLTYPE GetTimeInfo(int64_t samplePosition, int32_t requestedFlags,
                                                VstTimeInfo* timeInfo) = 0;
};

// The program's one helper: made at the end of the transport host's start
// (nothing when it exists), released first at its end (S_FALSE without one).
// While it exists it answers the VST plug-ins' time requests, for the
// transport's place.
HRESULT VSTHostHelper_Create();
HRESULT VSTHostHelper_QueryInterface(REFIID iid, void** out);  // E_NOINTERFACE without a helper
HRESULT VSTHostHelper_Release();
