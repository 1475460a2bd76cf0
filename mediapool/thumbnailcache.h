// The media pool's ready thumbnails: one 96 x 72 picture per media id, kept
// sorted by id, made on first paint; each request evicts the least recently
// painted entry (nothing below 50 entries; entries painted in the last four
// passes are spared until 100 are cached). A picture's alpha is shown over a
// checkerboard of 8 x 8-pixel light and darker grey squares.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct QZMEDIA;

constexpr int kThumbWidth = 96;
constexpr int kThumbHeight = 72;
constexpr int kThumbLowerLimit = 50;
constexpr int kThumbUpperLimit = 100;
// Entries painted this many passes ago or later are spared below the upper limit.
constexpr int kThumbRecentPasses = 4;
// The checkerboard behind a picture's alpha: squares and their two greys.
constexpr int kThumbCheckerSquare = 8;
constexpr float kThumbCheckerLight = 0.8f;
constexpr float kThumbCheckerDark = 0.6f;

struct ThumbnailEntry {
  QZMEDIA* media;
  uint32_t mediaId;
  int32_t lastUse;
  RECT picture;                 // where the picture lies in the box
  std::vector<uint32_t> pixels; // 32-bit BGRA, rows top first, box size
};

struct ThumbnailCache {
  std::vector<ThumbnailEntry> entries;  // ascending media id
  int32_t clock = 0;
  int32_t lowerLimit = kThumbLowerLimit;
  int32_t upperLimit = kThumbUpperLimit;
  int64_t made = 0;                     // pictures made since the cache was made
};

// Starts a paint pass (the clock moves on).
void ThumbnailCache_BeginPaint(ThumbnailCache* cache);
// Whether the media's picture is cached.
bool ThumbnailCache_Contains(const ThumbnailCache* cache, const QZMEDIA* media);
// Whether a picture could be made for the media: online, with a video stream.
bool ThumbnailCache_CanMake(QZMEDIA* media);
// The entry of the media (its last use the clock), made when absent from a
// frame of its video stream; null when no picture can be had (offline media
// not cached fail without touching their reader). Each request evicts one
// entry, a new picture two when the first was reused for it.
const ThumbnailEntry* ThumbnailCache_Get(ThumbnailCache* cache, QZMEDIA* media);
// Draws the entry's picture into the box at (x, y).
void ThumbnailCache_Draw(HDC dc, const ThumbnailEntry& entry, int x, int y);
// Drops the entries of media that are no longer in `live` (sorted ids) or
// whose content changed.
void ThumbnailCache_DropStale(ThumbnailCache* cache, const std::vector<uint32_t>& live);
void ThumbnailCache_Clear(ThumbnailCache* cache);
