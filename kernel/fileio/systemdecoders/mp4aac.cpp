/*
 * Locates the AAC frames of an MP4's first usable sound track and rewrites them as an ADTS stream.
 * Parsing works on the "moov" content in memory: for each sound track it reads the time scale, the
 * decoder configuration, the frame table and the edit into a local result, and hands that over
 * only when the required parts are valid. Writing is a separate step that takes the parsed track
 * and reopens the source file, since the stored offsets count from the start of that file and not
 * from the "moov" box.
 */
#include "kernel/fileio/systemdecoders/mp4aac.h"

#include "kernel/fileio/systemdecoders/mp4boxes.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>

namespace {

constexpr size_t kBoxHeader = kQzMp4BoxHeader;
constexpr uint32_t kMaxFrames = 1u << 24;     // some days of sound
constexpr uint32_t kMaxAdtsFrame = 8191 - 7;  // what ADTS's 13-bit frame length carries
constexpr uint8_t kEsDescriptor = 0x03, kDecoderConfig = 0x04, kDecoderSpecific = 0x05;
constexpr uint8_t kMpeg4Audio = 0x40;
constexpr uint32_t kLastFrequencyIndex = 12;

using Span = QzMp4Span;

// A descriptor's length: up to four bytes of seven bits.
bool DescriptorLength(Span s, size_t* at, size_t* length) {
  *length = 0;
  for (int i = 0; i < 4; ++i) {
    if (!s.Has(*at, 1)) return false;
    const uint8_t b = s.data[(*at)++];
    *length = (*length << 7) | (b & 0x7F);
    if (!(b & 0x80)) return s.Has(*at, *length);
  }
  return false;
}

// The decoder configuration of an "esds" box: object type, frequency index, channels.
bool ReadEsds(Span esds, QzMp4AacTrack* track) {
  size_t at = 4, length = 0;  // version and flags
  if (!esds.Has(at, 1) || esds.data[at++] != kEsDescriptor || !DescriptorLength(esds, &at, &length)) return false;
  if (!esds.Has(at, 3)) return false;
  const uint8_t flags = esds.data[at + 2];
  at += 3;
  if (flags & 0x80) at += 2;  // depends on another stream
  if (flags & 0x40) {         // a URL
    if (!esds.Has(at, 1)) return false;
    at += 1 + esds.data[at];
  }
  if (flags & 0x20) at += 2;  // OCR stream
  if (!esds.Has(at, 1) || esds.data[at++] != kDecoderConfig || !DescriptorLength(esds, &at, &length)) return false;
  if (!esds.Has(at, 13) || esds.data[at] != kMpeg4Audio) return false;
  // Object type, stream type, buffer size and two bit rates: 1 + 1 + 3 + 4 + 4 bytes.
  at += 13;
  if (!esds.Has(at, 1) || esds.data[at++] != kDecoderSpecific || !DescriptorLength(esds, &at, &length) || length < 2)
    return false;
  // Five bits of object type, four of frequency index, four of channels: 12 10 gives object type
  // 2, index 4 and 2 channels.
  const uint32_t bits = QzMp4_Be16(esds.data + at);
  track->objectType = bits >> 11;
  track->frequencyIndex = (bits >> 7) & 0xF;
  track->channelConfig = (bits >> 3) & 0xF;
  // These limits also turn away the escape values (object type 31, frequency index 15), after
  // which the fields would lie at other bit positions. WriteAdts relies on them too: object type
  // minus one has to fit two bits.
  return track->objectType >= 1 && track->objectType <= 4 && track->frequencyIndex <= kLastFrequencyIndex &&
         track->channelConfig >= 1 && track->channelConfig <= 7;
}

// The sample description: an "mp4a" entry with its decoder configuration.
bool ReadSampleDescription(Span stsd, QzMp4AacTrack* track) {
  if (!stsd.Has(0, 8 + kBoxHeader) || QzMp4_Be32(stsd.data + 4) < 1) return false;
  const Span entries{stsd.data + 8, stsd.size - 8};
  const Span mp4a = QzMp4_Child(entries, "mp4a");
  // Sample entry (8), sound description (20), and the QuickTime versions' further fields.
  constexpr size_t kSoundEntry = 28;
  if (!mp4a.Has(0, kSoundEntry)) return false;
  const uint32_t version = QzMp4_Be16(mp4a.data + 8);
  // The child boxes start after these fields, so a wrong size here would hide "esds": they begin
  // at byte 28, 44 or 64 for versions 0, 1 and 2.
  const size_t extra = version == 1 ? 16 : version == 2 ? 36 : 0;
  if (version > 2 || !mp4a.Has(0, kSoundEntry + extra)) return false;
  const Span children{mp4a.data + kSoundEntry + extra, mp4a.size - kSoundEntry - extra};
  const Span esds = QzMp4_Child(children, "esds");
  return esds.data && ReadEsds(esds, track);
}

// Every coding frame's place from the sample sizes, chunks and chunk offsets.
bool ReadFrames(Span stbl, QzMp4AacTrack* track) {
  const Span stsz = QzMp4_Child(stbl, "stsz"), stsc = QzMp4_Child(stbl, "stsc");
  Span stco = QzMp4_Child(stbl, "stco");
  const bool wide = !stco.data;
  if (wide) stco = QzMp4_Child(stbl, "co64");
  if (!stsz.Has(0, 12) || !stsc.Has(0, 8) || !stco.Has(0, 8)) return false;
  const uint32_t fixed = QzMp4_Be32(stsz.data + 4), count = QzMp4_Be32(stsz.data + 8);
  // With a fixed size there is no size table to check the count against, so the cap alone bounds
  // the memory reserved below.
  if (count == 0 || count > kMaxFrames || (fixed == 0 && !stsz.Has(12, size_t(count) * 4))) return false;
  const uint32_t chunks = QzMp4_Be32(stco.data + 4), runs = QzMp4_Be32(stsc.data + 4);
  if (chunks == 0 || runs == 0 || !stco.Has(8, size_t(chunks) * (wide ? 8 : 4)) || !stsc.Has(8, size_t(runs) * 12))
    return false;
  track->offsets.clear();
  track->sizes.clear();
  track->offsets.reserve(count);
  track->sizes.reserve(count);
  uint32_t frame = 0;
  for (uint32_t run = 0; run < runs && frame < count; ++run) {
    const uint8_t* entry = stsc.data + 8 + size_t(run) * 12;
    const uint32_t first = QzMp4_Be32(entry), perChunk = QzMp4_Be32(entry + 4);
    // A run lasts until the next run's first chunk, and the last one through the final chunk. With
    // 5 chunks, runs (1, 3 frames) and (5, 1 frame) give chunks 1 to 4 three frames each and chunk
    // 5 one, 13 in all.
    const uint32_t next = run + 1 < runs ? QzMp4_Be32(entry + 12) : chunks + 1;
    // Chunk numbers count from 1 and must rise from run to run; this keeps `chunk - 1` within the
    // offset table checked above.
    if (first < 1 || next <= first || next > chunks + 1 || perChunk == 0 || perChunk > kMaxFrames) return false;
    for (uint32_t chunk = first; chunk < next && frame < count; ++chunk) {
      uint64_t at = wide ? QzMp4_Be64(stco.data + 8 + size_t(chunk - 1) * 8) : QzMp4_Be32(stco.data + 8 + size_t(chunk - 1) * 4);
      for (uint32_t i = 0; i < perChunk && frame < count; ++i, ++frame) {
        const uint32_t size = fixed ? fixed : QzMp4_Be32(stsz.data + 12 + size_t(frame) * 4);
        if (size == 0 || size > kMaxAdtsFrame) return false;
        track->offsets.push_back(at);
        track->sizes.push_back(size);
        at += size;
      }
    }
  }
  // Too few places for the declared frames is a failure, while room left over in the last chunks
  // is ignored.
  return frame == count;
}

// The time scale of a "mvhd" or "mdhd" box.
bool TimeScale(Span header, uint32_t* scale) {
  if (!header.Has(0, 4)) return false;
  // Version 1 stores the two times before the scale in 64 bits instead of 32, which moves it from
  // byte 12 to 20.
  const size_t at = header.data[0] == 1 ? 20 : 12;
  if (!header.Has(at, 4)) return false;
  *scale = QzMp4_Be32(header.data + at);
  // The movie scale is later a divisor, so zero is refused here.
  return *scale != 0;
}

// The first edit that plays media: its media time (media time scale) and
// length (movie time scale); false without one.
bool FirstEdit(Span elst, int64_t* mediaTime, uint64_t* length) {
  if (!elst.Has(0, 8)) return false;
  const bool v1 = elst.data[0] == 1;
  const uint32_t count = QzMp4_Be32(elst.data + 4);
  const size_t entry = v1 ? 20 : 12;
  for (uint32_t i = 0; i < count && elst.Has(8 + size_t(i) * entry, entry); ++i) {
    const uint8_t* e = elst.data + 8 + size_t(i) * entry;
    // The 32-bit time must pass through int32_t to keep its sign: FFFFFFFF has to become -1, an
    // empty edit, and not 4294967295.
    const int64_t time = v1 ? int64_t(QzMp4_Be64(e + 8)) : int64_t(int32_t(QzMp4_Be32(e + 4)));
    if (time < 0) continue;  // an empty edit
    *mediaTime = time;
    *length = v1 ? QzMp4_Be64(e) : QzMp4_Be32(e);
    return true;
  }
  return false;
}

}  // namespace

bool QzMp4_ParseAacTrack(const uint8_t* data, size_t size, QzMp4AacTrack* track) {
  if (!data || !track) return false;
  const Span moov{data, size};
  uint32_t movieScale = 0;
  if (!TimeScale(QzMp4_Child(moov, "mvhd"), &movieScale)) return false;
  size_t from = 0;
  for (int tracks = 0; tracks < 64; ++tracks) {
    // The next "trak" box after `from`.
    Span trak;
    size_t at = from;
    while (moov.Has(at, kBoxHeader)) {
      const uint32_t boxSize = QzMp4_Be32(moov.data + at);
      if (boxSize < kBoxHeader || boxSize > moov.size - at) return false;
      if (std::memcmp(moov.data + at + 4, "trak", 4) == 0) {
        trak = {moov.data + at + kBoxHeader, boxSize - kBoxHeader};
        // Set before the track is examined, so that each `continue` below moves on to the
        // following box instead of finding the same one again.
        from = at + boxSize;
        break;
      }
      at += boxSize;
    }
    if (!trak.data) return false;
    const Span mdia = QzMp4_Child(trak, "mdia");
    const Span hdlr = QzMp4_Child(mdia, "hdlr");
    if (!hdlr.Has(8, 4) || std::memcmp(hdlr.data + 8, "soun", 4) != 0) continue;
    // A fresh result for each track, so nothing from a rejected one carries over.
    QzMp4AacTrack found;
    uint32_t mediaScale = 0;
    const Span stbl = QzMp4_Path(mdia, {"minf", "stbl"});
    if (!TimeScale(QzMp4_Child(mdia, "mdhd"), &mediaScale) || !stbl.data) continue;
    const Span stsd = QzMp4_Child(stbl, "stsd");
    if (!stsd.data || !ReadSampleDescription(stsd, &found) || !ReadFrames(stbl, &found)) continue;
    found.sampleRate = mediaScale;
    int64_t mediaTime = 0;
    uint64_t editLength = 0;
    if (FirstEdit(QzMp4_Path(trak, {"edts", "elst"}), &mediaTime, &editLength)) {
      found.leadingSamples = mediaTime;
      // Converts from movie to media time scale, rounded to nearest: 1001 units at 1000 per second
      // become 44144 samples at 44100.
      found.lengthSamples = int64_t(double(editLength) * mediaScale / movieScale + 0.5);
    }
    *track = std::move(found);
    return true;
  }
  return false;
}

bool QzMp4_ReadAacTrack(const wchar_t* path, QzMp4AacTrack* track) {
  if (!path || !track) return false;
  std::vector<uint8_t> moov;
  return QzMp4_ReadMoov(path, &moov) && QzMp4_ParseAacTrack(moov.data(), moov.size(), track);
}

HRESULT QzMp4_WriteAdts(const wchar_t* source, const QzMp4AacTrack& track, const wchar_t* target) {
  if (!source || !target || track.offsets.size() != track.sizes.size()) return E_INVALIDARG;
  HANDLE in = CreateFileW(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  HANDLE out = CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    // Saved first, because CloseHandle may change the last error.
    const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    CloseHandle(in);
    return hr;
  }
  HRESULT hr = S_OK;
  uint8_t frame[7 + kMaxAdtsFrame];
  const uint32_t profile = track.objectType - 1;
  for (size_t i = 0; i < track.offsets.size() && SUCCEEDED(hr); ++i) {
    const uint32_t size = track.sizes[i];
    // The ADTS length counts its own 7-byte header. It is spread over three bytes: for a 400-byte
    // frame, 407 puts 0 in the low bits of byte 3, 0x32 in byte 4 and 7 in the top bits of byte 5.
    const uint32_t length = size + 7;
    frame[0] = 0xFF;
    frame[1] = 0xF1;  // MPEG-4, no CRC
    frame[2] = uint8_t(profile << 6 | track.frequencyIndex << 2 | track.channelConfig >> 2);
    frame[3] = uint8_t((track.channelConfig & 3) << 6 | length >> 11);
    frame[4] = uint8_t(length >> 3);
    frame[5] = uint8_t((length & 7) << 5 | 0x1F);
    frame[6] = 0xFC;
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(track.offsets[i]);
    DWORD got = 0, put = 0;
    // The size test must come first: it keeps ReadFile within `frame`, as the track passed in may
    // not come from the parser.
    if (size > kMaxAdtsFrame || !SetFilePointerEx(in, to, nullptr, FILE_BEGIN) ||
        !ReadFile(in, frame + 7, size, &got, nullptr) || got != size) {
      hr = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
    } else if (!WriteFile(out, frame, length, &put, nullptr) || put != length) {
      hr = HRESULT_FROM_WIN32(GetLastError());
    }
  }
  CloseHandle(in);
  CloseHandle(out);
  // The target was opened without sharing, so it can be deleted only after its handle is closed; a
  // partial stream is not left behind.
  if (FAILED(hr)) DeleteFileW(target);
  return hr;
}
