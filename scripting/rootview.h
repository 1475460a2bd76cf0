// What the root object (Tavro) offers of the main timeline and the frame:
// the edit cursor (and scrolling to it), the time selection (and zooming to
// it), the visible range (and scrolling a range into it), loop playback and
// its region, the bypass of all audio effects, the
// transport's commands, posting any menu command to the frame (by id, or by
// its name in a key-binding context), conversions between times and frames
// at the project's frame rate, and time texts in the ruler's formats. The
// timeline's operations need the main timeline and posted commands the
// frame: E_UNEXPECTED without.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <cstdint>

#include "scripting/objectbase.h"

// The members' dispatch ids: after the root's own.
constexpr DISPID kRootViewFirstId = kFirstMemberId + 1000;

// The members as the root lists them.
const ScriptMember* ScriptRootView_Members(int* count);
// One call of a member of the table; DISP_E_MEMBERNOTFOUND for other ids.
HRESULT ScriptRootView_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result);

// The ruler's format code of a script's time format code (1 to 17), -1 for
// other codes; and back, 0 for a ruler format scripts have no code for.
int32_t ScriptTimeFormat_RulerCode(LONG scriptCode);
LONG ScriptTimeFormat_ScriptCode(int32_t rulerCode);

// Whether the main timeline plays (false without one).
bool ScriptRootView_TimelinePlaying();
// Stops the main timeline's playback as its Stop command does.
void ScriptRootView_StopTimeline();
// The menu command posted to the frame: E_UNEXPECTED without one.
HRESULT ScriptRootView_PostCommand(UINT command);
