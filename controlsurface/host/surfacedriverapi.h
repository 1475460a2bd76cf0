// What a control-surface driver DLL and the program share: the 80-byte
// message record and its ids, the driver's sink, the catalogue a driver DLL
// exports, the start call that hands a driver its host, and the channel list
// the driver reads and writes the mixer through. Driver DLLs include this
// header and nothing else of ours.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstddef>
#include <cstdint>

#include "kernel/vocabulary/results.h"

// The message record every driver receives (zero-filled, then set).
struct SurfaceDriverMessage {
  GUID id;
  uint8_t reserved[20];
  uint32_t param0;   // the change's scope, or the message's own argument
  uint32_t param1;   // the change's mask, or the message's own argument
  uint32_t kind;     // object-changed messages: 1-4 for change types 4-7
  uint32_t even[4];  // object words 0, 2, 4, 6
  uint32_t odd[4];   // object words 1, 3, 5, 7
};
static_assert(sizeof(SurfaceDriverMessage) == 80, "driver messages are 80 bytes");
static_assert(offsetof(SurfaceDriverMessage, param0) == 36, "parameter 0 at 36");
static_assert(offsetof(SurfaceDriverMessage, even) == 48, "object words at 48");

// Message ids.
// {9DD48DE9-9F3F-4E80-BCB5-4482A5B5240A}
inline constexpr GUID kSurfaceMsgTransportState = {0x9DD48DE9, 0x9F3F, 0x4E80, {0xBC, 0xB5, 0x44, 0x82, 0xA5, 0xB5, 0x24, 0x0A}};
// {9DD48DE1-9F3F-4E80-BCB5-4482A5B5240A}
inline constexpr GUID kSurfaceMsgProjectChanged = {0x9DD48DE1, 0x9F3F, 0x4E80, {0xBC, 0xB5, 0x44, 0x82, 0xA5, 0xB5, 0x24, 0x0A}};
// {9DD48DE6-9F3F-4E80-BCB5-4482A5B5240A}
inline constexpr GUID kSurfaceMsgMidiPortsChanged = {0x9DD48DE6, 0x9F3F, 0x4E80, {0xBC, 0xB5, 0x44, 0x82, 0xA5, 0xB5, 0x24, 0x0A}};
// {2B4739CF-847B-4003-A081-FF54C0AED967}
inline constexpr GUID kSurfaceMsgStateChanged = {0x2B4739CF, 0x847B, 0x4003, {0xA0, 0x81, 0xFF, 0x54, 0xC0, 0xAE, 0xD9, 0x67}};
// {A73ECD19-2435-46CF-85C1-CF73E2B14607}
inline constexpr GUID kSurfaceMsgObjectChanged = {0xA73ECD19, 0x2435, 0x46CF, {0x85, 0xC1, 0xCF, 0x73, 0xE2, 0xB1, 0x46, 0x07}};
// {817FE573-8986-4B83-91E7-6841BFB0D6AC}
inline constexpr GUID kSurfaceMsgTransportOptions = {0x817FE573, 0x8986, 0x4B83, {0x91, 0xE7, 0x68, 0x41, 0xBF, 0xB0, 0xD6, 0xAC}};
// {BC611924-3D4D-463B-BFDE-D73E86BFE5AD}
inline constexpr GUID kSurfaceMsgPreviewSettings = {0xBC611924, 0x3D4D, 0x463B, {0xBF, 0xDE, 0xD7, 0x3E, 0x86, 0xBF, 0xE5, 0xAD}};
// {6C221A8D-E758-4202-AFEE-12E3705D8C69}
inline constexpr GUID kSurfaceMsgType14 = {0x6C221A8D, 0xE758, 0x4202, {0xAF, 0xEE, 0x12, 0xE3, 0x70, 0x5D, 0x8C, 0x69}};
// {DA8C0DC5-6572-4137-8BA5-EB193F3F48ED}
inline constexpr GUID kSurfaceMsgRefreshPass = {0xDA8C0DC5, 0x6572, 0x4137, {0x8B, 0xA5, 0xEB, 0x19, 0x3F, 0x3F, 0x48, 0xED}};
// {9810AD2D-048F-40D6-BCF7-82A92049DF5B}
inline constexpr GUID kSurfaceMsgPreferencesChanged = {0x9810AD2D, 0x048F, 0x40D6, {0xBC, 0xF7, 0x82, 0xA9, 0x20, 0x49, 0xDF, 0x5B}};
// {BD5843D9-D7AD-4093-9B70-3EDFA0E5E195}
inline constexpr GUID kSurfaceMsgDisplayRefresh = {0xBD5843D9, 0xD7AD, 0x4093, {0x9B, 0x70, 0x3E, 0xDF, 0xA0, 0xE5, 0xE1, 0x95}};
// {C4237101-5EBD-47EA-B820-CBF3EB2BFB02}
inline constexpr GUID kSurfaceMsgHostOpen = {0xC4237101, 0x5EBD, 0x47EA, {0xB8, 0x20, 0xCB, 0xF3, 0xEB, 0x2B, 0xFB, 0x02}};
// {F7C25659-D15C-41B0-8B32-570A2A2490B0}
inline constexpr GUID kSurfaceMsgActivate = {0xF7C25659, 0xD15C, 0x41B0, {0x8B, 0x32, 0x57, 0x0A, 0x2A, 0x24, 0x90, 0xB0}};
// {48431309-153E-4C38-98BB-25BACAAB0F6E}
inline constexpr GUID kSurfaceMsgModalDialog = {0x48431309, 0x153E, 0x4C38, {0x98, 0xBB, 0x25, 0xBA, 0xCA, 0xAB, 0x0F, 0x6E}};

// The driver's sink: S_OK handled, S_FALSE ignored, a failure stops the
// broadcast of that message. Times (the cursor or play position, 100 ns, -1
// for none) come through the second call.
// {E56E4CEB-A949-4B33-8134-0B3D47CAB224}
inline constexpr IID IID_ISurfaceDriverSink = {0xE56E4CEB, 0xA949, 0x4B33, {0x81, 0x34, 0x0B, 0x3D, 0x47, 0xCA, 0xB2, 0x24}};
struct ISurfaceDriverSink : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnMessage(const SurfaceDriverMessage* message) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnTime(int64_t time) = 0;
};

// The host hands each driver it creates the manager (which answers
// IMPCtrlChannelList) before any message; the driver lets go of it in Stop.
// {5C1D7A3E-2B44-4F7A-9E1B-6A0C3D2E8F10}
inline constexpr IID IID_ISurfaceDriverStart = {0x5C1D7A3E, 0x2B44, 0x4F7A, {0x9E, 0x1B, 0x6A, 0x0C, 0x3D, 0x2E, 0x8F, 0x10}};
struct ISurfaceDriverStart : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Start(IUnknown* manager) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
};

// One class a driver DLL offers. Flag 0x10: load it on its own (a control
// view driver); without it the user adds it as an external control device.
constexpr uint32_t kSurfaceDriverAutoLoad = 0x10;
constexpr int kSurfaceDriverNameChars = 64;
struct SurfaceDriverClass {
  uint32_t size;  // sizeof(SurfaceDriverClass)
  CLSID clsid;
  wchar_t name[kSurfaceDriverNameChars];
  uint32_t flags;
};
// The catalogue export of a driver DLL: fills up to `capacity` entries and
// returns how many the DLL has.
constexpr char kSurfaceDriverCatalogExport[] = "SurfaceDriver_GetClasses";
typedef int(__stdcall* SurfaceDriverGetClassesProc)(SurfaceDriverClass* classes, int capacity);
// A driver DLL's class objects, as every in-process server gives them.
typedef HRESULT(__stdcall* SurfaceDriverGetClassObjectProc)(REFCLSID clsid, REFIID iid, void** out);

// Statuses of the channel list.
constexpr HRESULT kSurfaceUnknownObject = QZ_E_SURFACEUNKNOWNOBJECT;
constexpr HRESULT kSurfaceNotApplicable = QZ_S_SURFACENOTAPPLICABLE;

// Channel classes (the first word of a channel record).
constexpr uint32_t kChannelClassAudioTrack = 0x1;
constexpr uint32_t kChannelClassMidiTrack = 0x8;
constexpr uint32_t kChannelClassVideoTrack = 0x40;
constexpr uint32_t kChannelClassMaster = 0x102;
constexpr uint32_t kChannelClassSurroundMaster = 0x88102;
constexpr uint32_t kChannelClassMasterPair = 0x102;
constexpr uint32_t kChannelClassBus = 0x202;
constexpr uint32_t kChannelClassFxSend = 0x402;
constexpr uint32_t kChannelClassInputBus = 0x802;
constexpr uint32_t kChannelClassVideoBus = 0x2002;
constexpr uint32_t kChannelClassSoftSynth = 0x1002;
constexpr uint32_t kChannelClassOutputPort = 0x84002;
constexpr uint32_t kChannelClassNoOutput = 0x84002;
constexpr uint32_t kChannelClassVideoBusPlaceholder = 0x80;

// Filter bits of an enumeration.
constexpr uint32_t kChannelFilterAudioTracks = 0x01;
constexpr uint32_t kChannelFilterBuses = 0x02;
constexpr uint32_t kChannelFilterInputs = 0x04;
constexpr uint32_t kChannelFilterMidiTracks = 0x08;
constexpr uint32_t kChannelFilterMidiOutputs = 0x10;
constexpr uint32_t kChannelFilterMidiInputs = 0x20;
constexpr uint32_t kChannelFilterVideoTracks = 0x40;
constexpr uint32_t kChannelFilterVideoBusPlaceholder = 0x80;
constexpr uint32_t kChannelFilterWithVideoBus = 0x2000;

// Request bits: which parts of the record a read fills or a write applies.
constexpr uint32_t kChannelRequestState = 0x1;
constexpr uint32_t kChannelRequestAutomationMode = 0x2;
constexpr uint32_t kChannelRequestPosition = 0x4;
constexpr uint32_t kChannelRequestVolume = 0x8;
constexpr uint32_t kChannelRequestPan = 0x10;
constexpr uint32_t kChannelRequestSend = 0x20;
constexpr uint32_t kChannelRequestMeters = 0x400;
constexpr uint32_t kChannelRequestAutomationValues = 0x800;
constexpr uint32_t kChannelRequestTexts = 0x1000;
constexpr uint32_t kChannelRequestQuery = 0x2000;
constexpr uint32_t kChannelRequestName = 0x4000;
// State bits of a record: the driver's raw-value flag survives every fill.
constexpr uint32_t kChannelStateSolo = 0x1;
constexpr uint32_t kChannelStateMute = 0x2;
constexpr uint32_t kChannelStateSelected = 0x10;
constexpr uint32_t kChannelStateRaw = 0x40000000;

// Object types the channel list slots take.
constexpr int kChannelObjectChannel = 1;

// Names a channel (the handle a driver got from an enumeration) and, for the
// effect, parameter and event types, the object inside it.
struct ChannelObjectId {
  uint32_t channel;
  uint32_t effect;
  uint32_t parameter;
  uint32_t event;
};

// One channel's state as a driver reads and writes it. Texts are
// CoTaskMemAlloc copies that the receiver frees.
struct ChannelInfo {
  uint32_t channelClass;
  uint32_t state;
  uint32_t automationMode;
  uint32_t reserved12;
  uint32_t options;
  int32_t displayNumber;
  float volume;          // a fader position, or the raw gain with kChannelStateRaw
  int32_t panChannels;
  uint32_t channelMask;
  int32_t monitorStates;
  int32_t monitorState;
  int32_t panTypeCount;
  int32_t panType;       // a surface index
  float secondVolume;
  float pan;             // left/right, 0..1 (raw: -1..1)
  float panFrontBack;
  float centre;
  float lfe;
  uint32_t panMode;
  float meter;
  uint32_t clip;
  uint32_t outputClasses;
  uint32_t inputClasses;
  uint32_t sendClasses;
  int32_t listIndex;
  uint32_t colour;
  int32_t colourIndex;
  uint32_t deviceCount;
  uint32_t assignment;
  uint32_t output;  // the channel this one feeds
  uint32_t input;   // the channel it records from
  wchar_t* name;
  wchar_t* valueText;
  wchar_t* secondText;
  wchar_t* panTypeName;
  wchar_t* monitorText;
};

// The mixer as a driver sees it. Reads run on the caller's thread under the
// project's read lock; writes from another thread than the program's own are
// queued and applied there, a burst to one control collapsing to its last.
// {A9040FD5-E64D-46EE-8778-9D7A99E35D9F}
inline constexpr IID IID_IMPCtrlChannelList = {0xA9040FD5, 0xE64D, 0x46EE, {0x87, 0x78, 0x9D, 0x7A, 0x99, 0xE3, 0x5D, 0x9F}};
struct IMPCtrlChannelList : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetFirst(ChannelObjectId* id, int type, ChannelInfo* info, uint32_t* next,
                                             uint32_t filter, uint32_t request) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNext(ChannelObjectId* id, int type, ChannelInfo* info, uint32_t* cursor,
                                            uint32_t filter, uint32_t request) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPrev(ChannelObjectId* id, int type, ChannelInfo* info, uint32_t* cursor,
                                            uint32_t filter, uint32_t request) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInfo(const ChannelObjectId* id, int type, ChannelInfo* info, uint32_t filter,
                                            uint32_t request) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetInfo(const ChannelObjectId* id, int type, const ChannelInfo* info,
                                            uint32_t request) = 0;
  virtual HRESULT STDMETHODCALLTYPE Add(ChannelObjectId* id, int type, const ChannelInfo* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE Remove(int type, const ChannelObjectId* id) = 0;
};
