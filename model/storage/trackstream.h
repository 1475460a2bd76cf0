// Tracks on streams: the payload of the project file's track chunks (shallow
// form) and of undo records (deep or shallow).
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/base/qzlist.h"

struct QZPROJECT;
struct QZTRACK;
struct QZAUDIOTRACKSETTINGS;
struct QZVIDEOTRACKSETTINGS;

constexpr UINT IDS_LABEL_TRACK_FILTER = 1560;
constexpr uint32_t QZTRACK_PLACE_AT_INDEX = 0;
constexpr uint32_t QZTRACK_PLACE_APPEND = 1;

// Header, name and group name; when `deep`, the events, the envelope list and
// the type settings; then the metadata when the track has items.
HRESULT Track_PersistRecord(const QZTRACK* track, IStream* stream, uint32_t placement, BOOL deep);
// Reads a track record. With `existing` (undo) the track at `index` of that
// list is updated in place; without it a new track joins the project at the
// index (or at the end, per the stored placement word). `version` (may be
// null) gets the stored header size. Nothing changes on failure; *track (may
// be null) names the track read.
HRESULT Track_LoadRecord(IStream* stream, BOOL deep, QZPROJECT* project, DWORD* version, int index,
                         tQZLIST* existing, QZTRACK** track = nullptr);

// The video settings form; `track` gives the automation values.
HRESULT VideoTrack_PersistSettings(const QZVIDEOTRACKSETTINGS* settings, IStream* stream, BOOL deep,
                                   const QZTRACK* track);
// Reads any stored video settings form; on failure the settings are unchanged.
HRESULT VideoTrack_LoadSettings(IStream* stream, BOOL deep, QZVIDEOTRACKSETTINGS* settings, QZTRACK* track);
// Reads any stored audio settings form; with `track` the values also go to
// its automation and the control surfaces hear of them. The settings are
// unchanged when the record cannot be read.
HRESULT AudioTrack_LoadSettings(IStream* stream, BOOL deep, QZAUDIOTRACKSETTINGS* settings, QZTRACK* track);
// The same, also handing back the record's automation values (without a
// track, nothing else keeps them).
struct TrackAutomationLevels;
HRESULT AudioTrack_LoadSettingsAndLevels(IStream* stream, BOOL deep, QZAUDIOTRACKSETTINGS* settings, QZTRACK* track,
                                         TrackAutomationLevels* levels);

// Tells the control surfaces of the three parameter changes a settings read makes.
void Track_ReportLoadedAudioSettings(QZTRACK* track);

// One track-motion record (36-byte header, three keyframe lists); the motion
// subsystem reads and writes records that hold motion (E_NOTIMPL without it).
HRESULT TrackMotionData_Persist(const void* block, IStream* stream);
// Null in *block when the stored record holds no motion.
HRESULT TrackMotionData_Load(IStream* stream, void** block, QZTRACK* track = nullptr);

// Automation values of a track: through its automation interface when it
// has one, else from its settings and own values.
float Track_GetAutomationValue(const QZTRACK* track, int32_t type, int32_t index);
void Track_StoreAutomationValue(QZTRACK* track, int32_t type, int32_t index, float value);
void Track_GetAutomationModes(const QZTRACK* track, int32_t* state, int32_t* writeMode, int32_t* adjustment);
void Track_SetAutomationModes(QZTRACK* track, int32_t state, int32_t writeMode, int32_t adjustment);
