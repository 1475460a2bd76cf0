/*
 * Draws the waveform of an audio event's visible piece, with an optional highlighted span in a
 * second colour. The item's flags choose the colours; the visible time becomes a sample range
 * whose minimum and maximum peaks are read from the media's audio stream. A private copy of those
 * peaks is shaped by channel mode, phase, fades and gain, then drawn as bars or, when zoomed in
 * far enough, as a line. Raw peaks for bars can stay in a cache shared by all calls, one block per
 * event, until the release function empties it.
 */
#include "timeline/view/paint/waveformpaint.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <unordered_map>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "media/audiopeaks.h"
#include "media/mediapeaks.h"
#include "media/recordmedia.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventsettings.h"
#include "timeline/view/paint/trackcolours.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/paint/eventlabels.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/paint/fadecurves.h"
#include "timeline/view/paint/visibleitems.h"
#include "ui/skinlook.h"

WaveformSettings g_waveformSettings;

namespace {

constexpr int kAudioStreamType = 2;
constexpr double kWaveformPaintUnitsPerSecond = 1e7;
// Full scale is 32768, so at this gain or below the loudest peak shrinks to one unit at most and
// the event counts as silent.
constexpr double kSilentGain = 1.0 / 32768.0;
// So large a scale turns each 16-bit peak into zero pixels: with a lane quarter of 25, one pixel
// stands for about 85.9 million units. Only a flat line at mid-lane is left.
constexpr int kFlatLineScale = 0x7fffffff;
// Lower bound for peak units per pixel, which keeps the reciprocal finite.
constexpr double kMinimumPixelFactor = 0.001;
constexpr size_t kCacheEntries = 512;
// Samples drawn as a line at most; more fall into peak bars.
constexpr int kLineModeMaxSamples = 16384;
constexpr uint32_t kEventDrawnInRed = 0x8;  // second flag word: everything of the event in pure red
constexpr COLORREF kWaveRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kInversionAlpha = 128;
constexpr int kWaveDimLevel = 3;
constexpr int kColourHighlight = 13;

// Counts calls of the peak reader, so a looped range adds one for each chunk. Emptying the cache
// does not reset it.
int64_t g_peakReads = 0;

// What a block was read for. Gain, fades, channel mode and phase are absent because they are
// applied to a copy after the read. A field added here must also join the comparison, or an
// outdated block would still match.
struct PeakKey {
  const QZEVENT* event;
  int64_t identity;
  const MediaStream* stream;
  int64_t first, count;
  int32_t columns;
  bool looped;
  bool operator==(const PeakKey& o) const {
    return event == o.event && identity == o.identity && stream == o.stream && first == o.first &&
           count == o.count && columns == o.columns && looped == o.looped;
  }
};

struct PeakBlock {
  PeakKey key;
  std::vector<int16_t> cells;  // columns x channels x (min, max)
};

// Most recently used first; the map points into the list.
std::list<PeakBlock> g_cache;
// Has one entry for each block in the list, under the block's own event. Splicing keeps list
// iterators valid, so a hit can reorder the list without touching this map. No lock guards the
// pair, so its users must run on one thread at a time.
std::unordered_map<const QZEVENT*, std::list<PeakBlock>::iterator> g_cacheIndex;

int StreamChannels(const MediaStream* stream) { return std::max(1, stream->channels); }

// Reads `columns` cells over [first, first + count) of the media, repeating it
// from sample 0 for a looped event; what the reader does not deliver is zero.
void ReadPeaks(const MediaStream* stream, int64_t first, int64_t count, int columns, bool looped,
               std::vector<int16_t>* out) {
  const int channels = StreamChannels(stream);
  out->assign(static_cast<size_t>(columns) * channels * 2, 0);
  IQzAudioPeakReader* reader = stream->peakReader;
  const int64_t mediaSamples = stream->sampleCount > 0
                                   ? stream->sampleCount
                                   : Samples_FloorFromTime(stream->length, stream->sampleRate);
  // One read is enough when the range does not cross the media's end, even for a looped event.
  // Media of unknown length cannot be folded and takes this path too.
  if (!looped || mediaSamples <= 0 || first + count <= mediaSamples) {
    ++g_peakReads;
    const HRESULT got = reader->ReadPeaks(first, count, columns, out->data());
    if (FAILED(got)) std::fill(out->begin(), out->end(), 0);
    return;
  }
  // Looped: each chunk covers the columns up to the cumulative media position.
  int column = 0;
  int64_t position = first % mediaSamples;
  int64_t done = 0;
  // With 100 media samples, first 80, count 250 and 50 columns, the chunks are 20, 100, 100 and 30
  // samples, ending at columns 4, 24, 44 and 50. End columns come from the cumulative count, so
  // rounding does not add up from loop to loop.
  while (column < columns && done < count) {
    const int64_t chunk = std::min(count - done, mediaSamples - position);
    const int endColumn =
        static_cast<int>(std::min<int64_t>(columns, (done + chunk) * columns / std::max<int64_t>(count, 1)));
    // A chunk shorter than a column still takes one, so the loop advances. As the end column is
    // capped at the total, the write stays inside the buffer.
    const int cells = std::max(1, endColumn - column);
    ++g_peakReads;
    const HRESULT got = reader->ReadPeaks(position, chunk, cells, out->data() + static_cast<size_t>(column) * channels * 2);
    if (FAILED(got) || got == 0) break;
    column += cells;
    done += chunk;
    position = 0;
  }
}

// Returns the event's block, read afresh unless the whole key matches. The key must name the same
// event as the first argument, since eviction finds the map entry through it. The pointer holds
// only until a later call replaces or evicts the block, or the cache is emptied, so callers copy
// what they need.
const int16_t* CachedPeaks(const QZEVENT* event, const PeakKey& key, const MediaStream* stream) {
  auto found = g_cacheIndex.find(event);
  if (found != g_cacheIndex.end()) {
    if (found->second->key == key) {
      g_cache.splice(g_cache.begin(), g_cache, found->second);
      return g_cache.front().cells.data();
    }
    // An event has a single block: another range, width or stream replaces the old one. The list
    // node goes first because the map entry holds the iterator to it.
    g_cache.erase(found->second);
    g_cacheIndex.erase(found);
  }
  g_cache.push_front(PeakBlock{key, {}});
  ReadPeaks(stream, key.first, key.count, key.columns, key.looped, &g_cache.front().cells);
  g_cacheIndex[event] = g_cache.begin();
  // The least recently used block is at the back. The one just read is at the front and survives,
  // as the limit is above one.
  while (g_cache.size() > kCacheEntries) {
    g_cacheIndex.erase(g_cache.back().key.event);
    g_cache.pop_back();
  }
  return g_cache.front().cells.data();
}

// Truncates toward zero and saturates to 16 bits: 20000 at gain 2 gives 32767 instead of wrapping
// to a negative peak.
int16_t ScalePeak(int value, double gain) {
  return static_cast<int16_t>(std::clamp(static_cast<int>(value * gain), -32768, 32767));
}

// The lanes of 1 or 2 channels in a rectangle: top and height of each, and the
// centre and separator lines.
struct LaneLayout {
  int tops[2];
  int height;
  int quarter;
  int centres[2];
  int separator;  // -1 for one lane
};

// For two channels one row is set aside as separator. A rectangle from 0 to 101 gives lanes of 50
// rows at 0 and 51, centres at 25 and 76 and the separator at 50; a single channel would get all
// 101 rows with its centre at 50. Channel counts above two do not fit the arrays.
LaneLayout Lanes(const RECT* rect, int channels) {
  LaneLayout l{};
  const int h = rect->bottom - rect->top;
  if (channels == 1) {
    l.tops[0] = rect->top;
    l.height = h;
    l.quarter = h / 2;
    l.centres[0] = rect->top + l.quarter;
    l.separator = -1;
  } else {
    l.quarter = (h - 1) / 4;
    l.height = (h - 1) / 2;
    l.tops[0] = rect->top;
    l.tops[1] = rect->top + l.height + 1;
    l.centres[0] = rect->top + l.quarter;
    l.centres[1] = rect->top + l.quarter + 1 + l.height;
    l.separator = rect->top + l.height;
  }
  return l;
}

// Writes 1-pixel columns straight into the 32-bit DIB section selected into a
// DC without a mapping offset, inside the DC's clip box: the fast path of the
// peak bars, thousands of columns per paint.
class DirectPixels {
 public:
  // Returns false when the DC does not meet the conditions for direct writes, and the caller then
  // draws with a GDI pen. Must succeed before Column is used.
  bool Open(HDC dc) {
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    DIBSECTION section{};
    if (!bitmap || GetObjectW(bitmap, sizeof(section), &section) != sizeof(section)) return false;
    // At 32 bits a row has no padding, so the bitmap width serves as the row stride in pixels.
    if (section.dsBm.bmBitsPixel != 32 || !section.dsBm.bmBits) return false;
    POINT viewport{}, window{};
    GetViewportOrgEx(dc, &viewport);
    GetWindowOrgEx(dc, &window);
    if (viewport.x || viewport.y || window.x || window.y || GetGraphicsMode(dc) != GM_COMPATIBLE) return false;
    if (GetClipBox(dc, &clip_) == ERROR) return false;
    // Only a plain rectangle (or no) clip is honoured here.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetClipRgn(dc, region);
    bool simple = true;
    if (kind == 1) {
      RECT box;
      simple = GetRgnBox(region, &box) == SIMPLEREGION;
    }
    DeleteObject(region);
    if (!simple) return false;
    width_ = section.dsBm.bmWidth;
    height_ = section.dsBm.bmHeight;
    bits_ = static_cast<uint32_t*>(section.dsBm.bmBits);
    const RECT whole = {0, 0, width_, height_};
    if (!IntersectRect(&clip_, &clip_, &whole)) return false;
    // GDI may still hold batched drawing, such as the centre lines; it has to reach the bitmap
    // before the bits are touched directly, or it could land on top of the bars.
    GdiFlush();
    // The section's row order, read back through GDI at a point inside the
    // clip: a marker written where a top-down row would hold that point.
    uint32_t& probe = bits_[static_cast<size_t>(clip_.top) * width_ + clip_.left];
    const uint32_t saved = probe;
    // The XOR changes each colour byte, so the marker differs from what was there. Reading it back
    // at the same y means rows run top-down. The saved pixel is restored before any return.
    probe = saved ^ 0x00A5A5A5u;
    const COLORREF seen = GetPixel(dc, clip_.left, clip_.top);
    const COLORREF marker = RGB((probe >> 16) & 0xff, (probe >> 8) & 0xff, probe & 0xff);
    probe = saved;
    if (seen == CLR_INVALID) return false;
    bottomUp_ = seen != marker;
    return true;
  }
  // Fills rows from top up to but not including bottom. Direct writes bypass GDI clipping, so the
  // clip box taken in Open is applied here.
  void Column(int x, int top, int bottom, uint32_t pixel) {
    if (x < clip_.left || x >= clip_.right) return;
    top = std::max<int>(top, clip_.top);
    bottom = std::min<int>(bottom, clip_.bottom);
    for (int y = top; y < bottom; ++y) bits_[static_cast<size_t>(bottomUp_ ? height_ - 1 - y : y) * width_ + x] = pixel;
  }

 private:
  uint32_t* bits_ = nullptr;
  int width_ = 0, height_ = 0;
  bool bottomUp_ = false;
  RECT clip_{};
};

// An opaque text call with zero characters fills just the rectangle, without creating a brush. The
// DC keeps the new background colour afterwards.
void HorizontalLine(HDC dc, int left, int right, int y, COLORREF colour) {
  SetBkColor(dc, colour);
  RECT r = {left, y, right, y + 1};
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, L"", 0, nullptr);
}

}  // namespace

// Time is in units of 100 ns. Floor rounds negative times down as well: -1 at 48000 Hz gives
// sample -1, not 0.
int64_t Samples_FloorFromTime(int64_t time, double rate) {
  return static_cast<int64_t>(std::floor(time * 1e-7 * rate));
}

int64_t Samples_CeilFromTime(int64_t time, double rate) {
  if (rate <= 0) return 0;
  return static_cast<int64_t>(time * 1e-7 * rate + (rate - 1) / rate);
}

// The product is formed in 64 bits and has to fit there. A zero divisor yields 0.
uint64_t MulDivFloor(uint64_t a, uint64_t b, uint64_t c) { return c ? a * b / c : 0; }

// Same limits, rounded up: 7 times 3 over 4 gives 6, where the floor version gives 5.
uint64_t MulDivCeil(uint64_t a, uint64_t b, uint64_t c) { return c ? (a * b + c - 1) / c : 0; }

// Expects two interleaved channels, four values a cell, and returns how many channels the buffer
// holds afterwards. Callers must go on with that count, since modes that return 1 pack the cells
// to two values each.
int Wave_ApplyChannelMode(int16_t* peaks, int cells, int mode) {
  switch (mode) {
    case kChannelModeSecondOnly:
    case kChannelModeFirstOnly: {
      const int from = mode == kChannelModeSecondOnly ? 1 : 0;
      // Packing in place works because cells go in ascending order: cell c is written at 2c and
      // read from 4c onward, so no unread value is overwritten.
      for (int c = 0; c < cells; ++c) {
        peaks[c * 2] = peaks[c * 4 + from * 2];
        peaks[c * 2 + 1] = peaks[c * 4 + from * 2 + 1];
      }
      return 1;
    }
    case kChannelModeFirstSilenced:
    case kChannelModeSecondSilenced: {
      const int silenced = mode == kChannelModeFirstSilenced ? 0 : 1;
      for (int c = 0; c < cells; ++c) peaks[c * 4 + silenced * 2] = peaks[c * 4 + silenced * 2 + 1] = 0;
      return 2;
    }
    case kChannelModeMonoMix:
      for (int c = 0; c < cells; ++c) {
        const int lo = (peaks[c * 4] + peaks[c * 4 + 2]) >> 1;
        const int hi = (peaks[c * 4 + 1] + peaks[c * 4 + 3]) >> 1;
        peaks[c * 2] = static_cast<int16_t>(lo);
        peaks[c * 2 + 1] = static_cast<int16_t>(hi);
      }
      return 1;
    case kChannelModeSwapped:
      for (int c = 0; c < cells; ++c) {
        std::swap(peaks[c * 4], peaks[c * 4 + 2]);
        std::swap(peaks[c * 4 + 1], peaks[c * 4 + 3]);
      }
      return 2;
    default:
      return 2;
  }
}

// Inverting swaps the roles of minimum and maximum, which keeps the pair in order: (-100, 300)
// becomes (-301, 99). The bitwise complement also maps -32768 to 32767, where a plain negation
// would leave the 16-bit range.
void Wave_InvertPhase(int16_t* peaks, int cells, int channels) {
  for (int i = 0; i < cells * channels; ++i) {
    const int16_t lo = peaks[i * 2];
    const int16_t hi = peaks[i * 2 + 1];
    peaks[i * 2] = static_cast<int16_t>(~hi);
    peaks[i * 2 + 1] = static_cast<int16_t>(~lo);
  }
}

// The sign and size of the curve number choose the shape: -1 to 1 linear, 2 fast, -2 slow, 4
// smooth, -4 sharp. Bit 4 is tested first, so 6 is smooth too.
double Wave_FadeShape(int curve, double t) {
  const int magnitude = std::abs(curve);
  if (magnitude <= 1) return FadeCurve_Value(kFadeCurveLinear, t);
  if (magnitude & 4) return FadeCurve_Value(curve > 0 ? kFadeCurveSmooth : kFadeCurveSharp, t);
  return FadeCurve_Value(curve > 0 ? kFadeCurveFast : kFadeCurveSlow, t);
}

// Scales columns by a gain running from a to b over the extent; first is the fade position of
// column 0 and may be negative. With extent 100 and first -10, columns 0 to 9 stay as they are,
// column 60 is shaped at t = 0.5, and columns from 111 on are silenced.
void Wave_ApplyFade(int16_t* peaks, int columns, int channels, int curve, double a, double b, int extent, int first) {
  if (extent <= 0) return;
  for (int c = 0; c < columns; ++c) {
    const int at = first + c;
    int16_t* cell = peaks + static_cast<size_t>(c) * channels * 2;
    if (at > extent) {
      std::fill(cell, cell + channels * 2, 0);
      continue;
    }
    if (at < 0) continue;
    const double gain = a + (b - a) * Wave_FadeShape(curve, static_cast<double>(at) / extent);
    for (int k = 0; k < channels * 2; ++k) cell[k] = ScalePeak(cell[k], gain);
  }
}

void Wave_DrawPeakBars(HDC dc, const RECT* rect, int channels, const int16_t* peaks, int columns, int scale,
                       COLORREF colour) {
  const LaneLayout lanes = Lanes(rect, channels);
  // Scale is the peak value that reaches a quarter, the distance from a lane's middle to its edge.
  // At scale 32768 and quarter 25, a peak of 16384 rises 12 pixels.
  const double k = 1.0 / std::max(static_cast<double>(scale) / std::max(lanes.quarter, 1), kMinimumPixelFactor);
  for (int ch = 0; ch < channels; ++ch) HorizontalLine(dc, rect->left, rect->right, lanes.centres[ch],
                                                        g_waveformSettings.centreLineColor);
  if (lanes.separator >= 0) HorizontalLine(dc, rect->left, rect->right, lanes.separator,
                                           g_waveformSettings.separatorColor);
  const int width = std::min<int>(columns, rect->right - rect->left);
  DirectPixels direct;
  if (direct.Open(dc)) {
    // COLORREF keeps red in the low byte, the bitmap keeps blue there, so the bytes are swapped:
    // pure red 0x0000FF is written as 0xFF0000.
    const uint32_t pixel = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    for (int ch = 0; ch < channels; ++ch) {
      const int laneTop = lanes.tops[ch];
      const int laneBottom = laneTop + lanes.height;
      const int mid = laneTop + lanes.height / 2;
      for (int x = 0; x < width; ++x) {
        const int16_t lo = peaks[(static_cast<size_t>(x) * channels + ch) * 2];
        const int16_t hi = peaks[(static_cast<size_t>(x) * channels + ch) * 2 + 1];
        const int top = std::max(mid - static_cast<int>(hi * k), laneTop);
        // The added row makes the end exclusive, so a silent cell still shows one pixel at
        // mid-lane. Clamping to the lane keeps a loud channel out of its neighbour.
        const int bottom = std::min(mid - static_cast<int>(lo * k) + 1, laneBottom);
        direct.Column(rect->left + x, top, bottom, pixel);
      }
    }
    return;
  }
  std::vector<POINT> points;
  std::vector<DWORD> counts;
  points.reserve(static_cast<size_t>(width) * 2);
  counts.reserve(width);
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  for (int ch = 0; ch < channels; ++ch) {
    points.clear();
    counts.clear();
    const int laneTop = lanes.tops[ch];
    const int laneBottom = laneTop + lanes.height;
    const int mid = laneTop + lanes.height / 2;
    for (int x = 0; x < width; ++x) {
      const int16_t lo = peaks[(static_cast<size_t>(x) * channels + ch) * 2];
      const int16_t hi = peaks[(static_cast<size_t>(x) * channels + ch) * 2 + 1];
      int top = mid - static_cast<int>(hi * k);
      int bottom = mid - static_cast<int>(lo * k) + 1;
      if (bottom <= laneTop || top >= laneBottom) continue;
      top = std::max(top, laneTop);
      bottom = std::min(bottom, laneBottom);
      if (bottom <= top) continue;
      // A polyline leaves out its last point, so the pair covers the same rows as the direct path
      // does.
      points.push_back({rect->left + x, top});
      points.push_back({rect->left + x, bottom});
      counts.push_back(2);
    }
    if (!counts.empty()) PolyPolyline(dc, points.data(), counts.data(), static_cast<DWORD>(counts.size()));
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void Wave_DrawSampleLines(COLORREF colour, HDC dc, const RECT* rect, int samples, int channels,
                          const int16_t* peaks, int scale) {
  if (samples <= 0) return;
  const LaneLayout lanes = Lanes(rect, channels);
  const double k = 1.0 / std::max(static_cast<double>(scale) / std::max(lanes.quarter, 1), kMinimumPixelFactor);
  const int w = rect->right - rect->left;
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  std::vector<POINT> points;
  for (int ch = 0; ch < channels; ++ch) {
    const int saved = SaveDC(dc);
    const int laneTop = lanes.tops[ch];
    // A magnified line can leave its lane; the clip cuts it there without bending its slope, which
    // clamping the points would do.
    IntersectClipRect(dc, rect->left, laneTop, rect->right, laneTop + lanes.height);
    const int mid = laneTop + lanes.height / 2;
    points.clear();
    for (int i = 0; i < samples; ++i) {
      // Only the maximum of a cell is used, as in line mode a cell covers a single sample.
      const int16_t hi = peaks[(static_cast<size_t>(i) * channels + ch) * 2 + 1];
      points.push_back({rect->left + static_cast<int>(static_cast<int64_t>(w) * i / samples),
                        mid - static_cast<int>(hi * k)});
    }
    // A polyline needs two points, so a lone sample becomes a one-pixel dash.
    if (points.size() == 1) points.push_back({points[0].x + 1, points[0].y});
    Polyline(dc, points.data(), static_cast<int>(points.size()));
    RestoreDC(dc, saved);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

int TrackView_PaintWaveform(HDC dc, const VisibleItem* item, const VisibleItemList* list, COLORREF colour) {
  const WaveColours colours{colour, colour, 0, 0};
  return TrackView_PaintWaveformSpans(dc, item, list, colours);
}

// Returns 1 when a waveform was drawn and 0 otherwise, also when a notice was shown in its place.
// The cheap tests on preference, size and media come before any peak is read.
int TrackView_PaintWaveformSpans(HDC dc, const VisibleItem* item, const VisibleItemList* list,
                                 const WaveColours& colours) {
  if (!dc || !item || !item->view || !g_appPrefs.editing.showWaveforms) return 0;
  const EventViewState* view = item->view;
  const RECT rect = view->visible;
  if (rect.bottom - rect.top < kWaveMinItemHeight || rect.right <= rect.left) return 0;
  const QZEVENT* event = static_cast<const QZEVENT*>(item->subject);
  const QZTAKE* take = event ? event->activeTake : nullptr;
  if (!take || !take->media) return 0;
  const QZMEDIA* media = take->media;
  if (media->flags & QZMEDIA_F_OFFLINE) return 0;
  const MediaStream* stream = media->GetStreamOfType(kAudioStreamType, take->streamIndex);
  if (!stream) stream = media->FindStream(kAudioStreamType);
  if (!stream || stream->sampleRate <= 0) return 0;
  if (!stream->peakReader) {
    // Peaks still being built, or that could not be built, say so in the event.
    if (stream->flags & MEDIASTREAM_F_NOTOPENED) return 0;
    MediaStream* writable = const_cast<MediaStream*>(stream);
    const UINT id = MediaStream_PeaksTried(writable) ? kIdsPeaksUnavailable : kIdsPeaksBuilding;
    TrackView_DrawEventNotice(dc, &item->rect, list, item, QzGetString(nullptr, id));
    return 0;
  }

  const double rate = stream->sampleRate;
  const double playback = event->rate > 0 ? event->rate : 1.0;
  const bool looped = (event->flags & QZEVENT_F_LOOP) != 0;
  const int64_t mediaSamples =
      stream->sampleCount > 0 ? stream->sampleCount : Samples_FloorFromTime(stream->length, rate);
  // The position within the event plus the take offset, in samples, times the playback rate. At
  // 48000 Hz with no offset, 20000000 units are 96000 samples, or 144000 at rate 1.5. The count is
  // derived the same way.
  int64_t first = static_cast<int64_t>(std::llround(rate * (take->offset + view->mediaPosition) / kWaveformPaintUnitsPerSecond) *
                                       playback);
  const int64_t count =
      static_cast<int64_t>(std::llround(rate * view->visibleLength / kWaveformPaintUnitsPerSecond) * playback);
  // Folding the start into the media gives the same cache key to ranges a whole number of loops
  // apart: with 48000 samples, 100000 becomes 4000.
  if (looped && mediaSamples > 0) first %= mediaSamples;
  if (count <= 0) return 0;
  const int width = rect.right - rect.left;
  // With no more samples than pixels each sample is its own cell; otherwise a cell is one pixel
  // column of minimum and maximum.
  const bool lineMode = count <= width && count <= kLineModeMaxSamples;
  const int cells = lineMode ? static_cast<int>(count) : width;

  const int streamChannels = StreamChannels(stream);
  std::vector<int16_t> own;
  const int16_t* source;
  // A take being recorded grows under the same range: its peaks are read afresh.
  if (!lineMode && g_eventPaintSettings.cachePeaksOnEvents && !Media_IsBeingRecorded(media)) {
    const PeakKey key{event, event->identity, stream, first, count, width, looped};
    source = CachedPeaks(event, key, stream);
  } else {
    ReadPeaks(stream, first, count, cells, looped, &own);
    source = own.data();
  }

  // Bring the peaks to the one or two channels drawn.
  std::vector<int16_t> peaks;
  int channels;
  if (streamChannels > 2) {
    // Streams with more than two channels show the one or two the take selects. If that selection
    // reaches past the stream's channels, the zeros stay and a flat line is drawn.
    const int firstChannel = take->firstChannel;
    channels = std::clamp<int>(take->channelCount, 1, 2);
    peaks.assign(static_cast<size_t>(cells) * channels * 2, 0);
    if (firstChannel + channels <= streamChannels)
      for (int c = 0; c < cells; ++c)
        for (int k = 0; k < channels * 2; ++k)
          peaks[(static_cast<size_t>(c) * channels) * 2 + k] =
              source[(static_cast<size_t>(c) * streamChannels + firstChannel) * 2 + k];
  } else {
    channels = streamChannels;
    // Copying keeps the cached block raw; the steps below change the peaks in place and would
    // otherwise be applied again at each paint.
    peaks.assign(source, source + static_cast<size_t>(cells) * channels * 2);
    if (channels == 2) {
      channels = Wave_ApplyChannelMode(peaks.data(), cells, event->audio.channelMode);
    }
  }
  if (event->audio.stretch & QZSTRETCH_F_PHASE_INVERT) Wave_InvertPhase(peaks.data(), cells, channels);

  // Fades shape the peaks, each cell by the level at its time; without them
  // the scale follows the event gain.
  int scale = kWaveDefaultScale;
  const int64_t fadeIn = std::clamp<int64_t>(event->fade.fadeIn, 0, event->length);
  // The fade-out gets only what the fade-in leaves, so the two cannot overlap: with length 100 and
  // fades of 70 and 50, it is cut to 30.
  const int64_t fadeOut = std::clamp<int64_t>(event->fade.fadeOut, 0, event->length - fadeIn);
  double gain = event->fade.gain;
  if (g_eventPaintSettings.drawNormalizedWaves && (event->flags & QZEVENT_F_NORMALIZE)) gain *= event->fade.normalizeGain;
  if (fadeIn > 0 || fadeOut > 0) {
    // Event time covered by a cell: one sample at the playback rate in line mode, else an equal
    // share of the visible length, such as 20000 units for one second over 500 pixels.
    const double unitsPerCell = lineMode ? kWaveformPaintUnitsPerSecond / (rate * playback)
                                         : static_cast<double>(view->visibleLength) / width;
    const int64_t fadeOutStart = event->length - fadeOut;
    for (int c = 0; c < cells; ++c) {
      const double t = static_cast<double>(view->mediaPosition) + c * unitsPerCell;  // event time of the cell
      double g = gain;
      if (fadeIn > 0 && t < fadeIn) g *= Wave_FadeShape(event->fade.curves[0], t / fadeIn);
      if (fadeOut > 0 && t >= fadeOutStart)
        g *= 1.0 - Wave_FadeShape(event->fade.curves[1], (t - fadeOutStart) / fadeOut);
      if (g == 1.0) continue;
      int16_t* cell = peaks.data() + static_cast<size_t>(c) * channels * 2;
      for (int k = 0; k < channels * 2; ++k) cell[k] = ScalePeak(cell[k], g);
    }
  } else {
    // A plain gain needs no change to the peaks: gain 0.5 doubles the scale and so halves the
    // height. The cap keeps a tiny gain within int range.
    scale = gain <= kSilentGain ? kFlatLineScale : static_cast<int>(std::min(kWaveDefaultScale / gain, 2147483647.0));
  }
  // The second vertical level magnifies the drawn amplitude (a silent
  // event stays a flat line).
  if (list && list->waveLevel > 0 && scale != kFlatLineScale)
    scale = std::max(1, static_cast<int>(std::lround(scale / std::exp2(list->waveLevel / 4.0))));

  // The highlight span in its colour, the rest in the normal one.
  const int a = std::clamp<int>(colours.highlightLeft, rect.left, rect.right);
  const int b = std::clamp<int>(colours.highlightRight, rect.left, rect.right);
  const struct {
    int left, right;
    COLORREF colour;
  } spans[3] = {{rect.left, a, colours.normal}, {a, b, colours.highlight}, {b, rect.right, colours.normal}};
  for (const auto& span : spans) {
    if (span.right <= span.left) continue;
    const bool whole = span.left == rect.left && span.right == rect.right;
    const int saved = whole ? 0 : SaveDC(dc);
    // Each span draws the full waveform through a clip instead of a part of it, so columns keep
    // their places and the colours meet without a shift.
    if (!whole) IntersectClipRect(dc, span.left, rect.top, span.right, rect.bottom);
    if (lineMode)
      Wave_DrawSampleLines(span.colour, dc, &rect, cells, channels, peaks.data(), scale);
    else
      Wave_DrawPeakBars(dc, &rect, channels, peaks.data(), cells, scale, span.colour);
    if (!whole) RestoreDC(dc, saved);
  }
  return 1;
}

// With both settings off the target replaces the colour outright and alpha has no effect.
COLORREF Wave_BlendColor(COLORREF colour, COLORREF target, int alpha) {
  if (g_eventPaintSettings.blendWavesWithSelection || g_eventPaintSettings.useDataInversion)
    return BlendColorRef(colour, target, alpha);
  return target;
}

// Normal and highlight colours step up together: on a selected event the normal part takes what
// was the highlight, and the highlight moves one step further, so a time selection still shows on
// it. Events marked red skip this.
WaveColours Wave_ItemColours(const VisibleItem* item) {
  WaveColours out{};
  const QZEVENT* event = static_cast<const QZEVENT*>(item->subject);
  if (event && (event->flags2 & kEventDrawnInRed)) {
    out.normal = out.highlight = kWaveRed;
  } else {
    const EventPaintSettings& s = g_eventPaintSettings;
    const COLORREF base = TrackColor_Get(item->colorIndex);
    const COLORREF highlight = Skin_GetColor(kColourHighlight);
    const bool selected = (item->flags & kItemSelected) != 0;
    if (s.useDataInversion) {
      out.normal = base;
      out.highlight = Wave_BlendColor(base, kWhite, kInversionAlpha);
      if (selected) {
        out.normal = out.highlight;
        out.highlight = Wave_BlendColor(out.highlight, kWhite, kInversionAlpha);
      }
    } else {
      out.normal = base;
      out.highlight = Wave_BlendColor(base, highlight, s.lightSelectionAlpha);
      if (selected) {
        out.normal = out.highlight;
        out.highlight = Wave_BlendColor(base, highlight, s.heavySelectionAlpha);
      }
    }
  }
  // Dimming comes last so that it also applies to red and selected events.
  if (item->flags & kItemMuted) {
    out.normal = DimColorRef(out.normal, kWaveDimLevel);
    out.highlight = DimColorRef(out.highlight, kWaveDimLevel);
  }
  // The time-selected part: a span when the piece is partly inside it, the
  // whole piece when it lies inside it.
  if (item->flags & kItemPartlyInSelection) {
    out.highlightLeft = item->highlightLeft;
    out.highlightRight = item->highlightRight;
  } else if (item->flags & (kItemInSelection | kItemInSelectionDrawn)) {
    out.highlightLeft = item->rect.left;
    out.highlightRight = item->rect.right;
  }
  return out;
}

// Has the signature of the list's item painter. The clip argument is not needed, as drawing
// follows the clip set in the DC; the null test must precede the colour choice, which reads the
// item.
int TrackView_PaintAudioItem(HDC dc, const RECT* clip, const VisibleItem* item, const VisibleItemList* list) {
  (void)clip;
  if (!item) return 0;
  return TrackView_PaintWaveformSpans(dc, item, list, Wave_ItemColours(item));
}

// Both containers have to be emptied together because the map points into the list. Later paints
// read their peaks again.
void EventPeaks_ReleaseAll() {
  g_cacheIndex.clear();
  g_cache.clear();
}

int64_t EventPeaks_ReadCount() { return g_peakReads; }
