// The project's audio properties: sample format, master bus mode, driver
// choice, bus counts, the routing word of every channel and the lists through
// which the program reaches the kernel mixer's channels and ports.
//
// The channel list is ordered: item 0 the video bus, item 1 the master, then
// the buses, the input buses, the FX sends and the soft synths, each by index.
// The positional accessors depend on that order. None of them takes the
// project lock: callers hold it in the mode they need.
#pragma once

#include <windows.h>
#include <mmsystem.h>
#include <objidl.h>

#include <cstdint>

#include "model/services/audioengine.h"
#include "kernel/base/qzlist.h"
#include "kernel/mixer/qzmixer.h"

struct QZPROJECT;

constexpr int32_t kMaxBuses = 26;
constexpr int32_t kMaxFxSends = 32;
constexpr int32_t kMaxInputBuses = 26;
constexpr int32_t kMasterModeStereo = 1;
constexpr int32_t kMasterModeSurround = 2;
constexpr int32_t kMasterModeNoProject = 7;
constexpr int32_t kInputBusOutputOff = -2;
constexpr int32_t kInputBusNoPort = -2;

struct QZAUDIOPROPS {
  int32_t masterBusMode;         // 1 stereo, 2 5.1 surround
  uint32_t outputChannelCount;   // 2 in stereo, 6 in surround
  int32_t mixerDriverModel;
  wchar_t mixerDriverModelName[260];
  int32_t midiDriverType;
  uint32_t reserved;
  int32_t busCount;              // kind 3, at most 26
  int32_t fxSendCount;           // kind 4, at most 32
  int32_t softSynthCount;        // kind 5
  int32_t inputBusCount;         // kind 11, at most 26
  uint16_t formatTag;            // of recorded and rendered files
  int32_t sampleRate;
  uint32_t bitDepth;
  int32_t masterOutputs[3];      // ports of the front, centre/LFE and rear pairs
  uint32_t busOutputs[32];       // bus n (1-based) in word n - 1; bus words
  uint32_t fxSendOutputs[128];   // FX send n in word n; target bus id
  uint32_t softSynthOutputs[128];  // soft synth n in word n; target bus id
  uint32_t inputBusOutputs[32];  // input bus n in word n; bus word, -2 output off
  int32_t inputBusInputPorts[32];  // -2 none
  int32_t videoBusOutput;        // output port index
  uint32_t renderOption;         // kept for the render settings
  int32_t cachedCount;           // kept for the MIDI side
  tQZLIST* channels;             // MixerChannel pointers, each holding a reference
  tQZLIST* inputPorts;           // kind 8 objects
  tQZLIST* outputPorts;          // kind 1 objects
  int32_t hooksInstalled;
  int32_t pendingOutputShift;
  int32_t pendingRemovalIndex;
  int32_t pendingRemovalKind;
  AudioProps_EngineHooks engineHooks;
  IStream* savedMixerStream;
  IStream* savedBusTrackOrderStream;
  uint32_t pendingRebuildFlags;
  IStream* pendingBusRecords;    // a u32 count and bus records, applied once
  int32_t inputChannelCount;  // the mixer's input channels, as last counted
};

// Lifecycle: the block lives and dies with the project.
// Creates the block when the project has none and fills it with the defaults.
HRESULT Project_CreateAudioProperties(QZPROJECT* project);
// Releases the project's references on its channels and ports, the saved
// streams and the block. Null does nothing.
void Project_FreeAudioProperties(QZPROJECT* project);
// Fills a block with the defaults from the preferences; words it does not set keep their value.
HRESULT Project_InitAudioProperties(QZAUDIOPROPS* block);
// Sorts a channel list into the list order (other kinds after them).
HRESULT AudioProps_SortChannelList(tQZLIST* channels);

// The block and its words.
HRESULT Project_GetAudioProperties(const QZPROJECT* project, QZAUDIOPROPS* block);
int32_t Project_GetMasterBusMode(const QZPROJECT* project);
uint32_t Project_GetOutputChannelCount(const QZPROJECT* project);
int32_t Project_GetBusCount(const QZPROJECT* project);
int32_t Project_GetFxSendCount(const QZPROJECT* project);
int32_t Project_GetSoftSynthCount(const QZPROJECT* project);
int32_t Project_GetInputBusCount(const QZPROJECT* project);

// The channel list and its items.
tQZLIST* Project_GetBusList(const QZPROJECT* project);
int32_t Project_GetBusListCount(const QZPROJECT* project);
MixerChannel* Project_GetVideoBus(const QZPROJECT* project);
MixerChannel* Project_GetMasterBus(const QZPROJECT* project);
MixerChannel* Project_GetBusByListIndex(const QZPROJECT* project, int32_t i);
MixerChannel* Project_GetBus(const QZPROJECT* project, int32_t n);  // n 0-based
MixerChannel* Project_GetInputBus(const QZPROJECT* project, int32_t n);
MixerChannel* Project_GetFxSendBus(const QZPROJECT* project, int32_t n);
MixerChannel* Project_GetSoftSynthBus(const QZPROJECT* project, int32_t n);
// Kind 2 the master, 3 bus n (1-based), 4 FX send n, 5 soft synth n, 11 input bus n.
MixerChannel* Project_GetBusByKind(const QZPROJECT* project, int32_t kind, int32_t n);
MixerChannel* Project_FindChannel(const QZPROJECT* project, int32_t kind, int32_t index);
BOOL Project_IsChannelInBusList(const QZPROJECT* project, const MixerChannel* channel);

// Ports.
int32_t Project_GetInputPortCount(const QZPROJECT* project);
int32_t Project_GetOutputPortCount(const QZPROJECT* project);
MixerChannel* Project_GetInputPort(const QZPROJECT* project, int32_t n);
MixerChannel* Project_GetOutputPort(const QZPROJECT* project, int32_t n);
MixerChannel* Project_FindOutputPortItem(const QZPROJECT* project, MixerChannel* object);
MixerChannel* Project_FindInputPortItem(const QZPROJECT* project, MixerChannel* object);
// -2 for a null channel; else its input port index (negative: none), its mode
// and the port object when asked (null when the index names none).
int32_t Project_GetChannelInputPort(const QZPROJECT* project, const MixerChannel* channel, MixerChannel** port,
                                    int32_t* mode);

// Routing words; -1 for an index outside its count.
int32_t Project_GetMasterChannelOutput(const QZPROJECT* project, int32_t channel);
int32_t Project_GetMasterOutputForChannels(const QZPROJECT* project, uint32_t mask);
int32_t Project_GetBusOutput(const QZPROJECT* project, int32_t n);
int32_t Project_GetInputBusOutput(const QZPROJECT* project, int32_t n);
int32_t Project_GetFxSendOutput(const QZPROJECT* project, int32_t n);
int32_t Project_GetSoftSynthOutput(const QZPROJECT* project, int32_t n);
int32_t Project_GetVideoBusOutput(const QZPROJECT* project);
int32_t AudioProps_GetVideoBusOutput(const QZAUDIOPROPS* block);
int32_t AudioProps_GetFxSendOutput(const QZAUDIOPROPS* block, int32_t n);
int32_t Project_GetBusOutputAssignment(const QZPROJECT* project, const MixerChannel* channel);
BOOL Project_BusHasOutputAssignment(const QZPROJECT* project, const MixerChannel* channel);
BOOL Channel_HasPortChoice(const QZPROJECT* project, const MixerChannel* channel);
BOOL Channel_IsRemovable(const MixerChannel* channel);
BOOL Project_BusFeedsSurroundMaster(const QZPROJECT* project, const MixerChannel* channel);
BOOL Project_BusBypassesSurroundMaster(const QZPROJECT* project, const MixerChannel* channel);

// Send targets: buses (filter 3), FX sends (4) or both (-1), in list order.
int32_t Channel_CountSendTargets(const QZPROJECT* project, const MixerChannel* channel, int32_t filter);
// The n-th (0-based) such target, or null.
MixerChannel* Channel_GetSendTarget(const QZPROJECT* project, int32_t n, const MixerChannel* channel,
                                    int32_t filter);

// n 0 the master, n >= 1 bus n; true when the channel does not exist.
BOOL Project_IsBusActive(const QZPROJECT* project, int32_t n);
// False while the transport records or when the count is full.
BOOL Project_CanAddBus(const QZPROJECT* project);
BOOL Project_CanAddFxSend(const QZPROJECT* project);
BOOL Project_CanAddInputBus(const QZPROJECT* project);

// Formats; either output may be null.
HRESULT Project_GetAudioFormats(const QZPROJECT* project, WAVEFORMATEX* mixFormat, WAVEFORMATEX* fileFormat);
HRESULT Project_GetRecordFileFormat(const QZPROJECT* project, WAVEFORMATEX* format);
HRESULT Project_GetMasterOutputFormat(const QZPROJECT* project, WAVEFORMATEX* format);

// The driver model number (0 for a null project); the name is copied into
// `name` (of `capacity` characters) when given, empty for a null project.
int32_t Project_GetMixerDriver(const QZPROJECT* project, wchar_t* name, int capacity = 260);
uint32_t Project_GetAudioRenderOption(const QZPROJECT* project);
HRESULT Project_SetAudioRenderOption(QZPROJECT* project, uint32_t value);

// Gives a new mixer channel the default pan the mix plays and the project
// stores: the preferred new-bus position (x, y) and centre level, full depth;
// its control block takes the preferred surround speakers and pan type.
void Channel_ApplyDefaultPan(MixerChannel* channel);
// Sets a bus's pan type (the law the mix plays it with), kept where the saved
// record reads it.
void Channel_SetPanType(MixerChannel* channel, int32_t type);

// Whether the track can record: a MIDI track always, others when the project has input ports.
struct QZTRACK;
BOOL Track_CanRecord(const QZTRACK* track);
