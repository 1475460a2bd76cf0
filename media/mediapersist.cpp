#include "media/mediapersist.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/base/qzservice.h"
#include "framework/streampeek.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediaopen.h"
#include "media/mediastreamopen.h"
#include "media/readers/metamediapath.h"
#include "media/stabilizedata.h"
#include "media/streamsettings.h"
#include "media/streamsettingsitem.h"

namespace {

QzService<IMediaFxChainPersist> g_fxChainPersist;

constexpr uint32_t kHeaderCurrent = 96;
constexpr uint32_t kStreamRecordCurrent = 80;
// Texts longer than this are taken for damaged data.
constexpr uint32_t kMaxTextBytes = 1u << 20;
constexpr int32_t kMaxStoredStreams = 256;
constexpr int32_t kMaxRedEyeRecords = 1 << 16;
// Names the red-eye records in the details of a read that could not take them whole.
constexpr UINT IDS_LABEL_RED_EYE_REDUCTION = 18339;

// Nothing to move is no call on the stream (a text of none has no buffer).
HRESULT WriteAll(IStream* stream, const void* data, ULONG bytes) {
  return bytes ? Stream_WriteAll(stream, data, bytes) : S_OK;
}

HRESULT ReadAll(IStream* stream, void* data, ULONG bytes) {
  return bytes ? Stream_ReadExact(stream, data, bytes, QZ_E_SHORTREAD) : S_OK;
}

HRESULT Skip(IStream* stream, uint64_t bytes) {
  if (!bytes) return S_OK;
  const int64_t left = Stream_BytesLeft(stream);
  if (left >= 0 && static_cast<uint64_t>(left) < bytes) return QZ_E_SHORTREAD;
  LARGE_INTEGER move{};
  move.QuadPart = static_cast<LONGLONG>(bytes);
  return stream->Seek(move, STREAM_SEEK_CUR, nullptr);
}

HRESULT PeekDword(IStream* stream, uint32_t* value) {
  ULONG got = 0;
  HRESULT hr = stream->Read(value, sizeof(*value), &got);
  if (FAILED(hr)) return hr;
  if (got == 0) return QZ_E_SHORTHEADER;
  LARGE_INTEGER back{};
  back.QuadPart = -static_cast<LONGLONG>(got);
  HRESULT seek = stream->Seek(back, STREAM_SEEK_CUR, nullptr);
  if (FAILED(seek)) return seek;
  return got == sizeof(*value) ? S_OK : QZ_E_SHORTHEADER;
}

uint32_t TextBytes(const wchar_t* text) {
  return text && *text ? static_cast<uint32_t>((lstrlenW(text) + 1) * sizeof(wchar_t)) : 0;
}

// Reads a stored text of `bytes` into `capacity` characters: what fits is read,
// the rest skipped; the text is always terminated.
HRESULT ReadCountedString(IStream* stream, wchar_t* buffer, int capacity, uint32_t bytes) {
  buffer[0] = 0;
  if (!bytes) return S_OK;
  if (bytes > kMaxTextBytes) return QZ_E_HEADERSIZE;
  const uint32_t room = static_cast<uint32_t>(capacity) * sizeof(wchar_t);
  const uint32_t take = bytes < room ? bytes : room;
  HRESULT hr = ReadAll(stream, buffer, take);
  if (FAILED(hr)) return hr;
  const uint32_t chars = take / sizeof(wchar_t);
  buffer[chars < static_cast<uint32_t>(capacity) ? chars : capacity - 1] = 0;
  buffer[capacity - 1] = 0;
  return Skip(stream, bytes - take);
}

// A heap text of the stored size (null for size 0).
HRESULT ReadHeapText(IStream* stream, uint32_t bytes, wchar_t** text) {
  *text = nullptr;
  if (!bytes) return S_OK;
  if (bytes > kMaxTextBytes) return QZ_E_HEADERSIZE;
  const int64_t left = Stream_BytesLeft(stream);
  if (left >= 0 && left < bytes) return QZ_E_SHORTREAD;
  const uint32_t chars = (bytes + 1) / sizeof(wchar_t);
  auto* buffer = static_cast<wchar_t*>(std::calloc(chars + 1, sizeof(wchar_t)));
  if (!buffer) return E_OUTOFMEMORY;
  HRESULT hr = ReadAll(stream, buffer, bytes);
  if (FAILED(hr)) {
    std::free(buffer);
    return hr;
  }
  buffer[chars] = 0;
  *text = buffer;
  return S_OK;
}

// The stored header in the current fields; QZ_E_HEADERSIZE for an unknown size.
HRESULT ConvertHeader(const uint8_t* raw, uint32_t size, MediaBlockHeader* h) {
  std::memset(h, 0, sizeof(*h));
  h->currentEffect = -1;
  h->versionMajor = 1;
  h->timeCodeFormat = kMediaTimeCodeFormatDefault;
  auto u32 = [&](uint32_t offset) {
    uint32_t v;
    std::memcpy(&v, raw + offset, 4);
    return v;
  };
  auto i64 = [&](uint32_t offset) {
    int64_t v;
    std::memcpy(&v, raw + offset, 8);
    return v;
  };
  h->headerSize = size;
  switch (size) {
    case 96: case 80: case 72: case 64:
      std::memcpy(h, raw, size);
      break;
    case 56:
      h->timeCodeOverride = u32(4);
      h->timeCodeStart = i64(8);
      h->timeCodeFormat = static_cast<int32_t>(u32(16));
      h->pathBytes = u32(20);
      h->commentBytes = u32(24);
      h->tapeNameBytes = u32(28);
      h->currentEffect = static_cast<int32_t>(u32(32));
      h->effectCount = static_cast<int32_t>(u32(36));
      h->streamCount = static_cast<int32_t>(u32(40));
      h->mediaId = u32(44);
      h->redEyeCount = static_cast<int32_t>(u32(48));
      break;
    case 48:
      h->timeCodeOverride = u32(4);
      h->timeCodeStart = i64(8);
      h->timeCodeFormat = static_cast<int32_t>(u32(16));
      h->pathBytes = u32(20);
      h->commentBytes = u32(24);
      h->currentEffect = static_cast<int32_t>(u32(28));
      h->effectCount = static_cast<int32_t>(u32(32));
      h->streamCount = static_cast<int32_t>(u32(36));
      h->mediaId = u32(40);
      break;
    case 40:
      h->timeCodeOverride = u32(4);
      h->timeCodeStart = i64(8);
      h->pathBytes = u32(16);
      h->commentBytes = u32(20);
      h->currentEffect = static_cast<int32_t>(u32(24));
      h->effectCount = static_cast<int32_t>(u32(28));
      h->streamCount = static_cast<int32_t>(u32(32));
      h->mediaId = u32(36);
      break;
    case 24:
      h->pathBytes = u32(16);
      break;
    default:
      return QZ_E_HEADERSIZE;
  }
  h->headerSize = size;
  if (size >= 64 && size < 96) std::memset(reinterpret_cast<uint8_t*>(h) + size, 0, sizeof(*h) - size);
  if (size == 64 || size == 72 || size == 80 || size == 96) h->headerSize = size;
  return S_OK;
}

MediaStreamBlock StreamBlockOf(const MediaStream& s) {
  MediaStreamBlock b{};
  b.size = kStreamRecordCurrent;
  b.type = s.type;
  b.ordinal = s.index;
  b.userSet = (s.flags & MEDIASTREAM_F_USERSET) ? 1 : 0;
  b.persisted = (s.flags & MEDIASTREAM_F_PERSISTED) ? 1 : 0;
  if (s.type == kMediaStreamVideo) {
    const auto* ext = reinterpret_cast<const uint8_t*>(&s.videoExtension);
    b.fieldWord = s.videoExtension.fieldWord;
    std::memcpy(&b.extensionWord40, ext + 40, 4);
    std::memcpy(b.extensionWords48, ext + 48, 16);
    b.pixelAspect = s.videoExtension.pixelAspect;
    b.infoItem8 = s.infoItem8;
    // The rotation and alpha type travel with the record, set by the user or not,
    // so that reading it back (an undo, a reopened project) restores them.
    b.userWords[0] = s.userWords[0] ? s.userWords[0] : MediaStream_StoredRotationWord(&s);
    b.userWords[1] = s.userWords[1] ? s.userWords[1] : MediaStream_StoredAlphaWord(&s);
  }
  return b;
}

void ApplyStreamBlock(const MediaStreamBlock& b, MediaStream* s, bool values) {
  s->flags = b.userSet ? s->flags | MEDIASTREAM_F_USERSET : s->flags & ~MEDIASTREAM_F_USERSET;
  s->flags = b.persisted ? s->flags | MEDIASTREAM_F_PERSISTED : s->flags & ~MEDIASTREAM_F_PERSISTED;
  if (s->type != kMediaStreamVideo || !values) return;
  auto* ext = reinterpret_cast<uint8_t*>(&s->videoExtension);
  s->videoExtension.fieldWord = b.fieldWord;
  std::memcpy(ext + 40, &b.extensionWord40, 4);
  std::memcpy(ext + 48, b.extensionWords48, 16);
  s->videoExtension.pixelAspect = b.pixelAspect;
  if (b.pixelAspect > 0) s->pixelAspect = b.pixelAspect;
  s->infoItem8 = b.infoItem8;
  s->userWords[0] = b.userWords[0];
  s->userWords[1] = b.userWords[1];
  MediaStream_ApplyUserWords(s);
}

// `position` is the block's place among the record's stream blocks: a
// stream's number among those of its type is never above it, so an offline
// record makes no more streams than it holds blocks. `applied[i]` is set for
// the record's stream i when the block's values went into it.
HRESULT LoadStreamRecord(IStream* stream, QZMEDIA* media, int32_t position, BOOL applyStreams, BOOL keepUserFlags,
                         std::vector<bool>* applied) {
  uint32_t size = 0;
  HRESULT hr = PeekDword(stream, &size);
  if (FAILED(hr)) return hr == QZ_E_SHORTHEADER ? QZ_E_SHORTREAD : hr;
  if (size != 80 && size != 72 && size != 64 && size != 56) return QZ_E_HEADERSIZE;
  MediaStreamBlock b{};
  hr = ReadAll(stream, &b, size);
  if (FAILED(hr)) return hr;
  if (b.type < kMediaStreamNone || b.type > kMediaStreamText || b.ordinal < 0 || b.ordinal > position)
    return QZ_E_HEADERSIZE;
  const bool offline = (media->flags & QZMEDIA_F_OFFLINE) != 0;
  MediaStream* s = media->GetStreamOfType(b.type, b.ordinal);
  if (!s && offline) {
    while (!s) {
      if (!media->AddStream(b.type, 0)) return E_OUTOFMEMORY;
      s = media->GetStreamOfType(b.type, b.ordinal);
    }
  }
  if (!s) return S_OK;  // the file has no such stream any more
  if (offline || applyStreams || !b.userSet) {
    ApplyStreamBlock(b, s, true);
    const auto i = static_cast<size_t>(s - media->streams);
    if (applied->size() <= i) applied->resize(i + 1, false);
    (*applied)[i] = true;
  } else if (keepUserFlags) {
    s->flags |= (b.userSet ? MEDIASTREAM_F_USERSET : 0u) | (b.persisted ? MEDIASTREAM_F_PERSISTED : 0u);
  }
  return S_OK;
}

// Hands the reader's face of `iid` to `use` and lets it go after; E_NOTIMPL
// for a record without a reader.
template <typename Face, typename Use>
HRESULT WithReaderFace(QZMEDIA* media, REFIID iid, Use use) {
  if (!media->reader) return E_NOTIMPL;
  Face* face = nullptr;
  HRESULT hr = media->reader->QueryInterface(iid, reinterpret_cast<void**>(&face));
  if (FAILED(hr)) return hr;
  hr = use(face);
  face->Release();
  return hr;
}

HRESULT PersistPseudoBlock(QZMEDIA* media, IStream* stream, BOOL newPath) {
  MetaMediaDescriptor d;
  if (!IsMetaMediaPath(media->path) || FAILED(MetaMediaPath_Parse(media->path, &d))) return S_OK;
  if (d.kind == kMetaMediaGenerator)
    return WithReaderFace<IQzGeneratorPersist>(
        media, IID_IQzGeneratorPersist, [&](IQzGeneratorPersist* persist) { return persist->Save(stream, newPath); });
  if (d.kind == kMetaMediaImageSequence)
    return WithReaderFace<IQzImageSequencePersist>(
        media, IID_IQzImageSequencePersist, [&](IQzImageSequencePersist* persist) { return persist->Save(stream); });
  return S_OK;
}

HRESULT LoadPseudoBlock(QZMEDIA* media, IStream* stream, const wchar_t* path) {
  MetaMediaDescriptor d;
  if (FAILED(MetaMediaPath_Parse(path, &d))) return S_OK;
  if (d.kind == kMetaMediaGenerator)
    return WithReaderFace<IQzGeneratorPersist>(
        media, IID_IQzGeneratorPersist, [&](IQzGeneratorPersist* persist) { return persist->Load(stream); });
  if (d.kind == kMetaMediaImageSequence)
    return WithReaderFace<IQzImageSequencePersist>(
        media, IID_IQzImageSequencePersist, [&](IQzImageSequencePersist* persist) { return persist->Load(stream); });
  return S_OK;
}

// A generated medium's frame size and length are its generator's settings,
// restored with the reader's block: the video streams take them from the
// reader again (an undo of a size or length change, a project read).
void TakeGeneratedStreamValues(QZMEDIA* media) {
  for (int i = 0; i < media->streamCount; ++i) {
    MediaStream* s = &media->streams[i];
    if (s->type != kMediaStreamVideo) continue;
    IQzReadVideoStream* video = nullptr;
    if (FAILED(MediaStream_GetVideoStream(s, &video)) || !video) continue;
    _QZFILESTREAMFORMATINFOv2 format{};
    format.size = QZFILESTREAMFORMATINFO_SIZE;
    int64_t length = 0, frames = 0;
    if (SUCCEEDED(video->GetFormat(&format))) {
      s->width = format.format.header.biWidth;
      s->height = format.format.header.biHeight < 0 ? -format.format.header.biHeight : format.format.header.biHeight;
    }
    if (SUCCEEDED(video->GetLength(&length))) s->length = length;
    if (SUCCEEDED(video->GetFrameCount(&frames))) s->frameCount = frames;
    video->Release();
  }
}

// An image sequence's frame rate is its reader's, restored with the
// reader's block: its video streams, opened at the reader's first rate, take
// the restored rate and the length and frame count that follow from it.
void TakeSequenceStreamValues(QZMEDIA* media) {
  for (int i = 0; i < media->streamCount; ++i) {
    MediaStream* s = &media->streams[i];
    if (s->type != kMediaStreamVideo) continue;
    IQzReadVideoStream* video = nullptr;
    if (FAILED(MediaStream_GetVideoStream(s, &video)) || !video) continue;
    double rate = 0;
    int64_t length = 0, frames = 0;
    if (SUCCEEDED(video->GetFrameRate(&rate)) && rate > 0 && SUCCEEDED(video->GetLength(&length)) &&
        SUCCEEDED(video->GetFrameCount(&frames))) {
      s->length = length;
      s->frameCount = frames;
      s->videoExtension.frameRate = rate;
      s->SetFrameRate(rate);
    }
    video->Release();
  }
}

HRESULT WriteUmidItem(const QzUMID& umid, IStream* stream) {
  uint8_t data[kRecaptureItemBytes] = {};
  const uint32_t size = kRecaptureItemBytes;
  std::memcpy(data, &size, 4);
  std::memcpy(data + 4, &umid.kind, 4);
  std::memcpy(data + 8, umid.bytes, sizeof(umid.bytes));
  const GenericMetadataItemHeader header{kMetadataItemHeaderSize, kMetadataItemVersion, MEDIAITEM_RECAPTURE,
                                         kRecaptureItemBytes};
  HRESULT hr = WriteAll(stream, &header, sizeof(header));
  return SUCCEEDED(hr) ? WriteAll(stream, data, sizeof(data)) : hr;
}

// A stabilized sub-clip's data travel as a metadata item: all the bytes of
// its block while the sub-clip's own settings (the layout record of its path)
// ask for stabilization, else an empty item.
HRESULT UpdateStabilizationItem(QZMEDIA* media) {
  auto* data = static_cast<StabilizeMediaData_ProDAD*>(media->stabilizationData);
  if ((media->flags & QZMEDIA_F_SUBCLIP) && Stereo3DLayout::IsStereo(&media->layout) && data && data->HasData()) {
    const CQzPtr<CQzBlob> blob = data->GetBlob();
    return media->SetItem(MEDIAITEM_STABILIZATION, blob->Size(), blob->Bytes(), nullptr);
  }
  HRESULT hr = media->SetItem(MEDIAITEM_STABILIZATION, 0, nullptr, nullptr);
  return FAILED(hr) ? hr : S_OK;
}

// An item with bytes gives the sub-clip new data holding them.
HRESULT TakeStabilizationItem(QZMEDIA* media) {
  const MetadataItem* item = media->FindItem(MEDIAITEM_STABILIZATION);
  if (!item || !item->size || !(media->flags & QZMEDIA_F_SUBCLIP)) return S_OK;
  StabilizeMediaData_ProDAD* data = StabilizeMediaData_ProDAD::Create();
  if (!data) return E_OUTOFMEMORY;
  CQzPtr<CQzBlob> blob = StabilizeBlob_Create(item->data, item->size);
  HRESULT hr = blob ? data->SetBlob(blob) : E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) hr = media->SetStabilizationData(data);
  if (FAILED(hr)) delete data;
  return hr;
}

}  // namespace

IMediaFxChainPersist* Media_SetFxChainPersist(IMediaFxChainPersist* service) {
  IMediaFxChainPersist* old = g_fxChainPersist.Installed();
  g_fxChainPersist.Install(service);
  return old;
}

HRESULT Media_Persist(QZMEDIA* media, IStream* stream, const wchar_t* otherPath, BOOL newId) {
  if (!media || !stream) return E_POINTER;
  const wchar_t* path = otherPath ? otherPath : media->path;
  HRESULT hr = UpdateStabilizationItem(media);
  if (SUCCEEDED(hr)) hr = MediaStreamSettings_UpdateItem(media);
  if (FAILED(hr)) return hr;
  MediaBlockHeader h{};
  h.headerSize = kHeaderCurrent;
  h.timeCodeOverride = (media->flags & QZMEDIA_F_TIMECODEOVERRIDE) ? 1 : 0;
  h.timeCodeStart = media->timeCodeStart;
  h.alternateTimeCode = media->alternateTimeCode;
  h.versionMajor = media->versionMajor;
  h.versionMinor = media->versionMinor;
  h.timeCodeFormat = media->timeCodeFormat;
  h.pathBytes = TextBytes(path);
  h.commentBytes = TextBytes(media->comment);
  h.tapeNameBytes = TextBytes(media->tapeName);
  h.currentEffect = media->currentEffect;
  h.effectCount = g_fxChainPersist ? g_fxChainPersist->EffectCount(media) : 0;
  h.streamCount = media->streamCount;
  h.mediaId = newId ? Media_TakeNextId() : static_cast<uint32_t>(media->id);
  h.userNameBytes = TextBytes(media->name);
  h.redEyeCount = media->redEyeRecords ? media->redEyeRecords->count : 0;
  h.metadataCount = static_cast<uint32_t>(media->count) + (media->umid ? 1 : 0);
  hr = WriteAll(stream, &h, sizeof(h));
  if (SUCCEEDED(hr)) hr = WriteAll(stream, path, h.pathBytes);
  if (SUCCEEDED(hr)) hr = WriteAll(stream, media->comment, h.commentBytes);
  if (SUCCEEDED(hr)) hr = WriteAll(stream, media->tapeName, h.tapeNameBytes);
  if (SUCCEEDED(hr)) hr = WriteAll(stream, media->name, h.userNameBytes);
  if (SUCCEEDED(hr)) hr = PersistPseudoBlock(media, stream, otherPath != nullptr);
  for (int i = 0; SUCCEEDED(hr) && i < media->streamCount; ++i) {
    const MediaStreamBlock block = StreamBlockOf(media->streams[i]);
    hr = WriteAll(stream, &block, sizeof(block));
  }
  if (SUCCEEDED(hr) && h.effectCount > 0) hr = g_fxChainPersist->Persist(media, stream);
  for (int i = 0; SUCCEEDED(hr) && i < h.redEyeCount; ++i)
    hr = WriteAll(stream, QzList_Item<uint8_t>(media->redEyeRecords, i), kRedEyeRecordBytes);
  if (SUCCEEDED(hr) && h.metadataCount) {
    if (media->umid) hr = WriteUmidItem(*media->umid, stream);
    if (SUCCEEDED(hr)) hr = media->WriteItems(stream, 0);
  }
  return FAILED(hr) ? hr : S_OK;
}

namespace {

// 1. The header, of any stored size from 24 bytes up (`*size`), its counts in range.
HRESULT ReadRecordHeader(IStream* stream, MediaBlockHeader* h, uint32_t* size) {
  HRESULT hr = PeekDword(stream, size);
  if (FAILED(hr)) return hr;
  uint8_t raw[sizeof(MediaBlockHeader)] = {};
  if (*size > sizeof(raw) || *size < 24) return QZ_E_HEADERSIZE;
  ULONG got = 0;
  hr = stream->Read(raw, *size, &got);
  if (FAILED(hr)) return hr;
  if (got < *size) return QZ_E_SHORTHEADER;
  hr = ConvertHeader(raw, *size, h);
  if (FAILED(hr)) return hr;
  if (h->streamCount < 0 || h->streamCount > kMaxStoredStreams || h->effectCount < 0 || h->redEyeCount < 0 ||
      h->redEyeCount > kMaxRedEyeRecords)
    return QZ_E_HEADERSIZE;
  return S_OK;
}

// The record's texts; the tape and user names are the reader's until freed here.
struct StoredTexts {
  wchar_t path[kMediaLoadPathChars];
  wchar_t comment[kMediaTextChars + 1];
  wchar_t* tapeName = nullptr;
  wchar_t* userName = nullptr;
  StoredTexts() = default;
  StoredTexts(const StoredTexts&) = delete;
  StoredTexts& operator=(const StoredTexts&) = delete;
  ~StoredTexts() { FreeNames(); }
  void FreeNames() {
    std::free(tapeName);
    std::free(userName);
    tapeName = userName = nullptr;
  }
};

// 2. The texts: the path, and in a full record the comment, tape and user names.
HRESULT ReadStoredTexts(IStream* stream, const MediaBlockHeader& h, bool full, StoredTexts* texts) {
  HRESULT hr = ReadCountedString(stream, texts->path, kMediaLoadPathChars, h.pathBytes);
  if (SUCCEEDED(hr) && full) hr = ReadCountedString(stream, texts->comment, kMediaTextChars + 1, h.commentBytes);
  if (!full) texts->comment[0] = 0;
  if (SUCCEEDED(hr) && full) hr = ReadHeapText(stream, h.tapeNameBytes, &texts->tapeName);
  if (SUCCEEDED(hr) && full) hr = ReadHeapText(stream, h.userNameBytes, &texts->userName);
  if (SUCCEEDED(hr) && !texts->path[0]) hr = QZ_E_HEADERSIZE;  // a record without a path names nothing
  return hr;
}

// 4. The record: the list's of this path, or a new one (kept when its media
// is missing or does not open) added to the list; `*created` says which.
HRESULT FindOrCreateRecord(MediaList* list, const wchar_t* path, const MediaBlockHeader& h, bool full,
                           int32_t detached, QZMEDIA** media, bool* created) {
  *media = nullptr;
  *created = false;
  if (list && SUCCEEDED(list->FindByPath(path, media)) && *media) return S_OK;
  *media = nullptr;
  HRESULT hr = Media_Create(path, &h.readerClassId, media, list, detached);
  if (FAILED(hr) && !((hr == QZ_E_MEDIANOTFOUND || hr == QZ_E_MEDIAOPEN) && *media)) return hr;
  *created = true;
  if (full) Media_RaiseIdCounter(h.mediaId);
  if (list) {
    hr = list->Add(*media);
    if (FAILED(hr)) {
      Media_Destroy(*media);
      *media = nullptr;
      *created = false;
      return hr;
    }
  }
  return S_OK;
}

// 5 to 7. The stored properties: id, texts, and in a full record the time
// code and version (the time code's format from headers not of 40 bytes).
HRESULT ApplyStoredProperties(QZMEDIA* media, const MediaBlockHeader& h, uint32_t size, bool full,
                              StoredTexts* texts) {
  if (full) media->id = static_cast<int32_t>(h.mediaId);
  media->flags = (media->flags & ~QZMEDIA_F_LOADED) | QZMEDIA_F_REFRESH;
  HRESULT hr = media->SetComment(texts->comment);
  if (SUCCEEDED(hr)) hr = media->SetTapeName(texts->tapeName);
  if (SUCCEEDED(hr)) hr = media->SetName(texts->userName, FALSE);
  texts->FreeNames();
  if (FAILED(hr) || !full) return hr;
  media->flags =
      h.timeCodeOverride ? media->flags | QZMEDIA_F_TIMECODEOVERRIDE : media->flags & ~QZMEDIA_F_TIMECODEOVERRIDE;
  media->timeCodeStart = h.timeCodeStart;
  media->alternateTimeCode = h.alternateTimeCode;
  media->versionMajor = h.versionMajor < 1 ? 1 : h.versionMajor;
  media->versionMinor = h.versionMinor < 0 ? 0 : h.versionMinor;
  if (size != 40) media->timeCodeFormat = h.timeCodeFormat;
  return hr;
}

// 8. The media FX chain starts empty; then the pseudo reader's block of a meta-media path.
HRESULT LoadPseudoSection(QZMEDIA* media, IStream* stream, const wchar_t* path, bool full) {
  if (g_fxChainPersist) g_fxChainPersist->Clear(media);
  if (!full || !IsMetaMediaPath(path)) return S_OK;
  const HRESULT hr = LoadPseudoBlock(media, stream, path);
  MetaMediaDescriptor d;
  if (SUCCEEDED(hr) && SUCCEEDED(MetaMediaPath_Parse(path, &d))) {
    if (d.kind == kMetaMediaGenerator) TakeGeneratedStreamValues(media);
    if (d.kind == kMetaMediaImageSequence) TakeSequenceStreamValues(media);
  }
  media->flags |= QZMEDIA_F_CHANGED;
  return hr;
}

// 11. The red-eye records, replacing any the record held. A record the
// stream does not hold whole is told in the error details and left out; the
// read goes on with the records before it.
HRESULT LoadRedEyeRecords(QZMEDIA* media, IStream* stream, int32_t count) {
  if (media->redEyeRecords) QzList_Destroy(media->redEyeRecords);
  media->redEyeRecords = nullptr;
  if (count <= 0) return S_OK;
  // The list is made for the records the stream still holds, not for what the count claims.
  uint64_t left = 0;
  HRESULT hr = Stream_BytesLeft(stream, &left);
  if (FAILED(hr)) return hr;
  const uint64_t whole = left / kRedEyeRecordBytes;
  const int32_t held = whole < static_cast<uint64_t>(count) ? static_cast<int32_t>(whole) : count;
  if (held > 0) hr = QzList_CreateEx(&media->redEyeRecords, kRedEyeRecordBytes, held, 4, 0);
  for (int32_t i = 0; SUCCEEDED(hr) && i < held; ++i) {
    uint8_t record[kRedEyeRecordBytes];
    hr = ReadAll(stream, record, sizeof(record));
    if (SUCCEEDED(hr)) hr = QzList_InsertList(media->redEyeRecords, media->redEyeRecords->count, record, 1);
  }
  if (FAILED(hr) || held == count) return hr;
  const wchar_t* label = QzGetString(nullptr, IDS_LABEL_RED_EYE_REDUCTION);
  QzErrorHandler_DetailsAddString(QZ_E_FXINSTANCE, label && label[0] ? label : L"Red-Eye Reduction");
  return Skip(stream, static_cast<uint32_t>(left - whole * kRedEyeRecordBytes));
}

// 12. The metadata items, replacing any the record held (none kept when they
// do not read), and a sub-clip's stabilization data from its item.
HRESULT LoadMetadataSection(QZMEDIA* media, IStream* stream, uint32_t count) {
  media->ClearItems();
  HRESULT hr = S_OK;
  if (count) {
    hr = media->LoadItems(stream, count);
    if (FAILED(hr)) media->ClearItems();
  }
  if (SUCCEEDED(hr)) hr = TakeStabilizationItem(media);
  return hr;
}

}  // namespace

HRESULT Media_LoadFromStream(IStream* stream, MediaList* list, QZMEDIA** out, BOOL applyStreams, BOOL keepUserFlags,
                             int32_t detached) {
  if (out) *out = nullptr;
  if (!stream || !out) return E_POINTER;
  uint32_t size = 0;
  MediaBlockHeader h;
  HRESULT hr = ReadRecordHeader(stream, &h, &size);
  if (FAILED(hr)) return hr;
  const bool full = size != 24;
  StoredTexts texts;
  hr = ReadStoredTexts(stream, h, full, &texts);
  if (FAILED(hr)) return hr;
  QZMEDIA* media = nullptr;
  bool created = false;
  hr = FindOrCreateRecord(list, texts.path, h, full, detached, &media, &created);
  if (FAILED(hr)) return hr;
  hr = ApplyStoredProperties(media, h, size, full, &texts);
  if (SUCCEEDED(hr)) hr = LoadPseudoSection(media, stream, texts.path, full);
  // 9. Stream records.
  std::vector<bool> applied;
  for (int32_t i = 0; SUCCEEDED(hr) && full && i < h.streamCount; ++i)
    hr = LoadStreamRecord(stream, media, i, applyStreams, keepUserFlags, &applied);
  // 10. Effects.
  if (SUCCEEDED(hr) && full) {
    media->currentEffect = h.currentEffect;
    if (h.effectCount > 0) hr = g_fxChainPersist ? g_fxChainPersist->Load(media, stream, h.effectCount) : E_NOTIMPL;
  }
  if (SUCCEEDED(hr) && (size > 64 || size == 56)) hr = LoadRedEyeRecords(media, stream, h.redEyeCount);
  if (SUCCEEDED(hr) && size > 72) hr = LoadMetadataSection(media, stream, h.metadataCount);
  if (SUCCEEDED(hr)) MediaStreamSettings_TakeItem(media, applied);
  // 14. A failed read leaves no record behind.
  if (FAILED(hr)) {
    if (created) {
      if (list) {
        list->RemoveByPath(texts.path);
      } else {
        Media_Destroy(media);
      }
    }
    return hr;
  }
  if (media->flags & QZMEDIA_F_WHOLE) media->flags |= QZMEDIA_F_RATEAPPLIED;
  *out = media;
  return (media->flags & QZMEDIA_F_OFFLINE) ? QZ_S_MEDIAOFFLINE : S_OK;
}
