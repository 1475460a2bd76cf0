// Metadata items of tracks and events as scripts keep them: a text under a
// GUID key (its data the text's UTF-16 characters, no terminator). The
// project file keeps them with their owner.
#pragma once

#include <windows.h>

#include <string>

#include "scripting/objectbase.h"

struct GenericMetadataContainer;

// The key of argument `index`, a GUID text ("{...}"); E_INVALIDARG for any other text.
HRESULT ScriptMetadata_Key(const ScriptArgs& args, UINT index, GUID* key);
// The item's text; S_FALSE and nothing when the owner has no item of the key.
HRESULT ScriptMetadata_Read(const GenericMetadataContainer* container, const GUID& key, VARIANT* result);
// The text as the key's item; an empty text removes the item.
HRESULT ScriptMetadata_Write(GenericMetadataContainer* container, const GUID& key, const std::wstring& text);
