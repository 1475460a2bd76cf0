// The media records of a project file, one chunk per record. The record's
// payload is written and read by these two calls alone, so the media
// record's own stream form replaces them in one place.
#pragma once

#include <windows.h>
#include <objidl.h>

struct QZMEDIA;
struct MediaList;

// Writes the record: its id, flags, path and streams.
HRESULT ProjectFileMedia_Write(const QZMEDIA* media, IStream* stream);
// Reads one record into the list: the record of the path when the list holds
// it, else a new one; it takes the stored id. QZ_S_MEDIANOTFOUND (0x0004E003)
// when the file is missing: the record is then marked offline.
HRESULT ProjectFileMedia_Read(IStream* stream, MediaList* list, QZMEDIA** media);
