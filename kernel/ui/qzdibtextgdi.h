// The engine's text service (kernel/dib/qzdibtext.h) over GDI: the program's
// UI fonts selected into a memory device context compatible with the screen.
#pragma once

#include "kernel/dib/qzdibtext.h"

// The GDI implementation (static; start-up installs it).
IQzDibText* QzDibText_Gdi();
