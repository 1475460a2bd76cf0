// The root object's two faces for the managed script host and domain
// manager, which bind by slot order: ITavroCOM (115 slots) and
// IFileUtilities (8 slots). QueryInterface on the root (the object scripts
// see as "Tavro") with either identifier hands out the face; either face
// answers both, and IUnknown with the root's own identity.
//
//   ITavroCOM       {E5825948-DD23-4B7C-984A-FD88389A0269}
//   IFileUtilities  {32B629AF-50D2-4C4E-B159-D4BB55B780DF}
//
// Every slot hands its call on to the root's member that does the work;
// slots 17-28 (but the two index checks of 22 and 23), 33, 34, 36, 37, 48,
// 51, 60, 61, 63, 67-69, 73-80, 89, 99, 101-104, 106 and 111-114 have no such
// member here and answer E_NOTIMPL. Yes/no outs and flags are 32-bit (1 or 0);
// times are signed 64-bit counts of 100 ns.
#pragma once

#include <windows.h>

#include "scripting/slotface.h"

inline constexpr GUID kIidTavroCom = {0xE5825948, 0xDD23, 0x4B7C, {0x98, 0x4A, 0xFD, 0x88, 0x38, 0x9A, 0x02, 0x69}};
inline constexpr GUID kIidFileUtilities = {
    0x32B629AF, 0x50D2, 0x4C4E, {0xB1, 0x59, 0xD4, 0xBB, 0x55, 0xB7, 0x80, 0xDF}};
constexpr int kTavroComSlots = 115;
constexpr int kFileUtilitiesSlots = 8;

const ScriptSlot* ScriptRootSlots_TavroCom();
const ScriptSlot* ScriptRootSlots_FileUtilities();
