// Editing the points of a visible envelope with the mouse and keys: clicks
// and drags of points, selections and segments, double clicks, freehand
// painting with Shift, the rubber band, and the selection, nudge and delete
// keys. Every gesture is one undo step of the list's owner.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "model/core/envelope.h"
#include "model/services/timelineview.h"

struct QZPROJECT;
struct TrackViewContext;

// Gesture flags of the envelope view services.
enum EnvelopeGesture : uint32_t {
  kGestureMoveSelection = 0x1,
  kGestureMovePoint = 0x2,
  kGesturePaint = 0x4,
  kGestureMoveSegment = 0x8,
  kGestureRubberBand = 0x10,
  kGestureGrowLeft = 0x40,
};

// Hit codes of EnvelopeList_HitTest.
enum EnvelopeHit : int {
  kEnvelopeHitNothing = 0,
  kEnvelopeHitPoint = 1,
  kEnvelopeHitSegment = 2,
  kEnvelopeHitSelected = 3,
};

// Kernel UI cursor ids of envelope editing.
enum EnvelopeCursorId : int {
  kEnvelopeCursorArrow = 0,
  kEnvelopeCursorPoint = 4,
  kEnvelopeCursorAddPoint = 5,
  kEnvelopeCursorSegment = 6,
  kEnvelopeCursorSelection = 8,
  kEnvelopeCursorPaint = 57,
};

// The main timeline's envelope view services, shared by every list (the
// list's viewServices). It begins with the model's record so that the model
// can repaint a list through it.
struct EnvelopeEditServices {
  EnvelopeViewServices view{};
  int32_t grabbedIndex = -1;
  POINT grabOffset{};
  POINT mouseDown{};
  POINT bandCorner{-1, 0};
  std::vector<tQZENVELOPE_PT> backup;  // the envelope's points at the start of a gesture
  bool hasBackup = false;
  uint32_t gestureFlags = 0;
  // Fills `text` (up to `capacity` characters) for a point; null point for a segment.
  int (*pointText)(const EnvelopeList* list, const Envelope* envelope, const tQZENVELOPE_PT* point, wchar_t* text,
                   int capacity) = nullptr;
  QZPROJECT* project = nullptr;
  EnvelopeList* (*getActiveList)(EnvelopeEditServices* services) = nullptr;
  void (*setActiveList)(EnvelopeEditServices* services, EnvelopeList* list) = nullptr;
  EnvelopeList* activeList = nullptr;  // kept here when no callbacks are set
  int64_t lastPaintedTime = 0;
  int64_t paintedFirst = 0;
  int64_t paintedLast = 0;
  TrackViewContext* strip = nullptr;   // snapping, cursor, time selection, tool and tooltips
  Envelope* gestureEnvelope = nullptr;
  EnvelopeList* gestureList = nullptr;
  POINT lastMouse{};
  POINT warpTarget{INT_MIN, INT_MIN};  // the move that a pointer warp produces is ignored
  int32_t undoOpen = 0;
  double segmentValue = 0.0;           // the mouse's value at the last move of a segment drag
};


constexpr int kEnvelopeUndoOp = 92;
constexpr uint32_t kChangeEnvelopeEdit = 0x20000000;
constexpr uint32_t kChangeEffectEnvelope = 0x4000000;

LRESULT EnvelopeList_OnMouseMessage(EnvelopeList* list, UINT message, WPARAM keyFlags, int x, int y);
LRESULT EnvelopeList_OnKey(EnvelopeList* list, UINT key, BOOL keyDown);
int EnvelopeList_HitTest(EnvelopeList* list, int x, int y, int32_t index);
// The envelope's point under the pixel, or -1; the first point of the segment under it, or -1.
int32_t EnvelopeList_PointAt(const EnvelopeList* list, const Envelope* envelope, int x, int y);
int32_t EnvelopeList_SegmentAt(const EnvelopeList* list, const Envelope* envelope, int x, int y);
void EnvelopeList_SetCurrent(EnvelopeList* list, int32_t index);
void EnvelopeList_GetTimeSelection(const EnvelopeList* list, int64_t* start, int64_t* length);
int EnvelopeList_CursorFor(const EnvelopeEditServices* services, int hitCode);
void EnvelopeList_ShowPointTip(EnvelopeList* list, int x, int y);
int EnvelopeList_PointTipAt(EnvelopeList* list, int x, int y, int hitKind, wchar_t* text, int length);
// A point time snapped as the timeline snaps envelope points (its owner
// track's event boundaries among the targets), when snapState says the edit
// snaps; not frame-quantized.
int64_t EnvelopeList_SnapPointTime(EnvelopeList* list, int64_t time, int snapState);

// Moves the selected run by a time and value change (see the gain rule).
// Result 1 when points moved.
int Envelope_MoveSelectedPoints(EnvelopeList* list, Envelope* envelope, int64_t timeChange, double valueChange,
                                double referenceValue, BOOL allowTime);
// Adds the fade points around a time selection and selects the points inside.
void Envelope_BuildSelectionPlateau(EnvelopeList* list, Envelope* envelope, int64_t start, int64_t end);
// Adds a point 10 pixels right of the last selected point; the run grows by one.
int32_t Envelope_AddPointAfterSelection(EnvelopeList* list, Envelope* envelope);
// Deletes the selected points (the first point of the envelope stays). Result: points deleted.
int Envelope_DeleteSelectedPoints(EnvelopeList* list, Envelope* envelope);
// Writes `count` points over the envelope's edit list.
HRESULT Envelope_ReplacePoints(Envelope* envelope, const tQZENVELOPE_PT* points, int32_t count);
bool Envelope_IsGainEnvelope(const Envelope* envelope);

// The undo step of an envelope edit on the list's owner.
HRESULT EnvelopeList_BeginUndo(EnvelopeList* list);
void EnvelopeList_CommitEdit(EnvelopeList* list, Envelope* envelope);
void EnvelopeList_NotifyChange(EnvelopeList* list, Envelope* envelope, int kind);
QZPROJECT* EnvelopeList_OwnerProject(const EnvelopeList* list);
// The owning track of a track or event list, else null.
struct QZTRACK* EnvelopeList_OwnerTrack(const EnvelopeList* list);
