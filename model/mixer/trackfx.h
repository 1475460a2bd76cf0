// An audio track's FX chain: the chain object, its graph and the plug-ins in it.
#pragma once

#include <ole2.h>
#include <cstdint>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/vocabulary/results.h"

struct QZPROJECT;
struct QZTRACK;
struct QZAUDIOTRACKSETTINGS;

constexpr int QZTRACK_MAX_AUDIO_FX = 32;
constexpr int QZUNDO_OP_AUDIO_FX_CHAIN = 1095;

// The chain object of an audio track, or null.
CQzMixerTrackGraph* Track_GetFxChainObject(const QZTRACK* track);

// Chain access.
int Track_GetFxChainPluginCount(const QZTRACK* track);
// Binds a graph to the track's chain object (creating it), or with null releases the chain object.
HRESULT Track_SetAudioFxGraph(QZTRACK* track, CQzAudioGraph* graph);
// The chain's graph (referenced), created empty when missing; null for a track that is not audio.
CQzAudioGraph* Track_GetAudioFxChain(QZTRACK* track);
// The plug-in at a position (referenced); position filters are skipped.
HRESULT Track_GetFxPlugin(QZTRACK* track, int position, IQzAudioFilter** plugin);
HRESULT Track_SetFxPluginBypass(QZTRACK* track, int position, BOOL bypass);

// Queries.
int Track_GetAudioFxCount(const QZTRACK* track);
BOOL Track_HasAudioFxChain(const QZTRACK* track);
BOOL Track_HasAudioFx(const QZTRACK* track);
BOOL Track_CanAddAudioFx(const QZTRACK* track);
HRESULT Track_GetAudioFx(QZTRACK* track, IQzAudioFilter** plugin, int n);
HRESULT Graph_GetPlugIn(CQzAudioGraph* graph, IQzAudioFilter** plugin, int n);
HRESULT Track_QueryAudioFx(QZTRACK* track, int n, REFIID iid, void** out);
HRESULT Track_GetAudioFxParam(QZTRACK* track, int n, DWORD index, float* value);
HRESULT Track_SetAudioFxParam(QZTRACK* track, int n, DWORD index, float value);
HRESULT Track_GetAudioFxClassId(QZTRACK* track, int n, CLSID* id);
BOOL Track_HasBypassedAudioFx(QZTRACK* track);
HRESULT Track_SetAudioFxBypass(QZTRACK* track, int n, BOOL on);

// Edits.
HRESULT Track_AddAudioFxByClassId(QZPROJECT* project, QZTRACK* track, const CLSID& id, BOOL undo, BOOL report);
struct AudioFxRemoveArgs {
  QZPROJECT* project;
  QZTRACK* track;
  int n;
  BOOL undo;
};
HRESULT Track_RemoveAudioFx(const AudioFxRemoveArgs* args);
HRESULT FxChain_CommitChange(void* reported, QZAUDIOTRACKSETTINGS* settings, BOOL report);
HRESULT Track_CommitAudioFxChain(QZTRACK* track);
HRESULT Track_RebuildAudioGraph(QZPROJECT* project, QZTRACK* track);
HRESULT Track_GetAudioFxChainState(QZTRACK* track);
uint32_t Track_UpdateArmedFxWord(QZTRACK* track);
void Track_SetEngineIndicators(QZTRACK* track, int32_t bit0, int32_t bit1);

// One plug-in's state for the undo buffer: active word, second word, class id, state.
HRESULT AudioFx_SaveState(IQzAudioFilter* plugin, IStream* stream);
HRESULT AudioFx_LoadState(IQzAudioFilter* plugin, IStream* stream);

// A plug-in read from an older project file.
struct AudioFxLegacyRecord {
  uint32_t flags;  // bit 1 bypassed
  uint32_t word;
  IQzAudioFilter* filter;
  CLSID id;
};
struct AudioFxLegacyReadArgs {
  IStream* stream;
  uint32_t word;
  AudioFxLegacyRecord* record;
  wchar_t* name;
  int nameLength;
};
HRESULT AudioFx_ReadLegacyRecord(const AudioFxLegacyReadArgs* args);
HRESULT Track_AddLegacyAudioFx(QZTRACK* track, AudioFxLegacyRecord* record);
HRESULT Track_LoadLegacyAudioFx(QZTRACK* track, void* ignored, IStream* stream, uint32_t word);
