// The effect-chain stage of an event's pull chain: the event's audio effect
// graph run over each block, in place while the graph gives back a whole
// block, else (a graph that delays its output) by feeding it the frames it
// still needs from the source ahead of the output, so that the delay is paid
// once and the stage reads that far ahead from then on.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <mmreg.h>

#include <cstdint>

#include "audio/engine/graph/converterworker.h"
#include "kernel/audio/qzaudiofx.h"

// What the stage runs: an effect graph that may hold frames back. Given as a
// chain request's effect chain (found through QueryInterface).
// {8D4B2F61-0C7A-4E39-B5A2-6F1E9D3C8B47}
extern const IID IID_IQzEventFxGraph;
struct IQzEventFxGraph : public IUnknown {
  // Blocks of the format, each about `blockTime` long (100-ns).
  virtual HRESULT STDMETHODCALLTYPE Prepare(const WAVEFORMATEX* format, int64_t blockTime, DWORD reserved,
                                            void* context) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE Start(DWORD flags) = 0;
  // Drops the frames it holds back.
  virtual HRESULT STDMETHODCALLTYPE Flush() = 0;
  // The host's notification callback (answers 0).
  virtual HRESULT STDMETHODCALLTYPE SetNotify(int32_t (*notify)(void* context, DWORD code), void* context) = 0;
  // Processes `frames` frames at `data` in place; `*framesOut` of them are
  // output (fewer while the graph fills its delay).
  virtual HRESULT STDMETHODCALLTYPE ProcessInPlace(float* data, uint32_t position, uint32_t frames,
                                                   BOOL discontinuity, DWORD reserved, double tempo,
                                                   uint32_t* framesOut, DWORD reserved2) = 0;
  // Takes `frames` more input frames; `*framesOut` are ready to be taken.
  virtual HRESULT STDMETHODCALLTYPE PutInput(uint32_t writePosition, DWORD reserved, const float* data,
                                             DWORD reserved2, uint32_t frames, BOOL discontinuity, double tempo,
                                             uint32_t* framesOut, DWORD reserved3) = 0;
  // Writes at most `frames` ready frames to `destination`.
  virtual HRESULT STDMETHODCALLTYPE GetOutput(float* destination, uint32_t frames, uint32_t* framesOut) = 0;
};

// An event graph over one of our plug-in graphs, which never hold frames
// back (the graph referenced; released with the result).
HRESULT QzEventFxGraph_FromAudioGraph(CQzAudioGraph* graph, IQzEventFxGraph** out);

class CQzGraphWorker;
// The stage of a chain request's effect chain (an IQzEventFxGraph, or one of
// our plug-in graphs' adapters): made, its graph opened for blocks of the
// stream workers' chunk at the format's rate. `*out` is null only when the
// stage could not be made (E_OUTOFMEMORY); a chain that is no event graph
// (E_NOINTERFACE) or a graph that does not open still gives a stage, which
// then passes its source on or runs the graph as it is.
HRESULT EffectStage_Create(IUnknown* effectChain, const WAVEFORMATEX* format, CQzGraphWorker** out);

constexpr ConverterStageKind STAGE_EFFECTS = ConverterStageKind(STAGE_RECORDMONITOR + 1);

class CQzGraphWorker final : public CQzDataConverterWorker {
 public:
  ~CQzGraphWorker() override;
  // Takes a reference to the graph (may be null: the stage passes the source
  // on), stores the format and opens the graph. `blockTime` is the length of
  // one mix block (100-ns).
  HRESULT Init(const WAVEFORMATEX* format, IQzEventFxGraph* graph, int64_t blockTime);
  // S_FALSE when the graph is the current one; otherwise the new graph
  // (referenced) replaces the old (closed and released) and is opened, the
  // position state cleared; a graph that does not open is dropped.
  HRESULT SetGraph(IQzEventFxGraph* graph);
  HRESULT Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames, uint32_t flags,
                  int32_t* framesOut, ConverterBufferDesc** out) override;
  ConverterStageKind GetKind() const override { return STAGE_EFFECTS; }
  int64_t Lead() const { return lead_; }
  bool Streaming() const { return streaming_; }
  IQzEventFxGraph* Graph() const { return graph_; }

 private:
  HRESULT Open();
  void Close();
  HRESULT Stream(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames, uint32_t flags,
                 int32_t done, int32_t pending, BOOL discontinuity);

  IQzEventFxGraph* graph_ = nullptr;
  int64_t blockTime_ = 0;
  int64_t expected_ = -1;  // the position the next pull continues from
  int64_t lead_ = 0;       // frames the source was read ahead of the output
  bool streaming_ = false;
};
