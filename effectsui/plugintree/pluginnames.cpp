/*
 * Turns stored plug-in names into the shown ones and finds names by class id, or a class id by
 * name. A shown name first loses the maker word and is then shortened, so the shortening measures
 * the text that is really displayed. The lookups by id copy the stored name as it is, cut without
 * dots when the buffer is small.
 */
#include "effectsui/plugintree/pluginnames.h"

#include <cwchar>
#include <cwctype>

#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/plugintree/pluginlists.h"
#include "kernel/audio/qzaudiofx.h"
#include "model/mixer/trackfx.h"
#include "plumeengine/videopluginlist.h"

int PlugInName_StripMaker(const wchar_t* name, const wchar_t** rest) {
  if (rest) *rest = name;
  // The name must be longer than the four characters, so one that is just the maker word stays
  // whole. "Ulvo Chorus" gives "Chorus".
  if (!name || wcslen(name) <= static_cast<size_t>(kPlugInMakerWordChars) ||
      wcsncmp(name, kPlugInMakerWord, kPlugInMakerWordChars) != 0)
    return 1;
  const wchar_t* p = name + kPlugInMakerWordChars;
  while (*p == L' ') ++p;
  if (rest) *rest = p;
  return 0;
}

int PlugInName_CopyEllipsis(const wchar_t* source, wchar_t* destination, int size) {
  if (!destination || size <= 0) return 0;
  destination[0] = 0;
  if (!source) return 0;
  const size_t length = wcslen(source);
  // With a size of 8, a text of 7 characters fits whole; one of 8 keeps 4 characters, then the
  // dots and the terminator. A buffer under 5 cuts the text and still returns 0.
  if (length < static_cast<size_t>(size) || size < 5) {
    const size_t keep = length < static_cast<size_t>(size - 1) ? length : static_cast<size_t>(size - 1);
    wmemcpy(destination, source, keep);
    destination[keep] = 0;
    return 0;
  }
  wmemcpy(destination, source, static_cast<size_t>(size - 4));
  wcscpy(destination + size - 4, L"...");
  return 1;
}

void PlugInName_GetDisplayName(const wchar_t* name, wchar_t* destination, int size) {
  const wchar_t* rest = name;
  PlugInName_StripMaker(name, &rest);
  PlugInName_CopyEllipsis(rest, destination, size);
}

const wchar_t* PlugInName_LegacyPrefix() { return FxText(IDS_PLUGIN_LEGACY_PREFIX, L"(Legacy)"); }

int PlugInName_SkipLegacyPrefix(const wchar_t** text) {
  if (!text || !*text) return 0;
  const wchar_t* prefix = PlugInName_LegacyPrefix();
  const size_t n = wcslen(prefix);
  // An empty prefix would match any text, so it counts as no match.
  if (!n || wcsncmp(*text, prefix, n) != 0) return 0;
  const wchar_t* p = *text + n;
  while (*p && iswspace(*p)) ++p;
  *text = p;
  return 1;
}

int PlugInTree_GetNodeName(wchar_t* destination, const CLSID& id, int size) {
  const AudioPlugInRecord* record = AudioPlugInList_Find(id);
  if (!record) return 0;
  if (destination && size > 0) lstrcpynW(destination, record->name, size);
  return 1;
}

int VideoDxList_GetName(wchar_t* destination, const CLSID& id, int size) {
  const VideoPlugInList* list = VideoPlugInList_Get();
  for (int i = 0; list && i < list->Count(); ++i) {
    // Entries without a filter record are passed over.
    const QZVIDEOFILTERRECORD* filter = list->At(i) ? list->At(i)->Filter() : nullptr;
    if (!filter || !IsEqualCLSID(filter->clsid, id)) continue;
    if (destination && size > 0) lstrcpynW(destination, filter->name, size);
    return 1;
  }
  return 0;
}

int VideoDxList_FindClassIdByName(const wchar_t* name, CLSID* id) {
  const VideoPlugInList* list = VideoPlugInList_Get();
  for (int i = 0; name && list && i < list->Count(); ++i) {
    const QZVIDEOFILTERRECORD* filter = list->At(i) ? list->At(i)->Filter() : nullptr;
    if (!filter || wcscmp(filter->name, name) != 0) continue;
    if (id) *id = filter->clsid;
    return 1;
  }
  return 0;
}

void FxChain_PlugInDisplayName(CQzAudioGraph* graph, int index, wchar_t* out, int size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  IQzAudioFilter* plugin = nullptr;
  if (!graph || FAILED(Graph_GetPlugIn(graph, &plugin, index)) || !plugin) return;
  CLSID id{};
  plugin->GetClassId(&id);
  // Asks the kernel directly, so a position filter, which AudioPlugInList_Find hides, still shows
  // its name.
  const QZPLUGINNODE* node = QzPlugIn_FindNode(id);
  PlugInName_GetDisplayName(node ? node->name : FxText(IDS_PLUGIN_NOT_REGISTERED, L"(Not registered)"), out, size);
  plugin->Release();
}
