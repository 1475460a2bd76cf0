// Gain and pan of imported sound tracks and clips. A constant value sets the
// track's volume or pan, or the event's gain; a varying one becomes points of
// the track's volume or pan envelope, a clip's folded into the track's volume
// envelope over the clip's span (multiplied with the track's own automation).
// Gain points above +6 dB are lowered to it, each with a log line.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interchange/aaf/aafmodel.h"
#include "model/core/envelope.h"

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;

namespace AAF {
class Importer;
}

// The gain or pan parameters of an effect that count: the last constant and
// the last varying one (a constant one wins).
struct AafLevelParams {
  const AAF::Param* constant = nullptr;
  const AAF::Param* varying = nullptr;
};
AafLevelParams AAFImport_LevelParams(const AAF::Effect& effect, const GUID& parameter);

// The rational in a value's first 8 bytes; false when shorter or its denominator is 0.
bool AAFImport_RationalValue(const std::vector<uint8_t>& bytes, double* value);

// Linear interpolation at t between (ta, va) and (tb, vb).
double AAFImport_Lerp(int64_t t, int64_t ta, int64_t tb, double va, double vb);

// A varying clip gain at t (the clip's units): 1.0 outside the clip or
// without points, a point's value at its place, linear between points, the
// last point's value after it.
double AAFImport_ClipGainAt(const AAF::Param& varying, const AAF::TrackItem& clip, int64_t t);

// Where the levels go: the project track, its name for the log, and the rate
// of the model's units.
struct AafLevelTarget {
  QZPROJECT* project;
  QZTRACK* track;
  std::wstring trackName;
  AAF::Importer* importer;
  double rate;
};

// The sound track's gain and pan effects. `hasGainAutomation` tells whether a
// gain effect was among them.
HRESULT AAFImport_ApplyTrackEffects(const AafLevelTarget& target, const AAF::Track& model, bool* hasGainAutomation);

// One gain effect of a clip on its event: a constant sets the event's gain
// (S_FALSE); a varying one goes into the track's volume envelope (S_OK).
HRESULT AAFImport_ApplyClipGain(const AafLevelTarget& target, QZEVENT* event, const AAF::TrackItem& clip,
                                const AAF::Effect& effect, bool hasGainAutomation);

// The track's volume points before the clips come in (none: no envelope).
std::vector<tQZENVELOPE_PT> AAFImport_TrackLevel(const QZTRACK* track);
// After the clips whose gain varied (their spans in 100-ns units): the
// track's own level just before and just after each span, where no other
// span goes on.
struct AafSpan {
  int64_t start, end;
};
HRESULT AAFImport_RestoreTrackLevel(const AafLevelTarget& target, const std::vector<tQZENVELOPE_PT>& ownLevel,
                                    const std::vector<AafSpan>& spans);

// Whether the operation is one of the gain operations the import takes over.
bool AAFImport_IsGain(const GUID& operation);
