// The host factory the audio graph asks for host services on behalf of a
// plug-in (the tempo host among them). The program registers one at start-up.
#pragma once

#include <ole2.h>

// Keeps a reference to the factory (null clears it). S_OK.
HRESULT QzGraph_SetFxHostFactory(IUnknown* factory);
// The registered factory with a reference added, or null.
IUnknown* QzGraph_GetFxHostFactory();
