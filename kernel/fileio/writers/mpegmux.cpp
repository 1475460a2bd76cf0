#include "kernel/fileio/writers/mpegmux.h"

#include <algorithm>
#include <cwctype>
#include <new>

namespace {

constexpr size_t kPackBytes = 2048;
constexpr size_t kPackHeaderBytes = 14;
constexpr size_t kSystemHeaderBytes = 15, kSystemAudioEntryBytes = 3;
constexpr uint32_t kVideoBufferBound = 232;  // x 1,024 bytes
constexpr uint32_t kAudioBufferBound = 32;   // x 128 bytes
constexpr uint8_t kPrivateStream1 = 0xBD, kPaddingStream = 0xBE, kMpegAudioStreamId = 0xC0;
constexpr uint8_t kLpcmSubstream = 0xA0;
constexpr size_t kLpcmHeaderBytes = 7;  // sub-stream, frame count, first unit pointer, three format bytes
constexpr uint16_t kLpcmFirstUnitPointer = 4;  // the first frame starts right after the format bytes
constexpr int kLpcmFrameSamples = 80;   // 1/600 s at 48 kHz
constexpr uint8_t kLpcmDynamicRangeOff = 0x80;
constexpr size_t kPaddingHeaderBytes = 6;
constexpr int kLayer2FrameSamples = 1152;
constexpr size_t kPesHeaderBytes = 9;
constexpr size_t kPtsBytes = 5;
constexpr uint8_t kVideoStreamId = 0xE0;
constexpr uint32_t kMuxRateUnit = 50 * 8;  // program_mux_rate counts 50 bytes a second
constexpr uint64_t kSystemClock = 27000000, kPtsPerSystemClock = 300;
constexpr int64_t kMpegMuxPtsClock = 90000;

constexpr size_t kTsBytes = 188;
constexpr uint16_t kPatPid = 0x0000, kPmtPid = 0x0100, kVideoPid = 0x1011, kAudioPid = 0x1100;
constexpr uint8_t kStreamTypeMpeg2Video = 0x02, kStreamTypeMpeg1Audio = 0x03;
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

QzMpegAudioCoding QzMpeg_AudioCodingFor(QzMpegContainer container) {
  switch (container) {
    case QzMpegContainer::kProgram:
      return QzMpegAudioCoding::kLpcm;
    case QzMpegContainer::kTransport:
      return QzMpegAudioCoding::kLayer2;
    default:
      return QzMpegAudioCoding::kNone;
  }
}

QzMpegMuxer::QzMpegMuxer(QzMpegContainer container, int64_t muxRate, QzOutFile* out, const QzMpegAudioTrack& audio)
    : container_(container), muxRate_(std::max<int64_t>(muxRate, kMuxRateUnit)), out_(out), audio_(audio) {
  if (audio_.coding != QzMpeg_AudioCodingFor(container_) || audio_.sampleRate <= 0 || audio_.channels <= 0)
    audio_.coding = QzMpegAudioCoding::kNone;
}

int64_t QzMpegMuxer::AudioPresentation() const {
  return (audioFramesWritten_ - audio_.leadFrames) * kMpegMuxPtsClock / audio_.sampleRate + kStartDelay;
}

HRESULT QzMpegMuxer::AddAudio(const uint8_t* coded, size_t bytes) {
  if (audio_.coding == QzMpegAudioCoding::kNone) return E_UNEXPECTED;
  if (audio_.coding == QzMpegAudioCoding::kLayer2) {
    const HRESULT hr = WriteAudioUnit(coded, bytes, AudioPresentation());
    audioFramesWritten_ += kLayer2FrameSamples;
    return hr;
  }
  try {
    audioPending_.insert(audioPending_.end(), coded, coded + bytes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const size_t unit = size_t(kLpcmFrameSamples) * size_t(audio_.channels) * 2;
  HRESULT hr = S_OK;
  // Whole packs of whole frames.
  const size_t most = (kPackBytes - kPackHeaderBytes - kSystemHeaderBytes - kSystemAudioEntryBytes -
                       kPesHeaderBytes - kPtsBytes - kLpcmHeaderBytes) / unit * unit;
  while (SUCCEEDED(hr) && audioPending_.size() >= most) hr = WriteAudioPack(audioPending_.size());
  return hr;
}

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
  while (SUCCEEDED(hr) && !audioPending_.empty()) hr = WriteAudioPack(audioPending_.size());
  if (SUCCEEDED(hr) && container_ == QzMpegContainer::kProgram) {
    static const uint8_t kProgramEnd[4] = {0x00, 0x00, 0x01, 0xB9};
    hr = out_->Write(kProgramEnd, sizeof kProgramEnd);
  }
  return hr;
}

size_t QzMpegMuxer::PutPackHeader(uint8_t* pack) {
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
    // The system header: the rate bound, the streams and their buffer bounds.
    const bool sound = audio_.coding != QzMpegAudioCoding::kNone;
    const size_t length = kSystemHeaderBytes - 6 + (sound ? kSystemAudioEntryBytes : 0);
    const uint8_t system[kSystemHeaderBytes] = {0x00, 0x00, 0x01, 0xBB, uint8_t(length >> 8), uint8_t(length),
                                                uint8_t(0x80 | muxRate >> 15), uint8_t(muxRate >> 7),
                                                uint8_t((muxRate << 1 & 0xFE) | 1),
                                                uint8_t(sound ? 0x04 : 0x00),  // audio bound, variable rate
                                                0xE1,  // audio and video locked, one video stream
                                                0x7F,  // no packet rate restriction
                                                kVideoStreamId, uint8_t(0xE0 | kVideoBufferBound >> 8),
                                                uint8_t(kVideoBufferBound)};
    std::copy(system, system + kSystemHeaderBytes, pack + at);
    at += kSystemHeaderBytes;
    if (sound) {
      pack[at++] = kPrivateStream1;
      pack[at++] = uint8_t(0xC0 | kAudioBufferBound >> 8);
      pack[at++] = uint8_t(kAudioBufferBound);
    }
  }
  ++packs_;
  return at;
}

// One pack of sound: as many whole LPCM frames of what waits as fit, the
// rest of the 2,048 bytes a padding packet.
HRESULT QzMpegMuxer::WriteAudioPack(size_t available) {
  uint8_t pack[kPackBytes];
  size_t at = PutPackHeader(pack);
  const size_t unit = size_t(kLpcmFrameSamples) * size_t(audio_.channels) * 2;
  const size_t frameBytes = size_t(audio_.channels) * 2;
  const size_t room = (kPackBytes - at - kPesHeaderBytes - kPtsBytes - kLpcmHeaderBytes) / unit * unit;
  const size_t payload = std::min(available, room) / frameBytes * frameBytes;
  if (payload == 0) {
    audioPending_.clear();  // less than a sample frame: nothing to say
    --packs_;
    return S_OK;
  }
  const size_t packetLength = 3 + kPtsBytes + kLpcmHeaderBytes + payload;
  pack[at++] = 0x00, pack[at++] = 0x00, pack[at++] = 0x01, pack[at++] = kPrivateStream1;
  pack[at++] = uint8_t(packetLength >> 8);
  pack[at++] = uint8_t(packetLength);
  pack[at++] = 0x81;
  pack[at++] = 0x80;
  pack[at++] = uint8_t(kPtsBytes);
  PutPts(pack + at, 0x2, AudioPresentation());
  at += kPtsBytes;
  pack[at++] = kLpcmSubstream;
  pack[at++] = uint8_t((payload + unit - 1) / unit);  // frames that start here
  pack[at++] = uint8_t(kLpcmFirstUnitPointer >> 8);
  pack[at++] = uint8_t(kLpcmFirstUnitPointer);
  pack[at++] = 0x00;  // no emphasis, not muted, frame number 0
  const uint8_t rateCode = audio_.sampleRate == 96000 ? 1 : 0;
  pack[at++] = uint8_t(rateCode << 4 | (audio_.channels - 1));  // 16-bit samples
  pack[at++] = kLpcmDynamicRangeOff;
  std::copy(audioPending_.begin(), audioPending_.begin() + ptrdiff_t(payload), pack + at);
  at += payload;
  audioPending_.erase(audioPending_.begin(), audioPending_.begin() + ptrdiff_t(payload));
  audioFramesWritten_ += int64_t(payload / frameBytes);
  const size_t rest = kPackBytes - at;
  if (rest >= kPaddingHeaderBytes) {
    const size_t padding = rest - kPaddingHeaderBytes;
    pack[at++] = 0x00, pack[at++] = 0x00, pack[at++] = 0x01, pack[at++] = kPaddingStream;
    pack[at++] = uint8_t(padding >> 8);
    pack[at++] = uint8_t(padding);
    std::fill(pack + at, pack + kPackBytes, 0xFF);
    at = kPackBytes;
  }
  return out_->Write(pack, at);
}

// One pack: header (a system header in the first), one video packet with as
// much of what waits as fits, the time stamp of the first picture that
// starts in it.
HRESULT QzMpegMuxer::WriteProgramPack(size_t available) {
  uint8_t pack[kPackBytes];
  size_t at = PutPackHeader(pack);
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
  std::vector<uint8_t> pmt = {0x02, 0xB0, 18, 0x00, 0x01, 0xC1, 0x00, 0x00,
                              uint8_t(0xE0 | kVideoPid >> 8), uint8_t(kVideoPid), 0xF0, 0x00,
                              kStreamTypeMpeg2Video, uint8_t(0xE0 | kVideoPid >> 8), uint8_t(kVideoPid),
                              0xF0, 0x00};
  if (audio_.coding == QzMpegAudioCoding::kLayer2) {
    const uint8_t entry[] = {kStreamTypeMpeg1Audio, uint8_t(0xE0 | kAudioPid >> 8), uint8_t(kAudioPid), 0xF0, 0x00};
    pmt.insert(pmt.end(), entry, entry + sizeof entry);
    pmt[2] = uint8_t(pmt[2] + sizeof entry);
  }
  HRESULT hr = section(kPatPid, pat);
  if (SUCCEEDED(hr)) hr = section(kPmtPid, pmt);
  ++tableCounter_;
  return hr;
}

// One video packet: a picture that starts at the head of what waits opens a
// packetised unit of its own (with the time stamp and a clock reference).
HRESULT QzMpegMuxer::BeginTransportPacket() {
  HRESULT hr = S_OK;
  if (packetsSinceTables_ == 0) hr = WriteTables();
  packetsSinceTables_ = (packetsSinceTables_ + 1) % kPacketsBetweenTables;
  return hr;
}

// One Layer II frame as a packetised unit of its own, in as many audio
// packets as it takes; the last one's room is adaptation stuffing.
HRESULT QzMpegMuxer::WriteAudioUnit(const uint8_t* frame, size_t bytes, int64_t presentation) {
  constexpr size_t kBody = kTsBytes - 4;
  uint8_t header[kPesHeaderBytes + kPtsBytes];
  const size_t packetLength = 3 + kPtsBytes + bytes;
  header[0] = 0x00, header[1] = 0x00, header[2] = 0x01, header[3] = kMpegAudioStreamId;
  header[4] = uint8_t(packetLength >> 8), header[5] = uint8_t(packetLength);
  header[6] = 0x84, header[7] = 0x80, header[8] = uint8_t(kPtsBytes);
  PutPts(header + kPesHeaderBytes, 0x2, presentation);
  size_t sent = 0;  // of the header and the frame together
  const size_t total = sizeof header + bytes;
  HRESULT hr = S_OK;
  while (SUCCEEDED(hr) && sent < total) {
    hr = BeginTransportPacket();
    if (FAILED(hr)) break;
    const size_t payload = std::min(kBody, total - sent);
    const size_t adaptationBytes = kBody - payload;
    uint8_t packet[kTsBytes];
    std::fill(packet, packet + kTsBytes, 0xFF);
    packet[0] = 0x47;
    packet[1] = uint8_t((sent == 0 ? 0x40 : 0x00) | kAudioPid >> 8);
    packet[2] = uint8_t(kAudioPid);
    packet[3] = uint8_t((adaptationBytes ? 0x30 : 0x10) | (audioCounter_++ & 0x0F));
    size_t at = 4;
    if (adaptationBytes) {
      packet[at] = uint8_t(adaptationBytes - 1);
      if (adaptationBytes > 1) packet[at + 1] = 0x00;
      at += adaptationBytes;
    }
    for (size_t i = 0; i < payload; ++i, ++sent)
      packet[at + i] = sent < sizeof header ? header[sent] : frame[sent - sizeof header];
    hr = out_->Write(packet, kTsBytes);
  }
  return hr;
}

HRESULT QzMpegMuxer::WriteTransportPacket(size_t available) {
  HRESULT hr = BeginTransportPacket();
  if (FAILED(hr)) return hr;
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
