// Generated media made for a project: a new pseudo medium of a generator
// plug-in, of a given length, in the project's media list; and the private
// face of a generated medium's stream.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"

struct QZPROJECT;
struct QZMEDIA;

// Under the project's modify lock: a generated medium of the generator (its
// class id in braces) at the preset (-1 the default) with a new media number,
// in the project's media list, `length` long on every stream, flagged changed
// for the views. E_UNEXPECTED without a media list; E_INVALIDARG for an id
// that does not fit a path.
HRESULT Project_CreateGeneratedMedia(QZPROJECT* project, const wchar_t* generatorId, int64_t length, QZMEDIA** media,
                                     int32_t preset);
// Generated media opened from now on draw at the project's frame size, rate
// and pixel aspect ratio, so that their picture fills its frame as it stands.
void GeneratedMedia_UseProjectFormat(QZPROJECT* project);
// The first stream's private generator face, with a reference.
HRESULT GeneratedMedia_GetPrivate(QZMEDIA* media, IQzVideoGeneratorPrivate** out);
