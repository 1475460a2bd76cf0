#include "mediapool/thumbnailcache.h"

#include <algorithm>

#include "kernel/dib/qzvideolevels.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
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

bool Make(QZMEDIA* media, ThumbnailEntry* entry) {
  if (media->flags & QZMEDIA_F_OFFLINE) return false;
  MediaStream* stream = media->FindStream(kMediaStreamVideo);
  if (!stream) return false;
  IQzReadVideoStream* video = nullptr;
  if (FAILED(MediaStream_GetVideoStream(stream, &video)) || !video) return false;
  const BITMAPINFOHEADER header = BoxHeader();
  entry->pixels.assign(static_cast<size_t>(kThumbWidth) * kThumbHeight, 0xFF202020u);
  const int64_t frame = media->posterFrame > 0 ? media->posterFrame : 0;
  const int32_t rotation = (stream->rotation / 90) & 3;
  HRESULT hr = VideoStream_DrawToDib(video, frame, &header, entry->pixels.data(), 0, kThumbQuality, rotation, nullptr,
                                     kThumbBackground, &entry->picture, 0, &stream->videoExtension, 1.0);
  video->Release();
  if (FAILED(hr)) return false;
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

}  // namespace

void ThumbnailCache_BeginPaint(ThumbnailCache* cache) { ++cache->clock; }

const ThumbnailEntry* ThumbnailCache_Get(ThumbnailCache* cache, QZMEDIA* media) {
  if (!cache || !media) return nullptr;
  const uint32_t id = static_cast<uint32_t>(media->id);
  auto at = std::lower_bound(cache->entries.begin(), cache->entries.end(), id, ById);
  if (at != cache->entries.end() && at->mediaId == id && at->media == media) {
    at->lastUse = cache->clock;
    return &*at;
  }
  ThumbnailEntry made{media, id, cache->clock, {}, {}};
  if (!Make(media, &made)) return nullptr;
  ++cache->made;
  if (at != cache->entries.end() && at->mediaId == id) {
    *at = std::move(made);
  } else {
    at = cache->entries.insert(at, std::move(made));
  }
  return &*at;
}

void ThumbnailCache_Draw(HDC dc, const ThumbnailEntry& entry, int x, int y) {
  BITMAPINFO info{};
  info.bmiHeader = BoxHeader();
  SetDIBitsToDevice(dc, x, y, kThumbWidth, kThumbHeight, 0, 0, 0, kThumbHeight, entry.pixels.data(), &info,
                    DIB_RGB_COLORS);
}

void ThumbnailCache_Trim(ThumbnailCache* cache) {
  const int count = static_cast<int>(cache->entries.size());
  if (count < cache->lowerLimit) return;
  // Entries not painted in this pass go first; from the upper limit on, the
  // oldest go until the lower limit is reached.
  std::vector<std::pair<int32_t, uint32_t>> ages;
  for (const ThumbnailEntry& e : cache->entries) ages.emplace_back(e.lastUse, e.mediaId);
  std::sort(ages.begin(), ages.end());
  int excess = count - cache->lowerLimit;
  std::vector<uint32_t> drop;
  for (const auto& [use, id] : ages) {
    if (excess <= 0) break;
    if (use == cache->clock && count < cache->upperLimit) break;
    drop.push_back(id);
    --excess;
  }
  if (drop.empty()) return;
  std::sort(drop.begin(), drop.end());
  cache->entries.erase(std::remove_if(cache->entries.begin(), cache->entries.end(),
                                      [&](const ThumbnailEntry& e) {
                                        return std::binary_search(drop.begin(), drop.end(), e.mediaId);
                                      }),
                       cache->entries.end());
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
