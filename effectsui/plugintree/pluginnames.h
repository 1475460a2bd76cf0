// How plug-in names are shown: the maker word in front of our own plug-ins'
// names is left out, names too long for their place end in "...", and the
// legacy plug-ins carry a prefix that sorts them last. Also the name lookups
// in the audio plug-in list and the DirectX video plug-in table.
#pragma once

#include <windows.h>

#include <cstdint>

// The maker word: names starting with exactly these four characters lose
// them and the spaces after them.
inline constexpr wchar_t kPlugInMakerWord[] = L"Ulvo";
constexpr int kPlugInMakerWordChars = 4;

enum : UINT {
  IDS_PLUGIN_LEGACY_PREFIX = 17651,  // "(Legacy)"
  IDS_PLUGIN_NOT_REGISTERED = 16882, // "(Not registered)"
};

// 0 when the maker word was removed (rest points past it and its spaces),
// 1 when the name is unchanged (rest is the name).
int PlugInName_StripMaker(const wchar_t* name, const wchar_t** rest);
// Copies the text into a buffer of `size` characters; too long a text keeps
// size - 4 characters and gets "..." (buffers under 5 characters just cut).
// 1 when it was shortened.
int PlugInName_CopyEllipsis(const wchar_t* source, wchar_t* destination, int size);
// The display name: the maker word removed, then shortened to the buffer.
void PlugInName_GetDisplayName(const wchar_t* name, wchar_t* destination, int size);
// 1 when the text starts with the legacy prefix: the pointer then moves past
// it and the white space after it.
int PlugInName_SkipLegacyPrefix(const wchar_t** text);
// The legacy prefix text ("(Legacy)") without its space.
const wchar_t* PlugInName_LegacyPrefix();

// The name of a graph's plug-in at an index in display form; empty when none.
class CQzAudioGraph;
void FxChain_PlugInDisplayName(CQzAudioGraph* graph, int index, wchar_t* out, int size);

// The audio plug-in's name as the kernel keeps it (maker word included):
// 1 when the class is registered, 0 otherwise.
int PlugInTree_GetNodeName(wchar_t* destination, const CLSID& id, int size);
// The DirectX video plug-in of the class's name, and the class of a name
// (compared exactly): 1 when found.
int VideoDxList_GetName(wchar_t* destination, const CLSID& id, int size);
int VideoDxList_FindClassIdByName(const wchar_t* name, CLSID* id);
