// The program-wide MIDI engine object: the owner of the MIDI thru sink and
// the thru targets, and the playing state that thru reads. The engine may be
// absent; the functions that reach it through the global pointer then do
// nothing.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/base/qzrefcounted.h"
#include "midi/midirecordinput.h"

class CMIDIAutoThru;
struct IQzInternalTransport;
struct IMIDIClassHostHelper;

// {B8A5E018-1C28-47A4-8004-A32D1B4E15AB}
extern const IID IID_IMIDIEngine;

class CMIDIEngine final : public IUnknown, private QzRefCounted {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // 1 from the start of playback on an output port until it stops.
  BOOL IsPlaying() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&playing_), 0, 0) != 0; }
  void SetPlaying(BOOL playing) { InterlockedExchange(&playing_, playing ? 1 : 0); }

  // The program's time offset as the MIDI time base takes it (the negated offset, 100 ns).
  void SetTimeOffset(int64_t offset) { InterlockedExchange64(&timeOffset_, offset); }
  int64_t GetTimeOffset() const {
    return InterlockedCompareExchange64(const_cast<volatile LONG64*>(&timeOffset_), 0, 0);
  }

  // Thru: the targets (interface pointers, one reference each) and the sink.
  // The lock guards the target list: shared while a message is forwarded,
  // exclusive while the list changes.
  tQZLIST* ThruTargets() const { return thruTargets_; }
  CMIDIAutoThru* ThruSink() const { return thruSink_; }
  SRWLOCK* ThruLock() { return &thruLock_; }

  // The musical-time service the engine offers the kernel's plug-in graph
  // (also answered by QueryInterface for its identifier).
  IMIDIClassHostHelper* MusicalTime() const { return musicalTime_; }

  // The recording input: tick times, parameter-number state and blocks of
  // each input port the kernel records from (midi/midiengineinput.h).
  MidiRecordInput& RecordInput() { return recordInput_; }
  // The kernel transport's internal interface, fetched each time the input
  // asks for it (a punch-in's start; null before, or while the transport is
  // not up, so that one the transport let go of is not kept); it gives the
  // position a punch-in's input ends at. Not reference counted: it lives as
  // long as the transport.
  IQzInternalTransport* Transport() const { return transport_; }
  void FetchTransport();

 private:
  friend HRESULT MIDIEngine_Create(CMIDIEngine** engine);
  CMIDIEngine() = default;
  ~CMIDIEngine();
  HRESULT Init();

  volatile LONG playing_ = 0;
  volatile LONG64 timeOffset_ = 0;
  SRWLOCK thruLock_ = SRWLOCK_INIT;
  tQZLIST* thruTargets_ = nullptr;
  CMIDIAutoThru* thruSink_ = nullptr;
  IMIDIClassHostHelper* musicalTime_ = nullptr;
  MidiRecordInput recordInput_;
  IQzInternalTransport* volatile transport_ = nullptr;
};

// A new engine with its thru sink and an empty target list.
HRESULT MIDIEngine_Create(CMIDIEngine** engine);

// The program-wide engine (no reference added); null when there is none.
CMIDIEngine* MIDIEngine_Get();
// Installs the program-wide engine, taking a reference; null removes it. The
// previous engine is released. The kernel's input callback goes to the
// engine installed (none without one).
void MIDIEngine_SetGlobal(CMIDIEngine* engine);
