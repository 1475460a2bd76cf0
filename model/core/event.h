// Events: spans of a track that play media, kept in start order.
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/base/qzlist.h"
#include "model/core/envelope.h"
#include "model/core/motiondata.h"

struct QZPROJECT;
struct QZTRACK;
struct IStream;
struct QZEVENT;
struct QZTAKE;
struct GenericMetadataContainer;
class CVideoEffectChain;
struct IUnknown;

constexpr uint32_t QZEVENT_TAG = 0x25;
constexpr int QZEVENT_NAME_MAX = 259;
constexpr int64_t QZEVENT_UNBOUNDED = 0x1FFFFFFFFFFFFFFFLL;

// Event flags.
enum : uint32_t {
  QZEVENT_F_CONTENT = 0x1,
  QZEVENT_F_MUTE = 0x2,
  QZEVENT_F_SWITCH4 = 0x4,
  QZEVENT_F_LOCKED = 0x8,
  QZEVENT_F_SELECTED = 0x10,
  QZEVENT_F_SWITCH20 = 0x20,
  QZEVENT_F_MARK40 = 0x40,
  QZEVENT_F_MARK80 = 0x80,
  QZEVENT_F_LOOP = 0x100,
  QZEVENT_F_NORMALIZE = 0x200,
  QZEVENT_F_EXTENTS = 0x400,
  QZEVENT_F_AUTOFADES = 0x10000,
  QZEVENT_F_TAKE_SWITCHED = 0x20000,
  QZEVENT_F_POSITION_LOCK = 0x80000,
  QZEVENT_F_PITCH_MODE = 0x30000000,
};

// Fade record flags.
enum : uint32_t {
  QZFADE_F_START_EDITED = 0x20,
  QZFADE_F_END_EDITED = 0x40,
  QZFADE_F_CREATED = 0x100,
};

// Fades and gain of an event (64 bytes).
struct QZFADERECORD {
  uint32_t flags;
  uint32_t second;
  float gain;
  float normalizeGain;
  int32_t curves[4];   // fade-in, fade-out, other ramp in, enclosing ramp out
  int64_t fadeIn;
  int64_t fadeOut;
  int64_t savedFadeIn;
  int64_t savedFadeOut;
};
static_assert(sizeof(QZFADERECORD) == 64, "fade record is 64 bytes");

// Audio sub-record (kind 38).
struct QZAUDIOEVENTREC {
  int32_t kind;
  int32_t reserved;
  int32_t channelMode;   // 1000 both, 1001 second, 1002 first
  uint32_t stretch;      // bits 0x4 and 0x8: time stretch
  int32_t valueA;
  int32_t valueB;
  double pitch;
  double second;
  void* fxGraph;
};

// Video sub-record (kind 39).
struct QZVIDEOEVENTREC {
  int32_t kind;
  uint32_t switches;
  double rates[2];
  int32_t colors[12];
  void* reserved;
  VideoMotionRecord motion;
  PanCropData panCrop;
  EnvelopeList transitionEnvelopes[2];  // fade-in, fade-out
  double undersample;    // 0.1 to 1
  int32_t persistedWord;
  CVideoEffectChain* fxChain;
  CVideoEffectChain* fadeInChain;
  CVideoEffectChain* fadeOutChain;
  IUnknown* cachedSource;  // the video engine's source object for the event, or null
  int32_t listWord;      // the word after the transition envelope lists, stored with the settings
};

// Owned by the playback engines.
struct QZEVENTCALLBACKS {
  void (*notify)(QZEVENT* event);  // before the active take changes and before the event is freed
  int64_t value;                   // joining adds the two up
  int32_t splitTag;                // splitting sets it on both halves
  int64_t savedStart;
  int64_t savedLength;
  int32_t builderWord;             // the segment builder re-evaluates crossfades where it differs; it clears it
};

struct QZEVENT {
  uint32_t tag;
  int32_t type;
  QZTRACK* track;
  wchar_t* name;
  uint32_t flags;
  uint32_t flags2;
  int64_t start;
  int64_t length;
  double rate;
  int64_t identity;
  int32_t groupCount;
  int32_t revision;
  int64_t snapOffset;
  int64_t syncOffset;
  int64_t syncPartner;
  int32_t syncGroup;
  int32_t persistedWord;
  QZTAKE* activeTake;
  tQZLIST* takes;        // exists only with two or more takes
  int32_t reserved;
  QZFADERECORD fade;
  EnvelopeList envelopes;  // owner range: the event's start and length
  GenericMetadataContainer* metadata;
  union {
    int32_t subKind;
    QZAUDIOEVENTREC audio;
    QZVIDEOEVENTREC video;
  };
  QZEVENTCALLBACKS* callbacks;
  QZEVENTCALLBACKS callbackRecord;
  // An audio event's stored plug-in graph left by the project-file reader or
  // an undo record (owned) and its size, until Track_RestoreEventGraphs.
  IStream* savedGraphStream;
  uint64_t savedGraphSize;
};

HRESULT Track_CreateEvent(QZEVENT** event, QZPROJECT* project, QZTRACK* track, int type, int64_t start,
                          const wchar_t* name, int64_t probeLength);
HRESULT Track_AddEvent(QZEVENT** event, QZPROJECT* project, QZTRACK* track, int64_t start, int64_t length);
HRESULT Event_Init(QZEVENT* event, QZPROJECT* project, QZTRACK* track, int type, int64_t start, const wchar_t* name);
// The zeroed record of a new event, and its release once Event_Free has let
// go of what it holds; every event record is made and freed by these two.
QZEVENT* Event_AllocRecord();
void Event_FreeRecord(QZEVENT* event);
// Event records made and not yet freed.
int32_t Event_LiveCount();
uint32_t Event_GetDefaultFlags(int type);
HRESULT Event_SetName(QZPROJECT* project, QZTRACK* track, QZEVENT* event, const wchar_t* text);
int Event_CompareOrder(void* context, const void* a, const void* b);
HRESULT Track_SortEvents(QZTRACK* track);
int Track_FindInsertIndexForTime(const QZTRACK* track, int64_t time);
int Track_FindEventIndex(QZPROJECT* project, const QZEVENT* event);
int Track_FindEventInRange(QZPROJECT* project, const QZTRACK* track, int first, int64_t rangeStart,
                           int64_t rangeLength, int64_t overlap[2]);
int Range_Intersect(int64_t overlap[2], const int64_t a[2], const int64_t b[2]);
int64_t Track_GetEnd(QZPROJECT* project, const QZTRACK* track);
QZEVENT* Event_FindPredecessor(const QZEVENT* event);
QZEVENT* Event_FindSuccessor(const QZEVENT* event);
HRESULT Events_SortByTrackAndStart(tQZLIST* list, BOOL ascending);
QZEVENT* Project_FindEvent(const QZPROJECT* project, const wchar_t* text);
HRESULT Event_ChangeFlags(QZEVENT* event, uint32_t values, uint32_t mask);
HRESULT Event_ChangeFlagsAndTouch(QZEVENT* event, uint32_t mask, BOOL on);
HRESULT Project_ChangeFlagsOfObjects(QZPROJECT* project, const tQZLIST* objects, uint32_t values, uint32_t mask);

// The event at a timeline time on a track (the last event starting at or
// before it that still covers it), or null. Caller holds a lock.
QZEVENT* Track_FindEventAtTime(const QZTRACK* track, int64_t time);
// The event's index in its track's list, -1 when absent: a search by start,
// then a walk when the list is out of order during a batch edit.
int Track_IndexOfEvent(const QZTRACK* track, const QZEVENT* event);
// The project of an event, null for a detached event.
QZPROJECT* Event_GetProject(const QZEVENT* event);
// Sets change bit 0x80000 when the event has flag 0x400 or its track flag 0x200.
void Event_ApplyChangeRule(QZEVENT* event);
// The fade record of a new event of the type.
void Event_InitFadeRecord(QZFADERECORD* record, int type);
