// The project object's members for the active video context's pixel format
// and its preview: the preview's frame rate, size, pixel aspect and field
// order as the preview shows them, the preview quality (the context's own,
// kind 1, or the preview window's, kind 2) and the preview window's size.
#pragma once

#include <windows.h>

#include "scripting/objectbase.h"

// Their ids follow the project object's own.
constexpr DISPID kScriptProjectPreviewFirstId = kFirstMemberId + 100;

// Pixel formats a script names by 0 and 1.
constexpr LONG kScriptPixelFormat8Bit = 0, kScriptPixelFormatFloat = 1;
// Preview quality kinds.
constexpr LONG kScriptPreviewQualityContext = 1, kScriptPreviewQualityWindow = 2;

const ScriptMember* ScriptProjectPreview_Members(int* count);
bool ScriptProjectPreview_Owns(DISPID id);
// `changed` is set when the project was changed (the caller then reports it).
HRESULT ScriptProjectPreview_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed);
