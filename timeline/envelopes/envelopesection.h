// Envelope section operations: what events' envelopes do when events are
// split, trimmed, copied, pasted or rippled. They work on whole envelope
// lists (or the envelopes of one type key, -1 for all) and on the edit point
// lists, through the point operations of the model's envelopes.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/envelope.h"

// The stored "Envelope Follow Type": 0 cuts make boundary points that keep
// the curve's values at the section edges; any other value keeps the inner
// points as they are.
int32_t EnvelopeSection_FollowType();

constexpr uint32_t kEnvelopePointPasteMark = 0x4;

// Replaces the target's envelopes of `key` by copies of the source's, then
// shifts them earlier by `shift`. The first error of adding an envelope ends it.
HRESULT EnvelopeList_CopyFrom(EnvelopeList* target, const EnvelopeList* source, void* ownerRecord, int64_t shift,
                              int32_t key);
// As CopyFrom, but an envelope the target has keeps its record and receives the points.
HRESULT EnvelopeList_MergeFrom(EnvelopeList* target, const EnvelopeList* source, void* ownerRecord, int64_t shift,
                               int32_t key);
// The part [start, start + length] of each source envelope, `start` becoming
// time 0. A negative length reaches the source's end.
HRESULT EnvelopeList_CopySection(EnvelopeList* target, const EnvelopeList* source, void* ownerRecord, int64_t start,
                                 int64_t length, int32_t key);
// Keeps the points of [start, start + length] (times made relative to start);
// envelopes with nothing left there are removed.
void EnvelopeList_CutSection(EnvelopeList* list, int64_t start, int64_t length, int32_t key);
// Every point time decreases by `shift`, a point staying at time 0.
void EnvelopeList_ShiftTime(EnvelopeList* list, int64_t shift, int32_t key);
// Ends every envelope at `time` with a point carrying the value there.
void EnvelopeList_TruncateAt(EnvelopeList* list, int64_t time);
// Deletes the points of [start, start + length]; with follow type 0 the
// section's edges keep the curve's values. A negative length reaches the list's length.
void EnvelopeList_DeletePointsInRange(EnvelopeList* list, int64_t start, int64_t length, int32_t key);
// Merges `count` points shifted by `offset` into the envelope, overwriting the
// old points inside the pasted range. Result 1, or the insertion's error.
HRESULT Envelope_PastePoints(Envelope* envelope, int64_t offset, const tQZENVELOPE_PT* points, int32_t count,
                             BOOL mark);
HRESULT EnvelopeList_PastePoints(EnvelopeList* target, const EnvelopeList* source, int64_t offset, int32_t key,
                                 BOOL includeEffects, BOOL mark);
// Moves every point at or after `from` (not the first) by `shift`.
HRESULT EnvelopeList_RipplePoints(EnvelopeList* list, int64_t from, int64_t shift, int32_t key, BOOL keepMarked);
// Inserts (shift > 0) or removes (shift < 0) time at `at`.
void EnvelopeList_InsertTime(EnvelopeList* list, int64_t at, int64_t shift, int32_t key);
// Every point time becomes time x factor, truncated towards zero.
void EnvelopeList_ScaleTimes(EnvelopeList* list, double factor);
// Moves the points of `key` so that the earliest lies at 0; `origin` rises by
// that time and `span` gets latest - earliest (+1). Result 0 when nothing moved.
int EnvelopeList_NormalizeTimes(EnvelopeList* list, int64_t* origin, int64_t* span, int32_t key);
