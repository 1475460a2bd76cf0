/*
 * Packs the pack, system and PES header records into bits with PutBits, in the order and widths of
 * the MPEG syntax. Room is asked for with EnsureRoom before runs of unchecked PutBits calls, so a
 * field added to a writer must also be added to the room it asks for. Mpeg_WritePesHeader writes
 * six fixed bytes, then the MPEG-1 or MPEG-2 fields, then the DVD sub-stream header of private
 * stream 1. Mpeg_PesHeaderBytes reckons that length without writing, so it has to change together
 * with the writers.
 */
#include "disc/mpeg/systemheaderwriters.h"

namespace {

constexpr uint32_t kNoRangeX = 4, kNoRangeY = 0;  // the dynamic range byte 0x80 when none is given
// The MPEG-2 pack header takes 32 + 2 + 46 + 22 + 10 = 112 bits, so 14 bytes; Mpeg2OptionalBytes
// and the pack field's length byte both rely on it.
constexpr uint32_t kPackFieldBytes = 14;

// Base in three parts with markers (27 MHz ticks / 300), with the 9-bit extension where asked.
void PutTimeStamp(CQzMpegWriteStreamBuffer* w, int64_t ticks, bool extension) {
  // A negative time, kMpegNoTime included, goes out as 0. One second, 27000000 ticks, gives base
  // 90000, written as the parts 0, 2 and 24464. The stamp is 36 bits, or 46 with the extension, so
  // callers put 4 or 2 bits before it to end on a whole byte.
  const uint64_t value = ticks < 0 ? 0 : uint64_t(ticks);
  const uint64_t base = value / 300;
  w->PutBits(uint32_t(base >> 30 & 7), 3);
  w->PutBits(1, 1);
  w->PutBits(uint32_t(base >> 15 & 0x7FFF), 15);
  w->PutBits(1, 1);
  w->PutBits(uint32_t(base & 0x7FFF), 15);
  w->PutBits(1, 1);
  if (extension) {
    w->PutBits(uint32_t(value % 300), 9);
    w->PutBits(1, 1);
  }
}

bool IsLpcm(int32_t id) { return id >= 0xA0 && id <= 0xA7; }
bool IsAc3(int32_t id) { return id >= 0x80 && id <= 0x87; }
bool IsSubPicture(int32_t id) { return id >= 0x20 && id <= 0x3F; }

// These counts must match the bits PutSubStreamHeader writes: 56, 32 and 8. An id of no known kind
// counts 0 here, while the writer refuses it.
uint32_t SubStreamBytes(const MPEG_PES_HEADER& pes) {
  if (pes.streamId != kMpegPrivateStream1) return 0;
  if (IsLpcm(pes.subStreamId)) return 7;
  if (IsAc3(pes.subStreamId)) return 4;
  return IsSubPicture(pes.subStreamId) ? 1 : 0;
}

HRESULT PutSubStreamHeader(CQzMpegWriteStreamBuffer* w, const MPEG_PES_HEADER& pes) {
  const int32_t id = pes.subStreamId;
  HRESULT hr = w->EnsureRoom(56);
  if (FAILED(hr)) return hr;
  if (IsLpcm(id)) {
    const MpegLpcmHeader& l = pes.lpcm;
    // Either half set to ~0u means no range was given and replaces both halves, since X and Y
    // share one byte.
    const bool noRange = l.rangeX == ~0u || l.rangeY == ~0u;
    w->PutBits(uint32_t(id), 8);
    w->PutBits(l.frameHeaders, 8);
    w->PutBits(l.firstAccessUnit, 16);
    w->PutBits(l.emphasis, 1), w->PutBits(l.mute, 1), w->PutBits(0, 1), w->PutBits(l.frameNumber, 5);
    w->PutBits(l.quantisation, 2), w->PutBits(l.frequency, 2), w->PutBits(0, 1), w->PutBits(l.channelsLessOne, 3);
    w->PutBits(noRange ? kNoRangeX : l.rangeX, 3), w->PutBits(noRange ? kNoRangeY : l.rangeY, 5);
  } else if (IsAc3(id)) {
    w->PutBits(uint32_t(id), 8);
    w->PutBits(pes.ac3.frameHeaders, 8);
    w->PutBits(pes.ac3.firstAccessUnit, 16);
  } else if (IsSubPicture(id)) {
    w->PutBits(uint32_t(id), 8);
  } else {
    return MPEG_E_BAD_SYNTAX;
  }
  return S_OK;
}

void PutMpeg1Fields(CQzMpegWriteStreamBuffer* w, const MPEG_PES_HEADER& pes) {
  for (uint32_t i = 0; i < pes.stuffingBytes; ++i) w->PutBits(0xFF, 8);
  if (pes.pstdPresent) w->PutBits(1, 2), w->PutBits(pes.pstdScale, 1), w->PutBits(pes.pstdSize, 13);
  // The four bits before a stamp announce what follows: 3 for a PTS with a DTS after it, 2 for a
  // PTS alone. A DTS without a PTS is not written; the single byte 0x0F then ends the fields.
  if (pes.pts >= 0 && pes.dts >= 0) {
    w->PutBits(3, 4), PutTimeStamp(w, pes.pts, false);
    w->PutBits(1, 4), PutTimeStamp(w, pes.dts, false);
  } else if (pes.pts >= 0) {
    w->PutBits(2, 4), PutTimeStamp(w, pes.pts, false);
  } else {
    w->PutBits(0x0F, 8);
  }
}

// The bytes after header_data_length, stuffing aside.
uint32_t Mpeg2OptionalBytes(const MPEG_PES_HEADER& p) {
  // Five bytes per stamp are 4 prefix bits and the 36 of PutTimeStamp; the ESCR takes 2 + 46 bits,
  // so six. The P-STD field counts only inside the extension, because this syntax has no other
  // place for it.
  uint32_t n = p.pts >= 0 ? (p.dts >= 0 ? 10 : 5) : 0;
  n += (p.escr >= 0 ? 6 : 0) + (p.esRate >= 0 ? 3 : 0) + (p.trickModeControl >= 0 ? 1 : 0) +
       (p.additionalCopyInfo >= 0 ? 1 : 0) + (p.crcPresent ? 2 : 0);
  if (p.extensionPresent) {
    n += 1 + (p.privateDataPresent ? 16 : 0) + (p.packFieldPresent ? 1 + kPackFieldBytes : 0) +
         (p.sequenceCounter >= 0 ? 2 : 0) + (p.pstdPresent ? 2 : 0) + (p.extension2Present ? 1 + p.extension2Length : 0);
  }
  return n;
}

HRESULT PutMpeg2Fields(CQzMpegWriteStreamBuffer* w, const MPEG_PES_HEADER& p) {
  const uint32_t ptsDts = p.pts >= 0 ? (p.dts >= 0 ? 3 : 2) : 0;
  w->PutBits(2, 2), w->PutBits(p.scrambling, 2), w->PutBits(p.priority, 1), w->PutBits(p.dataAlignment, 1);
  w->PutBits(p.copyright, 1), w->PutBits(p.original, 1);
  w->PutBits(ptsDts, 2), w->PutBits(p.escr >= 0, 1), w->PutBits(p.esRate >= 0, 1), w->PutBits(p.trickModeControl >= 0, 1);
  w->PutBits(p.additionalCopyInfo >= 0, 1), w->PutBits(p.crcPresent, 1), w->PutBits(p.extensionPresent, 1);
  w->PutBits(Mpeg2OptionalBytes(p) + p.stuffingBytes, 8);
  // The three bytes above used the 24 bits the caller reserved. This request leaves the stuffing
  // out, which is why the loop at the end uses PutBitsChecked.
  HRESULT hr = w->EnsureRoom(8 * (Mpeg2OptionalBytes(p) + 8));
  if (FAILED(hr)) return hr;
  if (ptsDts == 3) {
    w->PutBits(3, 4), PutTimeStamp(w, p.pts, false);
    w->PutBits(1, 4), PutTimeStamp(w, p.dts, false);
  } else if (ptsDts == 2) {
    w->PutBits(2, 4), PutTimeStamp(w, p.pts, false);
  }
  if (p.escr >= 0) w->PutBits(3, 2), PutTimeStamp(w, p.escr, true);
  if (p.esRate >= 0) w->PutBits(1, 1), w->PutBits(uint32_t(p.esRate), 22), w->PutBits(1, 1);
  if (p.trickModeControl >= 0) {
    // The low three bits pick the trick mode, and whichever branch runs fills the remaining five,
    // so the field stays the one byte that was counted.
    const uint32_t control = uint32_t(p.trickModeControl) & 7;
    w->PutBits(control, 3);
    if (control == 0 || control == 3)
      w->PutBits(p.fieldId, 2), w->PutBits(p.intraSliceRefresh, 1), w->PutBits(p.frequencyTruncation, 2);
    else if (control == 1 || control == 4)
      w->PutBits(p.repCntrl, 5);
    else if (control == 2)
      w->PutBits(p.fieldId, 2), w->PutBits(7, 3);
    else
      w->PutBits(0x1F, 5);
  }
  if (p.additionalCopyInfo >= 0) w->PutBits(1, 1), w->PutBits(uint32_t(p.additionalCopyInfo), 7);
  if (p.crcPresent) w->PutBits(uint32_t(p.previousCrc), 16);
  if (p.extensionPresent) {
    w->PutBits(p.privateDataPresent, 1), w->PutBits(p.packFieldPresent, 1), w->PutBits(p.sequenceCounter >= 0, 1);
    w->PutBits(p.pstdPresent, 1), w->PutBits(7, 3), w->PutBits(p.extension2Present, 1);
    if (p.privateDataPresent)
      for (uint8_t byte : p.privateData) w->PutBits(byte, 8);
    if (p.packFieldPresent) {
      w->PutBits(kPackFieldBytes, 8);
      // Form 2 is required here, since the length byte just written says 14 and the MPEG-1 form
      // takes 12.
      hr = Mpeg_WritePackHeader(w, p.packField, 2);
      if (FAILED(hr)) return hr;
    }
    if (p.sequenceCounter >= 0) {
      w->PutBits(1, 1), w->PutBits(uint32_t(p.sequenceCounter), 7), w->PutBits(1, 1);
      w->PutBits(uint32_t(p.mpeg1Identifier) & 1, 1), w->PutBits(uint32_t(p.originalStuffLength), 6);
    }
    if (p.pstdPresent) w->PutBits(1, 2), w->PutBits(p.pstdScale, 1), w->PutBits(p.pstdSize, 13);
    if (p.extension2Present) {
      w->PutBits(1, 1), w->PutBits(p.extension2Length, 7);
      for (uint32_t i = 0; i < p.extension2Length; ++i) w->PutBits(p.extension2[i], 8);
    }
  }
  for (uint32_t i = 0; i < p.stuffingBytes; ++i) {
    hr = w->PutBitsChecked(0xFF, 8);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

HRESULT Mpeg_WritePackHeader(CQzMpegWriteStreamBuffer* w, const MPEG_PACK_HEADER& pack, uint32_t kind) {
  const HRESULT hr = w->EnsureRoom(112);
  if (FAILED(hr)) return hr;
  w->PutBits(kMpegPackCode, 32);
  if (kind == 1) {
    w->PutBits(2, 4);
    PutTimeStamp(w, pack.clockReference, false);
    w->PutBits(1, 1), w->PutBits(pack.muxRate, 22), w->PutBits(1, 1);
  } else {
    w->PutBits(1, 2);
    PutTimeStamp(w, pack.clockReference, true);
    w->PutBits(pack.muxRate, 22);
    w->PutBits(0x3F8, 10);  // two markers, five reserved bits, no stuffing
  }
  return S_OK;
}

HRESULT Mpeg_WriteSystemHeader(CQzMpegWriteStreamBuffer* w, const MPEG_SYSTEM_HEADER& s) {
  const int entries = s.streamCount < MPEG_SYSTEM_HEADER::kMaxStreams ? s.streamCount : MPEG_SYSTEM_HEADER::kMaxStreams;
  const HRESULT hr = w->EnsureRoom(uint32_t(entries) * 24 + 96);
  if (FAILED(hr)) return hr;
  w->PutBits(kMpegSystemHeaderCode, 32);
  // The length leaves out the start code and itself: two entries give 12, for a header of 18 bytes
  // in all.
  w->PutBits(uint32_t(6 + 3 * entries), 16);
  w->PutBits(1, 1), w->PutBits(s.rateBound, 22), w->PutBits(1, 1);
  w->PutBits(s.audioBound, 6), w->PutBits(s.fixed, 1), w->PutBits(s.constrained, 1);
  w->PutBits(s.audioLock, 1), w->PutBits(s.videoLock, 1), w->PutBits(1, 1), w->PutBits(s.videoBound, 5);
  w->PutBits(s.packetRateRestriction, 1), w->PutBits(0x7F, 7);
  for (int i = 0; i < entries; ++i) {
    w->PutBits(s.streams[i].streamId, 8);
    w->PutBits(3, 2), w->PutBits(s.streams[i].boundScale, 1), w->PutBits(s.streams[i].sizeBound, 13);
  }
  return S_OK;
}

HRESULT Mpeg_WritePesHeader(CQzMpegWriteStreamBuffer* w, const MPEG_PES_HEADER& pes, uint32_t kind) {
  HRESULT hr = w->EnsureRoom(48);
  if (FAILED(hr)) return hr;
  w->PutBits(1, 24);
  w->PutBits(pes.streamId, 8);
  w->PutBits(pes.totalLength >= 6 ? pes.totalLength - 6 : 0, 16);
  // In MPEG-1 syntax only private stream 2 goes without the fields, unlike the longer list of
  // Mpeg_PesHasNoHeader, so a padding packet here still gets at least the byte 0x0F.
  if (kind == 1 && pes.streamId != kMpegPrivateStream2) {
    hr = w->EnsureRoom(8 * (pes.stuffingBytes + 12));
    if (FAILED(hr)) return hr;
    PutMpeg1Fields(w, pes);
  } else if (kind == 2 && !Mpeg_PesHasNoHeader(pes.streamId)) {
    hr = w->EnsureRoom(24);
    if (SUCCEEDED(hr)) hr = PutMpeg2Fields(w, pes);
    if (FAILED(hr)) return hr;
  } else {
    return S_OK;
  }
  return pes.streamId == kMpegPrivateStream1 ? PutSubStreamHeader(w, pes) : S_OK;
}

// Adds up what Mpeg_WritePesHeader puts out for kinds 1 and 2, which lets a caller settle
// totalLength first. An LPCM packet with a PTS alone in MPEG-2 syntax takes 9 + 5 + 7 = 21 bytes.
uint32_t Mpeg_PesHeaderBytes(const MPEG_PES_HEADER& p, uint32_t kind) {
  uint32_t n = 0;
  if (kind == 1) {
    if (p.streamId == kMpegPrivateStream2) return 6;
    n = 6 + (p.pstdPresent ? 2 : 0) + (p.pts >= 0 ? (p.dts >= 0 ? 10 : 5) : 1) + p.stuffingBytes;
  } else if (kind == 2) {
    if (Mpeg_PesHasNoHeader(p.streamId)) return 6;
    n = 9 + Mpeg2OptionalBytes(p) + p.stuffingBytes;
  } else {
    return 0;
  }
  return n + SubStreamBytes(p);
}
