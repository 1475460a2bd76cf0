// Stored forms of project sub-records (event groups, ripple state,
// prerendered segments, the 3-D camera, media streams, audio track settings)
// and the loader of video effect chains. The stream routines every persist
// routine shares are in model/core/streamio.h.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/maths/qzcamera.h"
#include "model/core/eventgroups.h"
#include "model/core/streamio.h"

struct QZPROJECT;
struct QZTRACK;
struct QZAUDIOTRACKSETTINGS;
struct MediaStream;
struct PrerenderedSegment;
class CVideoEffectChain;
class CVideoPluginInstance;

// ---- Event groups ----
constexpr uint32_t kEventGroupFormSize = 16;
HRESULT EventGroup_Persist(const QZEVENTGROUP* group, IStream* stream);
// On failure the group is unchanged.
HRESULT EventGroup_Load(IStream* stream, QZEVENTGROUP* group);
void EventGroup_FreeMembers(QZEVENTGROUP* group);

// ---- Post-edit ripple state ----
struct QZRIPPLESTATE {
  int32_t head[7];
  tQZLIST* listA;            // 4-byte items
  tQZLIST* listB;            // 8-byte items
  tQZLIST* listC;            // 8-byte items
  int32_t tail[5];
};
constexpr uint32_t kRippleStateFormSize = 64;
HRESULT RippleState_Persist(const QZRIPPLESTATE* state, IStream* stream);
HRESULT RippleState_Load(IStream* stream, QZRIPPLESTATE* state);
void RippleState_Free(QZRIPPLESTATE* state);

// ---- Prerendered segment files ----
constexpr uint32_t kPrerenderedFormSize = 48;
// 1 (nothing written) for a segment that was never rendered.
HRESULT PrerenderedFile_Persist(const PrerenderedSegment* segment, IStream* stream);
// `owner` is the project; with `noStart` the segment's first value is 0.
HRESULT PrerenderedFile_Load(IStream* stream, DWORD ignored1, QZPROJECT* owner, DWORD ignored2, BOOL noStart);

// ---- 3-D camera ----
constexpr uint32_t kCameraFormSize = 36;
HRESULT CameraSettings_Persist(const QZCAMERASETTINGS* settings, IStream* stream);
HRESULT CameraSettings_Load(IStream* stream, QZCAMERASETTINGS* settings);
// Where the camera's eye stands: 32-bit size 28, then x, y and z. An eye
// that is not finite leaves the camera where its settings put it.
constexpr uint32_t kCameraEyeFormSize = 28;
HRESULT CameraEye_Persist(const QZCAMERASETTINGS* settings, IStream* stream);
HRESULT CameraEye_Load(IStream* stream, QZCAMERASETTINGS* settings);

// ---- Media streams ----
constexpr uint32_t kMediaStreamFormSize = 80;
HRESULT MediaStream_Persist(const MediaStream* record, IStream* stream);
// Reads the form back into a stream record of the same type (the media reader's side).
HRESULT MediaStream_Load(IStream* stream, MediaStream* record);

// ---- Audio track settings ----
constexpr uint32_t kAudioTrackFormSize = 784;
HRESULT Track_PersistAudioSettings(const QZAUDIOTRACKSETTINGS* settings, IStream* stream, BOOL withGraph,
                                   const QZTRACK* track);
// Reads the 784-byte form (the track reader's side); on failure unchanged.
HRESULT Track_LoadAudioSettings(IStream* stream, BOOL withGraph, QZAUDIOTRACKSETTINGS* settings,
                                QZTRACK* track);

// ---- Video effect chains ----
// Writes every instance of the chain in order (each in its class's record).
HRESULT VideoFxChain_PersistInstances(const CVideoEffectChain* chain, IStream* stream);
// Empties (count <= 0) or fills the chain in the slot, creating it when null;
// each loaded instance is attached to the owner as kind `a` (owner length b,
// 0 when negative). Instances that fail to load are reported under
// QZ_E_FXINSTANCE and skipped.
HRESULT VideoFxChain_LoadInstances(IStream* stream, int count, uint32_t size, CVideoEffectChain** slot, void* owner,
                                   int a, int64_t b, int64_t c, const wchar_t* ownerName);
