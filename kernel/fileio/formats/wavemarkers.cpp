/*
 * Collects cue points, texts and sampler loops from separate chunks and joins them by cue id into
 * the media's markers. The Read methods may run in any order while the file is walked, since each
 * one only stores what it finds. Finish must come last, when the frame count is known. Loop
 * information is the exception: it goes straight into the media.
 */
#include "kernel/fileio/formats/wavemarkers.h"

#include <algorithm>

namespace {

constexpr uint32_t kLabel = QzFourCC('l', 'a', 'b', 'l');
constexpr uint32_t kNote = QzFourCC('n', 'o', 't', 'e');
constexpr uint32_t kLabelledText = QzFourCC('l', 't', 'x', 't');
constexpr size_t kMaxPoints = 100000;
constexpr uint32_t kMaxText = 64 * 1024;
constexpr uint32_t kCuePointBytes = 24;
constexpr uint32_t kSamplerHeaderBytes = 36;
constexpr uint32_t kSamplerLoopBytes = 24;
constexpr uint32_t kLabelledTextHeaderBytes = 20;

// Converts the text up to its first NUL. UTF-8 is tried strictly, so that bytes which are not
// valid UTF-8 fail and are read in the system's ANSI code page instead of turning into replacement
// characters.
std::wstring Widen(const std::vector<char>& bytes) {
  size_t length = 0;
  while (length < bytes.size() && bytes[length]) ++length;
  if (length == 0) return {};
  const int n = static_cast<int>(length);
  UINT page = CP_UTF8;
  int wide = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), n, nullptr, 0);
  if (wide <= 0) {
    page = CP_ACP;
    wide = MultiByteToWideChar(page, 0, bytes.data(), n, nullptr, 0);
  }
  if (wide <= 0) return {};
  std::wstring out(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(page, 0, bytes.data(), n, out.data(), wide);
  return out;
}

}  // namespace

void QzWaveMarkerReader::ReadCue(const QzFileAccess& file, int64_t offset, int64_t size) {
  uint8_t head[4];
  if (size < 4 || FAILED(file.ReadAt(offset, head, 4))) return;
  // The stated count is held to what the chunk has room for: a 52-byte chunk claiming 1000 points
  // yields (52 - 4) / 24 = 2.
  const uint64_t count = std::min<uint64_t>(QzLe32(head), uint64_t(size - 4) / kCuePointBytes);
  for (uint64_t i = 0; i < count && points_.size() < kMaxPoints; ++i) {
    uint8_t p[kCuePointBytes];
    if (FAILED(file.ReadAt(offset + 4 + int64_t(i) * kCuePointBytes, p, sizeof(p)))) return;
    points_.push_back({QzLe32(p), int64_t(QzLe32(p + 20))});  // the sample offset in the data chunk
  }
}

void QzWaveMarkerReader::ReadAdtl(const QzFileAccess& file, int64_t offset, int64_t size) {
  const int64_t end = offset + size;
  while (offset + 8 <= end && texts_.size() < kMaxPoints) {
    uint8_t head[8];
    if (FAILED(file.ReadAt(offset, head, sizeof(head)))) return;
    const uint32_t id = QzLe32(head), bytes = QzLe32(head + 4);
    // An entry that overruns the list ends the reading, and the texts gathered so far stay.
    if (bytes > end - offset - 8) return;
    const int64_t body = offset + 8;
    if ((id == kLabel || id == kNote) && bytes >= 4 && bytes - 4 <= kMaxText) {
      uint8_t cue[4];
      std::vector<char> text(bytes - 4);
      if (SUCCEEDED(file.ReadAt(body, cue, 4)) && (text.empty() || SUCCEEDED(file.ReadAt(body + 4, text.data(), bytes - 4)))) {
        Text& entry = texts_[QzLe32(cue)];
        (id == kLabel ? entry.label : entry.note) = Widen(text);
      }
    } else if (id == kLabelledText && bytes >= kLabelledTextHeaderBytes && bytes - kLabelledTextHeaderBytes <= kMaxText) {
      uint8_t h[kLabelledTextHeaderBytes];
      std::vector<char> text(bytes - kLabelledTextHeaderBytes);
      if (SUCCEEDED(file.ReadAt(body, h, sizeof(h)))) {
        Text& entry = texts_[QzLe32(h)];
        // The length is kept even when the text is empty or unreadable. The text itself only fills
        // a missing label, so a label entry wins whichever comes first.
        entry.length = QzLe32(h + 4);
        if (!text.empty() && SUCCEEDED(file.ReadAt(body + kLabelledTextHeaderBytes, text.data(),
                                                   static_cast<uint32_t>(text.size()))) && entry.label.empty())
          entry.label = Widen(text);
      }
    }
    offset = body + bytes + (bytes & 1);
  }
}

void QzWaveMarkerReader::ReadSampler(const QzFileAccess& file, int64_t offset, int64_t size) {
  uint8_t head[kSamplerHeaderBytes];
  if (size < kSamplerHeaderBytes || FAILED(file.ReadAt(offset, head, sizeof(head)))) return;
  const uint64_t count = std::min<uint64_t>(QzLe32(head + 28), uint64_t(size - kSamplerHeaderBytes) / kSamplerLoopBytes);
  for (uint64_t i = 0; i < count && loops_.size() < kMaxPoints; ++i) {
    uint8_t l[kSamplerLoopBytes];
    if (FAILED(file.ReadAt(offset + kSamplerHeaderBytes + int64_t(i) * kSamplerLoopBytes, l, sizeof(l)))) return;
    // A loop from 100 to 199 is stored as 100 to 200, giving a length of 100. One that ends before
    // it starts is dropped.
    const int64_t start = QzLe32(l + 8), last = QzLe32(l + 12);
    if (last >= start) loops_.push_back({QzLe32(l), start, last + 1});  // the loop's end sample is inside it
  }
}

void QzWaveMarkerReader::ReadLoopInfo(const QzFileAccess& file, int64_t offset, int64_t size, QzParsedMedia* media) {
  if (size < int64_t(sizeof(media->loopInfo))) return;
  if (SUCCEEDED(file.ReadAt(offset, media->loopInfo, sizeof(media->loopInfo)))) media->hasLoopInfo = true;
}

void QzWaveMarkerReader::Finish(int64_t frames, QzParsedMedia* media) const {
  auto add = [&](int64_t position, int64_t length, const std::wstring& name) {
    // A marker exactly at the end of the stream is kept; one beyond it is dropped.
    if (position < 0 || position > frames) return;
    QzParsedMarker marker;
    marker.position = position;
    // At position 900 of 1000 frames, a length of 200 becomes 100.
    marker.length = std::max<int64_t>(0, std::min(length, frames - position));
    marker.region = length > 0;
    marker.name = name;
    media->markers.push_back(std::move(marker));
  };
  std::vector<uint32_t> used;
  for (const Point& point : points_) {
    const auto text = texts_.find(point.id);
    const std::wstring name = text == texts_.end() ? std::wstring()
                              : !text->second.label.empty() ? text->second.label : text->second.note;
    // The labelled text's length comes first. Only when it is 0 does the first sampler loop with
    // the same id supply one, turning the point into a region.
    int64_t length = text == texts_.end() ? 0 : text->second.length;
    for (const Loop& loop : loops_)
      if (loop.id == point.id && length == 0) length = loop.end - loop.start;
    add(point.position, length, name);
    // Noted even if the marker was dropped as out of range, so the loop with this id is not added
    // again below.
    used.push_back(point.id);
  }
  for (const Loop& loop : loops_)
    if (std::find(used.begin(), used.end(), loop.id) == used.end()) add(loop.start, loop.end - loop.start, {});
}
