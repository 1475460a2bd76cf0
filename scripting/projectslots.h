// The project object's face for the managed side, which binds by slot order:
// IProjectCOM (85 slots), handed out by QueryInterface on the project object
// (Tavro.Project) and by the root's slot 90.
//
//   IProjectCOM  {4CA2FC85-CB45-4879-96F5-CD638C9B5636}
//
// Every slot hands its call on to the project object's member that does the
// work; slots 26-36 (pixel format, preview format, quality and size), 49-54
// (the LFE filter), 67-70 (track groups), 73 (the bus mapping dialog) and
// 74, 75 (metadata items) have no such member here and answer E_NOTIMPL.
// Flags are 32-bit (1 or 0), times signed 64-bit counts of 100 ns.
#pragma once

#include <windows.h>

#include "scripting/slotface.h"

inline constexpr GUID kIidProjectCom = {0x4CA2FC85, 0xCB45, 0x4879, {0x96, 0xF5, 0xCD, 0x63, 0x8C, 0x9B, 0x56, 0x36}};
constexpr int kProjectComSlots = 85;

const ScriptSlot* ScriptProjectSlots_Table();
