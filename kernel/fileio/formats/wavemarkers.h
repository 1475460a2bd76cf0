// Markers, regions and loop information of RIFF WAVE files: the cue point
// list, the associated-data list (labels, notes, labelled text), the sampler
// chunk's loops and the loop information chunk.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "kernel/fileio/readers/parsedmedia.h"

constexpr uint32_t kWaveCueChunk = QzFourCC('c', 'u', 'e', ' ');
constexpr uint32_t kWaveSamplerChunk = QzFourCC('s', 'm', 'p', 'l');
constexpr uint32_t kWaveLoopChunk = QzFourCC('a', 'c', 'i', 'd');
constexpr uint32_t kWaveAdtlList = QzFourCC('a', 'd', 't', 'l');

// What the chunks say, gathered while the file's chunks are walked; damaged
// chunks are skipped and never fail the file.
class QzWaveMarkerReader {
 public:
  void ReadCue(const QzFileAccess& file, int64_t offset, int64_t size);
  void ReadAdtl(const QzFileAccess& file, int64_t offset, int64_t size);  // after the list type
  void ReadSampler(const QzFileAccess& file, int64_t offset, int64_t size);
  void ReadLoopInfo(const QzFileAccess& file, int64_t offset, int64_t size, QzParsedMedia* media);
  // Markers and regions in cue order (sampler loops without a cue point after
  // them), clipped to the stream's frames.
  void Finish(int64_t frames, QzParsedMedia* media) const;

 private:
  struct Point {
    uint32_t id;
    int64_t position;
  };
  struct Text {
    std::wstring label, note;
    int64_t length = 0;  // labelled text: the region's length
  };
  struct Loop {
    uint32_t id;
    int64_t start, end;
  };
  std::vector<Point> points_;
  std::map<uint32_t, Text> texts_;
  std::vector<Loop> loops_;
};
