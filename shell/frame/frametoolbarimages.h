// The toolbar images the frame loads: the skin bitmap set's main button
// strip ("MainButtonGlyphs" with the other and script button glyphs
// appended) in its normal, hot and disabled lists. They are attached to
// every toolbar the program makes, give the menus their command images, and
// fix the button tables' strip-coded image indices once they are loaded.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "shell/app/commandimages.h"

// After the skin bitmap set is loaded (frame creation, colour and skin
// changes): takes the main button lists as the toolbar image set, shares them
// with every toolbar made from now on and with the toolbars shown, and fixes
// the button tables' strip bases (strip 3 the script editor glyphs, strip 5
// the script command glyphs appended after them). Without the strip the set
// is empty and buttons keep the standard image size.
void FrameToolbarImages_Load(HWND frame);
// Before the skin bitmap set is freed: no toolbar keeps the lists.
void FrameToolbarImages_Release();
