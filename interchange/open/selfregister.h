// Whether an executable registers itself (a COM server exporting
// DllRegisterServer), read from its export table without loading it.
#pragma once

#include <windows.h>

// S_OK when the image at the path exports DllRegisterServer, E_NOTIMPL for an
// image without it, a failure for a file that is no readable image.
HRESULT QzSelfRegister_IsSupported(const wchar_t* path);
