// Envelopes: automation curves made of time-ordered points.
//
// Each envelope keeps two point lists. The user interface edits one of them
// (the edit list); the engines read the other (the engine list) through
// QZEnvelopeReadProxy under the envelope's lock. An edit never changes the
// list the engines read: it works on the spare list and then switches the
// engine list to it under the lock (publishing).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"

struct EnvelopeList;

// One envelope point; stored byte for byte in project files and clipboards.
struct tQZENVELOPE_PT {
  int64_t time;         // 100-ns units in the owner's time frame
  float value;          // in the envelope's unit
  int32_t curve;        // shape of the segment to the next point (see EnvelopeCurve)
  uint8_t reserved[12];  // zero when created, copied with the point
  uint32_t flags;       // 0x1 selected, 0x2 moved by a running ripple, 0x4 placed by a marking paste
};
static_assert(sizeof(tQZENVELOPE_PT) == 32, "envelope point layout is fixed");

// Curve codes of envelope points.
enum EnvelopeCurve : int32_t {
  kCurveHold = 0,
  kCurveLinear = 1,  // every code outside the table is linear; 1 is written
  kCurveFast = 2,
  kCurveSlow = -2,
  kCurveSmooth = 4,
  kCurveSharp = -4,
};

// Type keys with a role in this layer.
enum EnvelopeTypeKey : int32_t {
  kEnvVolume = 0,
  kEnvPan = 1,
  kEnvMute = 31,
  kEnvSurroundFrontBack = 96,
  kEnvSurroundSmoothness = 97,
  kEnvSurroundCenter = 101,
  kEnvTransition = 200,
  kEnvVelocity = 202,
};

constexpr int32_t kEnvelopeHeaderWord = 64;
constexpr int32_t kEnvelopeListKind = 65;
constexpr int32_t kEnvelopePointBlock = 1024;  // point storage grows in steps of this many points
constexpr int64_t kEnvelopeEndless = INT64_MAX;
// The envelope flag that keeps the engines off an envelope.
constexpr uint32_t kEnvelopeInactive = 0x4;

struct Envelope {
  int32_t header;             // 64
  EnvelopeList* owner;        // list holding the envelope; null while in none
  uint8_t* pointSelection;    // per-point selection bytes while points follow dragged events
  uint32_t flags;             // 0x2 effect-slot flag, 0x8 hidden, 0x40 volume plug-in, 0x80 pan plug-in
  int32_t typeKey;
  int32_t paramIndex;         // plug-in parameter for keys 301..400
  int32_t effectSlot;         // position of the plug-in in the owner's chain, -1 none
  GUID classId;               // plug-in class, zero GUID for none
  int32_t paramType;          // 0 int, 1 float, 2 bool, 3 enum, 4 no plug-in parameter
  int32_t paramCaps;          // bit 0: the parameter can only jump
  float minimum;
  float maximum;
  float defaultValue;
  int32_t defaultCurve;       // curve given to new points
  CRITICAL_SECTION lock;
  int32_t capacity[2];        // reserved points of list 0 and list 1 (multiples of 1024)
  tQZLIST* lists[2];
  int32_t editIndex;          // list the user interface edits
  int32_t engineIndex;        // list the engines read
  tQZLIST* editPoints;        // lists[editIndex]
  tQZLIST* enginePoints;      // lists[engineIndex]; switched only under the lock
  int32_t paramInfoValid;
  wchar_t pluginName[64];     // source name
  wchar_t paramLabel[32];     // display name
  wchar_t paramUnit[32];
  int32_t editDepth;          // open edits
  int32_t copiedInEdit;       // the open edit already works on the spare list
  tQZLIST* enumLabels;        // wchar_t[32] texts of an enumeration parameter, or null
  // FX slot renumbering (model/fxenvelopes.h).
  int32_t movedMark;          // set while one renumbering pass runs
  int32_t deletionMark;       // the envelope's plug-in left the chain; waits for deletion
};

struct EnvelopeList {
  int32_t kind;               // 65
  int64_t start;              // timeline time of the list's time 0
  int64_t length;             // owner length in list time; kEnvelopeEndless for no end
  int64_t displayLength;      // timeline duration that length spans; 0 for timeline speed
  tQZLIST* envelopes;         // Envelope pointers in order of adding; null until the first
  int32_t state;              // change count; 1 while a load runs
  // The nine display words, in stored order; the last is the current envelope.
  RECT displayRect;
  int64_t viewStart;
  int64_t viewDuration;
  int32_t currentEnvelope;
  int32_t hotEnvelope;        // stored as the list's final word
  int32_t selectedFirst;      // run of selected points of the current envelope
  int32_t selectedCount;
  int32_t shownLane;          // -1 all effect lanes, -2 none, else the one type key; stored
  void* ownerRecord;          // record embedding the list; its first int32 is the owner kind
  void* viewServices;         // envelope view services of the main timeline
};

// Creation and freeing.
HRESULT Envelope_Create(Envelope** out, float minimum, float maximum, float defaultValue,
                        int32_t typeKey, int32_t count, const tQZENVELOPE_PT* points);
void Envelope_Destroy(Envelope* envelope);
// Detaches the envelope from its list and frees it, or defers the freeing
// while the engines may still read it (see Envelope_InstallDeferral).
void Envelope_Release(Envelope* envelope);
// Whether an envelope let go must wait for a flush: the transport plays or
// records, or the mixer holds the engine.
struct IEnvelopeDeferral {
  virtual BOOL MustDefer() = 0;

 protected:
  ~IEnvelopeDeferral() = default;
};
// Installs the answer (null takes it back) and returns the one it replaces;
// without one the transport client and the host mixer are asked.
IEnvelopeDeferral* Envelope_InstallDeferral(IEnvelopeDeferral* deferral);
// Keeps the envelope until a flush. Any thread may defer and flush at once
// (the list has a lock of its own).
void Envelope_DeferFree(Envelope* envelope);
// Frees every deferred envelope; called when no engine thread reads envelopes.
void Envelope_FlushDeferred();
// Frees the envelopes deferred before the call when `nothingReads` (asked
// after they were set apart) answers TRUE: whatever could still read one of
// them was made before it was deferred, so none can once nothing is left.
// Otherwise they stay deferred; those deferred meanwhile stay too.
void Envelope_FlushDeferredWhen(BOOL (*nothingReads)(void* context), void* context);
int32_t Envelope_DeferredCount();
// Envelopes created and not yet destroyed (deferred ones included).
int32_t Envelope_LiveCount();
// Test seam: after `count` more envelope allocations every one fails with
// E_OUTOFMEMORY; -1 lets them succeed again.
void Envelope_FailAllocationsAfter(int32_t count);
int32_t EnvelopeType_DefaultCurve(int32_t typeKey);

// Lists. Init takes the main timeline's envelope view services when the
// timeline exists.
HRESULT EnvelopeList_Init(EnvelopeList* list, void* ownerRecord);
// The latest time the list's points reach: its owner's length, or
// kEnvelopeEndless for an owner without an end (a list never given a
// length, as a bus's or the video bus's, has none either).
int64_t EnvelopeList_End(const EnvelopeList* list);
// Repaints the list's display rectangle in its view window.
void EnvelopeList_Invalidate(const EnvelopeList* list);
Envelope* EnvelopeList_Find(const EnvelopeList* list, int32_t typeKey);
int32_t EnvelopeList_Count(const EnvelopeList* list);
Envelope* EnvelopeList_At(const EnvelopeList* list, int32_t index);
// 1 without inserting when the key is already listed; index -1 appends.
HRESULT EnvelopeList_Insert(EnvelopeList* list, Envelope* envelope, int32_t index);
struct EnvelopeInsertArgs {
  EnvelopeList* list;
  Envelope* envelope;
  int32_t position;
};
HRESULT EnvelopeList_InsertEnvelope(const EnvelopeInsertArgs* args);
HRESULT EnvelopeList_Add(EnvelopeList* list, int64_t start, int64_t length, float minimum,
                         float maximum, float defaultValue, int32_t typeKey, int32_t count,
                         const tQZENVELOPE_PT* points);
// 1 when an envelope of the key was removed and freed, else 0. Adding or
// removing a pan or surround pan envelope sets change bit 0x100000 of the
// current project, every removal 0x800000.
int EnvelopeList_Remove(EnvelopeList* list, void* automation, int32_t typeKey);
void EnvelopeList_Clear(EnvelopeList* list);
// Moves every envelope of `from` into `to` (whose envelopes are released first).
void EnvelopeList_TakeEnvelopes(EnvelopeList* to, EnvelopeList* from);
// Replaces the envelopes of `to` that share a key with one in `from` by
// copies of those from `offset` on: point times move earlier by `offset`, the
// value at `offset` becomes the point at 0. `to` is unchanged on failure.
HRESULT EnvelopeList_CopyFrom(EnvelopeList* to, const EnvelopeList* from, int64_t offset);
// Continues the envelopes of `to` with the points of `from` placed `offset`
// later (points of `from` at or before `to`'s last point are dropped); an
// envelope only in `from` is added holding its default up to `offset`.
// `to` is unchanged on failure.
HRESULT EnvelopeList_AppendFrom(EnvelopeList* to, const EnvelopeList* from, int64_t offset);
// Ends every envelope at `length`: a point there keeps the value, later points go.
void EnvelopeList_TrimToLength(EnvelopeList* list, int64_t length);
// Moves the points of the envelopes of `typeKey` (-1 all) earlier by `delta`;
// what falls before 0 is cut off, the value at the new 0 becoming the first
// point. A negative delta moves them later, the first value held from 0.
// Envelopes with one point stay. S_FALSE when nothing moved; on failure
// nothing changes.
HRESULT EnvelopeList_ShiftPointsEarlier(EnvelopeList* list, int64_t delta, int32_t typeKey);
// Moves every point at or after `from` (the first point excepted) of the
// envelopes of `typeKey` (-1 all) by `shift`; with `keepMarked` points placed
// by a marking paste stay. Times stay at or above 0; of points that meet at
// one time the moved one is kept. S_FALSE when no envelope reached `from`.
HRESULT EnvelopeList_ShiftPoints(EnvelopeList* list, int64_t from, int64_t shift, int32_t typeKey,
                                 BOOL keepMarked);
// Separates equal times by one unit, then restores the time order.
HRESULT Envelope_SortPoints(Envelope* envelope);
// True for mute and for plug-in parameters of switch or single-step kind.
BOOL Envelope_IsStepped(const Envelope* envelope);
HRESULT Envelope_SetPointValueCurve(Envelope* envelope, int64_t time, float value, int32_t curve);
// Sets the owner range of the list.
void EnvelopeList_SetOwnerRange(EnvelopeList* list, int64_t start, int64_t length);
// Stores the six lane words of an envelope: parameter index, effect slot and class id.
void EnvelopeList_SetDisplayState(Envelope* entry, int32_t paramIndex, int32_t effectSlot,
                                  const uint32_t classIdWords[4]);

// Edit protocol. Between BeginEdit and EndEdit the engines keep reading the
// state from before the edit; EndEdit publishes.
void Envelope_BeginEdit(Envelope* envelope);
void Envelope_EndEdit(Envelope* envelope);
// Makes the edit list private to the user interface with room for `more` points.
HRESULT Envelope_PrepareEdit(Envelope* envelope, int32_t more);
// Switches the engine list to the edit list when no edit is open.
void Envelope_Publish(Envelope* envelope);

// Points (edit list).
int32_t Envelope_PointCount(const Envelope* envelope);
const tQZENVELOPE_PT* Envelope_Points(const Envelope* envelope);
// Index of the new point, or -1 when none was inserted: also when `overwrite`
// gave the point already at `time` (or the first point, for a time before it)
// the new value. Callers that must know whether anything changed compare.
int32_t Envelope_InsertPoint(EnvelopeList* list, Envelope* envelope, int64_t time, float value,
                             BOOL overwrite);
HRESULT Envelope_InsertPointAt(Envelope* envelope, int32_t index, const tQZENVELOPE_PT* point);
// Inserts a point at `time` carrying the envelope's value there; see Envelope_InsertPoint.
int32_t Envelope_AddPointAt(EnvelopeList* list, Envelope* envelope, int64_t time, BOOL overwrite);
int Envelope_DeletePoint(EnvelopeList* list, Envelope* envelope, int32_t index);
HRESULT Envelope_SetPointValue(Envelope* envelope, int64_t time, float value);
HRESULT Envelope_SetPointValueAndCurve(Envelope* envelope, int64_t time, float value,
                                       int32_t curve);
HRESULT Envelope_Reset(Envelope* envelope);
BOOL Envelope_HasPointAtTime(const Envelope* envelope, int64_t time);
