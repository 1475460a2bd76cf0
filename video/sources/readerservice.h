// CReaderService: decodes media frames ahead of need on up to eight reader
// threads, so that the render threads find the source frames of a composite
// already decoded. Whoever will need a frame registers a prefetch for it; a
// reader reads and converts the frame (MediaStream_ReadFrame) and files it in
// the buffer pool as a cached, prefetched frame tagged with the request's key,
// holding one use per outstanding registration. ReadFrame waits for a frame
// and takes one registration. Two readers never read the same stream at the
// same time.
//
// Locks: the service's monitor ranks after the video services' monitor and
// before the pool's lock (the pool is called under the monitor, never the
// other way). Frames are read without the monitor.
//
// Streams: a request holds a reference on its stream from queuing until its
// read has ended or it leaves the queue, so a stream a requester let go is
// still valid for a reader that is reading it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "video/sources/readerwake.h"
#include "video/videomonitor.h"

class CImageBuffer;
class CImageBufferPool;
struct IHash;

// The read parameters of one media frame (the leading fields of a media
// frame request): read flags, frame index, pixel type, buffer attribute (the
// gamma), level of detail (the mip level), the media region, the quality
// and an alternative frame value (0 for ordinary reads; when not 0 the key
// hashes it in place of the frame index).
struct MediaReadParams {
  uint32_t readFlags;
  int64_t frameIndex;
  int32_t pixelType;
  double bufferAttribute;
  int32_t levelOfDetail;
  int32_t region[4];
  int32_t quality;
  int32_t alternativeFrame;
};

enum : int32_t {
  kReaderRequestStop = 0,
  kReaderRequestRead = 1,
};

struct ReaderRequest {
  int32_t kind;           // kReaderRequestRead or kReaderRequestStop
  int32_t prefetchCount;  // outstanding registrations; the frame's uses once read
  IQzReadVideoStream* stream;  // referenced while the request lives
  int32_t streamValue;
  MediaReadParams params;
};

constexpr int kMaxReaders = 8;
constexpr int kDefaultReaderCount = 8;
constexpr int kPlaceholderSize = 4;  // the frame cached for a failed or empty read

class CReaderService {
 public:
  CReaderService();
  virtual ~CReaderService();
  CReaderService(const CReaderService&) = delete;
  CReaderService& operator=(const CReaderService&) = delete;

  // Creates the monitor and the queue; E_INVALIDARG
  // without a pool, E_OUTOFMEMORY.
  HRESULT Init(CImageBufferPool* pool);
  // Starts the reader count of threads; E_OUTOFMEMORY when not even the
  // first could be created.
  HRESULT StartThreads();
  // One stop request per running reader, then waits for each to end.
  void StopThreads();
  // n held to 1..8: the running readers stop and n new ones start.
  void SetReaderCount(int n);
  // The preferences "Use Video Reader Thread" and "Reader thread Max".
  void Configure(int enabled, int n);
  int IsEnabled() const { return enabled_; }
  int CountRunningReaders() const;

  // Registers one more prefetch of the frame (nothing while disabled or
  // without readers).
  void AddPrefetch(IQzReadVideoStream* stream, int32_t streamValue, const MediaReadParams& params);
  // Withdraws one registration.
  void RemovePrefetch(IQzReadVideoStream* stream, int32_t streamValue, const MediaReadParams& params);
  // Waits for the frame and takes one registration: 0 with the frame (the
  // caller's use), or the read's failure (or 1 for a read without a frame)
  // with a null frame. E_FAIL while disabled or without readers.
  HRESULT ReadFrame(CImageBuffer** out, IQzReadVideoStream* stream, int32_t streamValue,
                    const MediaReadParams& params);

  // The request key: a new SHA-1 key fed with the stream value, the stream
  // pointer, the read flags, the alternative frame value (when not 0) or the
  // frame index, the pixel type, the buffer attribute, the level of detail,
  // the region and the quality, finished. Null when memory runs out.
  static IHash* MakeKey(IQzReadVideoStream* stream, int32_t streamValue, const MediaReadParams& params);
  // Feeds a request's identity into another key the same way (unfinished).
  static void AddToKey(IHash* key, IQzReadVideoStream* stream, int32_t streamValue, const MediaReadParams& params);

 private:
  struct ThreadArgument {
    CReaderService* service;
    int index;
  };
  static DWORD WINAPI ReaderThreadProc(void* argument);
  void ReaderLoop(int index);
  // Under the monitor.
  void QueueRequest(int32_t kind, IQzReadVideoStream* stream, int32_t streamValue, const MediaReadParams* params);
  CImageBuffer* FindCached(IHash* key, HRESULT* code);
  // A read that ran out of memory leaves the cache (with its registrations),
  // so that the frame is read again; takes the look-up's use, returns null.
  CImageBuffer* ForgetFailedRead(CImageBuffer* cached);
  ReaderRequest* QueuedAt(int index);
  void RemoveQueued(int index);
  int TakeRequest(int index);
  int CountDistinctQueuedStreams();
  void FileFrame(int index, HRESULT result, CImageBuffer* frame);
  void StartReaders(int count);
  void JoinReaders();

  HANDLE threads_[kMaxReaders] = {};
  // Idle readers sleep here; each queued request wakes one of them.
  ReaderWake work_{kMaxReaders};
  int32_t busy_[kMaxReaders] = {};
  ReaderRequest current_[kMaxReaders] = {};
  VideoMonitor* monitor_ = nullptr;
  tQZLIST* queue_ = nullptr;
  CImageBufferPool* pool_ = nullptr;
  int32_t enabled_ = 1;
  int32_t readerCount_ = kDefaultReaderCount;
  ThreadArgument arguments_[kMaxReaders] = {};
};
