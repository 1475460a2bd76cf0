// Tracks: rows of the timeline that own their events.
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/base/qzlist.h"
#include "model/core/envelope.h"

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;
struct GenericMetadataContainer;
struct AudioEngineStream;
struct VideoMotionRecord;
struct IStream;
class CAutomationInterface;
class CVideoEffectChain;
class CQzReaderDataConverter;
class TrackKeyframeHost;

constexpr uint32_t QZTRACK_TAG = 0x20;
constexpr int QZTRACK_AUDIO = 2;
constexpr int QZTRACK_VIDEO = 3;
constexpr int QZTRACK_NAME_MAX = 127;
constexpr int32_t QZTRACK_UNNUMBERED = -2;

// Track flags.
enum : uint32_t {
  QZTRACK_F_SOLO = 0x1,
  QZTRACK_F_MUTE = 0x2,
  QZTRACK_F_UNNUMBERED = 0x4,
  QZTRACK_F_LOCKED = 0x8,
  QZTRACK_F_SELECTED = 0x10,
  QZTRACK_F_ARMED = 0x80,
  QZTRACK_F_EVENT_EXTENTS = 0x200,
  QZTRACK_F_DIRTY = 0x200000,
  QZTRACK_F_REMOVED = 0x400000,
  QZTRACK_F_AUTOMATION_CTRLS = 0x1000000,
  QZTRACK_F_MIXER_HIDDEN = 0x4000000,  // the mixer leaves the track out
  QZTRACK_F_GROUP_MEMBER = 0x20000000,
  QZTRACK_F_GROUP_HIDDEN = 0x40000000,
  QZTRACK_F_GROUP_SELECTED = 0x80000000,  // the whole group was selected
};

struct QZSENDENTRY {
  uint32_t flags;
  float value;
};

// Audio track settings (kind 33).
struct QZAUDIOTRACKSETTINGS {
  int32_t kind;
  int32_t recordInput;       // -1 the default input, -2 off
  int32_t recordChannelMode;
  int32_t recordInputKind;   // 8 audio device input
  int32_t outputSelection;
  int32_t reserved;
  int32_t inputAnnounce;
  float volume;
  float params[3];
  QZSENDENTRY fxSends[32];
  QZSENDENTRY busSends[26];
  int32_t panMode;
  int32_t panType;
  void* fxChain;
  AudioEngineStream* engineStream;
  CRITICAL_SECTION section;
  HANDLE idleEvent;          // manual reset: wakes a hold waiting for the engine to leave the track
  tQZLIST* engineList;
  uint32_t monitorPhase;     // bit 0 phase invert, bits 2-4 monitor mode, bit 1 any mode
  volatile LONG meterClients[2];
  uint32_t cachedNameWord;
  // FX chain bookkeeping (model/trackfx.h).
  int32_t fxChainRevision;   // bumped on every commit
  int32_t fxChainChanged;    // set at the first commit after it was cleared
  int32_t engineIndicators[2];
  uint32_t armedFxWord;
  int32_t recordInputAcquired;  // the record input was acquired
};

struct QZCOLOR4 {
  float c[4];
};

// A compositing block of a video track.
struct QZCOMPOSITINGBLOCK {
  void* motion;
  int32_t mode;              // -1 a compositor plug-in
  float level;
  GUID compositor;
  CVideoEffectChain* chain;
};

// Video track settings (kind 34).
struct QZVIDEOTRACKSETTINGS {
  int32_t kind;
  int32_t unused[2];
  uint32_t switches;         // 0x20 compositing child, 0x40 parent
  QZCOLOR4 colors[3];        // kinds 1, 3 (top fade), 4 (bottom fade), stored b, g, r, a
  CVideoEffectChain* fxChain;
  CVideoEffectChain* secondChain;
  VideoMotionRecord* motion;
  QZCOMPOSITINGBLOCK blocks[2];
  int32_t compositingLevel;
  int32_t videoRevision;
};

// Automation modes and values a track keeps while it has no automation interface.
struct QZTRACKAUTOMATIONVALUES {
  int32_t state;             // 0 off, 1 read, 2 write
  int32_t writeMode;         // 0 touch, 1 latch
  int32_t adjustment;        // 0 level, 1 trim
  float surroundSmoothness;  // parameter 9
  float compositeLevel;      // parameter 21
  float fadeToColor;         // parameter 23
};

// The destroy hooks of a track and the space their owner uses.
struct QZTRACKCALLBACKS {
  void (*destroy[2])(QZTRACK* track);
  void* data[2];
};

struct QZTRACK {
  uint32_t tag;
  int32_t type;
  QZPROJECT* project;
  wchar_t* name;
  wchar_t* groupName;
  uint32_t flags;
  int32_t displayNumber;
  int32_t listIndex;
  int32_t id;
  int32_t revision;
  tQZLIST* events;           // QZEVENT pointers in start order
  tQZLIST* playbackSegments;
  int64_t endTime;
  union {
    int32_t settingsKind;
    QZAUDIOTRACKSETTINGS audio;
    QZVIDEOTRACKSETTINGS video;
  };
  EnvelopeList envelopes;
  int32_t colorIndex;
  int32_t height;
  QZTRACKCALLBACKS* callbacks;
  CAutomationInterface* automation;
  GenericMetadataContainer* metadata;
  CQzReaderDataConverter* converters[2];
  void* engineObject;
  void* engineRefObject;
  int32_t engineRefWord;
  volatile LONG engineHoldCount;
  TrackKeyframeHost* keyframeHost;
  QZTRACKCALLBACKS callbackRecord;
  int32_t hasEngineState;    // the audio engine state was initialised
  tQZLIST* fxAutomationEntries;  // FX automation entries of an audio track (each starts with a plug-in slot)
  QZTRACKAUTOMATIONVALUES automationValues;  // used while `automation` is null
  // The audio plug-in graph the project-file reader (or an undo record) leaves
  // until Project_RestoreGraphsAfterOpen/AfterUndo builds it: the stored graph
  // (owned), its size, the chunk it came from, and for the oldest chunk one
  // owned IStream* per plug-in record. All zero once restored.
  IStream* savedGraphStream;
  uint64_t savedGraphSize;
  GUID savedGraphChunk;
  tQZLIST* savedFxStreams;
};

HRESULT Project_KeepRemovedTrack(QZPROJECT* project, QZTRACK* track);
HRESULT Track_AssignUniqueId(QZTRACK* track, QZPROJECT* project);
QZTRACK* Project_FindTrackById(const QZPROJECT* project, int32_t id);
int Project_FindTrackIndex(QZPROJECT* project, const QZTRACK* track);
HRESULT Track_SetName(QZPROJECT* project, QZTRACK* track, const wchar_t* text);
const wchar_t* Track_GetName(const QZTRACK* track);
HRESULT Track_SetNameUndoable(QZPROJECT* project, QZTRACK* track, const wchar_t* text);
HRESULT Track_SetGroupName(QZPROJECT* project, QZTRACK* track, const wchar_t* text);
const wchar_t* Track_GetGroupName(const QZTRACK* track);
// The name, or the numbered default text in a buffer the next call overwrites.
const wchar_t* Track_GetDisplayName(const QZTRACK* track);
HRESULT Track_ClearEventMarks(QZTRACK* track, BOOL all);

// The zeroed record of a new track, and its release once the track has let go
// of what it holds; every track record is made and freed by these two.
QZTRACK* Track_AllocRecord();
void Track_FreeRecord(QZTRACK* track);
// Track records made and not yet freed.
int32_t Track_LiveCount();
// Marks the track dirty and ORs change bit 0x10000.
void Track_MarkEventsChanged(QZTRACK* track);
// Sets the program-wide id counter (tests of the wrap-around).
void Track_SetIdCounter(int32_t next);
