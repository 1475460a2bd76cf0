// The kernel mixer's door back into the program: the host-sink interface a
// program hands the mixer when it opens it, the kernel's active mixer, and the
// calls the kernel makes to the active mixer's host (notices, the values the
// kernel sets in the host and the values it asks of it). The kernel calls the
// host from its own threads; the host answers 0 when it handled a call and 1
// when it did not.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

class QzMixerEngine;

// {AE122B30-D467-4A32-A0B5-0248EA14DC3F}
extern const IID IID_IMixerHostSink;

// Notices (the GUID at the start of a notice record).
extern const GUID QZNOTICE_DEVICE_CONFIG_CHANGED;  // {A83C7D55-5AA1-49DE-B413-CFFC190CEABE}
extern const GUID QZNOTICE_GRAPH_CHANGED;          // {323FD190-DD6F-4C41-BD56-6EC232DDD76E}
extern const GUID QZNOTICE_CLOSE_REQUEST;          // {24873C64-6646-44DA-AB67-FD028943AC1C}
extern const GUID QZNOTICE_HOST_PRESENT;           // {40500C55-5834-4F84-A114-377AC2CBF96A}: answered 0 while the host runs
// The object of a port notice is a MIDI output port (IID_IMIDIOut,
// kernel/midi/qzmidiout.h) or an input port (IID_IQzMidiInPort, kernel/midi/qzmidiports.h).

// Host values (the GUID of a property call) and their sizes.
extern const GUID QZPROP_PLAY_STATE;  // {8CDF07DB-C4C5-4863-9B51-DC35B31A9991}, 4
extern const GUID QZPROP_TEMPO;       // {80FF65D0-06F4-4681-94D9-C8EC4C23DF1E}, 16
extern const GUID QZPROP_HOST_BLOCK;  // {D75D9F91-4A9D-4EC0-BED1-05EAD877D4BA}, 24
extern const GUID QZPROP_LOOP;        // {33C7E780-C2B4-4753-981A-F287C7D390E2}, 24
extern const GUID QZPROP_POSITION;    // {437E2912-C808-42A1-92C1-2FDFB9E9A252}, 16

constexpr uint32_t kQzPlayStateSize = 4;
constexpr uint32_t kQzTempoSize = 16;
constexpr uint32_t kQzHostBlockSize = 24;
constexpr uint32_t kQzLoopSize = 24;
constexpr uint32_t kQzPositionSize = 16;

// Bit 0 of the play-state value: the engine plays.
constexpr uint32_t kQzPlayStateRunning = 0x1;

// Kinds and flags of a notice record.
constexpr int32_t kQzNoticeKindPort = 10;              // a MIDI port came or went
constexpr uint32_t kQzNoticeReadChannels = 0x20;       // device change: re-read the channels and outputs
constexpr uint32_t kQzNoticeObject = 0x10000;          // graph change: the object changed
constexpr uint32_t kQzNoticeAdded = 0x20000;
constexpr uint32_t kQzNoticeRemoved = 0x40000;
constexpr uint32_t kQzNoticeLayout = 0x100000;
constexpr uint32_t kQzNoticeMarkChanged = 0x80000000;  // with kQzNoticeLayout: mark the project changed

struct QzMixerNotice {
  GUID id;
  int32_t kind;
  uint32_t flags;
  IUnknown* object;  // may be null
};

// The tempo value: the tick it is asked at and the tempo there in
// thousandths of beats per minute (written by the host).
struct QzHostTempo {
  int64_t tick;
  uint32_t milliBpm;
  uint32_t reserved;
};
static_assert(sizeof(QzHostTempo) == kQzTempoSize, "tempo value is 16 bytes");

// Formats of the loop value.
constexpr uint32_t kQzLoopFormatTime = 1;
constexpr uint32_t kQzLoopFormatTicks = 2;
struct QzHostLoop {
  int64_t start;
  int64_t length;
  uint32_t on;
  uint32_t format;
};
static_assert(sizeof(QzHostLoop) == kQzLoopSize, "loop value is 24 bytes");

// Kinds of the position value.
constexpr uint32_t kQzPositionTime = 1;     // 100-ns units
constexpr uint32_t kQzPositionSamples = 4;  // samples at the mixer's rate
struct QzHostPosition {
  int64_t position;
  uint32_t kind;
  uint32_t reserved;
};
static_assert(sizeof(QzHostPosition) == kQzPositionSize, "position value is 16 bytes");

struct IMixerHostSink : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnNotify(const QzMixerNotice* notice) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetProperty(REFGUID id, uint32_t a, uint32_t b, uint32_t size, void* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProperty(REFGUID id, uint32_t a, uint32_t b, uint32_t size, void* value) = 0;
};

// Opens the mixer for the host (referenced until the close): S_FALSE when it
// is open already (the host is kept). Close: S_FALSE when it was not open.
HRESULT QzMixer_Open(QzMixerEngine* mixer, IMixerHostSink* host);
HRESULT QzMixer_Close(QzMixerEngine* mixer);
BOOL QzMixer_IsOpen(QzMixerEngine* mixer);

// The kernel's active mixer: the one the playback graph plays and whose host
// hears the kernel's notices and property calls (null makes none active). It
// holds no reference: whoever makes a mixer active keeps it alive and makes
// another (or none) active before letting it go, as the host mixer does.
// S_FALSE when it already was.
HRESULT Mixer_SetActive(QzMixerEngine* mixer);
// The active mixer with a reference for the caller, or null.
QzMixerEngine* Mixer_GetActive();
BOOL Mixer_IsActive(const QzMixerEngine* mixer);

// Calls into the host of the active mixer, open; S_FALSE (1) when there is
// none. Any thread; the host is held while it is called.
HRESULT QzMixerHost_Notify(const GUID& id, int32_t kind, uint32_t flags, IUnknown* object);
HRESULT QzMixerHost_SetProperty(REFGUID id, uint32_t a, uint32_t b, uint32_t size, void* value);
HRESULT QzMixerHost_GetProperty(REFGUID id, uint32_t a, uint32_t b, uint32_t size, void* value);

// The host's values as the kernel's sync outputs ask for them; S_FALSE when
// the host cannot tell.
HRESULT QzMixerHost_GetTempoAt(int64_t tick, uint32_t* milliBpm);
HRESULT QzMixerHost_GetLoop(QzHostLoop* loop);
HRESULT QzMixerHost_GetCursor(uint32_t kind, int64_t* position);
