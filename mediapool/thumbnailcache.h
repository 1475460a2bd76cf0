// The media pool's ready thumbnails: one 96 x 72 picture per media id, kept
// sorted by id, made on first paint and evicted least recently painted first
// (nothing below 50 entries; from 100 on even recent ones).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct QZMEDIA;

constexpr int kThumbWidth = 96;
constexpr int kThumbHeight = 72;
constexpr int kThumbLowerLimit = 50;
constexpr int kThumbUpperLimit = 100;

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
// The entry of the media, made when absent (a video frame, or the picture
// of an audio file); null when no picture can be had.
const ThumbnailEntry* ThumbnailCache_Get(ThumbnailCache* cache, QZMEDIA* media);
// Draws the entry's picture into the box at (x, y).
void ThumbnailCache_Draw(HDC dc, const ThumbnailEntry& entry, int x, int y);
// Drops entries beyond the limits, least recently painted first.
void ThumbnailCache_Trim(ThumbnailCache* cache);
// Drops the entries of media that are no longer in `live` (sorted ids) or
// whose content changed.
void ThumbnailCache_DropStale(ThumbnailCache* cache, const std::vector<uint32_t>& live);
void ThumbnailCache_Clear(ThumbnailCache* cache);
