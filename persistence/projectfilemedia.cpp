/*
 * Writes a media record as a fixed header, the path, and for each stream a shape followed by the
 * stream's own form, and reads it back in that order. Both structs go to the file as raw memory,
 * so a change to either changes the format, and writer and reader must stay in step. The reader
 * checks the whole payload in local storage, then finds or creates the record by its path and
 * merges the stored values into it.
 */
#include "persistence/projectfilemedia.h"

#include <cstdint>

#include "framework/streampeek.h"
#include "kernel/qzresult.h"
#include "media/medialist.h"
#include "media/metamediapath.h"
#include "model/storage/subrecordstream.h"

namespace {

constexpr uint32_t kMediaChunkHeaderSize = 24;
// Also the size of the reader's two stack arrays, so the count must be checked before they are
// filled.
constexpr uint32_t kMaxStreams = 64;
constexpr uint32_t kStoredFlags = QZMEDIA_F_GENERATED | QZMEDIA_F_WHOLE | QZMEDIA_F_PSEUDO;

struct MediaChunkHeader {
  uint32_t size;
  int32_t id;
  uint32_t flags;
  uint32_t pathBytes;
  uint32_t streamCount;
  uint32_t zero;
};
static_assert(sizeof(MediaChunkHeader) == kMediaChunkHeaderSize, "media chunk header is 24 bytes");

// What the stream form does not carry: type, audio format and length.
struct StreamShape {
  int32_t type;
  int32_t channels;
  int32_t sampleRate;
  // Fills the four bytes that would otherwise be padding, so length lies at offset 16 and no
  // undefined bytes are written.
  int32_t zero;
  int64_t length;
};

bool FileIsThere(const QZMEDIA* media) {
  // These kinds count as present without a look at the disk.
  if (media->flags & (QZMEDIA_F_PSEUDO | QZMEDIA_F_GENERATED)) return true;
  return GetFileAttributesW(media->path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

HRESULT ProjectFileMedia_Write(const QZMEDIA* media, IStream* stream) {
  if (!media || !stream) return E_POINTER;
  MediaChunkHeader header{};
  header.size = kMediaChunkHeaderSize;
  header.id = media->id;
  header.flags = media->flags & kStoredFlags;
  // Counts the terminator: a path of 5 characters takes 12 bytes.
  header.pathBytes = static_cast<uint32_t>(lstrlenW(media->path) + 1) * sizeof(wchar_t);
  header.streamCount = static_cast<uint32_t>(media->streamCount);
  HRESULT hr = Stream_WriteAll(stream, &header, sizeof(header));
  if (SUCCEEDED(hr)) hr = Stream_WriteAll(stream, media->path, header.pathBytes);
  for (int i = 0; i < media->streamCount && SUCCEEDED(hr); ++i) {
    const MediaStream& s = media->streams[i];
    const StreamShape shape{s.type, s.channels, s.sampleRate, 0, s.length};
    hr = Stream_WriteAll(stream, &shape, sizeof(shape));
    if (SUCCEEDED(hr)) hr = MediaStream_Persist(&s, stream);
  }
  return hr;
}

HRESULT ProjectFileMedia_Read(IStream* stream, MediaList* list, QZMEDIA** out) {
  if (!stream || !list || !out) return E_POINTER;
  *out = nullptr;
  MediaChunkHeader header{};
  HRESULT hr = Stream_ReadExact(stream, &header, sizeof(header), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  if (header.size != kMediaChunkHeaderSize) return QZ_E_UNKNOWNSIZE;
  // Allows 2 to 520 bytes, even only, which keeps the terminator index below between 0 and 259.
  if (header.pathBytes < sizeof(wchar_t) || header.pathBytes > MAX_PATH * sizeof(wchar_t) || header.pathBytes % 2 ||
      header.streamCount > kMaxStreams || header.id <= 0)
    return QZ_E_MALFORMED;
  wchar_t path[MAX_PATH] = {};
  hr = Stream_ReadExact(stream, path, header.pathBytes, QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  path[MAX_PATH - 1] = L'\0';
  // Ends the string where the header says it ends, whatever the file held there: 12 bytes put the
  // null at index 5.
  path[header.pathBytes / sizeof(wchar_t) - 1] = L'\0';
  if (!path[0]) return QZ_E_MALFORMED;
  // Everything is read before the list sees the record.
  StreamShape shapes[kMaxStreams] = {};
  MediaStream forms[kMaxStreams] = {};
  for (uint32_t i = 0; i < header.streamCount; ++i) {
    hr = Stream_ReadExact(stream, &shapes[i], sizeof(shapes[i]), QZ_E_SHORTRECORD);
    if (FAILED(hr)) return hr;
    if (shapes[i].type != 2 && shapes[i].type != 3) return QZ_E_MALFORMED;
    forms[i].type = shapes[i].type;
    forms[i].length = shapes[i].length;
    forms[i].pixelAspect = 1.0;
    hr = MediaStream_Load(stream, &forms[i]);
    if (FAILED(hr)) return hr;
  }
  QZMEDIA* media = nullptr;
  hr = list->FindOrCreateByPath(path, &media);
  if (FAILED(hr) || !media) return FAILED(hr) ? hr : E_OUTOFMEMORY;
  // The stored flags replace their own bits, set or clear; the record's other flags stay.
  media->flags = (media->flags & ~kStoredFlags) | (header.flags & kStoredFlags);
  // A record that already has streams keeps them, and the ones read are dropped.
  if (media->streamCount == 0) {
    for (uint32_t i = 0; i < header.streamCount; ++i) {
      MediaStream* s = media->AddStream(shapes[i].type, shapes[i].length);
      if (!s) return E_OUTOFMEMORY;
      // Copying the whole struct would overwrite the owner link, so it is saved and put back.
      // Channels and sample rate are set after the copy for the same reason.
      QZMEDIA* owner = s->media;
      *s = forms[i];
      s->media = owner;
      s->channels = shapes[i].channels;
      s->sampleRate = shapes[i].sampleRate;
    }
  }
  media->id = header.id;
  Media_NoteStoredId(header.id);
  *out = media;
  if (!FileIsThere(media)) {
    media->flags |= QZMEDIA_F_OFFLINE;
    // A success code: the record is in the list and already handed out, so callers must compare
    // for it rather than test FAILED.
    return QZ_S_MEDIANOTFOUND;
  }
  media->flags &= ~QZMEDIA_F_OFFLINE;
  return S_OK;
}
