// Event sub-records: their defaults, the graph operations their stored forms
// use (the forms are in model/storage/eventsubrecordstream.h), and the event
// signature kept with the media bookkeeping.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

struct QZEVENT;
struct QZTRACK;
struct QZTAKE;
struct QZFADERECORD;
struct QZAUDIOEVENTREC;
struct QZVIDEOEVENTREC;
struct MediaStream;

// The kernel's audio plug-in graph format is the graph owner's; it installs
// these so records can carry graphs. Without them no graph is written or read.
class IAudioGraphStream {
 public:
  virtual HRESULT Save(void* graph, IStream* stream) = 0;
  virtual HRESULT Load(IStream* stream, void** graph) = 0;
  virtual void Release(void* graph) = 0;
  virtual int PluginCount(const void* graph) = 0;
  // For the chain holder in an audio track's settings: a format without
  // holders (the default) takes the holder slot as a graph.
  virtual bool HasHolders() { return false; }
  // The holder's graph (referenced, or null).
  virtual void* HolderGraph(void* /*holder*/) { return nullptr; }
  // Binds a loaded graph (or null: no chain) into the holder slot of the track's settings.
  virtual HRESULT BindHolder(QZTRACK* /*track*/, void** /*holderSlot*/, void* /*graph*/) { return E_NOTIMPL; }

 protected:
  ~IAudioGraphStream() = default;
};
// Installs the graph format (null removes it); returns the previous one.
IAudioGraphStream* AudioGraphStream_Install(IAudioGraphStream* format);
IAudioGraphStream* AudioGraphStream_Ops();
// Number of plug-ins of a graph; 0 for null or without graph operations.
int AudioGraph_PluginCount(const void* graph);
// Writes a graph in the kernel format; E_NOTIMPL without graph operations.
HRESULT AudioGraph_Save(void* graph, IStream* stream);
// Reads a graph in the kernel format; E_NOTIMPL without graph operations.
HRESULT AudioGraph_Load(IStream* stream, void** graph);
void AudioGraph_Release(void* graph);
// A copy of a graph made by writing it to memory and reading it back; null
// (S_FALSE) for a graph without plug-ins. E_NOTIMPL without graph operations.
HRESULT AudioGraph_Clone(void* graph, void** out);
// The same for the chain holder of an audio track's settings.
int AudioGraph_HolderPluginCount(void* holder);
HRESULT AudioGraph_SaveHolder(void* holder, IStream* stream);
// Puts a loaded graph (its reference is taken; null for none) into the holder
// slot; the slot's previous holder or graph is released.
HRESULT AudioGraph_BindHolder(QZTRACK* track, void** holderSlot, void* graph);
// True when the event's audio graph exists and holds a plug-in.
bool AudioEventFx_HasPlugIns(const QZAUDIOEVENTREC* record);

void Event_InitAudioRecord(QZAUDIOEVENTREC* record);
// Fills the video sub-record; its two transition envelope lists get `event` as owner.
void Event_InitVideoRecord(QZVIDEOEVENTREC* record, QZEVENT* event);

// The channels of its media that an audio event plays; 1 when the active
// take's media has an audio format, else 0 with both outputs 0.
int Event_GetAudioChannelRange(int* first, int* count, const QZEVENT* event);
// Folds the event's playback identity into a running signature.
uint32_t Event_AddToSignature(uint32_t signature, const QZEVENT* event);
// The media stream the take plays, or null.
MediaStream* Take_GetMediaStream(const QZTAKE* take);

// Byte size of a text with its terminator, 0 for null or empty text.
uint32_t Text_StoredBytes(const wchar_t* text);
