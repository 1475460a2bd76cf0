// What a reader of the MPEG library may answer to damaged input: success
// or one of the library's own statuses, never another error.
#pragma once

#include <windows.h>

#include "disc/mpeg/mpegstatus.h"

inline bool IsMpegLibraryStatus(HRESULT hr) {
  return hr == S_OK || hr == MPEG_E_END_OF_DATA || hr == MPEG_E_BAD_SYNTAX || hr == MPEG_E_NOT_FOUND;
}
