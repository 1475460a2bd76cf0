/*
 * Joins the payloads of one stream's packets in a program stream into a continuous run of bytes.
 * Read walks the packets with NextPacket, which hands navigation packets to FollowUnits when an
 * angle is chosen, so that other angles' interleaved units are left out. A packet's place in the
 * joined stream is known only by walking up to it, so origin_, first_ and last_ remember packets
 * together with their stream offset and unit state. Read, StartAt and ResetAt hold the reader's
 * lock while they change these points.
 */
#include "disc/mpeg/demuxbuffer.h"

#include <algorithm>

#include "disc/mpeg/navigationpackets.h"

namespace {

constexpr uint32_t kNoNextUnit = 0x7FFFFFFF;
constexpr uint64_t kSectorBits = uint64_t(kMpegSectorBytes) * 8;

}  // namespace

CQzMpegReadStreamBufferMux::CQzMpegReadStreamBufferMux(CQzMpegFileReader* reader, uint32_t code, int32_t subStream,
                                                       uint32_t angle)
    : CQzMpegReadStreamBuffer(kDemuxKind), reader_(reader), code_(code), subStream_(subStream), angle_(angle) {
  // Held until the destructor, so the reader outlives this buffer.
  reader_->AddRef();
  origin_ = {true, 0, 0, StartOfWalk()};
}

CQzMpegReadStreamBufferMux::~CQzMpegReadStreamBufferMux() { reader_->Release(); }

CQzMpegReadStreamBufferMux::UnitState CQzMpegReadStreamBufferMux::StartOfWalk() const {
  UnitState units;
  // Angles count from 1 and 0 means none. Angle 3 has to pass two units before its own.
  units.anglesToSkip = angle_ > 0 ? angle_ - 1 : 0;
  return units;
}

HRESULT CQzMpegReadStreamBufferMux::FollowUnits(const MPEG_PES_HEADER& navigation, UnitState* units, bool* jumped) {
  CQzMpegReadStreamBuffer* source = reader_->Source();
  *jumped = false;
  source->SetBitPosition(navigation.payloadPosition + 8, false);  // past the sub-stream id
  MPEG_DSI_PACKET dsi;
  const HRESULT hr = Mpeg_ReadDsi(source, &dsi);
  if (FAILED(hr)) return hr;
  // With an angle chosen, a navigation packet outside an interleaved unit ends the walk with an
  // error.
  if (!(dsi.seamlessCategory & kMpegInterleavedUnit)) return MPEG_E_BAD_SYNTAX;
  const uint64_t sector = navigation.startPosition / kSectorBits;
  // unitEnd is the unit's last sector relative to this one, hence the + 1. From sector 100 a value
  // of 49 puts the end at the start of sector 150.
  const uint64_t end = (sector + dsi.unitEnd + 1) * kSectorBits;
  if (units->anglesToSkip > 0) {
    // Another angle's unit: the next unit on the disc.
    --units->anglesToSkip;
    source->SetBitPosition(end, false);
    *jumped = true;
    return S_OK;
  }
  units->unitEnd = end;
  // Both 0 and values from 0x7FFFFFFF up mean that the angle has no further unit.
  units->nextUnit = dsi.nextUnitStart == 0 || dsi.nextUnitStart >= kNoNextUnit
                        ? kNoUnit
                        : (sector + dsi.nextUnitStart) * kSectorBits;
  return S_OK;
}

HRESULT CQzMpegReadStreamBufferMux::NextPacket(MPEG_PES_HEADER* header, UnitState* units) {
  CQzMpegReadStreamBuffer* source = reader_->Source();
  for (;;) {
    HRESULT hr = reader_->FindPacket(header, code_, subStream_, kPacketSearchLimit, true);
    if (FAILED(hr)) return hr;
    if (angle_ && units->unitEnd != kNoUnit && header->startPosition >= units->unitEnd) {
      // Past the unit: the angle goes on in its next unit, or ends.
      if (units->nextUnit == kNoUnit) return MPEG_E_NOT_FOUND;
      source->SetBitPosition(units->nextUnit, false);
      // Both must be cleared after the jump. With the old end still set, the next packet would
      // again count as past the unit and be sent back to the same place for ever. The new unit's
      // navigation packet sets them afresh.
      units->unitEnd = units->nextUnit = kNoUnit;
      continue;
    }
    if (header->streamId != kMpegPrivateStream2) return S_OK;
    if (angle_) {
      bool jumped = false;
      hr = FollowUnits(*header, units, &jumped);
      if (FAILED(hr)) return hr;
      // FollowUnits has already moved the source to the next unit; going on to the line below
      // would pull it back behind this packet.
      if (jumped) continue;
    }
    source->SetBitPosition(Mpeg_PacketEnd(*header), false);
  }
}

HRESULT CQzMpegReadStreamBufferMux::Read(uint8_t* destination, uint64_t position, uint32_t count,
                                         uint32_t* delivered) {
  *delivered = 0;
  CQzMpegReadStreamBuffer* source = reader_->Source();
  if (!source) return E_FAIL;
  CQzMpegCriticalSection::Guard guard(reader_);
  packets_.clear();
  ResumePoint start = origin_;
  // Takes the furthest known packet that does not lie beyond the position. With first_ at offset
  // 4000 and last_ at 8000, position 9000 starts from last_, 5000 from first_, and 100 walks again
  // from the origin.
  if (last_.valid && position >= last_.offset)
    start = last_;
  else if (first_.valid && position >= first_.offset)
    start = first_;
  source->SetBitPosition(start.packet, false);
  uint64_t offset = start.offset;
  UnitState units = start.units;
  MPEG_PES_HEADER h;
  HRESULT hr = S_OK;
  // The packet whose payload holds the first byte wanted.
  for (;;) {
    hr = NextPacket(&h, &units);
    if (FAILED(hr)) return hr == MPEG_E_NOT_FOUND ? MPEG_E_END_OF_DATA : hr;
    // The strict comparison also passes over packets with an empty payload.
    if (position < offset + h.payloadLength) break;
    offset += h.payloadLength;
    source->SetBitPosition(Mpeg_PacketEnd(h), false);
  }
  first_ = {true, h.startPosition, offset, units};
  // Then whole payloads while bytes are wanted.
  uint64_t from = position - offset;
  for (;;) {
    // Recorded for each packet before its bytes are read, so a following sequential read resumes
    // at this packet even if only part of it was used.
    last_ = {true, h.startPosition, offset, units};
    const uint32_t want = uint32_t(std::min<uint64_t>(h.payloadLength - from, count - *delivered));
    uint32_t got = 0;
    if (want) {
      hr = source->Read(destination + *delivered, h.payloadPosition / 8 + from, want, &got);
      got = std::min(got, want);
      if (reader_->KeepsPacketLists()) packets_.push_back({offset * 8, h});
    }
    *delivered += got;
    // A short read ends the loop, since continuing with the next packet would leave a gap in the
    // joined bytes.
    if (FAILED(hr) || got < want) break;
    if (*delivered == count) return S_OK;
    offset += h.payloadLength;
    from = 0;
    source->SetBitPosition(Mpeg_PacketEnd(h), false);
    hr = NextPacket(&h, &units);
    if (FAILED(hr)) break;
  }
  // The stream's end, the source's or a fault after some bytes: what came is
  // delivered, and the next read meets the end or the fault again.
  if (*delivered) return S_OK;
  // A short read that brought nothing leaves a success code in hr, and it must count as the end
  // too.
  return hr == MPEG_E_NOT_FOUND || SUCCEEDED(hr) ? MPEG_E_END_OF_DATA : hr;
}

HRESULT CQzMpegReadStreamBufferMux::Progress(uint32_t* percent) {
  if (!percent) return E_POINTER;
  CQzMpegReadStreamBuffer* source = reader_->Source();
  // This is the share of the whole source, not of the selected stream.
  return source ? source->Progress(percent) : E_FAIL;
}

intptr_t CQzMpegReadStreamBufferMux::NativeHandle() const {
  CQzMpegReadStreamBuffer* source = reader_->Source();
  return source ? source->NativeHandle() : -1;
}

HRESULT CQzMpegReadStreamBufferMux::StartAt(uint64_t position) {
  CQzMpegCriticalSection::Guard guard(reader_);
  // Refused while the last walk stands inside an interleaved unit.
  if (last_.valid && last_.units.unitEnd != kNoUnit) return E_FAIL;
  first_ = ResumePoint();
  // The position is in bits of the source, and the packet found from there becomes offset 0 of the
  // joined stream. Offsets from before the call no longer apply.
  origin_ = last_ = {true, position, 0, StartOfWalk()};
  SetBitPosition(0, true);
  return S_OK;
}

void CQzMpegReadStreamBufferMux::ResetAt(uint64_t cursor) {
  CQzMpegCriticalSection::Guard guard(reader_);
  // origin_ stays, so the next read walks from the stream's start and finds every offset anew.
  first_ = last_ = ResumePoint();
  SetBitPosition(cursor, false);
}

HRESULT CQzMpegReadStreamBufferMux::PacketAt(uint64_t position, MPEG_PES_HEADER* header) const {
  // Covers only the packets of the latest Read, and only if the reader keeps packet lists. A
  // position on the border of two payloads belongs to the later one.
  for (const ListedPacket& p : packets_) {
    const uint64_t end = p.streamBits + uint64_t(p.header.payloadLength) * 8;
    if (position >= p.streamBits && position < end) {
      *header = p.header;
      return S_OK;
    }
  }
  // S_FALSE passes SUCCEEDED, so callers must compare with S_OK before they use the header.
  return S_FALSE;
}
