// The program's built-in images of the skin elements that a skins file may
// replace: fader and scrub thumbs, the fader silk, the level meters, the pan
// backgrounds, the thumb and fader strips and the track icons, and the glyph
// strips of skins/builtinglyphs.h. They are drawn into 32-bit DIB sections
// from the element's built-in resource id.
#pragma once

#include <windows.h>

// The built-in image of a resource id, or null when the id has none. The
// caller owns the bitmap (DeleteObject).
HBITMAP SkinBuiltIn_Create(int resource, int* width, int* height);
// Whether the resource id has a built-in image.
BOOL SkinBuiltIn_Has(int resource);
