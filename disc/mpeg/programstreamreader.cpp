/*
 * Finds structures in an MPEG program stream and builds stream readers on top of it. An Open
 * method sets the one source, whose cursor the searches move under a guard. SyncToPacket puts the
 * cursor on a structure that others follow, and FindPacket then steps from structure to structure;
 * StreamExists, ReadSystemHeader and LookupTime combine the two. The factory methods check that a
 * stream exists, wrap this object in a demultiplexing buffer and let the new reader scan or probe
 * its data.
 */
#include "disc/mpeg/programstreamreader.h"

#include <algorithm>
#include <new>

#include "disc/mpeg/ac3streamreader.h"
#include "disc/mpeg/audiostreamreader.h"
#include "disc/mpeg/demuxbuffer.h"
#include "disc/mpeg/pcmstreamreader.h"
#include "disc/mpeg/videostreamreader.h"

namespace {

// The bytes of a start code can also turn up inside a payload, so a position counts as a sync
// point only when several structures parse one after another from it.
constexpr int kStructuresToSync = 4;
constexpr uint64_t kBisectionWindowBytes = 49999;
// Also the last index of the table below, so the two must change together.
constexpr int kMaxFailedProbes = 14;
// Where the next probe lies between the bounds, in sixteenths, by the count of failed probes.
constexpr uint32_t kProbeSixteenths[15] = {8, 4, 12, 6, 10, 2, 14, 7, 9, 5, 11, 3, 13, 1, 15};
// Counts structures of every kind, not bytes and not just packets of the wanted stream.
constexpr int64_t kStreamExistsStructures = 10000;
constexpr uint32_t kNavigationSubStream = 1;  // a DVD's data search information


}  // namespace

CQzMpegFileReader* CQzMpegFileReader::Create(bool keepPacketLists) {
  return new (std::nothrow) CQzMpegFileReader(keepPacketLists);
}

CQzMpegFileReader::~CQzMpegFileReader() {
  if (source_) source_->SelfDelete();
}

void CQzMpegFileReader::Release() {
  if (--references_ == 0) delete this;
}

HRESULT CQzMpegFileReader::OpenFile(const wchar_t* path, uint64_t endLimit) {
  if (!path) return E_POINTER;
  // A reader has one source at a time; CloseSource must come before another open.
  if (source_) return E_FAIL;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  source_ = new (std::nothrow) CQzMpegReadBitStream(file, endLimit);
  // The handle passes to the bit stream only if that was created; until then it must be closed
  // here.
  if (!source_) {
    CloseHandle(file);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CQzMpegFileReader::OpenTitleSet(const MpegTitleSetDescription& description) {
  if (source_) return E_FAIL;
  auto* set = new (std::nothrow) CQzMpegReadVOBStreamBuffer();
  if (!set) return E_OUTOFMEMORY;
  const HRESULT hr = set->OpenTitleSet(description);
  if (FAILED(hr)) {
    set->SelfDelete();
    return hr;
  }
  // Assigned only after the set has opened, so a failed call leaves this object without a source
  // and another open can follow.
  source_ = set;
  return S_OK;
}

HRESULT CQzMpegFileReader::OpenSource(CQzMpegReadStreamBuffer* source) {
  if (!source) return E_POINTER;
  if (source_) return E_FAIL;
  // Ownership moves here: CloseSource or the destructor frees the source. When the call fails, it
  // stays with the caller.
  source_ = source;
  return S_OK;
}

HRESULT CQzMpegFileReader::CloseSource() {
  Guard guard(this);
  if (!source_) return E_FAIL;
  source_->SelfDelete();
  source_ = nullptr;
  return S_OK;
}

// Parses the structure at the cursor and leaves the cursor behind it. For a packet that takes a
// jump to the packet's end, because only its header is read. A system header is accepted only
// where `afterPack` allows it. Packs and system headers are stored in the members as they pass.
HRESULT CQzMpegFileReader::VerifyStructure(uint32_t code, bool afterPack) {
  CQzMpegReadStreamBuffer* b = source_;
  if (Mpeg_IsPesCode(code)) {
    MPEG_PES_HEADER h;
    uint32_t packKind = 0;
    const HRESULT hr = Mpeg_ReadPesHeader(b, &h, &packKind);
    if (FAILED(hr)) return hr;
    b->SetBitPosition(Mpeg_PacketEnd(h), false);
    return S_OK;
  }
  if (code == kMpegPackCode) return Mpeg_ReadPackHeader(b, &pack_, &systemKind_);
  if (code == kMpegSystemHeaderCode) return afterPack ? Mpeg_ReadSystemHeader(b, &system_) : MPEG_E_BAD_SYNTAX;
  return MPEG_E_BAD_SYNTAX;
}

HRESULT CQzMpegFileReader::SyncToPacket(uint32_t limit) {
  if (!source_) return E_FAIL;
  Guard guard(this);
  CQzMpegReadStreamBuffer* b = source_;
  // Start codes lie on byte boundaries, so the cursor is rounded down to one: bit 13 becomes bit
  // 8. The limit is counted from here.
  const uint64_t origin = b->BitPosition() & ~uint64_t(7);
  b->SetBitPosition(origin, false);
  for (;;) {
    const uint64_t used = (b->BitPosition() - origin) / 8;
    if (used >= limit) return MPEG_E_NOT_FOUND;
    uint32_t code = 0;
    HRESULT hr = b->FindStartCode(uint32_t(limit - used), &code);
    if (FAILED(hr)) return hr;
    // The search stops behind the 32-bit code; stepping back makes the candidate the start of the
    // code itself.
    b->SkipBits(-32);
    const uint64_t candidate = b->BitPosition();
    // A code found at or beyond the limit does not count.
    if (candidate - origin >= uint64_t(limit) * 8) return MPEG_E_NOT_FOUND;
    int structures = 0;
    bool afterPack = false;
    HRESULT verdict = S_OK;
    while (structures < kStructuresToSync) {
      hr = b->EnsureBits(32);
      uint32_t next = 0;
      if (SUCCEEDED(hr)) {
        next = b->ReadBits(32);
        // The code is only peeked at, because VerifyStructure parses the structure from its start.
        b->SkipBits(-32);
        if (next == kMpegProgramEndCode) {
          // The end code is a sync point only where the data ends.
          b->SkipBits(32);
          // One more byte is asked for: running out of data is the good case and leaves the
          // verdict at S_OK, while a byte that is there makes the candidate bad syntax.
          hr = b->EnsureBits(8);
          if (hr == MPEG_E_END_OF_DATA) break;
          verdict = FAILED(hr) ? hr : MPEG_E_BAD_SYNTAX;
          break;
        }
        // For the first structure nothing is known of what came before, so a system header is
        // allowed there as well as after a pack.
        hr = VerifyStructure(next, structures == 0 || afterPack);
      }
      // Data that ends after whole structures still ends a good stream.
      if (hr == MPEG_E_END_OF_DATA && structures > 0) break;
      if (FAILED(hr)) {
        verdict = hr;
        break;
      }
      afterPack = next == kMpegPackCode;
      ++structures;
    }
    if (SUCCEEDED(verdict)) {
      b->SetBitPosition(candidate, false);
      return S_OK;
    }
    // Only bad syntax is worth another candidate; errors of the buffer go to the caller.
    if (verdict != MPEG_E_BAD_SYNTAX) return verdict;
    // Resumes three bytes on, behind the 00 00 01 prefix, so the same code is not found again: a
    // candidate at byte 100 continues at byte 103.
    b->SetBitPosition(candidate + 24, false);
  }
}

// Walks the structures from the cursor until one matches. After a matching packet the cursor is
// not moved to the packet's end, so a caller that wants the next one must do that itself, as
// NextStampedPacket does. A search for a pack or system header fills the members and leaves `out`
// alone.
HRESULT CQzMpegFileReader::FindPacket(MPEG_PES_HEADER* out, uint32_t code, int32_t subStream, int64_t countLimit,
                                      bool acceptNavigation) {
  if (!out) return E_POINTER;
  if (!source_) return E_FAIL;
  Guard guard(this);
  CQzMpegReadStreamBuffer* b = source_;
  bool afterPack = false;
  for (;;) {
    uint32_t found = 0;
    HRESULT hr = b->FindStartCode(kStartCodeSteps, &found);
    if (FAILED(hr)) return hr;
    b->SkipBits(-32);
    // The limit runs out at one, so a limit of 3 examines two structures and gives up at the third
    // start code. Zero or a negative limit is never counted down and never stops the search.
    if (countLimit == 1) return MPEG_E_NOT_FOUND;
    if (Mpeg_IsPesCode(found)) {
      MPEG_PES_HEADER h;
      uint32_t packKind = 0;
      hr = Mpeg_ReadPesHeader(b, &h, &packKind);
      if (FAILED(hr)) return hr;
      if (packKind) systemKind_ = packKind;
      const uint32_t id = h.streamId;
      // Without a sub-stream the stream id alone decides, and private stream 2 is never wanted.
      // With one, the packet must be in private stream 1 and carry that sub-stream id. Navigation
      // packets therefore come back only through `acceptNavigation`.
      const bool wanted = (0x100 | id) == code && (subStream == kNoSubStream ? id != kMpegPrivateStream2
                                                                            : id == kMpegPrivateStream1 &&
                                                                                  h.subStreamId == subStream);
      const bool navigation =
          acceptNavigation && id == kMpegPrivateStream2 && h.subStreamId == int32_t(kNavigationSubStream);
      if (wanted || navigation) {
        *out = h;
        return S_OK;
      }
      // Jumping over the payload keeps bytes in it that look like a start code from being taken
      // for one.
      b->SetBitPosition(Mpeg_PacketEnd(h), false);
      afterPack = false;
    } else if (found == kMpegPackCode) {
      hr = Mpeg_ReadPackHeader(b, &pack_, &systemKind_);
      if (FAILED(hr)) return hr;
      if (code == kMpegPackCode) return S_OK;
      afterPack = true;
    } else if (found == kMpegSystemHeaderCode) {
      if (!afterPack) return MPEG_E_BAD_SYNTAX;
      hr = Mpeg_ReadSystemHeader(b, &system_);
      if (FAILED(hr)) return hr;
      if (code == kMpegSystemHeaderCode) return S_OK;
      afterPack = false;
    } else if (found == kMpegProgramEndCode) {
      return MPEG_E_NOT_FOUND;
    } else {
      // An unknown code is passed by moving one byte on, so the next search cannot stop at it
      // again.
      b->SkipBits(8);
      afterPack = false;
    }
    if (countLimit > 0) --countLimit;
  }
}

// Passes over packets without a presentation time. It checks neither the source nor the guard, so
// the caller must have done both, as LookupTime has.
HRESULT CQzMpegFileReader::NextStampedPacket(MPEG_PES_HEADER* out, uint32_t code, int32_t subStream) {
  for (;;) {
    const HRESULT hr = FindPacket(out, code, subStream, kNoCountLimit, false);
    if (FAILED(hr)) return hr;
    if (out->pts != kMpegNoTime) return S_OK;
    source_->SetBitPosition(Mpeg_PacketEnd(*out), false);
  }
}

HRESULT CQzMpegFileReader::LookupTime(MPEG_PES_HEADER* out, int64_t time, uint32_t code, int32_t subStream) {
  if (!out) return E_POINTER;
  if (!source_) return E_FAIL;
  // The searches called below take the same guard again, so it has to be re-entrant.
  Guard guard(this);
  CQzMpegReadStreamBuffer* b = source_;
  uint64_t size = 0;
  HRESULT hr = b->SourceSize(&size);
  if (FAILED(hr)) return hr;
  // Bisection over byte positions down to a window of about 50,000 bytes.
  uint64_t lo = 0, hi = size, probe = size / 16 * 8;
  int failed = 0;
  MPEG_PES_HEADER h;
  while (hi > lo && hi - lo > kBisectionWindowBytes) {
    b->SetBitPosition(probe * 8, false);
    // Counted up before the outcome is known and reset when a probe gives an answer, so it holds
    // the number of errors in a row.
    ++failed;
    hr = SyncToPacket(kSyncLimitBytes);
    if (SUCCEEDED(hr)) hr = NextStampedPacket(&h, code, subStream);
    if (SUCCEEDED(hr)) {
      const int64_t t = h.DecodeTime();
      if (t == time) {
        *out = h;
        return S_OK;
      }
      failed = 0;
      // The packet found is the first stamped one after the probe. If it is too early, the lower
      // bound moves up to that packet; if too late, the upper bound can drop to the probe itself,
      // since no stamped packet lies between.
      if (t < time)
        lo = h.startPosition / 8;
      else
        hi = probe;
    } else if (hr == MPEG_E_END_OF_DATA || hr == MPEG_E_NOT_FOUND) {
      // Finding no stamped packet from the probe onwards is an answer, not a failure: the target
      // must lie earlier.
      failed = 0;
      hi = probe;
    } else if (failed > kMaxFailedProbes) {
      return hr;
    } else {
      hi = probe;
    }
    if (hi <= lo) break;
    // Normally the middle of the range. With 1,600,000 bytes the first probe is at 800,000; a
    // packet at 800,100 that is too early gives 800,100 + 799,900 × 8 / 16 = 1,200,050. After one
    // error in a row the fraction is 4/16, after two 12/16, so a damaged place is not probed again
    // and again.
    probe = lo + (hi - lo) * kProbeSixteenths[std::min(failed, kMaxFailedProbes)] / 16;
  }
  // From the lower bound: the last stamped packet no later than the time,
  // else the first stamped one.
  b->SetBitPosition(lo * 8, false);
  hr = SyncToPacket(kSyncLimitBytes);
  if (FAILED(hr)) return hr;
  // All ones marks that no packet has been chosen yet.
  uint64_t chosen = ~uint64_t(0);
  for (;;) {
    hr = NextStampedPacket(&h, code, subStream);
    if (FAILED(hr)) break;
    const int64_t t = h.DecodeTime();
    if (t == time) {
        *out = h;
        return S_OK;
      }
    if (t > time) {
      if (chosen == ~uint64_t(0)) chosen = h.startPosition;
      break;
    }
    chosen = h.startPosition;
    b->SetBitPosition(Mpeg_PacketEnd(h), false);
  }
  // An error that ended the loop matters only if nothing was chosen; data ending after the last
  // early packet is still a success.
  if (chosen == ~uint64_t(0)) return FAILED(hr) ? hr : MPEG_E_NOT_FOUND;
  // The walk has gone past the chosen packet, so it is read again to make `out` and the cursor
  // belong to it.
  b->SetBitPosition(chosen, false);
  return FindPacket(out, code, subStream, kNoCountLimit, false);
}

// Searches from the current position, not from the start. The result goes into `system_`; the
// local packet header only satisfies FindPacket's null check.
HRESULT CQzMpegFileReader::ReadSystemHeader() {
  if (!source_) return E_FAIL;
  Guard guard(this);
  HRESULT hr = SyncToPacket(kSyncLimitBytes);
  MPEG_PES_HEADER unused;
  if (SUCCEEDED(hr)) hr = FindPacket(&unused, kMpegSystemHeaderCode, kNoSubStream, kNoCountLimit, false);
  return hr;
}

HRESULT CQzMpegFileReader::StreamExists(uint32_t code, int32_t subStream) {
  if (!source_) return E_FAIL;
  Guard guard(this);
  // Looks from the start of the source and does not restore the cursor. A stream whose first
  // packet lies beyond the structure limit counts as absent.
  source_->SetBitPosition(0, false);
  HRESULT hr = SyncToPacket(kSyncLimitBytes);
  MPEG_PES_HEADER h;
  if (SUCCEEDED(hr)) hr = FindPacket(&h, code, subStream, kStreamExistsStructures, false);
  return hr == MPEG_E_END_OF_DATA ? MPEG_E_NOT_FOUND : hr;
}

namespace {

// A reader of `Reader` over a new demultiplexing buffer of the stream, opened by `open`.
template <typename Reader, typename Make, typename Open>
HRESULT CreateStreamReader(CQzMpegFileReader* file, uint32_t code, int32_t subStream, uint32_t angle, Reader** reader,
                           Make make, Open open) {
  if (!reader) return E_POINTER;
  *reader = nullptr;
  HRESULT hr = file->StreamExists(code, subStream);
  if (FAILED(hr)) return hr;
  auto* demux = new (std::nothrow) CQzMpegReadStreamBufferMux(file, code, subStream, angle);
  if (!demux) return E_OUTOFMEMORY;
  Reader* made = make(demux);
  // The demultiplexing buffer passes to the reader when that is made; before then it has to be
  // freed here.
  if (!made) {
    demux->SelfDelete();
    return E_OUTOFMEMORY;
  }
  hr = open(made);
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  *reader = made;
  return S_OK;
}

}  // namespace

HRESULT CQzMpegFileReader::CreateVideoReader(CQzMpegVideoStreamReader** reader, uint32_t streamNumber,
                                             uint32_t angle) {
  // Video and MPEG audio streams are told apart by their stream code alone, so no sub-stream is
  // given.
  const uint32_t code = Mpeg_VideoStreamCode(streamNumber);
  return CreateStreamReader(
      this, code, kNoSubStream, angle, reader,
      [code](CQzMpegReadStreamBuffer* demux) {
        return new (std::nothrow) CQzMpegVideoStreamReader(demux, code, CQzMpegStreamReader::kNoEnd);
      },
      [](CQzMpegVideoStreamReader* made) { return made->ScanVideoHeaders(); });
}

HRESULT CQzMpegFileReader::CreateAudioReader(CQzMpegAudioStreamReader** reader, uint32_t streamNumber) {
  const uint32_t code = Mpeg_AudioStreamCode(streamNumber);
  return CreateStreamReader(
      this, code, kNoSubStream, 0, reader,
      [code](CQzMpegReadStreamBuffer* demux) { return new (std::nothrow) CQzMpegAudioStreamReader(demux, code); },
      [](CQzMpegAudioStreamReader* made) { return made->OpenAudio(); });
}

HRESULT CQzMpegFileReader::CreateLpcmReader(CQzMpegPCMAudioStreamReader** reader, uint32_t streamNumber) {
  // LPCM and AC-3 both travel in private stream 1, so only the sub-stream id tells their streams
  // apart.
  const int32_t subStream = Mpeg_LpcmSubStream(streamNumber);
  return CreateStreamReader(
      this, 0x100 | kMpegPrivateStream1, subStream, 0, reader,
      [subStream](CQzMpegReadStreamBuffer* demux) {
        return new (std::nothrow) CQzMpegPCMAudioStreamReader(demux, subStream);
      },
      [](CQzMpegPCMAudioStreamReader* made) { return made->OpenLpcm(); });
}

HRESULT CQzMpegFileReader::CreateAc3Reader(CQzMpegDolbyAC3AudioStreamReader** reader, uint32_t streamNumber) {
  // The same id goes to the existence check, the demultiplexing buffer and the reader, so all
  // three refer to one stream.
  const int32_t subStream = Mpeg_Ac3SubStream(streamNumber);
  return CreateStreamReader(
      this, 0x100 | kMpegPrivateStream1, subStream, 0, reader,
      [subStream](CQzMpegReadStreamBuffer* demux) {
        return new (std::nothrow) CQzMpegDolbyAC3AudioStreamReader(demux, subStream);
      },
      [](CQzMpegDolbyAC3AudioStreamReader* made) { return made->ProbeAc3(); });
}
