// Copies of media records under a name of their own: the record is written
// out and read back as a new record, so the copy shares nothing with the
// original (its reader, settings and streams are its own). Only generated
// media can be copied this way; a generated medium's copy takes the next
// media number, which makes its path unique.
#pragma once

#include <windows.h>

struct QZMEDIA;

// *copy gets the new record; with `registerGlobal` it is listed in the
// program-wide media list (no use taken), otherwise the caller owns it.
// E_INVALIDARG for media that are not generated media.
HRESULT Media_Copy(QZMEDIA** copy, QZMEDIA* media, BOOL registerGlobal);
// An unlisted record read back from the medium's written form under the same
// path and id: what the event clipboard carries of a generated medium, so
// that later changes to the original do not reach the clip.
HRESULT Media_Snapshot(QZMEDIA** copy, QZMEDIA* media);
