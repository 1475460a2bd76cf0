// Writing automation into envelopes while a parameter is touched in write
// state: the ramp in before a write, the held value carried forward while the
// transport plays, the ramp back to the old automation after it, and the
// thinning of the written stretch when the write ends. Parameters without an
// envelope but with a keyframe row are written as keyframes.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/envelope.h"

class CAutomationInterface;
struct QZPROJECT;

// Starts a write of the parameter at the time (write state only).
void CAutomationWriter_Begin(CAutomationInterface* automation, int32_t type, int32_t index, int64_t time,
                             BOOL keepLastValueTime);
// Ends the parameter's write and thins what it wrote.
void CAutomationWriter_End(CAutomationInterface* automation, int32_t type, int32_t index);
// Writes a value set in read or write state.
void CAutomationWriter_WriteValue(CAutomationInterface* automation, int32_t type, int32_t index, int32_t source,
                                  int64_t time, float value);
// Carries a held write forward to the time while playing; 1 when something was written.
int CAutomationWriter_Advance(CAutomationInterface* automation, int32_t type, int32_t index, int64_t time);

// Pan (key 1) and mute (key 31) store min + max - value.
BOOL EnvelopeKey_IsInverted(const Envelope* envelope);
// The parameter value of the envelope at the time (inverted when asked).
float Envelope_GetParamValueAt(Envelope* envelope, BOOL invert, int64_t time, int64_t limit);
// Sets the value of the point at or before the time, then repaints.
HRESULT Envelope_SetPointValueRepaint(Envelope* envelope, QZPROJECT* project, BOOL invert, int64_t time, float value);
// The same, also setting the point's curve code.
HRESULT Envelope_SetPointValueCurveRepaint(int32_t curve, Envelope* envelope, QZPROJECT* project, BOOL invert,
                                           int64_t time, float value);
// Adds a point at the time without overwriting; unless both are written, a
// pan or front/back point of a surround owner in 5.1 goes to both envelopes.
int32_t Envelope_AddPointFollowingPan(Envelope* envelope, QZPROJECT* project, EnvelopeList* list, int64_t time,
                                      BOOL bothWritten);
// Deletes the point at the index, under the same rule from both envelopes.
int Envelope_DeletePointFollowingPan(Envelope* envelope, QZPROJECT* project, EnvelopeList* list, int32_t index,
                                     BOOL bothWritten);
// Repaints the envelope's list in its view.
void EnvelopeList_RepaintOwner(QZPROJECT* project, Envelope* envelope);
