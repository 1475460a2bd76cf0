// The disk reader: one cache of fixed-size blocks of decoded sample data for
// every read of media audio, keyed by stream, stamp and first sample, kept in
// most-recently-used order, loaded on the calling thread or by the reader
// thread ("Audio5Reader") in order of urgency (smaller priority first).
//
// A load that allows direct file reads (load mode 0) of a stream whose reader
// lends out its file and where its sample data lies reads the file's PCM
// bytes straight into the block: from a sector multiple (2,048 bytes) at or
// before the position, the block beginning at the first whole frame, by a
// read at the file offset (a positional read, QzFileHandle_ReadAt, or a
// seek with "Reader Disable OverlappedIO"), on the reader thread or a
// waiting caller; a position outside the stream's data is a silent block.
// Every other load reads through the stream's reader interface.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/vocabulary/results.h"

constexpr int32_t DISKREADER_MODE_PLAYBACK = 0;
constexpr int32_t DISKREADER_MODE_RENDER = 1;

// Load modes of a request.
constexpr int32_t DISKREADER_LOAD_DIRECT = 0;  // direct file reads allowed (served by the thread)
constexpr int32_t DISKREADER_LOAD_THREAD = 1;  // through the reader thread
constexpr int32_t DISKREADER_LOAD_CALLER = 2;  // on the calling thread

// Request kinds of DiskReader_RequestBlock.
constexpr int32_t DISKREADER_QUEUE_ONLY = 0;
constexpr int32_t DISKREADER_WAIT_ISSUED = 1;
constexpr int32_t DISKREADER_WAIT_LOADED = 2;

// The reader's preferences, with their defaults.
struct DiskReaderSettings {
  int32_t maxOutstanding = 32;               // "Reader Max Outstanding IO's", at most 64
  int32_t bufferBytes = 196608;              // "Reader buffer size (bytes)"
  int32_t renderBufferBytes = 196608;        // "Reader rendering buffer size (bytes)"
  int32_t poolMinBytes = 9437184;            // "Reader pool min  size (bytes)"
  int32_t poolGrowBytes = 3145728;           // "Reader pool grow size (bytes)"
  int32_t poolLimitBytes = 67108864;         // "Reader pool limit (bytes)"
  int32_t renderPoolLimitBytes = 134217728;  // "Reader rendering pool limit (bytes)"
  int32_t disableOverlappedIO = 0;           // "Reader Disable OverlappedIO": direct reads seek instead
  int32_t allowMultipleReadsPerStream = 0;   // "Allow multiple audio reads per stream"
};

// Block size, maximum blocks and growth step of a mode.
struct DiskReaderSizes {
  int32_t blockBytes;
  int32_t maxBlocks;
  int32_t growBlocks;
  int32_t initialBlocks;
};
DiskReaderSizes DiskReader_DeriveSizes(const DiskReaderSettings& settings, int32_t mode);

struct DiskReader;

// One block of the cache. Read its fields only while holding a reference and
// after the load finished (DiskReader_IsLoaded).
struct ReadBuffer {
  DiskReader* owner;
  IQzReadAudioStream* stream;  // key (not referenced by the block)
  uint32_t stamp;              // key: the stream's stamp at loading
  uint32_t priority;           // smallest priority any request gave it
  uint8_t* begin;              // first whole sample
  int64_t firstSample;
  int32_t validBytes;
  int32_t samples;             // valid frames from begin
  HRESULT result;              // of the load
  uint32_t useBits;            // client bits (low 3 bits of each request)
  volatile LONG references;
  int32_t capacity;            // bytes
  uint8_t* data;
  // Reader-side state.
  int32_t loading;             // a load is queued or running
  int32_t blockAlign;
  int32_t stale;               // cancelled or purged while held: never found again
  uint64_t recency;            // when it last went to the head of the reader's list
  // A direct read: the file handle the stream's reader lent (null when the
  // load reads through the reader), where in the file and how many bytes.
  HANDLE file;
  int64_t fileOffset;
  int32_t readBytes;
};

// Where a direct read of the block at `position` lies (block align `align`,
// the stream's data at file offset `dataOffset`, `dataSize` bytes, a block
// of `capacity` bytes): from the sector multiple at or before the position's
// byte (one sector further back when the first whole frame would otherwise
// come after the position's), `lead` bytes in to the first whole frame.
struct DiskDirectRange {
  int64_t fileOffset;
  int32_t lead;
  int32_t readBytes;
  int64_t firstSample;
  int32_t samples;
  bool covers;  // the position lies in the block; else it lies outside the data
};
DiskDirectRange DiskReader_MapDirectRange(int64_t position, int32_t align, int64_t dataOffset, int64_t dataSize,
                                          int32_t capacity);

struct DiskReadRequest {
  uint32_t useBits;
  DiskReader* reader;
  IQzReadAudioStream* stream;
  uint32_t stamp;
  int32_t loadMode;
  int64_t position;
  uint32_t priority;
  HRESULT* result;             // 0 loaded or cached, 1 pending, or a failure
  // The caller waits for the load at once (DiskReader_WaitBlock, which loads
  // a queued block on the caller's thread): the reader thread is not woken
  // for it, which would only find the caller there before it.
  bool waitAtOnce = false;
};

HRESULT DiskReader_Create(int32_t mode, const DiskReaderSettings* settings, DiskReader** out);
// Cancels everything, ends the thread and frees the pool; clears the pointer.
void DiskReader_Destroy(DiskReader** reader);
// A block covering the request's position with one more reference, or null
// (result E_OUTOFMEMORY when the pool has no block at all, 0 when every
// block is in use, a failure of the stream otherwise).
ReadBuffer* DiskReader_GetBlock(const DiskReadRequest* request);
// The cached block covering the position, with one more reference; or null.
ReadBuffer* DiskReader_FindBlock(uint32_t useBits, DiskReader* reader, IQzReadAudioStream* stream, uint32_t stamp,
                                 int64_t position, uint32_t priority);
ReadBuffer* DiskReader_RequestBlock(uint32_t useBits, DiskReader* reader, IQzReadAudioStream* stream,
                                    uint32_t stamp, int32_t loadMode, int64_t position, uint32_t priority,
                                    int32_t kind, HRESULT* result);
// The front door a reader stage asks for its blocks, kinds as for
// DiskReader_RequestBlock: the read-ahead's thread, which serialises every
// request with its passes, flushes and purges (EnginePreroll).
class DiskBlockRequester {
 public:
  virtual ReadBuffer* RequestBlock(uint32_t useBits, IQzReadAudioStream* stream, uint32_t stamp, int32_t loadMode,
                                   int64_t position, uint32_t priority, int32_t kind, HRESULT* result) = 0;

 protected:
  ~DiskBlockRequester() = default;
};
int32_t DiskReader_IsLoaded(ReadBuffer* block);
HRESULT DiskReader_WaitBlock(ReadBuffer* block);
// Waits until the block's load ended and gives its result, the load being
// made by the reader's threads (never on the caller's, unless the reader
// has no thread); a queued load a thread waits for is taken even while the
// reader is busy with a pass.
HRESULT DiskReader_AwaitBlock(ReadBuffer* block);
void DiskReader_AddRefBlock(ReadBuffer* block);
void DiskReader_ReleaseBlock(ReadBuffer* block);
// Cancels every queued load (QZ_E_DISKREADER_CANCELLED; such blocks are never
// found again) and waits for the one being read.
void DiskReader_Flush(DiskReader* reader);
// Drops the blocks of one stream, or of all streams.
void DiskReader_Purge(DiskReader* reader, IQzReadAudioStream* stream);
// Returns when no load is queued or running: queued loads whose stream is
// not being read are loaded on the calling thread, the others waited for.
void DiskReader_Drain(DiskReader* reader);
// Loads queued or running.
int32_t DiskReader_GetOutstanding(DiskReader* reader);
int32_t DiskReader_GetBlockSize(DiskReader* reader);
int32_t DiskReader_GetTotalBlocks(DiskReader* reader);
// The most blocks the pool grows to.
int32_t DiskReader_GetMaxBlocks(DiskReader* reader);
// Stops the reader thread from taking loads (1) or lets it go on (0); a test hook
// and the preroll's way to order a pass's requests before any is issued.
void DiskReader_SetBusy(DiskReader* reader, int32_t busy);
