// The members of Tavro.Track for a track's mix and compositing: mute, level
// and pan (audio tracks; written at the transport's position as the mixer
// writes them), phase, the record arm, the automation modes, and for video
// tracks the composite level, the motion-blur bypass, the compositing mode
// (own or parent) and the compositing hierarchy.
#pragma once

#include <windows.h>

#include "scripting/objectbase.h"

struct QZTRACK;

// Their ids follow the track object's own.
constexpr DISPID kScriptTrackMixingFirstId = kFirstMemberId + 100;

const ScriptMember* ScriptTrackMixing_Members(int* count);
bool ScriptTrackMixing_Owns(DISPID id);
// A read or change of the track (argument 0 is its id). `changed` is set
// when the track was changed (the caller then reports the change).
HRESULT ScriptTrackMixing_Call(QZTRACK* track, DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result,
                               bool* changed);

// Script codes of the compositing mode and the internal codes they stand
// for (0 when the code names none); codes 7 to 16 are compositor plug-ins.
int32_t ScriptCompositing_InternalMode(LONG code, GUID* compositor);
LONG ScriptCompositing_ScriptCode(int32_t mode, const GUID& compositor);
