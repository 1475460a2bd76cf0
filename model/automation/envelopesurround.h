// The surround pan position at a time: a path through the points of the pan
// and front/back envelopes, bent by the pan points' curve shapes.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/envelope.h"

// E_UNEXPECTED, writing nothing, when an envelope is missing. Every output may be null.
HRESULT Envelope_EvaluateSurroundPanPath(Envelope* pan, Envelope* frontBack, Envelope* smoothness,
                                         Envelope* center, float* outX, float* outY, float* outZ,
                                         float* outCenter, int64_t time);
// The path at several times under one lock of the envelopes. A missing pan or
// front/back envelope holds x and y at `fallback`'s; a missing smoothness or
// center envelope gives `fallback`'s z or center. `path` (may be null) is a
// path object the caller keeps between calls, so that its point list is
// allocated once rather than at every call (the mixing threads pass theirs).
class CQzXSpline;
struct SurroundPanPathPoint {
  float x;
  float y;
  float z;
  float center;
};
HRESULT Envelope_EvaluateSurroundPanPathAt(Envelope* pan, Envelope* frontBack, Envelope* smoothness,
                                           Envelope* center, const SurroundPanPathPoint& fallback,
                                           const int64_t* times, int32_t count, SurroundPanPathPoint* out,
                                           CQzXSpline* path = nullptr);
// The same with the envelopes of keys 1, 96, 97 and 101 of a list.
HRESULT EnvelopeList_EvaluateSurroundPanPath(const EnvelopeList* list, float* outX, float* outY,
                                             float* outZ, float* outCenter, int64_t time);

// How the status texts of envelopes are made. Without an installed one (null
// takes it back) the defaults answer: the plug-in layer's
// FxName_StripMakerPrefix, times in seconds, values by Envelope_FormatValue.
class IEnvelopeTextFormat {
 public:
  // Removes a maker's prefix from a plug-in name; returns the start of the rest.
  virtual const wchar_t* StripPrefix(const wchar_t* name) = 0;
  // Texts of a point's time (owner start + point time) and value.
  virtual void TimeText(int64_t time, wchar_t* text, int capacity) = 0;
  virtual void ValueText(const Envelope* envelope, float value, wchar_t* text, int capacity) = 0;

 protected:
  ~IEnvelopeTextFormat() = default;
};
void Envelope_InstallTextFormat(IEnvelopeTextFormat* format);
// "source: display" into `destination`, cut to `capacity`; nothing for capacity <= 0.
void Envelope_FormatName(const Envelope* envelope, wchar_t* destination, int capacity);

// "source: display at time is value" for a point, "source: display" without
// one; returns the length written. `destination` must hold 260 characters.
int Envelope_FormatPointStatus(wchar_t* destination, int reserved, const tQZENVELOPE_PT* point,
                               const Envelope* envelope);
