#include "render/rendercost.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <unordered_map>

#include "kernel/base/qzlist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "render/rendercore.h"

namespace {

constexpr double kTicksPerSecond = 10000000.0;

// The output frame's share: the conversion and the encode of every output
// pixel, so that a span without events is not free.
constexpr double kOutputPerPixel = 0.25;

enum SourceKind { kCodedFile, kIntraFile, kStillPicture, kGeneratedMedia, kSourceKindCount };

// A layer's cost a frame by its kind: per source pixel (the reads, the
// conversion, the fit) and per byte of the file read a frame (the decoding
// of the coded stream). Measured on 1080p and 720x576 H.264 clips of unequal
// bit rates, whose frames differ in cost as their bytes do.
struct SourceCost {
  double perPixel;
  double perByte;
};
constexpr SourceCost kSourceCosts[kSourceKindCount] = {
    /* kCodedFile */ {1.0, 26.0},
    /* kIntraFile */ {1.0, 2.0},
    /* kStillPicture */ {0.25, 0.0},
    /* kGeneratedMedia */ {0.5, 0.0},
};

// Files whose pictures are coded one by one (DV, the AVI codecs).
constexpr const wchar_t* kIntraExtensions[] = {L".avi", L".dv", L".dif"};

bool HasIntraExtension(const wchar_t* path) {
  const wchar_t* dot = wcsrchr(path, L'.');
  if (!dot) return false;
  for (const wchar_t* extension : kIntraExtensions)
    if (!_wcsicmp(dot, extension)) return true;
  return false;
}

// The bytes of the media's file a frame of the stream, 0 when unknown.
double FileBytesPerFrame(const QZMEDIA* media, const MediaStream* stream) {
  const QZMEDIA* file = media->source ? media->source : media;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(file->path, GetFileExInfoStandard, &data)) return 0.0;
  const double bytes = double((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  const double frames = stream->frameCount > 0 ? double(stream->frameCount)
                                               : double(stream->length) / kTicksPerSecond * stream->frameRate;
  return frames >= 1.0 ? bytes / frames : 0.0;
}

using BytesCache = std::unordered_map<const QZMEDIA*, double>;

double LayerFrame(const QZEVENT* event, BytesCache* cache) {
  const QZTAKE* take = event ? event->activeTake : nullptr;
  const MediaStream* stream = Take_GetStream(take);
  if (!stream || stream->type != kMediaStreamVideo) return 0.0;
  const QZMEDIA* media = take->media;
  const double pixels = double(std::max(0, stream->width)) * double(std::max(0, stream->height));
  SourceKind kind = kCodedFile;
  if (media->flags & QZMEDIA_F_GENERATED) kind = kGeneratedMedia;
  else if (stream->frameRate <= 0.0) kind = kStillPicture;
  else if ((media->flags & QZMEDIA_F_IMAGESEQUENCE) || HasIntraExtension(media->path)) kind = kIntraFile;
  const SourceCost& cost = kSourceCosts[kind];
  double bytes = 0.0;
  if (cost.perByte > 0.0) {
    auto known = cache ? cache->find(media) : BytesCache::iterator{};
    if (cache && known != cache->end()) {
      bytes = known->second;
    } else {
      bytes = FileBytesPerFrame(media, stream);
      if (cache) cache->emplace(media, bytes);
    }
  }
  return pixels * cost.perPixel + bytes * cost.perByte;
}

bool TrackPlays(const QZTRACK* track, bool anySolo) {
  if (track->type != QZTRACK_VIDEO || (track->flags & QZTRACK_F_MUTE)) return false;
  return !anySolo || (track->flags & QZTRACK_F_SOLO);
}

struct CostChange {
  int64_t time;
  double delta;  // of the cost a second
};

}  // namespace

double RenderCost_OutputFrame(int outputWidth, int outputHeight) {
  return double(std::max(0, outputWidth)) * double(std::max(0, outputHeight)) * kOutputPerPixel;
}

double RenderCost_LayerFrame(const QZEVENT* event) { return LayerFrame(event, nullptr); }

RenderCostProfile RenderCost_Profile(QZPROJECT* project, int64_t start, int64_t end, int outputWidth,
                                     int outputHeight) {
  RenderCostProfile profile;
  const tQZLIST* tracks = project ? Project_GetTrackList(project) : nullptr;
  if (!tracks || end <= start) return profile;
  bool anySolo = false;
  for (int i = 0; i < tracks->count; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(tracks, i);
    anySolo = anySolo || (track->type == QZTRACK_VIDEO && (track->flags & QZTRACK_F_SOLO));
  }
  // Each playing event adds its layer's cost from its first time in the
  // range to its last; a sweep over those edges sums the layers of each span.
  std::vector<CostChange> changes;
  BytesCache bytes;
  for (int i = 0; i < tracks->count; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(tracks, i);
    if (!TrackPlays(track, anySolo) || !track->events) continue;
    for (int j = 0; j < track->events->count; ++j) {
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, j);
      if (event->flags & QZEVENT_F_MUTE) continue;
      const int64_t from = std::max(start, event->start), to = std::min(end, event->start + event->length);
      if (to <= from) continue;
      const double frame = LayerFrame(event, &bytes);
      if (frame <= 0.0) continue;
      changes.push_back({from, frame});
      changes.push_back({to, -frame});
    }
  }
  std::sort(changes.begin(), changes.end(), [](const CostChange& a, const CostChange& b) { return a.time < b.time; });
  const double output = RenderCost_OutputFrame(outputWidth, outputHeight);
  const double range = double(end - start);
  double layers = 0.0, done = 0.0, sources = 0.0;
  int64_t at = start;
  profile.points.push_back({0.0, 0.0, 0.0});
  auto advance = [&](int64_t time) {
    const double span = double(time - at), spanLayers = std::max(0.0, layers) * span;
    done += output * span + spanLayers;
    sources += spanLayers;
  };
  for (size_t i = 0; i < changes.size();) {
    const int64_t time = changes[i].time;
    advance(time);
    if (time > at) profile.points.push_back({double(time - start) / range, done, sources});
    at = time;
    for (; i < changes.size() && changes[i].time == time; ++i) layers += changes[i].delta;
  }
  advance(end);
  profile.points.push_back({1.0, done, sources});
  if (done <= 0.0) {
    profile.points.clear();  // nothing to weigh: every frame alike
    return profile;
  }
  for (RenderCostPoint& point : profile.points) {
    point.cost /= done;
    point.sources = sources > 0.0 ? point.sources / sources : point.fraction;
  }
  return profile;
}

RenderCostProfile RenderCost_RequestProfile(const RenderRequest* request) {
  if (!request || !(request->kinds & QZRENDER_KIND_VIDEO)) return {};
  return RenderCost_Profile(request->project, request->start, request->end, request->header.biWidth,
                            std::abs(request->header.biHeight));
}

namespace {

// The profile's point at `fraction`, between its two points around it.
RenderCostPoint PointAt(const RenderCostProfile* profile, double fraction) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  if (!profile || profile->points.size() < 2) return {fraction, fraction, fraction};
  const std::vector<RenderCostPoint>& points = profile->points;
  auto after = std::upper_bound(points.begin(), points.end(), fraction,
                                [](double f, const RenderCostPoint& point) { return f < point.fraction; });
  if (after == points.end()) return points.back();
  if (after == points.begin()) return points.front();
  const RenderCostPoint& before = *(after - 1);
  const double span = after->fraction - before.fraction;
  if (span <= 0.0) return *after;
  const double share = (fraction - before.fraction) / span;
  return {fraction, before.cost + (after->cost - before.cost) * share,
          before.sources + (after->sources - before.sources) * share};
}

}  // namespace

double RenderCost_DoneAt(const RenderCostProfile* profile, double fraction) {
  return PointAt(profile, fraction).cost;
}

RenderCostParts RenderCost_PartsAt(const RenderCostProfile* profile, double fraction) {
  const RenderCostPoint point = PointAt(profile, fraction);
  return {std::clamp(fraction, 0.0, 1.0), point.sources};
}
