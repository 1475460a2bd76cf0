// The Plume row of the plug-in API table: the plug-in manager's own plug-ins
// (OpenFX plug-ins among them), named "{Plume:identifier}" and told apart by
// their context's kind, made into CVideoPluginInstancePlume, their records
// known by their GUID; they may take over old filters' records.
#include <cwchar>
#include <new>

#include "plumeengine/plumeplugin.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videopluginapis.h"
#include "plumeengine/videoplugininstancefactory.h"
#include "plumeengine/videopluginlist.h"

namespace {

constexpr int kPrefixChars = static_cast<int>(sizeof(kPlumeIdPrefix) / sizeof(wchar_t)) - 1;
// Pixel depths past 8 bits a channel: the plug-in takes floating-point pixels.
constexpr uint32_t kFloatDepths = kPlumeDepthFloatBGR | kPlumeDepthDoubleBGR | kPlumeDepthFloat | kPlumeDepthDouble;

int VideoPluginApiPlumeClassCount(const VideoPlugInSources& sources) { return sources.catalog ? sources.catalog->Count() : 0; }

VideoPlugInDescriptor* VideoPluginApiPlumeNewDescriptor(const VideoPlugInSources& sources, int index) {
  CPlumePlugIn* plugin = sources.catalog->At(index);
  return plugin ? new (std::nothrow) VideoPlugInDescriptor(plugin, sources.catalog) : nullptr;
}

int32_t VideoPluginApiPlumeKind(const VideoPlugInDescriptor& d) {
  return d.Catalog() ? VideoPlugIn_KindOfContext(d.Catalog()->Context(d.PlumePlugIn())) : kVideoPlugInKindNone;
}

HRESULT VideoPluginApiPlumeIdString(const VideoPlugInDescriptor& d, wchar_t* buffer, int size) {
  wchar_t text[kVideoPlugInIdChars + 16] = {};
  const wchar_t* identifier = d.Catalog() ? d.Catalog()->Identifier(d.PlumePlugIn()) : nullptr;
  _snwprintf(text, kVideoPlugInIdChars + 15, L"%ls%ls}", kPlumeIdPrefix, identifier ? identifier : L"");
  return VideoPlugInApi_CopyId(buffer, size, text);
}

const wchar_t* VideoPluginApiPlumeDisplayName(const VideoPlugInDescriptor& d) {
  const wchar_t* name = d.PlumePlugIn()->GetName();
  return name ? name : L"";
}

uint32_t VideoPluginApiPlumeClassFlags(const VideoPlugInDescriptor& d) {
  const CPlumePlugIn& plugin = *d.PlumePlugIn();
  uint32_t flags = 0;
  if (plugin.render_thread_safety != kPlumeRenderInstanceSafe && plugin.render_thread_safety != kPlumeRenderFullySafe)
    flags |= kVideoPlugInClassSerialRender;
  if (plugin.supported_pixel_depths & kFloatDepths) flags |= kVideoPlugInClassFloatPixels;
  return flags;
}

bool TakesOver(const VideoPlugInDescriptor& d, REFGUID guid) {
  return d.Catalog() && d.Catalog()->DeclaresUpliftGuid(d.PlumePlugIn(), guid);
}

// The text between the prefix and the last character is the identifier
// (case counts); the first plug-in with it and the kind answers.
const VideoPlugInDescriptor* VideoPluginApiPlumeFindById(const VideoPlugInList& list, const wchar_t* id, int32_t kind) {
  const size_t length = std::wcslen(id);
  if (length <= static_cast<size_t>(kPrefixChars) + 1) return nullptr;
  const size_t chars = length - kPrefixChars - 1;
  const wchar_t* wanted = id + kPrefixChars;
  for (int i = 0; i < list.Count(); ++i) {
    const VideoPlugInDescriptor* d = list.At(i);
    if (!d->PlumePlugIn() || !d->Catalog()) continue;
    const wchar_t* identifier = d->Catalog()->Identifier(d->PlumePlugIn());
    if (identifier && std::wcslen(identifier) == chars && std::wcsncmp(identifier, wanted, chars) == 0 &&
        d->GetKind() == kind)
      return d;
  }
  return nullptr;
}

bool ClaimsRecord(uint32_t size, REFGUID guid) {
  return size == kPlumeInstanceRecordSize && IsEqualGUID(guid, kPlumeInstanceRecordGuid);
}

}  // namespace

const VideoPlugInApi kVideoPlugInApiPlume = {
    L"Plume",
    kVideoPlugInApiTakesOverRecords | kVideoPlugInApiOwnInterface,
    kPlumeIdPrefix,
    &VideoPluginApiPlumeClassCount,
    &VideoPluginApiPlumeNewDescriptor,
    &VideoPluginApiPlumeKind,
    &VideoPluginApiPlumeIdString,
    &VideoPluginApiPlumeDisplayName,
    &VideoPluginApiPlumeClassFlags,
    nullptr,  // no CLSIDs
    &TakesOver,
    &VideoPluginApiPlumeFindById,
    &VideoPluginInstance_CreatePlume,
    &ClaimsRecord,
    &VideoPluginInstance_ReadPlume,
    &VideoPluginInstance_ReadUplift,
};
