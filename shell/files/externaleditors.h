// Editing a media file in the external audio or image editor named in the
// preferences: the program lets go of its media files and starts the editor.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/edit/openers/eventopeners.h"

// The audio editor's command line: the editor and the file quoted, a
// "/Region:start,length,channels" part when a region is given (length at
// least 0 and not both length and start 0), and " /Direct" when asked.
// S_OK, or E_INVALIDARG when it does not fit `size` characters.
HRESULT AudioEditor_BuildCommandLine(const wchar_t* editor, const wchar_t* file, int64_t start, int64_t length,
                                     uint32_t channels, BOOL direct, wchar_t* line, int size);
// Opens the region of `path` in the audio editor; TRUE when it was started.
BOOL AudioEditor_OpenRegion(const wchar_t* path, int64_t start, int64_t length, uint32_t channels, BOOL direct);
// Opens `path` in the image editor; TRUE when it was started.
BOOL ImageEditor_Open(const wchar_t* path);

// The editor kinds whose direct mode is offered ("/Direct"): 0, 2 and
// negative kinds have none.
BOOL AudioEditor_KindSupportsDirect(int32_t kind);

// The editors the timeline's Open in Audio Editor and Open in Image Editor
// use (static; start-up installs it).
ITrackViewExternalEditors* ExternalEditors_ForTimeline();
