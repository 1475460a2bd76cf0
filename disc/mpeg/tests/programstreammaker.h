// Program streams made in memory for the tests: a video elementary stream
// cut into 2,048-byte MPEG-2 packs, one video packet each; the packet in
// which a picture starts carries that picture's time (25 pictures a second
// from `firstTime`, 90 kHz), the others stuffing of the same size. Options
// put bytes before the first pack and linear PCM packets between the video.
#pragma once

#include <cstdint>
#include <vector>

struct PsMakerOptions {
  size_t leadingGarbage = 0;  // bytes of 0x55 before the first pack
  int lpcmEvery = 0;          // a private-stream-1 LPCM packet after every n video packs (0: none)
  uint8_t lpcmSubStream = 0xA0;
  int64_t firstTime = 45000;
  bool endCode = true;
};

inline void PutTimeStamp(std::vector<uint8_t>& out, uint8_t prefix, int64_t t) {
  out.push_back(uint8_t(prefix << 4 | (t >> 29 & 0x0E) | 1));
  out.push_back(uint8_t(t >> 22));
  out.push_back(uint8_t((t >> 14 & 0xFE) | 1));
  out.push_back(uint8_t(t >> 7));
  out.push_back(uint8_t((t << 1 & 0xFE) | 1));
}

inline void PutPackHeader(std::vector<uint8_t>& out, int64_t scr) {
  const uint8_t code[] = {0, 0, 1, 0xBA};
  out.insert(out.end(), code, code + 4);
  out.push_back(uint8_t(0x44 | (scr >> 27 & 0x38) | (scr >> 28 & 3)));
  out.push_back(uint8_t(scr >> 20));
  out.push_back(uint8_t((scr >> 12 & 0xF8) | 4 | (scr >> 13 & 3)));
  out.push_back(uint8_t(scr >> 5));
  out.push_back(uint8_t((scr << 3 & 0xF8) | 4));
  out.push_back(0x01);                              // extension 0, marker
  const uint32_t rate = 25200;                      // 10.08 Mbit/s
  out.push_back(uint8_t(rate >> 14));
  out.push_back(uint8_t(rate >> 6));
  out.push_back(uint8_t(rate << 2 | 3));
  out.push_back(0xF8);                              // reserved, no stuffing
}

// One PES packet (MPEG-2 syntax) with `headerRoom` bytes of optional fields
// (a PTS or stuffing), and for private stream 1 the sub-stream header first.
inline void PutPes(std::vector<uint8_t>& out, uint8_t streamId, int64_t pts, const uint8_t* payload, size_t bytes,
                   const std::vector<uint8_t>& subHeader = {}) {
  const size_t length = 3 + 5 + subHeader.size() + bytes;
  const uint8_t start[] = {0, 0, 1, streamId, uint8_t(length >> 8), uint8_t(length), 0x81,
                           uint8_t(pts >= 0 ? 0x80 : 0), 5};
  out.insert(out.end(), start, start + 9);
  if (pts >= 0)
    PutTimeStamp(out, 2, pts);
  else
    out.insert(out.end(), 5, 0xFF);
  out.insert(out.end(), subHeader.begin(), subHeader.end());
  out.insert(out.end(), payload, payload + bytes);
}

inline std::vector<uint8_t> MakeProgramStream(const std::vector<uint8_t>& video, const PsMakerOptions& o = {}) {
  constexpr size_t kPack = 2048, kPackHeader = 14, kVideoPayload = kPack - kPackHeader - 14;
  std::vector<size_t> pictures;
  for (size_t i = 0; i + 3 < video.size(); ++i)
    if (video[i] == 0 && video[i + 1] == 0 && video[i + 2] == 1 && video[i + 3] == 0) pictures.push_back(i);
  std::vector<uint8_t> out(o.leadingGarbage, 0x55);
  size_t next = 0;  // the next picture not yet stamped
  int packs = 0;
  int64_t audioTime = o.firstTime;
  const std::vector<uint8_t> silence(1600, 0);
  for (size_t at = 0; at < video.size(); at += kVideoPayload) {
    const size_t bytes = std::min(kVideoPayload, video.size() - at);
    int64_t pts = -1;
    if (next < pictures.size() && pictures[next] < at + bytes) {
      pts = o.firstTime + int64_t(next) * 3600;
      while (next < pictures.size() && pictures[next] < at + bytes) ++next;
    }
    PutPackHeader(out, int64_t(packs) * 1000);
    PutPes(out, 0xE0, pts, video.data() + at, bytes);
    ++packs;
    if (o.lpcmEvery && packs % o.lpcmEvery == 0) {
      PutPackHeader(out, int64_t(packs) * 1000);
      const std::vector<uint8_t> lpcm = {o.lpcmSubStream, 1, 0, 4, 0x0F, 0x01, 0x80};
      PutPes(out, 0xBD, audioTime, silence.data(), silence.size(), lpcm);
      audioTime += 3600;
      ++packs;
    }
  }
  if (o.endCode) {
    const uint8_t end[] = {0, 0, 1, 0xB9};
    out.insert(out.end(), end, end + 4);
  }
  return out;
}
