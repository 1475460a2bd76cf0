// The frame renderer's shader support provider: what a track shader asks
// for before it averages a shrunk layer over each pixel's footprint. The
// support object it hands out is the provider itself (the integrated
// texels read the layer's pixels directly and need no table of their own);
// a shader that gets none samples bilinearly.
#pragma once

#include <windows.h>
#include <unknwn.h>

// A new provider with one reference (answers IID_IQzShaderSupportProvider).
HRESULT ShaderSupport_Create(IUnknown** out);
