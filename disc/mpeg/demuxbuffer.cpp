#include "disc/mpeg/demuxbuffer.h"

#include <algorithm>

CQzMpegReadStreamBufferMux::CQzMpegReadStreamBufferMux(CQzMpegFileReader* reader, uint32_t code, int32_t subStream,
                                                       uint32_t angle)
    : CQzMpegReadStreamBuffer(kDemuxKind), reader_(reader), code_(code), subStream_(subStream), angle_(angle) {
  reader_->AddRef();
}

CQzMpegReadStreamBufferMux::~CQzMpegReadStreamBufferMux() { reader_->Release(); }

HRESULT CQzMpegReadStreamBufferMux::NextPacket(MPEG_PES_HEADER* header) {
  for (;;) {
    const HRESULT hr = reader_->FindPacket(header, code_, subStream_, kPacketSearchLimit, true);
    if (FAILED(hr)) return hr;
    if (header->streamId != kMpegPrivateStream2) return S_OK;
    reader_->Source()->SetBitPosition(Mpeg_PacketEnd(*header), false);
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
  if (last_.valid && position >= last_.offset)
    start = last_;
  else if (first_.valid && position >= first_.offset)
    start = first_;
  source->SetBitPosition(start.packet, false);
  uint64_t offset = start.offset;
  MPEG_PES_HEADER h;
  HRESULT hr = S_OK;
  // The packet whose payload holds the first byte wanted.
  for (;;) {
    hr = NextPacket(&h);
    if (FAILED(hr)) return hr == MPEG_E_NOT_FOUND ? MPEG_E_END_OF_DATA : hr;
    if (position < offset + h.payloadLength) break;
    offset += h.payloadLength;
    source->SetBitPosition(Mpeg_PacketEnd(h), false);
  }
  first_ = {true, h.startPosition, offset};
  // Then whole payloads while bytes are wanted.
  uint64_t from = position - offset;
  for (;;) {
    last_ = {true, h.startPosition, offset};
    const uint32_t want = uint32_t(std::min<uint64_t>(h.payloadLength - from, count - *delivered));
    uint32_t got = 0;
    if (want) {
      hr = source->Read(destination + *delivered, h.payloadPosition / 8 + from, want, &got);
      got = std::min(got, want);
      if (reader_->KeepsPacketLists()) packets_.push_back({offset * 8, h});
    }
    *delivered += got;
    if (FAILED(hr) || got < want) break;
    if (*delivered == count) return S_OK;
    offset += h.payloadLength;
    from = 0;
    source->SetBitPosition(Mpeg_PacketEnd(h), false);
    hr = NextPacket(&h);
    if (FAILED(hr)) break;
  }
  // The stream's end, the source's or a fault after some bytes: what came is
  // delivered, and the next read meets the end or the fault again.
  if (*delivered) return S_OK;
  return hr == MPEG_E_NOT_FOUND || SUCCEEDED(hr) ? MPEG_E_END_OF_DATA : hr;
}

HRESULT CQzMpegReadStreamBufferMux::Progress(uint32_t* percent) {
  if (!percent) return E_POINTER;
  CQzMpegReadStreamBuffer* source = reader_->Source();
  return source ? source->Progress(percent) : E_FAIL;
}

intptr_t CQzMpegReadStreamBufferMux::NativeHandle() const {
  CQzMpegReadStreamBuffer* source = reader_->Source();
  return source ? source->NativeHandle() : -1;
}

HRESULT CQzMpegReadStreamBufferMux::StartAt(uint64_t position) {
  CQzMpegCriticalSection::Guard guard(reader_);
  first_ = ResumePoint();
  origin_ = last_ = {true, position, 0};
  SetBitPosition(0, true);
  return S_OK;
}

void CQzMpegReadStreamBufferMux::ResetAt(uint64_t cursor) {
  CQzMpegCriticalSection::Guard guard(reader_);
  first_ = last_ = ResumePoint();
  SetBitPosition(cursor, false);
}

HRESULT CQzMpegReadStreamBufferMux::PacketAt(uint64_t position, MPEG_PES_HEADER* header) const {
  for (const ListedPacket& p : packets_) {
    const uint64_t end = p.streamBits + uint64_t(p.header.payloadLength) * 8;
    if (position >= p.streamBits && position < end) {
      *header = p.header;
      return S_OK;
    }
  }
  return S_FALSE;
}
