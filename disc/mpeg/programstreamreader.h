// The program-stream reader: parses an MPEG program stream (the MPEG-2 form
// and the MPEG-1 system form) from one source read buffer. It finds sync
// points, the next packet of a stream, and by bisection a stream's packet at
// a given time (its index of the file). The demultiplexing buffers
// (demuxbuffer.h) of the streams it holds share it and its source cursor,
// each working under its lock. The source is a file or a DVD title set
// (titlesetinput.h).
#pragma once

#include <windows.h>

#include <cstdint>

#include "disc/mpeg/readstreambuffer.h"
#include "disc/mpeg/systemheaders.h"
#include "disc/mpeg/titlesetinput.h"

class CQzMpegCriticalSection {
 public:
  CQzMpegCriticalSection() { InitializeCriticalSection(&section_); }
  virtual ~CQzMpegCriticalSection() { DeleteCriticalSection(&section_); }
  CQzMpegCriticalSection(const CQzMpegCriticalSection&) = delete;
  CQzMpegCriticalSection& operator=(const CQzMpegCriticalSection&) = delete;

  class Guard {
   public:
    explicit Guard(CQzMpegCriticalSection* lock) : lock_(lock) { EnterCriticalSection(&lock_->section_); }
    ~Guard() { LeaveCriticalSection(&lock_->section_); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    CQzMpegCriticalSection* lock_;
  };

 private:
  CRITICAL_SECTION section_;
};

class CQzMpegVideoStreamReader;
class CQzMpegAudioStreamReader;
class CQzMpegPCMAudioStreamReader;
class CQzMpegDolbyAC3AudioStreamReader;

class CQzMpegFileReader final : public CQzMpegCriticalSection {
 public:
  static constexpr uint32_t kSyncLimitBytes = 73728;
  static constexpr uint32_t kStartCodeSteps = 1048576;
  static constexpr int64_t kNoCountLimit = -1;
  static constexpr int32_t kNoSubStream = -1;

  // A reader with a count of 1 (nullptr without memory). With
  // `keepPacketLists` its demultiplexing buffers list the packets each read used.
  static CQzMpegFileReader* Create(bool keepPacketLists);
  void AddRef() { ++references_; }
  void Release();

  // Opens a file for shared reading up to `endLimit` bytes; E_FAIL when a source is open.
  HRESULT OpenFile(const wchar_t* path, uint64_t endLimit);
  // The title set's VOB files as one source; E_FAIL when a source is open.
  HRESULT OpenTitleSet(const MpegTitleSetDescription& description);
  // Takes any read buffer as the source (released through its SelfDelete);
  // E_FAIL when a source is open.
  HRESULT OpenSource(CQzMpegReadStreamBuffer* source);
  HRESULT CloseSource();
  CQzMpegReadStreamBuffer* Source() const { return source_; }
  bool KeepsPacketLists() const { return keepPacketLists_; }
  uint32_t SystemKind() const { return systemKind_; }
  const MPEG_SYSTEM_HEADER& SystemHeader() const { return system_; }

  // From the cursor, finds the next place where four structures in a row
  // (packs, system headers, packets) follow each other, within `limit`
  // bytes, and leaves the cursor there. MPEG_E_NOT_FOUND past the limit.
  HRESULT SyncToPacket(uint32_t limit);
  // From the cursor, the next packet of stream `code` (sub-stream `subStream`
  // of private stream 1, or kNoSubStream), looking at no more than
  // `countLimit` structures; with `acceptNavigation` a DVD's data search
  // packet is returned too. Found: the cursor at its payload.
  // MPEG_E_NOT_FOUND at the program's end code or when the count ran out.
  HRESULT FindPacket(MPEG_PES_HEADER* out, uint32_t code, int32_t subStream, int64_t countLimit,
                     bool acceptNavigation);
  // The stream's packet at `time` (27 MHz): the last one stamped no later,
  // the first stamped one when all are later. The cursor at its payload.
  HRESULT LookupTime(MPEG_PES_HEADER* out, int64_t time, uint32_t code, int32_t subStream);
  HRESULT ReadSystemHeader();
  // Whether the stream has a packet among the first 10,000 structures; MPEG_E_NOT_FOUND if not.
  HRESULT StreamExists(uint32_t code, int32_t subStream);
  // Video stream n (0x1E0 | n) as a reader over its demultiplexing buffer,
  // its headers scanned; with an angle (1 the first) the DVD's interleaved
  // units of that angle. MPEG_E_NOT_FOUND when the stream is not there.
  HRESULT CreateVideoReader(CQzMpegVideoStreamReader** reader, uint32_t streamNumber, uint32_t angle = 0);
  // MPEG audio stream n (0x1C0 | n), opened on a stable frame sync.
  HRESULT CreateAudioReader(CQzMpegAudioStreamReader** reader, uint32_t streamNumber);
  // Linear PCM sub-stream n (0xA0 | n of private stream 1), its first header copied.
  HRESULT CreateLpcmReader(CQzMpegPCMAudioStreamReader** reader, uint32_t streamNumber);
  // AC-3 sub-stream n (0x80 | n of private stream 1), its first frame checked.
  HRESULT CreateAc3Reader(CQzMpegDolbyAC3AudioStreamReader** reader, uint32_t streamNumber);

 private:
  explicit CQzMpegFileReader(bool keepPacketLists) : keepPacketLists_(keepPacketLists) {}
  ~CQzMpegFileReader() override;
  // Reads the structure at the cursor for SyncToPacket; its kind in `code`.
  HRESULT VerifyStructure(uint32_t code, bool afterPack);
  // The first stamped packet of the stream from the cursor, `position` its start in bytes.
  HRESULT NextStampedPacket(MPEG_PES_HEADER* out, uint32_t code, int32_t subStream);

  CQzMpegReadStreamBuffer* source_ = nullptr;
  uint32_t systemKind_ = 0;
  MPEG_SYSTEM_HEADER system_;
  MPEG_PACK_HEADER pack_;
  int references_ = 1;
  bool keepPacketLists_;
};
