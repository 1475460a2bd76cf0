/*
 * Turns a list of markers and regions into bytes ready to append to a WAV file.
 * QzWave_PackMarkerChunks converts each time to a sample frame and writes the cue points, then
 * builds the associated-data list in a second buffer so that its size is known before its header
 * goes out. A cue point and its texts are tied by the id alone, so both loops take it from the
 * same lambda.
 */
#include "kernel/fileio/writers/wavemarkerchunks.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "kernel/fileio/qzrenderinterfaces.h"

namespace {

constexpr uint32_t kWaveMarkerChunksCue = QzRenderFourCC('c', 'u', 'e', ' ');
constexpr uint32_t kWaveMarkerChunksList = QzRenderFourCC('L', 'I', 'S', 'T');
constexpr uint32_t kWaveMarkerChunksData = QzRenderFourCC('d', 'a', 't', 'a');
constexpr uint32_t kWaveMarkerChunksAdtl = QzRenderFourCC('a', 'd', 't', 'l');
constexpr uint32_t kLabl = QzRenderFourCC('l', 'a', 'b', 'l');
constexpr uint32_t kLtxt = QzRenderFourCC('l', 't', 'x', 't');
constexpr uint32_t kRgn = QzRenderFourCC('r', 'g', 'n', ' ');
constexpr uint32_t kCuePointBytes = 24;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
  out->insert(out->end(), p, p + 4);
}
// The terminator is stored too, and a zero follows when both come to an odd count: "ab" takes 3 +
// 1 bytes. The chunk sizes written before the text leave that pad out, as RIFF asks.
void PutText(std::vector<uint8_t>* out, const std::string& text) {
  out->insert(out->end(), text.c_str(), text.c_str() + text.size() + 1);
  if ((text.size() + 1) & 1) out->push_back(0);
}

}  // namespace

int64_t QzWave_TimeToFrames(int64_t time, uint32_t rate) {
  // At 48 kHz, 104 units are 0.4992 frames and give 0; 105 units are 0.504 and give 1.
  return static_cast<int64_t>(std::floor(double(time) * rate / 1e7 + 0.5));
}

std::vector<uint8_t> QzWave_PackMarkerChunks(const std::vector<QzWriterMarker>& markers,
                                             const std::vector<uint32_t>& ids, uint32_t rate, int64_t frames) {
  std::vector<uint8_t> out;
  if (markers.empty()) return out;
  auto idOf = [&](size_t i) { return i < ids.size() ? ids[i] : uint32_t(i + 1); };
  auto frameOf = [&](int64_t time) { return std::clamp<int64_t>(QzWave_TimeToFrames(time, rate), 0, frames); };
  Put32(&out, kWaveMarkerChunksCue);
  Put32(&out, 4 + kCuePointBytes * uint32_t(markers.size()));
  Put32(&out, uint32_t(markers.size()));
  for (size_t i = 0; i < markers.size(); ++i) {
    const uint32_t at = uint32_t(frameOf(markers[i].position));
    for (uint32_t v : {idOf(i), at, kWaveMarkerChunksData, 0u, 0u, at}) Put32(&out, v);
  }
  std::vector<uint8_t> adtl;
  Put32(&adtl, kWaveMarkerChunksAdtl);
  for (size_t i = 0; i < markers.size(); ++i) {
    const std::string name = Utf8(markers[i].name);
    if (markers[i].region) {
      Put32(&adtl, kLtxt);
      Put32(&adtl, 20 + uint32_t(name.empty() ? 0 : name.size() + 1));
      Put32(&adtl, idOf(i));
      const int64_t start = frameOf(markers[i].position);
      // The length is the distance between two clamped frames, so a region cannot run past the
      // sound: with 48000 frames at 48 kHz, one of 0.2 s starting at 0.9 s begins at 43200 and
      // gets 4800, not 9600.
      Put32(&adtl, uint32_t(std::max<int64_t>(0, frameOf(markers[i].position + markers[i].length) - start)));
      for (uint32_t v : {kRgn, 0u, 0u}) Put32(&adtl, v);
      if (!name.empty()) PutText(&adtl, name);
    }
    if (!name.empty()) {
      Put32(&adtl, kLabl);
      Put32(&adtl, 4 + uint32_t(name.size() + 1));
      Put32(&adtl, idOf(i));
      PutText(&adtl, name);
    }
  }
  Put32(&out, kWaveMarkerChunksList);
  Put32(&out, uint32_t(adtl.size()));
  out.insert(out.end(), adtl.begin(), adtl.end());
  return out;
}
