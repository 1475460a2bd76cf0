// The services a control-surface driver calls (IOMPSClient): identity, time
// selection and cursor, transport state and requests, jog and shuttle, the
// records chosen by GUID (GetData, SetData) and MIDI output. Reads run on the
// driver's thread and read single words of the program's state; everything
// that changes the program is copied and posted to the frame (message 1856)
// and carried out on the program's thread by SurfaceHost_OnFrameMessage.
#pragma once

#include <windows.h>

#include <atomic>

#include "controlsurface/host/surfacedriverapi.h"

// Frame message kinds of the driver requests.
constexpr WPARAM kSurfaceFrameTransportRequest = 2;
constexpr WPARAM kSurfaceFrameHostVersion = 3;
constexpr WPARAM kSurfaceFrameJog = 4;
constexpr WPARAM kSurfaceFrameEditRecord = 5;
constexpr WPARAM kSurfaceFrameTimeSelection = 7;
constexpr WPARAM kSurfaceFrameCursor = 8;
// A driver claimed or let go of an output port: the program's own MIDI outputs are opened again without it.
constexpr WPARAM kSurfaceFrameMidiPortsChanged = 9;
// A driver's meter mode record (a copy), applied to the preferences and the mixer on the GUI thread.
constexpr WPARAM kSurfaceFrameMeterMode = 10;

// The host's name as drivers see it, and the size they are told it needs.
constexpr wchar_t kSurfaceHostName[] = L"Tavro Raz";
constexpr int kSurfaceHostNameChars = 10;
// The scrub step of a jog click (samples).
constexpr int32_t kSurfaceScrubStep = 1024;

class CSurfaceHostServices final : public IOMPSClient {
 public:
  // `services` answers QueryService for the channel and function lists (not referenced).
  static HRESULT Create(HWND frame, IUnknown* services, CSurfaceHostServices** out);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetAppTitle(wchar_t* buffer, int size) override;
  STDMETHODIMP QueryService(REFIID iid, void** out) override;
  STDMETHODIMP GetHostName(wchar_t* buffer, int size, int* required) override;
  STDMETHODIMP GetTimeSelection(SurfaceTimeRange* range) override;
  STDMETHODIMP SetTimeSelection(const SurfaceTimeRange* range) override;
  STDMETHODIMP GetPosition(SurfaceTimeValue* value) override;
  STDMETHODIMP SetPosition(int64_t time) override;
  STDMETHODIMP GetTransportState(uint32_t* bits) override;
  STDMETHODIMP PostTransportCommand(uint32_t requestBits) override;
  STDMETHODIMP GetData(REFGUID id, uint32_t size, void* record) override;
  STDMETHODIMP SetData(REFGUID id, uint32_t size, void* record) override;
  STDMETHODIMP GetTimeBase(int kind, int32_t* value) override;
  STDMETHODIMP GetMidiPorts(BOOL output, SurfacePortList* list) override;
  STDMETHODIMP SendMidi(const SurfaceMidiEvent* event) override;

  // The manager let go: nothing is posted or answered any more.
  void Detach();

 private:
  CSurfaceHostServices() = default;
  HRESULT Post(WPARAM kind, LPARAM payload);
  HRESULT PostCommand(UINT command);
  // Posts a CoTaskMemAlloc copy of the record (its length from its first
  // word, at most `size`; 0 refused).
  HRESULT PostCopy(WPARAM kind, const void* record, uint32_t size);

  std::atomic<LONG> refs_{0};
  std::atomic<HWND> frame_{nullptr};
  std::atomic<IUnknown*> services_{nullptr};
};

// The program's side of the posted requests (GUI thread). Frees the copies.
// Returns the result of the transport call, or 0.
LRESULT SurfaceHost_OnFrameMessage(WPARAM kind, LPARAM payload);
// The transport request: play, record, wind and loop as the bits ask.
HRESULT SurfaceHost_RunTransportRequest(uint32_t bits);
// A jog request (scrub, shuttle or their end).
struct QZPROJECT;
HRESULT SurfaceHost_RunJogRequest(const SurfaceJogRecord& record);
// While the transport scrubs: the scrub on from the transport position moved
// by the scrub step times `steps` samples of the project rate (back when
// negative, not before 0). Nothing otherwise.
HRESULT SurfaceHost_ScrubStep(QZPROJECT* project, int32_t steps);
