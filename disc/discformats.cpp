/*
 * Holds the fixed rows of disc video and audio formats, copies them into a caller's table, picks
 * the video row for a project's frame rate and shape, and estimates stream and disc sizes. Nothing
 * is shared between callers: a table is built first, then read by index.
 */
#include "disc/discformats.h"

#include <cmath>
#include <new>

namespace {

constexpr double kNtscRate = 30000.0 / 1001.0;
constexpr double kNtscFilmRate = 24000.0 / 1001.0;
// Narrower than the 0.024 between 24 and 23.976 fps, so each rate needs its own test, yet wide
// enough for a rounded 23.98.
constexpr double kRateTolerance = 0.005;
constexpr uint32_t kInterlaced = 2;

// Names (string resources) of the rows.
constexpr uint32_t kNameNtscFilm = 18570, kNameNtsc = 18515, kNameNtscFilmWide = 18571, kNameNtscWide = 18519,
                   kNamePal = 18521, kNamePalWide = 18525, kNamePcm = 18527, kNameAc3Surround = 18542;

// The header's row constants index this table, so the order must match them: kDiscVideoPalWide, 5,
// is the last row.
constexpr DiscVideoFormat kVideoRows[] = {
    {10.0 / 11.0, 24.0, kNameNtscFilm, 720, 480, 0, 0, 0, 1},
    {10.0 / 11.0, kNtscRate, kNameNtsc, 720, 480, kInterlaced, 0, 0, 1},
    {40.0 / 33.0, 24.0, kNameNtscFilmWide, 720, 480, 0, 0, 1, 1},
    {40.0 / 33.0, kNtscRate, kNameNtscWide, 720, 480, kInterlaced, 0, 1, 1},
    {59.0 / 54.0, 25.0, kNamePal, 720, 576, kInterlaced, 0, 0, 0},
    {118.0 / 81.0, 25.0, kNamePalWide, 720, 576, kInterlaced, 0, 1, 0},
};
constexpr DiscAudioFormat kAudioRows[] = {
    {kNamePcm, kDiscAudioPcm, 0, 48000, 16},
    {kNameAc3Surround, kDiscAudioAc3Surround, 256000, 0, 0},
};

constexpr int64_t kBitsPerByteTimesHundredNs = 80000000;
constexpr uint64_t kDiscOverheadTenths = 11;

template <class Row, size_t N>
HRESULT Build(std::vector<Row>* table, const Row (&rows)[N]) {
  if (!table) return E_POINTER;
  table->clear();
  try {
    table->assign(rows, rows + N);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace

HRESULT DiscVideoFormats_Build(DiscVideoFormats* table) { return Build(table, kVideoRows); }
HRESULT DiscAudioFormats_Build(DiscAudioFormats* table) { return Build(table, kAudioRows); }

HRESULT DiscVideoFormats_Get(const DiscVideoFormats& table, int index, DiscVideoFormat* row) {
  if (!row) return E_POINTER;
  *row = DiscVideoFormat{};
  if (table.empty()) return E_INVALIDARG;
  // The sign is tested before the cast, which would turn a negative index into a huge one.
  if (index < 0 || size_t(index) >= table.size()) index = 0;
  *row = table[size_t(index)];
  return S_OK;
}

HRESULT DiscAudioFormats_Get(const DiscAudioFormats& table, int index, DiscAudioFormat* row) {
  if (!row) return E_POINTER;
  if (index < 0 || size_t(index) >= table.size()) return E_INVALIDARG;
  *row = table[size_t(index)];
  return S_OK;
}

int DiscVideoFormats_RowFor(double frameRate, bool widescreen) {
  if (std::fabs(frameRate - 25.0) < kRateTolerance) return widescreen ? kDiscVideoPalWide : kDiscVideoPal;
  if (std::fabs(frameRate - 24.0) < kRateTolerance || std::fabs(frameRate - kNtscFilmRate) < kRateTolerance)
    return widescreen ? kDiscVideoNtscFilmWide : kDiscVideoNtscFilm;
  return widescreen ? kDiscVideoNtscWide : kDiscVideoNtsc;
}

uint64_t Disc_EstimateStreamBytes(int64_t length, int64_t bitsPerSecond) {
  if (length <= 0 || bitsPerSecond <= 0) return 0;
  // Split so that hours of video at disc rates stay within 64 bits.
  const uint64_t l = uint64_t(length), r = uint64_t(bitsPerSecond), d = uint64_t(kBitsPerByteTimesHundredNs);
  // Whole 8-second blocks first, then the remainder. For 90 s (900,000,000 units) at 8,000,000
  // bits/s: 11 x 8,000,000 + 20,000,000 x 8,000,000 / 80,000,000 = 90,000,000 bytes.
  return l / d * r + l % d * r / d;
}

uint64_t Disc_EstimateDiscBytes(uint64_t audioBytes, uint64_t videoBytes) {
  // Multiplies before dividing to stay in integers, rounding down: 105 bytes give 115.
  return (audioBytes + videoBytes) * kDiscOverheadTenths / 10;
}
