/*
 * Parses pack, system and packet headers from the bit cursor into records. Mpeg_ReadPesHeader
 * chooses the MPEG-2 or MPEG-1 field reader by the two bits after any stuffing, then reads a
 * sub-stream header for private stream 1; a packet's extension can lead back into
 * Mpeg_ReadPackHeader. ReadBits does not refill, so the bits are ensured first, often for several
 * fields at once. On a failure the cursor stays where parsing stopped and the record may be partly
 * filled, so a caller that wants to try again must keep the old position.
 */
#include "disc/mpeg/systemheaders.h"

namespace {

constexpr uint32_t kStuffingByte = 0xFF;

// A 33-bit stamp in three parts with markers, as 27 MHz ticks; with the
// 9-bit extension where the syntax has one.
HRESULT ReadTimeStamp(CQzMpegReadStreamBuffer* b, bool extension, int64_t* time) {
  // Three parts of 3, 15 and 15 bits with a marker after each make 36 bits; the 9-bit extension
  // and its marker bring that to 46.
  HRESULT hr = b->EnsureBits(extension ? 46 : 36);
  if (FAILED(hr)) return hr;
  const uint64_t high = b->ReadBits(3);
  if (b->ReadBits(1) != 1) return MPEG_E_BAD_SYNTAX;
  const uint64_t middle = b->ReadBits(15);
  if (b->ReadBits(1) != 1) return MPEG_E_BAD_SYNTAX;
  const uint64_t low = b->ReadBits(15);
  if (b->ReadBits(1) != 1) return MPEG_E_BAD_SYNTAX;
  // The stamp counts at 90 kHz, so a value of 90000 becomes 27000000 ticks, one second.
  int64_t ticks = int64_t(high << 30 | middle << 15 | low) * 300;
  if (extension) {
    // The remainder keeps the extension below one 90 kHz step: 301 counts as 1.
    ticks += int64_t(b->ReadBits(9) % 300);
    if (b->ReadBits(1) != 1) return MPEG_E_BAD_SYNTAX;
  }
  *time = ticks;
  return S_OK;
}

// A 4-bit prefix, then a stamp without extension.
HRESULT ReadPrefixedStamp(CQzMpegReadStreamBuffer* b, uint32_t prefix, int64_t* time) {
  uint32_t value = 0;
  HRESULT hr = b->GetBits(4, &value);
  if (FAILED(hr)) return hr;
  // The prefix is consumed even when it does not match.
  if (value != prefix) return MPEG_E_BAD_SYNTAX;
  return ReadTimeStamp(b, false, time);
}

uint64_t BytesLeft(const CQzMpegReadStreamBuffer* b, uint64_t end) {
  const uint64_t at = b->BitPosition();
  // The test comes first because the unsigned difference would wrap for a cursor past the end.
  return at >= end ? 0 : (end - at) / 8;
}

// The private-stream-1 sub-stream header at the payload's start, tried as
// linear PCM, AC-3 and sub-picture in turn; the cursor stays after the one
// that fits, or where it was when none does.
HRESULT ReadSubStreamHeader(CQzMpegReadStreamBuffer* b, MPEG_PES_HEADER* pes, uint64_t end) {
  const uint64_t start = b->BitPosition();
  pes->subStreamId = -1;
  const uint64_t left = BytesLeft(b, end);
  if (left == 0) return S_OK;
  // Seven bytes are the longest header tried here, linear PCM with its id. Asking for no more than
  // the packet holds lets a short last packet pass at the end of the source.
  HRESULT hr = b->EnsureBits(uint32_t(8 * (left < 7 ? left : 7)));
  if (FAILED(hr)) return hr;
  const uint32_t id = b->ReadBits(8);
  if (id >= 0xA0 && id <= 0xA7 && left >= 7) {
    MpegLpcmHeader h;
    h.frameHeaders = b->ReadBits(8);
    h.firstAccessUnit = b->ReadBits(16);
    h.emphasis = b->ReadBits(1);
    h.mute = b->ReadBits(1);
    const uint32_t reserved1 = b->ReadBits(1);
    h.frameNumber = b->ReadBits(5);
    h.quantisation = b->ReadBits(2);
    h.frequency = b->ReadBits(2);
    const uint32_t reserved2 = b->ReadBits(1);
    h.channelsLessOne = b->ReadBits(3);
    h.rangeX = b->ReadBits(3);
    h.rangeY = b->ReadBits(5);
    // An id in the PCM range is not enough: with a reserved bit set or a value out of range the
    // packet gets no sub-stream, and the cursor goes back to the start below.
    if (reserved1 == 0 && reserved2 == 0 && h.quantisation <= 2 && h.frequency <= 1) {
      pes->subStreamId = int32_t(id);
      pes->lpcm = h;
      return S_OK;
    }
  }
  if (id >= 0x80 && id <= 0x87 && left >= 4) {
    b->SetBitPosition(start + 8, false);
    pes->ac3.frameHeaders = b->ReadBits(8);
    pes->ac3.firstAccessUnit = b->ReadBits(16);
    pes->subStreamId = int32_t(id);
    return S_OK;
  }
  if (id >= 0x20 && id <= 0x3F) {
    b->SetBitPosition(start + 8, false);
    pes->subStreamId = int32_t(id);
    return S_OK;
  }
  // No form fits, so the id byte stays part of the payload and subStreamId stays -1.
  b->SetBitPosition(start, false);
  return S_OK;
}

// The optional fields of the MPEG-2 syntax after the two flag bytes, up to `end`.
HRESULT ReadMpeg2Fields(CQzMpegReadStreamBuffer* b, MPEG_PES_HEADER* pes, uint32_t flags, uint32_t* packKind) {
  HRESULT hr = S_OK;
  const uint32_t ptsDts = flags >> 6 & 3;
  // The value 1 would mean a decoding stamp without a presentation stamp, which the syntax
  // forbids. With 0 neither stamp is read. The fields below follow in the order of their flag
  // bits, so these blocks cannot be reordered.
  if (ptsDts == 1) return MPEG_E_BAD_SYNTAX;
  if (ptsDts == 2) hr = ReadPrefixedStamp(b, 2, &pes->pts);
  if (ptsDts == 3) {
    hr = ReadPrefixedStamp(b, 3, &pes->pts);
    if (SUCCEEDED(hr)) hr = ReadPrefixedStamp(b, 1, &pes->dts);
  }
  if (FAILED(hr)) return hr;
  uint32_t v = 0;
  if (flags & 0x20) {  // ESCR
    // Two reserved bits bring the 46-bit stamp to six whole bytes.
    hr = b->GetBits(2, &v);
    if (SUCCEEDED(hr)) hr = ReadTimeStamp(b, true, &pes->escr);
    if (FAILED(hr)) return hr;
  }
  if (flags & 0x10) {  // ES_rate
    hr = b->EnsureBits(24);
    if (FAILED(hr)) return hr;
    if (b->ReadBits(1) != 1) return MPEG_E_BAD_SYNTAX;
    pes->esRate = b->ReadBits(22);
    if (b->ReadBits(1) != 1) return MPEG_E_BAD_SYNTAX;
  }
  if (flags & 0x08) {  // DSM trick mode
    hr = b->GetBits(8, &v);
    if (FAILED(hr)) return hr;
    // The low five bits are kept in both readings, since the control value decides which applies.
    // For 0x6B the control is 3, fieldId 1, intraSliceRefresh 0 and frequencyTruncation 3, while
    // repCntrl is 11.
    pes->trickModeControl = int32_t(v >> 5);
    pes->fieldId = v >> 3 & 3;
    pes->intraSliceRefresh = v >> 2 & 1;
    pes->frequencyTruncation = v & 3;
    pes->repCntrl = v & 31;
  }
  if (flags & 0x04) {  // additional copy info
    hr = b->GetBits(8, &v);
    if (FAILED(hr)) return hr;
    if (!(v & 0x80)) return MPEG_E_BAD_SYNTAX;
    pes->additionalCopyInfo = int32_t(v & 0x7F);
  }
  if (flags & 0x02) {
    pes->crcPresent = true;
    hr = b->GetBits(16, &v);
    if (FAILED(hr)) return hr;
    pes->previousCrc = int32_t(v);
  }
  if (!(flags & 0x01)) return S_OK;
  pes->extensionPresent = true;
  uint32_t extension = 0;
  hr = b->GetBits(8, &extension);
  if (FAILED(hr)) return hr;
  if (extension & 0x80) {
    pes->privateDataPresent = true;
    hr = b->EnsureBits(128);
    if (FAILED(hr)) return hr;
    for (uint8_t& byte : pes->privateData) byte = uint8_t(b->ReadBits(8));
  }
  if (extension & 0x40) {
    uint32_t length = 0;
    hr = b->GetBits(8, &length);
    if (FAILED(hr)) return hr;
    pes->packFieldPresent = true;
    const uint64_t from = b->BitPosition();
    // The nested header begins with its own start code. This is the one place where reading a
    // packet can set packKind; otherwise the caller's value stays.
    hr = Mpeg_ReadPackHeader(b, &pes->packField, packKind);
    if (FAILED(hr)) return hr;
    // The nested header must fill its stated length exactly, stuffing included.
    if (b->BitPosition() - from != uint64_t(length) * 8) return MPEG_E_BAD_SYNTAX;
  }
  if (extension & 0x20) {
    hr = b->GetBits(16, &v);
    if (FAILED(hr)) return hr;
    // Each of the two bytes starts with a marker bit. 0x85C3 gives counter 5, identifier 1 and
    // stuffing length 3.
    if (!(v & 0x8000) || !(v & 0x80)) return MPEG_E_BAD_SYNTAX;
    pes->sequenceCounter = int32_t(v >> 8 & 0x7F);
    pes->mpeg1Identifier = int32_t(v >> 6 & 1);
    pes->originalStuffLength = int32_t(v & 0x3F);
  }
  if (extension & 0x10) {
    hr = b->GetBits(16, &v);
    if (FAILED(hr)) return hr;
    // The bits 01 lead, then one scale bit and 13 size bits: 0x60E8 gives scale 1 and size 232,
    // kept in the stream's units.
    if ((v >> 14) != 1) return MPEG_E_BAD_SYNTAX;
    pes->pstdPresent = true;
    pes->pstdScale = v >> 13 & 1;
    pes->pstdSize = v & 0x1FFF;
  }
  if (extension & 0x01) {
    hr = b->GetBits(8, &v);
    if (FAILED(hr)) return hr;
    if (!(v & 0x80)) return MPEG_E_BAD_SYNTAX;
    pes->extension2Present = true;
    pes->extension2Length = v & 0x7F;
    for (uint32_t i = 0; i < pes->extension2Length; ++i) {
      hr = b->GetBits(8, &v);
      if (FAILED(hr)) return hr;
      pes->extension2[i] = uint8_t(v);
    }
  }
  return S_OK;
}

HRESULT ReadMpeg1Fields(CQzMpegReadStreamBuffer* b, MPEG_PES_HEADER* pes) {
  uint32_t v = 0;
  HRESULT hr = b->EnsureBits(2);
  if (FAILED(hr)) return hr;
  // The bits 01 announce the optional buffer size field. Other values belong to the stamp prefix,
  // so they are given back.
  if (b->ReadBits(2) == 1) {
    hr = b->GetBits(14, &v);
    if (FAILED(hr)) return hr;
    pes->pstdPresent = true;
    pes->pstdScale = v >> 13;
    pes->pstdSize = v & 0x1FFF;
  } else {
    b->SkipBits(-2);
  }
  hr = b->GetBits(4, &v);
  if (FAILED(hr)) return hr;
  // ReadPrefixedStamp reads the prefix itself, so the four bits are only looked at here.
  b->SkipBits(-4);
  if (v == 2) return ReadPrefixedStamp(b, 2, &pes->pts);
  if (v == 3) {
    hr = ReadPrefixedStamp(b, 3, &pes->pts);
    return SUCCEEDED(hr) ? ReadPrefixedStamp(b, 1, &pes->dts) : hr;
  }
  hr = b->GetBits(8, &v);
  if (FAILED(hr)) return hr;
  // Without a stamp the MPEG-1 header ends in the single byte 0x0F.
  return v == 0x0F ? S_OK : MPEG_E_BAD_SYNTAX;
}

}  // namespace

HRESULT Mpeg_ReadPackHeader(CQzMpegReadStreamBuffer* b, MPEG_PACK_HEADER* pack, uint32_t* kind) {
  // An MPEG-1 pack header is exactly these 12 bytes and an MPEG-2 one has at least 14, so this
  // cannot ask for more than a complete header holds.
  HRESULT hr = b->EnsureBits(96);
  if (FAILED(hr)) return hr;
  if (b->ReadBits(32) != kMpegPackCode) return MPEG_E_BAD_SYNTAX;
  *pack = MPEG_PACK_HEADER();
  pack->startPosition = b->BitPosition() - 32;
  const uint32_t form = b->ReadBits(2);
  if (form == 1) {
    // The two form bits are given back so that the 82 bits asked for cover the rest of the 14-byte
    // header, then they are read again.
    b->SkipBits(-2);
    hr = b->EnsureBits(82);
    if (FAILED(hr)) return hr;
    b->ReadBits(2);
    hr = ReadTimeStamp(b, true, &pack->clockReference);
    if (FAILED(hr)) return hr;
    hr = b->EnsureBits(32);
    if (FAILED(hr)) return hr;
    pack->muxRate = b->ReadBits(22);
    const uint32_t tail = b->ReadBits(10);
    // The tail is two marker bits, five reserved bits and a 3-bit stuffing count: 0x3FB passes and
    // skips three bytes.
    if ((tail & 0x300) != 0x300) return MPEG_E_BAD_SYNTAX;
    const uint32_t stuffing = tail & 7;
    if (stuffing) {
      hr = b->EnsureBits(stuffing * 8);
      if (FAILED(hr)) return hr;
      b->SkipBits(int64_t(stuffing) * 8);
    }
    *kind = 2;
    return S_OK;
  }
  // MPEG-1 has the four bits 0010 here; two are already in form.
  if (form != 0 || b->ReadBits(2) != 2) return MPEG_E_BAD_SYNTAX;
  hr = ReadTimeStamp(b, false, &pack->clockReference);
  if (FAILED(hr)) return hr;
  hr = b->EnsureBits(24);
  if (FAILED(hr)) return hr;
  if (b->ReadBits(1) != 1) return MPEG_E_BAD_SYNTAX;
  pack->muxRate = b->ReadBits(22);
  if (b->ReadBits(1) != 1) return MPEG_E_BAD_SYNTAX;
  *kind = 1;
  return S_OK;
}

HRESULT Mpeg_ReadSystemHeader(CQzMpegReadStreamBuffer* b, MPEG_SYSTEM_HEADER* system) {
  // The start code, length and fixed fields take exactly 12 bytes, so no further check is needed
  // before the entry loop.
  HRESULT hr = b->EnsureBits(96);
  if (FAILED(hr)) return hr;
  if (b->ReadBits(32) != kMpegSystemHeaderCode) return MPEG_E_BAD_SYNTAX;
  *system = MPEG_SYSTEM_HEADER();
  // The length is not used: the top bit of each following byte tells where the entries end.
  b->ReadBits(16);  // header_length
  if (b->ReadBits(1) != 1) return MPEG_E_BAD_SYNTAX;
  system->rateBound = b->ReadBits(22);
  if (b->ReadBits(1) != 1) return MPEG_E_BAD_SYNTAX;
  system->audioBound = b->ReadBits(6);
  system->fixed = b->ReadBits(1);
  system->constrained = b->ReadBits(1);
  system->audioLock = b->ReadBits(1);
  system->videoLock = b->ReadBits(1);
  if (b->ReadBits(1) != 1) return MPEG_E_BAD_SYNTAX;
  system->videoBound = b->ReadBits(5);
  system->packetRateRestriction = b->ReadBits(1);
  b->ReadBits(7);
  // Entries while the next byte has its top bit set; more than the record
  // holds are read past and not kept.
  for (;;) {
    // A source that ends after the entries still gives a complete header.
    if (FAILED(b->EnsureBits(24))) return S_OK;
    const uint32_t id = b->ReadBits(8);
    if (!(id & 0x80)) {
      // This byte belongs to the next structure, such as the 00 of a start code, so it is given
      // back.
      b->SkipBits(-8);
      return S_OK;
    }
    if (id < 0xB8) return MPEG_E_BAD_SYNTAX;
    const uint32_t bound = b->ReadBits(16);
    // After two marker bits come one scale bit and 13 size bits: 0xE0E8 is kept as scale 1 and
    // size 232.
    if ((bound >> 14) != 3) return MPEG_E_BAD_SYNTAX;
    if (system->streamCount < MPEG_SYSTEM_HEADER::kMaxStreams) {
      system->streams[system->streamCount++] = {uint8_t(id), uint8_t(bound >> 13 & 1), uint16_t(bound & 0x1FFF)};
    }
  }
}

HRESULT Mpeg_ReadPesHeader(CQzMpegReadStreamBuffer* b, MPEG_PES_HEADER* pes, uint32_t* packKind) {
  HRESULT hr = b->EnsureBits(48);
  if (FAILED(hr)) return hr;
  const uint32_t code = b->ReadBits(32);
  if (!Mpeg_IsStartCode(code)) return MPEG_E_BAD_SYNTAX;
  *pes = MPEG_PES_HEADER();
  pes->streamId = code & 0xFF;
  pes->startPosition = b->BitPosition() - 32;
  // The length field does not count the six bytes before it ends: 2028 gives a total of 2034.
  // Positions are in bits and lengths in bytes, hence the factor of 8 below.
  pes->totalLength = b->ReadBits(16) + 6;
  const uint64_t end = pes->startPosition + uint64_t(pes->totalLength) * 8;
  uint32_t v = 0;
  if (Mpeg_PesHasNoHeader(pes->streamId)) {
    if (pes->streamId == kMpegPrivateStream2) {
      pes->subStreamId = -1;
      if (BytesLeft(b, end) > 0) {
        hr = b->GetBits(8, &v);
        if (FAILED(hr)) return hr;
        // The first byte is only looked at and stays in the payload, unlike the id of a private
        // stream 1 sub-stream, which is consumed.
        b->SkipBits(-8);
        pes->subStreamId = int32_t(v);
      }
    }
  } else {
    // Stuffing bytes, no further than the packet's end.
    for (;;) {
      // A length field of 0 ends here too, as no byte is left for the header.
      if (BytesLeft(b, end) == 0) return MPEG_E_BAD_SYNTAX;
      hr = b->GetBits(8, &v);
      if (FAILED(hr)) return hr;
      if (v != kStuffingByte) break;
      ++pes->stuffingBytes;
    }
    b->SkipBits(-8);
    // The top bits 10 mark the MPEG-2 syntax; no valid MPEG-1 field starts with them. Leading
    // stuffing exists only in the MPEG-1 form, as MPEG-2 counts its stuffing in the header length.
    if ((v >> 6) == 2) {
      if (pes->stuffingBytes) return MPEG_E_BAD_SYNTAX;
      hr = b->EnsureBits(24);
      if (FAILED(hr)) return hr;
      const uint32_t first = b->ReadBits(8), flags = b->ReadBits(8), headerLength = b->ReadBits(8);
      pes->scrambling = first >> 4 & 3;
      pes->priority = first >> 3 & 1;
      pes->dataAlignment = first >> 2 & 1;
      pes->copyright = first >> 1 & 1;
      pes->original = first & 1;
      const uint64_t headerEnd = b->BitPosition() + uint64_t(headerLength) * 8;
      hr = ReadMpeg2Fields(b, pes, flags, packKind);
      if (FAILED(hr)) return hr;
      // Fields may end before the stated header length, and the jump below passes the stuffing
      // left over. They may not run beyond it, nor the header beyond the packet.
      if (b->BitPosition() > headerEnd || headerEnd > end) return MPEG_E_BAD_SYNTAX;
      b->SetBitPosition(headerEnd, false);
    } else {
      hr = ReadMpeg1Fields(b, pes);
      if (FAILED(hr)) return hr;
    }
    // MPEG-1 fields have no length of their own, so this is their check against the packet's end.
    // It also keeps the unsigned subtraction for payloadLength from wrapping.
    if (b->BitPosition() > end) return MPEG_E_BAD_SYNTAX;
    if (pes->streamId == kMpegPrivateStream1) {
      hr = ReadSubStreamHeader(b, pes, end);
      if (FAILED(hr)) return hr;
    }
  }
  pes->payloadPosition = b->BitPosition();
  pes->payloadLength = uint32_t((end - pes->payloadPosition) / 8);
  return S_OK;
}
