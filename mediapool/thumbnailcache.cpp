#include "mediapool/thumbnailcache.h"

#include <algorithm>

#include "kernel/dib/qzvideolevels.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "ui/images/dibblend.h"
#include "video/frameformats.h"
#include "video/sources/streamthumbnail.h"

namespace {

constexpr int32_t kThumbQuality = 3;
constexpr BYTE kThumbBackground[4] = {32, 32, 32, 255};

BITMAPINFOHEADER BoxHeader() {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(h);
  h.biWidth = kThumbWidth;
  h.biHeight = kThumbHeight;  // bottom-up
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  h.biSizeImage = kThumbWidth * kThumbHeight * 4;
  return h;
}

// A grey of the checkerboard as the reader's studio RGB: the picture is made
// computer RGB after the flattening, which brings the grey to its value (the
// conversion is affine, so it gives the same colours before or after the
// blend, premultiplied or not).
float StudioGrey(float grey) {
  constexpr float kStudioBlack = 16.0f, kStudioSpan = 219.0f, kFull = 255.0f;
  return (kStudioBlack + grey * kStudioSpan) / kFull;
}

// The picture's alpha over the checkerboard, squares counted from the
// picture's top left corner; the picture becomes opaque.
void FlattenAlpha(const MediaStream& stream, const BITMAPINFOHEADER& header, ThumbnailEntry* entry) {
  const int32_t mode = VideoExtension_AlphaMode(stream.videoExtension);
  if (AlphaMode_IsNone(mode)) return;
  const float light = StudioGrey(kThumbCheckerLight), dark = StudioGrey(kThumbCheckerDark);
  const tQZDIBPIXEL first{light, light, light, 1.0f}, second{dark, dark, dark, 1.0f};
  const RECT& p = entry->picture;
  QzDibAlphaToCheckers(&header, entry->pixels.data(), &p, 0, nullptr, nullptr, 0, kThumbCheckerSquare,
                       kThumbCheckerSquare, &first, &second, mode != QZALPHA_STRAIGHT, -p.left, -p.top);
}

bool Make(QZMEDIA* media, ThumbnailEntry* entry) {
  if (!ThumbnailCache_CanMake(media)) return false;
  MediaStream* stream = media->FindStream(kMediaStreamVideo);
  IQzReadVideoStream* video = nullptr;
  if (FAILED(MediaStream_GetVideoStream(stream, &video)) || !video) return false;
  const BITMAPINFOHEADER header = BoxHeader();
  // An evicted entry's memory is taken again.
  entry->pixels.resize(static_cast<size_t>(kThumbWidth) * kThumbHeight);
  const int64_t frame = media->posterFrame > 0 ? media->posterFrame : 0;
  const int32_t rotation = (stream->rotation / 90) & 3;
  HRESULT hr = VideoStream_DrawToDib(video, frame, &header, entry->pixels.data(), 0, kThumbQuality, rotation, nullptr,
                                     kThumbBackground, &entry->picture, 0, &stream->videoExtension, 1.0);
  video->Release();
  if (FAILED(hr)) return false;
  FlattenAlpha(*stream, header, entry);
  // The reader's studio RGB made computer RGB for the screen, as the preview
  // shows it; the box's background around the picture stays as it is. The
  // box is bottom-up: the picture's top row is the last in memory.
  const RECT& p = entry->picture;
  const int32_t left = std::max<int32_t>(p.left, 0), top = std::max<int32_t>(p.top, 0);
  const int32_t right = std::min<int32_t>(p.right, kThumbWidth), bottom = std::min<int32_t>(p.bottom, kThumbHeight);
  if (right > left && bottom > top) {
    uint8_t* first = reinterpret_cast<uint8_t*>(entry->pixels.data() + size_t(kThumbHeight - 1 - top) * kThumbWidth + left);
    QzLevels_StudioToFull(first, -ptrdiff_t(kThumbWidth) * 4, right - left, bottom - top, 4);
  }
  return true;
}

bool ById(const ThumbnailEntry& e, uint32_t id) { return e.mediaId < id; }

// Takes the least recently painted entry (the first of equal age in id
// order) out of the cache, except `keep`: nothing below the lower limit, nor
// while the entry was painted in the last passes and the upper limit is not
// reached. Answers whether one went; its picture's memory goes to `pixels`.
bool EvictOne(ThumbnailCache* cache, const ThumbnailEntry* keep, std::vector<uint32_t>* pixels) {
  const int count = static_cast<int>(cache->entries.size());
  if (count < cache->lowerLimit) return false;
  auto oldest = cache->entries.end();
  for (auto it = cache->entries.begin(); it != cache->entries.end(); ++it)
    if (&*it != keep && (oldest == cache->entries.end() || it->lastUse < oldest->lastUse)) oldest = it;
  if (oldest == cache->entries.end()) return false;
  if (oldest->lastUse >= cache->clock - kThumbRecentPasses && count < cache->upperLimit) return false;
  if (pixels) *pixels = std::move(oldest->pixels);
  cache->entries.erase(oldest);
  return true;
}

auto Find(ThumbnailCache* cache, uint32_t id) {
  return std::lower_bound(cache->entries.begin(), cache->entries.end(), id, ById);
}

}  // namespace

void ThumbnailCache_BeginPaint(ThumbnailCache* cache) { ++cache->clock; }

bool ThumbnailCache_Contains(const ThumbnailCache* cache, const QZMEDIA* media) {
  if (!cache || !media) return false;
  const uint32_t id = static_cast<uint32_t>(media->id);
  auto at = std::lower_bound(cache->entries.begin(), cache->entries.end(), id, ById);
  return at != cache->entries.end() && at->mediaId == id && at->media == media;
}

bool ThumbnailCache_CanMake(QZMEDIA* media) {
  return media && !(media->flags & QZMEDIA_F_OFFLINE) && media->FindStream(kMediaStreamVideo);
}

const ThumbnailEntry* ThumbnailCache_Get(ThumbnailCache* cache, QZMEDIA* media) {
  if (!cache || !media) return nullptr;
  const uint32_t id = static_cast<uint32_t>(media->id);
  auto at = Find(cache, id);
  if (at != cache->entries.end() && at->mediaId == id && at->media == media) {
    at->lastUse = cache->clock;
    EvictOne(cache, &*at, nullptr);
    return &*Find(cache, id);
  }
  // Offline media not cached fail before their reader is touched.
  if (!ThumbnailCache_CanMake(media)) return nullptr;
  ThumbnailEntry made{media, id, cache->clock, {}, {}};
  // A stale entry of the id (another media record) makes way.
  if (at != cache->entries.end() && at->mediaId == id) cache->entries.erase(at);
  if (EvictOne(cache, nullptr, &made.pixels)) EvictOne(cache, nullptr, nullptr);
  if (!Make(media, &made)) return nullptr;
  ++cache->made;
  return &*cache->entries.insert(Find(cache, id), std::move(made));
}

void ThumbnailCache_Draw(HDC dc, const ThumbnailEntry& entry, int x, int y) {
  BITMAPINFO info{};
  info.bmiHeader = BoxHeader();
  SetDIBitsToDevice(dc, x, y, kThumbWidth, kThumbHeight, 0, 0, 0, kThumbHeight, entry.pixels.data(), &info,
                    DIB_RGB_COLORS);
}

void ThumbnailCache_DropStale(ThumbnailCache* cache, const std::vector<uint32_t>& live) {
  cache->entries.erase(std::remove_if(cache->entries.begin(), cache->entries.end(),
                                      [&](const ThumbnailEntry& e) {
                                        return !std::binary_search(live.begin(), live.end(), e.mediaId) ||
                                               (e.media->flags & QZMEDIA_F_CHANGED);
                                      }),
                       cache->entries.end());
}

void ThumbnailCache_Clear(ThumbnailCache* cache) { cache->entries.clear(); }
