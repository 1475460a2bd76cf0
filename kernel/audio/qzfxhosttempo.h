// The tempo host's interfaces between the audio graph, the program's host
// and a plug-in: the host connects its tempo and meter maps to a plug-in's
// tempo client and tells it the playback position in ticks (24,576 a
// quarter note; times in 100-ns units).
#pragma once

#include <mmreg.h>
#include <unknwn.h>
#include <windows.h>

#include <cstdint>

// Interfaces between the host and the plug-ins.
MIDL_INTERFACE("FF76F7C3-F166-11D1-A8E0-0000A0090DAF")
IMfxTempoMap : public IUnknown {
 public:
  virtual LONG STDMETHODCALLTYPE TickToMillisecond(LONG ticks) = 0;
  virtual LONG STDMETHODCALLTYPE MillisecondToTick(LONG ms) = 0;
  virtual LONG STDMETHODCALLTYPE GetTicksPerQuarter() = 0;
  virtual int STDMETHODCALLTYPE GetTempoIndex(LONG ticks) = 0;
  virtual int STDMETHODCALLTYPE GetTempoCount() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTempoEntry(int index, LONG* tick, LONG* tempo) = 0;
};
MIDL_INTERFACE("FF76F7C4-F166-11D1-A8E0-0000A0090DAF")
IMfxMeterMap : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE TickToMeasureBeat(LONG ticks, int* measure, int* beat, int* tick) = 0;
  virtual LONG STDMETHODCALLTYPE MeasureBeatToTick(int measure, int beat, int tick) = 0;
  virtual int STDMETHODCALLTYPE GetMeterIndex(LONG ticks) = 0;
  virtual int STDMETHODCALLTYPE GetMeterCount() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMeterEntry(int index, LONG* tick, int* numerator, int* beatCode) = 0;
};
MIDL_INTERFACE("609B420E-4112-4DB9-968B-FE382182CC7E")
IFxHostTempo : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Init(IUnknown* plugin) = 0;
  virtual HRESULT STDMETHODCALLTYPE Shutdown() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPosition(int64_t time) = 0;
  virtual HRESULT STDMETHODCALLTYPE FlushPosition() = 0;
  virtual HRESULT STDMETHODCALLTYPE Advance(int64_t start, int64_t length) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX* format, void* unused, BOOL present) = 0;
  virtual HRESULT STDMETHODCALLTYPE AdvanceQuiet(int64_t start, int64_t length, BOOL restart) = 0;
};
MIDL_INTERFACE("28537070-98D3-4C3B-AC53-57934B0DB690")
IFxHostFactory : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(REFIID iid, void** out, void* unused) = 0;
};
// The plug-in's side: the host connects with its tempo map and reports positions in ticks.
MIDL_INTERFACE("5BBDF239-3046-4DAA-8ADD-3B9373545B74")
IFxTempoClient : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Connect(IMfxTempoMap* map) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPosition(LONG ticks) = 0;
  virtual HRESULT STDMETHODCALLTYPE PositionJump(LONG ticksAfter, LONG ticksBefore) = 0;
  virtual HRESULT STDMETHODCALLTYPE FlushPosition(LONG ticks) = 0;
};
extern const IID kIidMfxTempoMap;
extern const IID kIidMfxMeterMap;
extern const IID kIidFxHostTempo;
extern const IID kIidFxHostFactory;
extern const IID kIidFxTempoClient;
