#include "kernel/fileio/writers/mpegmux.h"

#include <algorithm>
#include <cwctype>

namespace {

constexpr size_t kPackBytes = 2048;
constexpr size_t kPackHeaderBytes = 14;
constexpr size_t kSystemHeaderBytes = 15;
constexpr uint32_t kVideoBufferBound = 232;  // x 1,024 bytes
constexpr size_t kPesHeaderBytes = 9;
constexpr size_t kPtsBytes = 5;
constexpr uint8_t kVideoStreamId = 0xE0;
constexpr uint32_t kMuxRateUnit = 50 * 8;  // program_mux_rate counts 50 bytes a second
constexpr uint64_t kSystemClock = 27000000, kPtsPerSystemClock = 300;

constexpr size_t kTsBytes = 188;
constexpr uint16_t kPatPid = 0x0000, kPmtPid = 0x0100, kVideoPid = 0x1011;
constexpr uint8_t kStreamTypeMpeg2Video = 0x02;
constexpr int64_t kPacketsBetweenTables = 200;

void PutPts(uint8_t* p, uint8_t prefix, int64_t pts) {
  const uint64_t v = uint64_t(pts) & 0x1FFFFFFFFull;
  p[0] = uint8_t(prefix << 4 | (v >> 29 & 0x0E) | 1);
  p[1] = uint8_t(v >> 22);
  p[2] = uint8_t((v >> 14 & 0xFE) | 1);
  p[3] = uint8_t(v >> 7);
  p[4] = uint8_t((v << 1 & 0xFE) | 1);
}

uint32_t Crc32Mpeg(const uint8_t* data, size_t bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < bytes; ++i) {
    crc ^= uint32_t(data[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

}  // namespace

QzMpegContainer QzMpeg_ContainerForPath(const std::wstring& path) {
  const size_t dot = path.find_last_of(L'.');
  const size_t slash = path.find_last_of(L"\\/");
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return QzMpegContainer::kProgram;
  std::wstring ext = path.substr(dot);
  for (wchar_t& c : ext) c = wchar_t(std::towlower(c));
  if (ext == L".m2v" || ext == L".mpv") return QzMpegContainer::kElementary;
  if (ext == L".m2t" || ext == L".ts") return QzMpegContainer::kTransport;
  return QzMpegContainer::kProgram;
}

QzMpegMuxer::QzMpegMuxer(QzMpegContainer container, int64_t muxRate, QzOutFile* out)
    : container_(container), muxRate_(std::max<int64_t>(muxRate, kMuxRateUnit)), out_(out) {}

uint64_t QzMpegMuxer::ClockAt(int64_t bytes) const {
  return uint64_t(double(bytes) * 8.0 * double(kSystemClock) / double(muxRate_));
}

HRESULT QzMpegMuxer::AddPicture(const std::vector<uint8_t>& coded, int64_t presentation) {
  if (container_ == QzMpegContainer::kElementary) return out_->Write(coded.data(), coded.size());
  pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(head_));
  head_ = 0;
  if (presentation >= 0) starts_.push_back({pending_.size(), presentation + kStartDelay});
  pending_.insert(pending_.end(), coded.begin(), coded.end());
  HRESULT hr = S_OK;
  if (container_ == QzMpegContainer::kProgram) {
    // Whole packs while a pack's worth waits (a pack with a time stamp carries less).
    const size_t most = kPackBytes - kPackHeaderBytes - kPesHeaderBytes - kPtsBytes - kSystemHeaderBytes;
    while (SUCCEEDED(hr) && Waiting() >= most) hr = WriteProgramPack(Waiting());
  } else {
    while (SUCCEEDED(hr) && Waiting() >= kTsBytes) hr = WriteTransportPacket(Waiting());
  }
  return hr;
}

HRESULT QzMpegMuxer::Finish() {
  HRESULT hr = S_OK;
  while (SUCCEEDED(hr) && Waiting() > 0)
    hr = container_ == QzMpegContainer::kProgram ? WriteProgramPack(Waiting()) : WriteTransportPacket(Waiting());
  if (SUCCEEDED(hr) && container_ == QzMpegContainer::kProgram) {
    static const uint8_t kProgramEnd[4] = {0x00, 0x00, 0x01, 0xB9};
    hr = out_->Write(kProgramEnd, sizeof kProgramEnd);
  }
  return hr;
}

// One pack: header (a system header in the first), one video packet with as
// much of what waits as fits, the time stamp of the first picture that
// starts in it.
HRESULT QzMpegMuxer::WriteProgramPack(size_t available) {
  uint8_t pack[kPackBytes];
  size_t at = 0;
  const uint64_t scr = ClockAt(out_->Tell());
  const uint64_t base = scr / kPtsPerSystemClock, extension = scr % kPtsPerSystemClock;
  const uint32_t muxRate = uint32_t((muxRate_ + kMuxRateUnit - 1) / kMuxRateUnit);
  pack[at++] = 0x00, pack[at++] = 0x00, pack[at++] = 0x01, pack[at++] = 0xBA;
  pack[at++] = uint8_t(0x44 | (base >> 27 & 0x38) | (base >> 28 & 0x03));
  pack[at++] = uint8_t(base >> 20);
  pack[at++] = uint8_t((base >> 12 & 0xF8) | 0x04 | (base >> 13 & 0x03));
  pack[at++] = uint8_t(base >> 5);
  pack[at++] = uint8_t((base << 3 & 0xF8) | 0x04 | (extension >> 7 & 0x03));
  pack[at++] = uint8_t((extension << 1 & 0xFE) | 1);
  pack[at++] = uint8_t(muxRate >> 14);
  pack[at++] = uint8_t(muxRate >> 6);
  pack[at++] = uint8_t((muxRate << 2 & 0xFC) | 0x03);
  pack[at++] = 0xF8;  // no stuffing
  if (packs_ == 0) {
    // The system header: the rate bound, one video stream and its buffer bound.
    const uint8_t system[kSystemHeaderBytes] = {0x00, 0x00, 0x01, 0xBB, 0x00, 0x09,
                                                uint8_t(0x80 | muxRate >> 15), uint8_t(muxRate >> 7),
                                                uint8_t((muxRate << 1 & 0xFE) | 1),
                                                0x00,  // no audio, variable rate, not constrained
                                                0xE1,  // audio and video locked, one video stream
                                                0x7F,  // no packet rate restriction
                                                kVideoStreamId, uint8_t(0xE0 | kVideoBufferBound >> 8),
                                                uint8_t(kVideoBufferBound)};
    std::copy(system, system + kSystemHeaderBytes, pack + at);
    at += kSystemHeaderBytes;
  }
  size_t room = kPackBytes - at - kPesHeaderBytes;
  // The first picture that starts within what this packet can carry.
  const Start* stamp = nullptr;
  if (!starts_.empty() && starts_.front().offset < std::min(available, room - kPtsBytes)) stamp = &starts_.front();
  if (stamp) room -= kPtsBytes;
  const size_t payload = std::min(available, room);
  const size_t headerData = stamp ? kPtsBytes : 0;
  const size_t packetLength = 3 + headerData + payload;
  pack[at++] = 0x00, pack[at++] = 0x00, pack[at++] = 0x01, pack[at++] = kVideoStreamId;
  pack[at++] = uint8_t(packetLength >> 8);
  pack[at++] = uint8_t(packetLength);
  pack[at++] = stamp && stamp->offset == 0 ? 0x85 : 0x81;  // data alignment where a picture starts the packet
  pack[at++] = stamp ? 0x80 : 0x00;
  pack[at++] = uint8_t(headerData);
  if (stamp) {
    PutPts(pack + at, 0x2, stamp->presentation);
    at += kPtsBytes;
  }
  std::copy(pending_.begin() + ptrdiff_t(head_), pending_.begin() + ptrdiff_t(head_ + payload), pack + at);
  at += payload;
  head_ += payload;
  // Every picture that started in this packet has had its chance: the first carries the stamp.
  while (!starts_.empty() && starts_.front().offset < payload) starts_.erase(starts_.begin());
  for (Start& s : starts_) s.offset -= payload;
  ++packs_;
  return out_->Write(pack, at);
}

// Program association and program map tables, each in a packet of its own.
HRESULT QzMpegMuxer::WriteTables() {
  auto section = [&](uint16_t pid, const std::vector<uint8_t>& body) {
    uint8_t packet[kTsBytes];
    std::fill(packet, packet + kTsBytes, 0xFF);
    packet[0] = 0x47;
    packet[1] = uint8_t(0x40 | pid >> 8);
    packet[2] = uint8_t(pid);
    packet[3] = uint8_t(0x10 | (tableCounter_ & 0x0F));
    packet[4] = 0x00;  // pointer field
    std::copy(body.begin(), body.end(), packet + 5);
    const uint32_t crc = Crc32Mpeg(body.data(), body.size());
    uint8_t* c = packet + 5 + body.size();
    c[0] = uint8_t(crc >> 24), c[1] = uint8_t(crc >> 16), c[2] = uint8_t(crc >> 8), c[3] = uint8_t(crc);
    return out_->Write(packet, kTsBytes);
  };
  // Section lengths count from after the length field to the end of the CRC.
  const std::vector<uint8_t> pat = {0x00, 0xB0, 13, 0x00, 0x01, 0xC1, 0x00, 0x00,
                                    0x00, 0x01, uint8_t(0xE0 | kPmtPid >> 8), uint8_t(kPmtPid)};
  const std::vector<uint8_t> pmt = {0x02, 0xB0, 18, 0x00, 0x01, 0xC1, 0x00, 0x00,
                                    uint8_t(0xE0 | kVideoPid >> 8), uint8_t(kVideoPid), 0xF0, 0x00,
                                    kStreamTypeMpeg2Video, uint8_t(0xE0 | kVideoPid >> 8), uint8_t(kVideoPid),
                                    0xF0, 0x00};
  HRESULT hr = section(kPatPid, pat);
  if (SUCCEEDED(hr)) hr = section(kPmtPid, pmt);
  ++tableCounter_;
  return hr;
}

// One video packet: a picture that starts at the head of what waits opens a
// packetised unit of its own (with the time stamp and a clock reference).
HRESULT QzMpegMuxer::WriteTransportPacket(size_t available) {
  HRESULT hr = S_OK;
  if (packetsSinceTables_ == 0) hr = WriteTables();
  if (FAILED(hr)) return hr;
  packetsSinceTables_ = (packetsSinceTables_ + 1) % kPacketsBetweenTables;
  const bool unitStart = !starts_.empty() && starts_.front().offset == 0;
  // A unit stops where the next picture starts, so that each begins a packet.
  size_t limit = available;
  for (const Start& s : starts_)
    if (s.offset > 0) {
      limit = std::min(limit, s.offset);
      break;
    }
  constexpr size_t kBody = kTsBytes - 4;
  constexpr size_t kPcrField = 8;  // length, flags and the six bytes of the clock reference
  const size_t pesBytes = unitStart ? kPesHeaderBytes + kPtsBytes : 0;
  const size_t capacity = kBody - pesBytes - (unitStart ? kPcrField : 0);
  const size_t payload = std::min(limit, capacity);
  const size_t adaptationBytes = kBody - pesBytes - payload;  // with its length byte; 0 for none

  uint8_t packet[kTsBytes];
  std::fill(packet, packet + kTsBytes, 0xFF);
  packet[0] = 0x47;
  packet[1] = uint8_t((unitStart ? 0x40 : 0x00) | kVideoPid >> 8);
  packet[2] = uint8_t(kVideoPid);
  packet[3] = uint8_t((adaptationBytes ? 0x30 : 0x10) | (videoCounter_++ & 0x0F));
  size_t at = 4;
  if (adaptationBytes) {
    packet[at] = uint8_t(adaptationBytes - 1);
    if (adaptationBytes > 1) {
      packet[at + 1] = unitStart ? 0x10 : 0x00;
      if (unitStart) {
        // The clock reference: where this packet lies in the stream.
        const uint64_t pcr = ClockAt(out_->Tell());
        const uint64_t base = pcr / kPtsPerSystemClock, extension = pcr % kPtsPerSystemClock;
        uint8_t* p = packet + at + 2;
        p[0] = uint8_t(base >> 25), p[1] = uint8_t(base >> 17), p[2] = uint8_t(base >> 9), p[3] = uint8_t(base >> 1);
        p[4] = uint8_t((base << 7 & 0x80) | 0x7E | (extension >> 8 & 1));
        p[5] = uint8_t(extension);
      }
    }
    at += adaptationBytes;  // stuffing bytes are the 0xFF already there
  }
  if (unitStart) {
    uint8_t* p = packet + at;
    p[0] = 0x00, p[1] = 0x00, p[2] = 0x01, p[3] = kVideoStreamId;
    p[4] = 0x00, p[5] = 0x00;  // unbounded length: video in a transport stream
    p[6] = 0x85, p[7] = 0x80, p[8] = uint8_t(kPtsBytes);
    PutPts(p + 9, 0x2, starts_.front().presentation);
    at += pesBytes;
    starts_.erase(starts_.begin());
  }
  std::copy(pending_.begin() + ptrdiff_t(head_), pending_.begin() + ptrdiff_t(head_ + payload), packet + at);
  head_ += payload;
  for (Start& s : starts_) s.offset -= payload;
  return out_->Write(packet, kTsBytes);
}
