// "Set Value..." of the envelope point menu: the point's value typed in an
// in-place box over the click, in the unit the envelope is read in (dB for
// gains, percent for the other built-in envelopes and the pan plug-in,
// the plug-in's own number for other effect parameters, in the range its
// class shows when it gives one).
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/envelope.h"

enum class EnvelopeEntryUnit { kDecibels, kPercent, kParameter };

// The unit a typed value of the envelope is read in.
EnvelopeEntryUnit EnvelopeEntry_Unit(const Envelope* envelope);
// The text the box opens with for `value` ("-6.0 dB", "25 %", the
// parameter's text); its length.
int EnvelopeEntry_FormatValue(const Envelope* envelope, float value, wchar_t* text, int capacity);
// The value a typed text stands for, limited to the envelope's range: the
// leading number read in the envelope's unit (a unit typed after it is
// ignored). E_INVALIDARG when the text begins with no number.
HRESULT EnvelopeEntry_ParseValue(const Envelope* envelope, const wchar_t* text, float* value);
// Opens the box over (x, y) of the timeline window for the point, and
// writes the value typed when Enter keeps a non-empty text. Result 1 when
// the point's value changed; an unreadable text shows the error box and
// changes nothing.
int Envelope_EnterPointValue(EnvelopeList* list, Envelope* envelope, int32_t index, int x, int y);
