// The kernel's state of one DirectX Transform filter placed in an effect
// chain: the filter's COM object and its persistable state object, the
// flag word, the keyframe list (each keyframe a saved state of the filter)
// and the stored record. The instance class of the plug-in host wraps one.
//
// Stored record: a 32-bit record size (the whole record) and the filter's
// CLSID first, then kind, flag word, mode word, the 260-character name, the
// keyframe count and each keyframe (time, values A and B, curve, flags,
// state length, state bytes).
#pragma once

#include <windows.h>
#include <objidl.h>
#include <ocidl.h>

#include <cstdint>

#include "kernel/base/qzlist.h"

constexpr int kQzVideoFilterCacheNameChars = 260;
// A stored record longer than this is taken as damaged.
constexpr uint32_t kQzVideoFilterRecordMax = 16u << 20;

// Keyframe curves.
enum : int32_t {
  kQzKeyCurveLinear = 0,
  kQzKeyCurveHold = 1,
  kQzKeyCurveFast = 2,
  kQzKeyCurveSlow = 3,
  kQzKeyCurveSmooth = 4,
  kQzKeyCurveSharp = 5,
};
// Keyframe flags.
enum : uint32_t {
  kQzKeyFlagClass = 0x02,
  kQzKeyFlagSelected = 0x08,
  kQzKeyFlagMoved = 0x10,
};

// One keyframe: a time and the filter's state saved at it.
struct QZVIDEOKEYFRAME {
  int64_t time;       // relative to the owner's start
  uint32_t valueA;
  uint32_t valueB;
  uint32_t stateLength;
  void* state;        // GlobalAlloc block, owned by the keyframe
  int32_t curve;      // kQzKeyCurve*
  uint32_t kept1;
  uint32_t flags;     // kQzKeyFlag*
  uint32_t kept2;
};

struct tQZVIDEOFILTERCACHE {
  CLSID clsid;
  IUnknown* filter;              // the filter object
  IPersistStreamInit* state;     // its persistable state, or null
  tQZLIST* keyframes;            // QZVIDEOKEYFRAME, or null without a state object
  int32_t chainId;
  int32_t kind;
  uint32_t flags;                // the instance's flag word
  int32_t mode;
  wchar_t name[kQzVideoFilterCacheNameChars];

  // Writes the stored record.
  HRESULT Persist(IStream* stream, DWORD flags);
  // Reads one stored record, translating old CLSIDs through `translation`
  // (pairs old, new; `count` pairs), into a new cache (`out`, freed with
  // QzVideoFilterCache_Free) holding the record's CLSID, words, name and
  // keyframes but no filter yet: reading calls no filter code, so a damaged
  // record makes no filter. The CLSID read (after translation) goes to
  // `clsid` even when the record is damaged.
  static HRESULT Read(IStream* stream, DWORD flags, const GUID* translation, int count, CLSID* clsid,
                      tQZVIDEOFILTERCACHE** out);
};

// Makes the filter (in-process COM), its state object and a first keyframe
// at 0 holding the filter's initial state. `reserved` must be 0.
HRESULT QzVideoFilterCache_Init(tQZVIDEOFILTERCACHE* cache, REFCLSID clsid, int32_t kind, int reserved,
                                uint32_t flags, int32_t mode, IUnknown* surface);
// Makes the filter of a cache Read gave (in-process COM) and its state
// object and starts it from its defaults; a filter without a state object
// loses the read keyframes. All of it is the filter's code: callers run it
// under the fault guard, and what it made stays in the cache to be let go
// of. Loading the first keyframe's state is the caller's next step
// (QzVideoKeyframe_SetTransformParam at the earliest time).
HRESULT QzVideoFilterCache_MakeStored(tQZVIDEOFILTERCACHE* cache);
// Releases the objects and frees the keyframes; the cache may be freed then.
void QzVideoFilterCache_UnInit(tQZVIDEOFILTERCACHE* cache);
// Frees a cache made by tQZVIDEOFILTERCACHE::Read (UnInit and the memory).
void QzVideoFilterCache_Free(tQZVIDEOFILTERCACHE* cache);

// A keyframe holding the filter's current state at the time; an existing one
// at that time takes the state. The keyframe's index.
int QzVideoKeyframe_InsertSmart(tQZVIDEOFILTERCACHE* cache, int64_t time, int a, int b);
// The curve new keyframes of a smart insert get (kQzKeyCurve*; linear at
// start-up); a value outside the curves is ignored.
void QzVideoKeyframe_SetDefaultKeyframeType(int32_t curve);
int32_t QzVideoKeyframe_DefaultKeyframeType();
// The index of the keyframe exactly at the time, or -1.
int QzVideoKeyframe_Find(const tQZVIDEOFILTERCACHE* cache, QZVIDEOKEYFRAME** found, int64_t time, int a, int b);
// Loads the state of the last keyframe at or before the time (the first one
// before every keyframe) into the filter.
HRESULT QzVideoKeyframe_SetTransformParam(tQZVIDEOFILTERCACHE* cache, int64_t time, int a, int b);
// Inserts a keyframe at the time with the curve and flags; its state is the
// whole content of `stream` when one is given, else a copy of `state`
// (`stateLength` bytes; may be 0). A keyframe already at that time is
// replaced when `replace` is set, else the call fails with QZ_E_DUPLICATEKEY
// and changes nothing. The new keyframe's index goes to `index`.
HRESULT QzVideoKeyframe_Insert(tQZVIDEOFILTERCACHE* cache, int64_t time, int32_t curve, uint32_t flags,
                               IStream* stream, const void* state, uint32_t stateLength, int* index, BOOL replace);
// Writes `count` keyframes of the list from `first` on, each as in the
// stored record (time, values A and B, curve, flags, state length, state).
HRESULT QzVideoKeyframe_Persist(IStream* stream, const tQZLIST* list, int first, int count);
// Reads `count` keyframes written so and appends them to the list (items
// QZVIDEOKEYFRAME); on any failure the list is left as it was.
HRESULT QzVideoKeyframe_Load(tQZLIST* list, IStream* stream, int count);
// A list for keyframe records (QZVIDEOKEYFRAME), and its release with the
// state blocks of its keyframes.
HRESULT QzVideoKeyframe_CreateList(tQZLIST** list);
void QzVideoKeyframe_FreeList(tQZLIST* list);
// Frees a keyframe's state block.
void QzVideoKeyframe_FreeState(QZVIDEOKEYFRAME* keyframe);
// A copy of the state block (GlobalAlloc) for a copied keyframe; null for an empty one.
void* QzVideoKeyframe_CopyState(const QZVIDEOKEYFRAME* keyframe);
