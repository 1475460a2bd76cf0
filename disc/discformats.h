// The disc video and audio formats a DVD's streams are rendered in: two
// fixed tables of rows (each caller builds its own copy), the row lookups
// and the size estimate of a disc from the streams' rates.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct DiscVideoFormat {
  double pixelAspect;
  double frameRate;
  uint32_t nameId;     // the row's name (a string resource)
  uint32_t width;
  uint32_t height;
  uint32_t fieldCode;  // 0 progressive, 2 interlaced
  uint32_t reserved;   // always 0
  uint32_t widescreen;
  uint32_t ntsc;
};

enum DiscAudioKind : uint32_t { kDiscAudioPcm = 0, kDiscAudioAc3Stereo = 1, kDiscAudioAc3Surround = 2 };

struct DiscAudioFormat {
  uint32_t nameId;
  uint32_t kind;           // DiscAudioKind
  uint32_t bitRate;        // AC-3 only
  uint32_t sampleRate;     // PCM only
  uint32_t bitsPerSample;  // PCM only
};

using DiscVideoFormats = std::vector<DiscVideoFormat>;
using DiscAudioFormats = std::vector<DiscAudioFormat>;

// The rows: NTSC 24p and 60i at 4:3 and 16:9, then PAL 50i at 4:3 and 16:9.
constexpr int kDiscVideoNtscFilm = 0, kDiscVideoNtsc = 1, kDiscVideoNtscFilmWide = 2, kDiscVideoNtscWide = 3,
              kDiscVideoPal = 4, kDiscVideoPalWide = 5;
// PCM stereo, then AC-3 5.1.
constexpr int kDiscAudioRowPcm = 0, kDiscAudioRowAc3Surround = 1;

// Fresh copies of the tables (E_OUTOFMEMORY leaves the table empty).
HRESULT DiscVideoFormats_Build(DiscVideoFormats* table);
HRESULT DiscAudioFormats_Build(DiscAudioFormats* table);
// The row is zeroed first; an index outside the table gives row 0;
// E_INVALIDARG for an empty table.
HRESULT DiscVideoFormats_Get(const DiscVideoFormats& table, int index, DiscVideoFormat* row);
// E_INVALIDARG for an index outside the table (the row is left as it was).
HRESULT DiscAudioFormats_Get(const DiscAudioFormats& table, int index, DiscAudioFormat* row);

// The video row of a project's frame: PAL at 25 fps, the NTSC film rows at
// 24 and 23.976 fps, the NTSC interlaced rows otherwise; 16:9 when widescreen.
int DiscVideoFormats_RowFor(double frameRate, bool widescreen);

// Bytes of a stream of `length` (100-ns units) at `bitsPerSecond`:
// length x rate / 80,000,000 in 64-bit integers; 0 for no length or rate.
uint64_t Disc_EstimateStreamBytes(int64_t length, int64_t bitsPerSecond);
// What the disc needs for both streams: 1.1 x their sum.
uint64_t Disc_EstimateDiscBytes(uint64_t audioBytes, uint64_t videoBytes);
