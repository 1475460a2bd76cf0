// The musical-time service the MIDI engine offers the kernel's plug-in
// graph: conversions between 100-ns project time and ticks at a caller's
// resolution (ppq, ticks per quarter note), the edit cursor in ticks, the
// next tempo and meter change and the loop region. The project counts 24,576
// ticks per quarter note; each call scales between that and ppq. Without a
// current project the project calls answer S_FALSE and write nothing. A
// resolution of 0 is refused with E_INVALIDARG.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

// {F9E9A658-0188-499C-84B2-F58A4A843176}
extern const IID IID_IMIDIClassHostHelper;

// The loop region as the kernel engine reports it (56 bytes).
struct LoopRecord {
  int64_t startTime, lengthTime;    // 100-ns units
  int64_t startTick, lengthTick;
  uint32_t enabled;                 // nonzero: looping
  uint32_t kind;
  uint8_t reserved[16];
};
static_assert(sizeof(LoopRecord) == 56, "the loop record is 56 bytes");

// Its slots in order after IUnknown's; the ones without behaviour answer
// S_OK (accepted and ignored) or E_NOTIMPL (not supported).
struct IMIDIClassHostHelper : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Accept(DWORD value) = 0;
  virtual HRESULT STDMETHODCALLTYPE TimeToTicks(ULONG ppq, LONGLONG time, LONGLONG* ticks) = 0;
  virtual HRESULT STDMETHODCALLTYPE TicksToTime(ULONG ppq, LONGLONG ticks, LONGLONG* time) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCursorTicks(ULONG ppq, LONGLONG* ticks) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unsupported3(DWORD, DWORD, DWORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE NextTempoChange(ULONG ppq, LONGLONG tick, double* bpm, LONGLONG* changeTick) = 0;
  virtual HRESULT STDMETHODCALLTYPE Accept5(DWORD, DWORD, DWORD, DWORD, DWORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResolution(ULONG* ppq) = 0;
  virtual HRESULT STDMETHODCALLTYPE NextMeterChange(ULONG ppq, LONGLONG tick, ULONG* numerator, ULONG* denominator,
                                                    LONGLONG* changeTick) = 0;
  virtual HRESULT STDMETHODCALLTYPE AcceptMore5(DWORD, DWORD, DWORD, DWORD, DWORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLoopRegion(ULONG ppq, LONGLONG* startTicks, LONGLONG* endTicks,
                                                  ULONG* loopOn) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unsupported6(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unsupported5(DWORD, DWORD, DWORD, DWORD, DWORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unsupported4(DWORD, DWORD, DWORD, DWORD) = 0;
};

constexpr ULONG kMusicalTicksPerQuarter = 24576;

// A new service (one reference).
HRESULT MIDIHelper_Create(IMIDIClassHostHelper** helper);
// Keeps a copy of the engine's last loop record, read when there is no main
// timeline.
void MIDIHelper_SetLoopRecord(IMIDIClassHostHelper* helper, const LoopRecord& loop);

// The scalings: project ticks to caller ticks (trunc((t + 0.5) * ppq / 24,576))
// and back (trunc(24,576 / ppq * c + 0.5)); exact for non-negative ticks.
int64_t MIDIHelper_ScaleDown(int64_t ticks, ULONG ppq);
int64_t MIDIHelper_ScaleUp(int64_t ticks, ULONG ppq);
