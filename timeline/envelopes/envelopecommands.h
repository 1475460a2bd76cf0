// The point commands of the envelope menus (curves, values, delete, add,
// select, reset, flip, thin) and the thinning of drawn automation.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"
#include "model/core/envelope.h"

// Command ids of the envelope menus.
enum EnvelopeCommand : UINT {
  kCmdEnvelopeLinear = CMD_ENVELOPE_LINEAR,
  kCmdEnvelopeFast = CMD_ENVELOPE_FAST,
  kCmdEnvelopeSlow = CMD_ENVELOPE_SLOW,
  kCmdEnvelopeMaximum = CMD_ENVELOPE_MAXIMUM,
  kCmdEnvelopeDefault = CMD_ENVELOPE_DEFAULT,
  kCmdEnvelopeMinimum = CMD_ENVELOPE_MINIMUM,
  kCmdEnvelopeDelete = CMD_ENVELOPE_DELETE,
  kCmdEnvelopeAddPoint = CMD_ENVELOPE_ADD_POINT,
  kCmdEnvelopeSelectAll = CMD_ENVELOPE_SELECT_ALL,
  kCmdEnvelopeReset = CMD_ENVELOPE_RESET,
  kCmdEnvelopeSetValue = CMD_ENVELOPE_SET_VALUE,
  kCmdEnvelopeSmooth = CMD_ENVELOPE_SMOOTH,
  kCmdEnvelopeSharp = CMD_ENVELOPE_SHARP,
  kCmdEnvelopeFlip = CMD_ENVELOPE_FLIP,
  kCmdEnvelopeHold = CMD_ENVELOPE_HOLD,
  kCmdEnvelopeThin = CMD_ENVELOPE_THIN,
  kCmdEnvelopeProperties = 374,
};

// The command that another owner menu's id stands for (32407..32416,
// 32422..32424 map to maximum, default or minimum); other ids unchanged.
UINT EnvelopeCommand_Canonical(UINT command);
// Runs one command on one point; result 1 when something changed.
int Envelope_RunPointCommand(EnvelopeList* list, UINT command, Envelope* envelope, int32_t index, int x, int y);
// Effect envelopes (keys 301..400 with an effect slot): moves the timeline
// cursor to the point's time and shows the owner's effect at the envelope's
// slot. S_FALSE for other envelopes or a missing point.
HRESULT Envelope_ShowEffectProperties(Envelope* envelope, int32_t index);
// value := maximum - (value - minimum); result 1 when it changed.
int Envelope_FlipPointValue(Envelope* envelope, int32_t index);
// Thins the points [first, first + count); gap 0 takes the preference. Result 1 when points went.
int Envelope_ThinPoints(EnvelopeList* list, Envelope* envelope, int32_t first, int32_t count, int64_t gap);
// The insert position for a point at the pixel, or -1 when its time is taken or before the first point.
int32_t EnvelopeList_CanAddPointAt(EnvelopeList* list, Envelope* envelope, int x, int y);
// The run of the hot envelope's points whose timeline time lies in [start, start + length].
void EnvelopeList_SelectPointsInRange(EnvelopeList* list, int64_t start, int64_t length);
// Runs a menu command on the target point (or the selected run, or the range
// of flip and thin) as one undo step. Result 1 when the envelope changed.
int EnvelopeList_RunMenuCommand(EnvelopeList* list, Envelope* envelope, UINT command, int32_t target, int x, int y);
