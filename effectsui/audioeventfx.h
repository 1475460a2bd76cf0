// Audio event FX graphs as the project model copies them.
#pragma once

#include <windows.h>

struct QZEVENT;

// Copies the audio FX of one event to another (an event split in two).
HRESULT AudioEventFx_Copy(QZEVENT* destination, const QZEVENT* source);
