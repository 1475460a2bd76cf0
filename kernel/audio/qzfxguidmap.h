// Class-id mappings of audio plug-ins: the original class id of an effect and
// the id of its video-editor build, and the class ids under which a VST
// plug-in is known to the audio graph. Chains loaded from older files name
// plug-ins by any of these ids; the mappings let the program find them again.
#pragma once

#include <ole2.h>

// Registers a pair (original id, video-editor id); replaces a pair with the same original id.
HRESULT QzGraph_RegisterFxGUIDPair(const GUID& original, const GUID& video);
// Registers a VST mapping: an id the VST plug-in was stored under and the id it is loaded as.
HRESULT QzGraph_RegisterVstMapping(const GUID& stored, const GUID& loaded);
// Forgets every pair and mapping.
void QzGraph_ClearFxGUIDMappings();

// Each rewrites the id in place and answers S_OK when it has a mapping for it,
// S_FALSE (id unchanged) when not, E_POINTER for null.
HRESULT QzGraph_MapFxGUID_OriginalToTavroVideo(GUID* id);
HRESULT QzGraph_MapFxGUID_TavroVideoToOriginal(GUID* id);
HRESULT QzGraph_MapFxGUID_FindVstMapping(GUID* id);
