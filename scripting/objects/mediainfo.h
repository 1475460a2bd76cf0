// The members of Tavro.Media that read what a media record says about
// itself: its display name, its pseudo kind (what a META path makes: 1 a
// generated medium, 2 an image sequence, 3 a sub-clip, 0 a plain file), its
// flag word, the uses beyond its first (-1 for a record nothing uses), a sub-clip's source media and the
// span of it that it plays, and the time-code format of its own time code
// (read, and set straight into the record as the media properties dialog's
// format: the time code in the file gives again), and two items its reader
// answers: the file's bytes per second and where a stream's data starts in
// the file; and its UMID, as hex text.
#pragma once

#include <windows.h>

#include "scripting/objectbase.h"

// Their ids follow those of the streams.
constexpr DISPID kScriptMediaInfoFirstId = kFirstMemberId + 300;

const ScriptMember* ScriptMediaInfo_Members(int* count);
bool ScriptMediaInfo_Owns(DISPID id);
struct QZMEDIA;
// The member's read (or the time-code format's set) on the found media.
HRESULT ScriptMediaInfo_Call(DISPID id, QZMEDIA* media, WORD flags, const ScriptArgs& args, VARIANT* result);
