// One event's pull chain and the request it is built from: a reader over the
// media stream, then the stages that pick and remap channels, reverse and
// resample into the mix format.
//
// A monitor request's head is the record-monitor stage over a live input's
// ring in place of the reader.
//
// An event played at another tempo or pitch than its media's goes through
// the kernel's time stretcher (timestretchstage.h) after the reverse stage.
// The request's effect chain runs last (effectstage.h). Loop media (a request
// with loop information, a QzLoopSource) play through the loop-tempo stage
// instead (looptempostage.h).
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "audio/engine/graph/converterworker.h"
#include "audio/engine/graph/diskreader.h"
#include "model/services/audioengine.h"

struct ConverterRequest {
  uint32_t valid;               // 1
  uint32_t reserved0;
  uint32_t eventKey[2];
  IQzReadAudioStream* stream;   // the media stream's reader interface
  int32_t streamSerial;         // -1 without a stream
  uint32_t monitor;             // 1: the head is the record monitor
  int32_t monitorInputDevice;
  int32_t monitorInputKind;
  const void* loopInformation;  // a QzLoopSource; non-null selects the loop-tempo stage
  uint32_t reserved1[2];
  uint32_t diskLoadMode;
  uint32_t reserved2;
  int64_t mediaStart;           // 100 ns: media position of the chain's position 0
  int64_t mediaOffset;          // 100 ns, added to the start
  int64_t reserved3;
  int64_t loopRegionLength;
  int64_t loopRegionStart;
  double pitchFactor;           // playback speed; negative plays backwards
  double tempoFactor;           // 1 unchanged, 0 no stretching
  uint32_t stretchMethod;
  int32_t stretchMode;
  uint32_t loopFlag;
  WAVEFORMATEX outputFormat;
  uint32_t diskUseBits;         // 1 event playback, 2 media preview, 4 single-event stream
  uint32_t resampleQuality;     // 0 .. 2
  uint32_t channelMode;         // 1000 .. 1006; 0 is read as 1000
  uint16_t firstChannel;
  uint16_t channelCount;
  double formantFactor;
  uint32_t formantFlag;
  IUnknown* effectChain;
};

// A request for an event played plainly from the media's start.
ConverterRequest ConverterRequest_Make(IQzReadAudioStream* stream, const WAVEFORMATEX* outputFormat);

// The owner of one chain: the model's reader data converter of a track (its
// flush tears the chain down). A chain made without a reader (a track's, made
// when the model creates the track) builds nothing until it is given one.
//
// A flush may come from another thread than the one pulling (an edit lets
// the track's readers go while the track plays): the stages are built, pulled
// and torn down under the chain's own lock, so a flush waits for the pull in
// hand and the next pull finds the chain torn down (E_UNEXPECTED).
class ConverterChain final : public CQzReaderDataConverter {
 public:
  explicit ConverterChain(DiskReader* reader, DiskBlockRequester* requester = nullptr)
      : reader_(reader), requester_(requester) {}
  ~ConverterChain() override { Reset(); }
  ConverterChain(const ConverterChain&) = delete;
  ConverterChain& operator=(const ConverterChain&) = delete;

  // Tears down any chain, stores the request, builds the stages; the result of the last set-up.
  HRESULT Build(const ConverterRequest* request);
  HRESULT Reset();
  // The disk reader the next build reads through, and the requester its
  // reader stage asks for blocks (null: the reader itself); a built chain is
  // torn down first when either changes.
  void SetReader(DiskReader* reader, DiskBlockRequester* requester = nullptr);
  DiskReader* GetReader() const { return reader_; }
  // `frames` frames at `position` into `*data` (valid until the next pull).
  HRESULT Pull(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames, uint32_t flags,
               void** data, int32_t* framesOut);
  // As Pull, but a chain torn down since it was built (a flush from another
  // thread) is first built again from `request`; `rebuilt` says so (a failed
  // build leaves it torn down and is returned).
  HRESULT PullFor(const ConverterRequest* request, ConverterPool* pool, int64_t position, int32_t passOffset,
                  int32_t frames, uint32_t flags, void** data, int32_t* framesOut, bool* rebuilt);
  // Retargets the chain's effect-chain stage (its last) to `graph` (an event
  // graph, or null for none) and remembers it; S_FALSE when the chain ends in
  // no such stage or the graph is the one set last. A graph that does not open
  // is dropped again (the stage's failure is returned).
  HRESULT SetEffectGraph(IUnknown* graph);
  bool IsBuilt() const;
  ConverterRequest GetRequest() const;
  // Built from a request equal to this one in every field.
  bool HoldsRequest(const ConverterRequest& request) const;
  // Built for the event of this key.
  bool HoldsKey(const uint32_t key[2]) const;
  // Stages from the head (nearest the caller) to the reader; count returned.
  int32_t GetStageKinds(ConverterStageKind* kinds, int32_t capacity) const;
  CQzDataConverterWorker* GetHead() const { return head_; }

 private:
  void Drop() override { Reset(); }
  void Link(CQzDataConverterWorker* stage);
  struct BuildPlan;
  struct StageBuild;
  // Under the lock.
  HRESULT BuildLocked(const ConverterRequest* request);
  HRESULT PlanSource(BuildPlan* plan);
  void PlanStages(BuildPlan* plan) const;
  HRESULT BuildStages(const BuildPlan& plan);
  HRESULT AddReaderStages(const BuildPlan& plan, StageBuild* b);
  HRESULT AddDirectionStages(const BuildPlan& plan, StageBuild* b);
  HRESULT AddStretchStage(const BuildPlan& plan, StageBuild* b);
  HRESULT AddRateStages(const BuildPlan& plan, StageBuild* b);
  HRESULT AddMonoMapper(StageBuild* b);
  HRESULT BuildMonitor(const ConverterRequest* request);
  void ResetLocked();
  HRESULT PullLocked(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames, uint32_t flags,
                     void** data, int32_t* framesOut);
  // The event's effect-chain stage at the head (Build and BuildMonitor).
  HRESULT AddEffectStage();
  HRESULT BuildLoop(uint32_t sourceRate, uint32_t sourceChannels, double pitch, uint32_t mode);

  DiskReader* reader_;
  DiskBlockRequester* requester_;
  mutable SRWLOCK lock_ = SRWLOCK_INIT;
  ConverterRequest request_ = {};
  CQzDataConverterWorker* head_ = nullptr;
  bool built_ = false;
  IUnknown* effectGraph_ = nullptr;  // the graph last set on the effect stage (not referenced)
};

// Every field equal, reserved ones included (an invalid request never equals).
bool ConverterRequest_Equal(const ConverterRequest& a, const ConverterRequest& b);

// A track's two event chains: the one holding `key` is kept when its request
// is unchanged and rebuilt otherwise; else, when `otherKey` (not (-1, -1))
// holds the first chain, the second is rebuilt so the other event of a pair
// keeps its chain; else the first. Returns the chain now holding the event;
// `result` (may be null) gets the build's result, S_FALSE when kept.
ConverterChain* ConverterChain_Prepare(ConverterChain* chains[2], const ConverterRequest* request,
                                       const uint32_t otherKey[2], HRESULT* result);
