#include "scripting/objects/mediainfo.h"

#include <iterator>

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "media/medialist.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"
#include "media/readers/metamediapath.h"
#include "model/core/project.h"
#include "scripting/paths.h"
#include "scripting/rootview.h"

namespace {

enum : DISPID {
  kInfoDisplayName = kScriptMediaInfoFirstId,
  kInfoPseudoKind,
  kInfoFlags,
  kInfoExtraUseCount,
  kInfoSourceMedia,
  kInfoSourceStart,
  kInfoSourceLength,
  kInfoSourceReversed,
  kInfoTimeCodeFormat,
  kInfoFileBytesPerSecond,
  kInfoStreamDataOffset,
  kInfoUmid,
};

constexpr ScriptMember kMediaInfoMembers[] = {
    {L"DisplayName", kInfoDisplayName},     {L"PseudoKind", kInfoPseudoKind},     {L"Flags", kInfoFlags},
    {L"ExtraUseCount", kInfoExtraUseCount}, {L"SourceMedia", kInfoSourceMedia},   {L"SourceStart", kInfoSourceStart},
    {L"SourceLength", kInfoSourceLength},   {L"SourceReversed", kInfoSourceReversed},
    {L"TimeCodeFormat", kInfoTimeCodeFormat}, {L"FileBytesPerSecond", kInfoFileBytesPerSecond},
    {L"StreamDataOffset", kInfoStreamDataOffset}, {L"Umid", kInfoUmid},
};

// The bytes of each kind of UMID.
constexpr int kUmidBasicBytes = 32, kUmidExtendedBytes = 64;
// The display name's room, as the media pool's name column takes it.
constexpr int kInfoDisplayNameChars = 260;

LONG PseudoKind(const QZMEDIA* media) {
  MetaMediaDescriptor descriptor;
  if (!IsMetaMediaPath(media->path) || FAILED(MetaMediaPath_Parse(media->path, &descriptor))) return kMetaMediaNone;
  return descriptor.kind;
}

// A sub-clip's source and span; E_UNEXPECTED for media that play no other.
HRESULT Source(DISPID id, const QZMEDIA* media, VARIANT* result) {
  QZMEDIA* parent = nullptr;
  int64_t start = 0, length = 0;
  int32_t reversed = 0;
  const HRESULT hr = media->GetSourceMedia(&parent, &start, &length, &reversed);
  if (FAILED(hr)) return hr;
  switch (id) {
    case kInfoSourceMedia:
      return parent ? ScriptResult_Long(result, parent->id) : E_UNEXPECTED;
    case kInfoSourceStart:
      return ScriptResult_Int64(result, start);
    case kInfoSourceLength:
      return ScriptResult_Int64(result, length);
    default:
      return ScriptResult_Bool(result, reversed != 0);
  }
}

// A format set is written straight into the record (no undo step, as the
// time code in): the override of the time code in ends with it, and the
// media pool is told. A code scripts have no format for is refused.
HRESULT TimeCodeFormat(QZMEDIA* media, WORD flags, const ScriptArgs& args, VARIANT* result) {
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Long(result, ScriptTimeFormat_ScriptCode(media->timeCodeFormat));
  LONG code = 0;
  const HRESULT hr = args.Long(1, &code);
  if (FAILED(hr)) return hr;
  const int32_t format = ScriptTimeFormat_RulerCode(code);
  if (format < 0) return E_INVALIDARG;
  media->timeCodeFormat = format;
  media->flags &= ~static_cast<uint32_t>(QZMEDIA_F_TIMECODEOVERRIDE);
  media->flags |= QZMEDIA_F_REFRESH;
  RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  return S_OK;
}

// What the media's reader says of the whole file or of one of its streams
// (the stream's place in the reader): an 8-byte item. No reader for offline
// media, whose file is not opened again for it.
HRESULT ReaderItem(QZMEDIA* media, const int32_t* readerStream, int32_t item, int64_t* value) {
  *value = 0;
  if (media->flags & QZMEDIA_F_OFFLINE) return E_FAIL;
  IQzReadFile* reader = nullptr;
  HRESULT hr = Media_OpenReader(media, &reader);
  if (FAILED(hr)) return hr;
  if (!reader) return E_FAIL;
  hr = readerStream ? reader->GetStreamInfo(value, sizeof(*value), *readerStream, item)
                    : reader->GetFileInfo(value, sizeof(*value), item);
  reader->Release();
  return hr;
}

// The file's bytes per second as its reader counts them (its size over its
// length); a reader that does not answer gives 0.
HRESULT FileBytesPerSecond(QZMEDIA* media, VARIANT* result) {
  int64_t value = 0;
  if (FAILED(ReaderItem(media, nullptr, QZFILEINFO_BIT_RATE, &value))) value = 0;
  return ScriptResult_Int64(result, value);
}

// Where in the file the data of the stream the second argument names (its
// place among the media's streams) starts; the reader's answer when it has
// none (E_NOTIMPL for a reader that keeps no file offsets).
HRESULT StreamDataOffset(QZMEDIA* media, const ScriptArgs& args, VARIANT* result) {
  LONG index = 0;
  HRESULT hr = args.Long(1, &index);
  if (FAILED(hr)) return hr;
  if (index < 0 || index >= media->streamCount) return E_FAIL;
  const MediaStream& stream = media->streams[index];
  if (stream.type != kMediaStreamVideo && stream.type != kMediaStreamAudio) return E_FAIL;
  // Known once the media's streams were read.
  if (stream.streamIndex < 0) return E_FAIL;
  int64_t value = 0;
  const int32_t readerStream = stream.streamIndex;
  if (FAILED(hr = ReaderItem(media, &readerStream, QZSTREAMINFO_DATA_OFFSET, &value))) return hr;
  return ScriptResult_Int64(result, value);
}

// The media's UMID as the media pool's column shows it: its bytes in hex
// (32 of a basic UMID, 64 of an extended one); empty when it has none.
HRESULT UmidText(const QZMEDIA* media, VARIANT* result) {
  const QzUMID* umid = media->GetUMID();
  if (!umid) return ScriptResult_Text(result, L"");
  constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  const int bytes = umid->kind == kUmidExtended ? kUmidExtendedBytes : kUmidBasicBytes;
  wchar_t text[2 * kUmidExtendedBytes + 1] = {};
  for (int i = 0; i < bytes; ++i) {
    text[2 * i] = kHex[umid->bytes[i] >> 4];
    text[2 * i + 1] = kHex[umid->bytes[i] & 0xF];
  }
  return ScriptResult_Text(result, text);
}

}  // namespace

const ScriptMember* ScriptMediaInfo_Members(int* count) {
  *count = static_cast<int>(std::size(kMediaInfoMembers));
  return kMediaInfoMembers;
}

bool ScriptMediaInfo_Owns(DISPID id) {
  return id >= kScriptMediaInfoFirstId && id < kScriptMediaInfoFirstId + static_cast<DISPID>(std::size(kMediaInfoMembers));
}

HRESULT ScriptMediaInfo_Call(DISPID id, QZMEDIA* media, WORD flags, const ScriptArgs& args, VARIANT* result) {
  if (flags == DISPATCH_PROPERTYPUT && id != kInfoTimeCodeFormat) return DISP_E_MEMBERNOTFOUND;
  switch (id) {
    case kInfoDisplayName: {
      wchar_t name[kInfoDisplayNameChars] = {};
      media->GetName(name, kInfoDisplayNameChars, kMediaNameFull);
      return ScriptResult_Text(result, name);
    }
    case kInfoPseudoKind:
      return ScriptResult_Long(result, PseudoKind(media));
    case kInfoFlags:
      return ScriptResult_Long(result, static_cast<LONG>(media->flags));
    case kInfoExtraUseCount: {
      QZPROJECT* project = ScriptPath_CurrentProject();
      if (!project) return E_FAIL;
      // A record the list holds with no use reads -1.
      const int uses = project->mediaList.GetRefCount(media);
      return uses < 0 ? E_FAIL : ScriptResult_Long(result, uses - 1);
    }
    case kInfoSourceMedia:
    case kInfoSourceStart:
    case kInfoSourceLength:
    case kInfoSourceReversed:
      return Source(id, media, result);
    case kInfoTimeCodeFormat:
      return TimeCodeFormat(media, flags, args, result);
    case kInfoFileBytesPerSecond:
      return FileBytesPerSecond(media, result);
    case kInfoStreamDataOffset:
      return StreamDataOffset(media, args, result);
    case kInfoUmid:
      return UmidText(media, result);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
