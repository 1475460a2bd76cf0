// The root object's (Tavro's) snapshot of the video preview:
// `SaveSnapshot(path, format, time)` moves the main timeline's cursor to the
// time (-1: where it is), shows that frame on the preview and saves it as a
// PNG (format 1) or JPEG (2; any other: the preview's own choice) at the
// path, or copies it to the clipboard for an empty path. The call waits for
// the preview's answer and gives its status: 4 done, 5 cancelled (Esc while
// waiting), 6 failed (also when there is no preview to show the frame), 7
// the program is quitting, -1 no answer in time. The picture is the one the
// preview's own snapshot commands make (the frame at full size, its width
// following the pixel aspect when the preview's option says so); it does not
// join the project media.
#pragma once

#include <windows.h>

#include <cstdint>

#include "scripting/objectbase.h"

// The members' dispatch ids: after those of the frame.
constexpr DISPID kRootSnapshotFirstId = kFirstMemberId + 3300;

// The status codes of a snapshot.
constexpr LONG kSnapshotDone = 4;
constexpr LONG kSnapshotCancelled = 5;
constexpr LONG kSnapshotFailed = 6;
constexpr LONG kSnapshotQuitting = 7;
constexpr LONG kSnapshotNoAnswer = -1;
// The formats a script names.
constexpr LONG kSnapshotFormatPng = 1;
constexpr LONG kSnapshotFormatJpeg = 2;

const ScriptMember* ScriptRootSnapshot_Members(int* count);
bool ScriptRootSnapshot_Owns(DISPID id);
// SaveSnapshot: the status as the result; E_UNEXPECTED without the main
// timeline, E_INVALIDARG for a path of MAX_PATH characters or more or a
// negative time other than -1.
HRESULT ScriptRootSnapshot_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result);
// The snapshot itself; `status` must be given (E_FAIL without it).
HRESULT ScriptSnapshot_Save(const wchar_t* path, LONG format, int64_t time, LONG* status);
