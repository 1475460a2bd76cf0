/*
 * Creates, fills and destroys media records and hands out their ids. Media ids and stream ids come
 * from two separate atomic counters, and ids read back from files push the media counter up so
 * that new records do not collide with them. The streams live in one growable array inside the
 * record and are found by position or by type and ordinal. Destroying a record closes its streams
 * before the reader and the array go.
 */
#include "media/mediarecord.h"
#include "media/mediastreamside.h"

#include "media/usedranges.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "kernel/base/qzlist.h"
#include "media/mediastreamopen.h"
#include "kernel/base/qzservice.h"

namespace {

// The program-wide counters; changed on the GUI thread, read anywhere.
std::atomic<LONG> g_nextMediaId{1};
std::atomic<LONG> g_nextStreamId{1};

constexpr int64_t kToleranceWithoutAudio = 1134;
constexpr double kToleranceSamples = 5.0;

}  // namespace

// {4C05A4B4-4E50-4E4E-8F5A-0D5F28EB9EDE}
const GUID MEDIAITEM_RECAPTURE = {0x4c05a4b4, 0x4e50, 0x4e4e, {0x8f, 0x5a, 0x0d, 0x5f, 0x28, 0xeb, 0x9e, 0xde}};
// {5FA70E97-0A30-4ACA-A6C9-1C22DDE0F4AB}
const GUID MEDIAITEM_STABILIZATION = {0x5fa70e97, 0x0a30, 0x4aca, {0xa6, 0xc9, 0x1c, 0x22, 0xdd, 0xe0, 0xf4, 0xab}};

uint32_t Media_PeekNextId() { return static_cast<uint32_t>(g_nextMediaId.load()); }

uint32_t Media_TakeNextId() { return static_cast<uint32_t>(g_nextMediaId.fetch_add(1)); }

// Raises the counter by compare-and-exchange and retries when another change got in between, so it
// never moves down: with the counter at 5, a stored 9 makes it 10 and a stored 3 changes nothing.
// UINT32_MAX is skipped because adding one would wrap to 0.
void Media_RaiseIdCounter(uint32_t storedId) {
  if (storedId == UINT32_MAX) return;
  for (;;) {
    LONG current = g_nextMediaId.load();
    if (static_cast<uint32_t>(current) > storedId) return;
    if (g_nextMediaId.compare_exchange_strong(current, static_cast<LONG>(storedId + 1))) return;
  }
}

void MediaStream::SetFrameRate(double rate) {
  frameRate = rate;
  firstFrame = 0;
  // The small subtraction keeps rounding noise from adding a frame: one second at 25 stays 25
  // frames, while at 29.97 it rounds up to 30. A rate of 0 gives the single frame of a still
  // image.
  endFrame = rate > 0 ? static_cast<int64_t>(std::ceil(length * 1e-7 * rate - 1e-6)) : 1;
}

MediaStream* QZMEDIA::FindStream(int type) const { return GetStreamOfType(type, 0); }

MediaStream* QZMEDIA::GetStream(int index) const {
  return index >= 0 && index < streamCount ? &streams[index] : nullptr;
}

MediaStream* QZMEDIA::GetStreamOfType(int type, int index) const {
  if (index < 0) return nullptr;
  // The ordinal counts down on matching streams alone, because && skips the decrement for other
  // types.
  for (int i = 0; i < streamCount; ++i)
    if (streams[i].type == type && index-- == 0) return &streams[i];
  return nullptr;
}

int QZMEDIA::CountStreamsOfType(int type) const {
  int count = 0;
  for (int i = 0; i < streamCount; ++i) count += streams[i].type == type;
  return count;
}

MediaStream* QZMEDIA::AddStream(int type, int64_t length) {
  // The array may move, so stream pointers obtained earlier are invalid after a successful call;
  // on failure the old array stays in place.
  auto* grown = static_cast<MediaStream*>(std::realloc(streams, sizeof(MediaStream) * (streamCount + 1)));
  if (!grown) return nullptr;
  streams = grown;
  MediaStream* stream = &streams[streamCount];
  *stream = MediaStream{};
  stream->type = type;
  stream->media = this;
  // streamCount has not grown yet, so the new stream is not counted in its own ordinal.
  stream->index = CountStreamsOfType(type);
  stream->length = length;
  stream->pixelAspect = 1.0;
  stream->recordKind = kMediaStreamRecordKind;
  stream->streamIndex = streamCount;
  stream->streamId = g_nextStreamId.fetch_add(1);
  ++streamCount;
  for (int i = 0; i < streamCount; ++i) streams[i].media = this;
  return stream;
}

int64_t QZMEDIA::GetAudioTimeTolerance() const {
  const MediaStream* audio = FindStream(kMediaStreamAudio);
  if (!audio) return kToleranceWithoutAudio;
  if (audio->sampleRate <= 0) return 0;
  // At 48000 Hz this is 50000000 / 48000, rounded to 1042; at 44100 Hz it is 1134, the same as
  // without audio.
  return std::llround(kToleranceSamples * 1e7 / audio->sampleRate);
}

HRESULT QZMEDIA::GetSourceMedia(QZMEDIA** parent, int64_t* start, int64_t* length, int32_t* reversed) const {
  if (!(flags & QZMEDIA_F_PSEUDO)) return E_UNEXPECTED;
  if (parent) *parent = source;
  if (start) *start = sourceStart;
  if (length) *length = sourceLength;
  if (reversed) *reversed = sourceReversed;
  return S_OK;
}

void Media_NoteStoredId(int32_t id) {
  // A negative id cast to unsigned would push the counter near its top, so it is left out.
  if (id >= 0) Media_RaiseIdCounter(static_cast<uint32_t>(id));
}

QZMEDIA* Media_Create(const wchar_t* path) {
  auto* media = new (std::nothrow) QZMEDIA();
  if (!media) return nullptr;
  media->id = static_cast<int32_t>(Media_TakeNextId());
  lstrcpynW(media->path, path ? path : L"", kMediaPathChars);
  media->posterFrame = -1;
  media->timeCodeFormat = kMediaTimeCodeFormatDefault;
  media->versionMajor = 1;
  media->currentEffect = -1;
  return media;
}

namespace {
QzService<IMediaFxChainDestroyer> g_fxChainDestroyer;
}  // namespace

void Media_InstallFxChainDestroyer(IMediaFxChainDestroyer* destroyer) { g_fxChainDestroyer.Install(destroyer); }

void Media_Destroy(QZMEDIA* media) {
  if (!media) return;
  if (media->fxChain && g_fxChainDestroyer) g_fxChainDestroyer->Destroy(media->fxChain);
  media->fxChain = nullptr;
  Media_FreeAudioSides(media);
  media->DropMarkerTable();
  for (int i = 0; media->streams && i < media->streamCount; ++i) MediaStream_Close(&media->streams[i]);
  if (media->reader) media->reader->Release();
  // The range lists hang off the stream records, so they go before the array is freed.
  for (int i = 0; media->streams && i < media->streamCount; ++i) UsedRangeList_Destroy(&media->streams[i].usedRanges);
  for (tQZLIST* list : media->syncEvents)
    if (list) QzList_Destroy(list);
  std::free(media->streams);
  std::free(media->name);
  Media_FreeProperties(media);
  delete media;
}
