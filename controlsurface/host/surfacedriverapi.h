// What a control-surface driver DLL and the program share: the 80-byte
// message record and its ids, the driver's sink, the catalogue a driver DLL
// exports, the start call that hands a driver its host, the texts it gives
// the device list, and the channel list the driver reads and writes the mixer
// through. Driver DLLs include this header and nothing else of ours.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <ocidl.h>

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
// A control view was shown or changed its place: param0 1 docked, 2 floating.
inline constexpr GUID kSurfaceMsgControlView = {0x645B4740, 0xEEDD, 0x488A, {0xA2, 0x52, 0xAD, 0xF4, 0xE2, 0x15, 0xA0, 0x73}};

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

// The two texts a device's driver gives for the External control page's
// device list: the template it maps the surface with, and its state. Each
// fills at most `chars` characters, the terminator included.
// {9B62C4EA-B633-46F4-A229-4DA1A309FE63}
inline constexpr IID IID_ISurfaceDriverInfo = {0x9B62C4EA, 0xB633, 0x46F4, {0xA2, 0x29, 0x4D, 0xA1, 0xA3, 0x09, 0xFE, 0x63}};
struct ISurfaceDriverInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetTemplateText(wchar_t* buffer, uint32_t chars) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStatusText(wchar_t* buffer, uint32_t chars) = 0;
};

// One class a driver DLL offers. Flag 0x10: load it on its own (a control
// view driver); without it the user adds it as an external control device.
// Flag 0x10000: at most one device of the class at a time.
constexpr uint32_t kSurfaceDriverAutoLoad = 0x10;
constexpr uint32_t kSurfaceDriverSingleInstance = 0x10000;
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
constexpr uint32_t kChannelClassInputChannel = 0x84004;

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
constexpr uint32_t kChannelRequestOutput = 0x100;
constexpr uint32_t kChannelRequestMeters = 0x400;
constexpr uint32_t kChannelRequestAutomationValues = 0x800;
constexpr uint32_t kChannelRequestTexts = 0x1000;
constexpr uint32_t kChannelRequestQuery = 0x2000;
constexpr uint32_t kChannelRequestName = 0x4000;
constexpr uint32_t kChannelRequestSurfaceAssignment = 0x10000;  // which devices show the channel, and their colour
// Option bits of a record (its options word) for the assignment request.
constexpr uint32_t kChannelOptionUnassign = 0x10;      // the write clears the calling device's bit
constexpr uint32_t kChannelOptionBankColour = 0x1000;  // the read gives the colour of the highest assigned device
// State bits of a record: the driver's raw-value flag survives every fill.
constexpr uint32_t kChannelStateSolo = 0x1;
constexpr uint32_t kChannelStateMute = 0x2;
constexpr uint32_t kChannelStateSelected = 0x10;
constexpr uint32_t kChannelStateRaw = 0x40000000;

// Object types the channel list slots take.
constexpr int kChannelObjectChannel = 1;

// The handle drivers know an object by: the low word of its address.
inline uint32_t SurfaceHandle_Of(const void* object) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object));
}

// Names a channel (the handle a driver got from an enumeration) and, for the
// effect, parameter and event types, the object inside it.
struct ChannelObjectId {
  uint32_t channel;
  uint32_t effect;
  uint32_t parameter;
  uint32_t event;
};

// A track's send to a bus or an FX send (request 0x20): the driver names the
// target; the send's level is a fader position (raw: the gain).
constexpr uint32_t kChannelSendKind = 0x2;
constexpr uint32_t kChannelSendToBus = 0x200;
constexpr uint32_t kChannelSendToFxSend = 0x400;
constexpr uint32_t kChannelSendOff = 0x10000;       // the send's flag bit 2 is clear
constexpr uint32_t kChannelSendPreVolume = 0x800;   // its flag bit 3 is set
struct ChannelSendBlock {
  uint32_t kind;
  uint32_t state;
  uint32_t target;  // the bus or FX send, set by the driver
  float level;
  wchar_t* targetName;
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
  ChannelSendBlock send;
  GUID device;  // the class of the calling device (assignment requests)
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

// --- effects and their parameters (object types 2 and 3) ---------------------

constexpr int kChannelObjectEffect = 2;
constexpr int kChannelObjectParameter = 3;
constexpr int kChannelObjectEvent = 4;

// Effect kinds and state bits.
constexpr uint32_t kEffectKindAudioPlugIn = 0x2;
constexpr uint32_t kEffectStateBypassed = 0x1000;
constexpr uint32_t kEffectStateNoParameterInfo = 0x8000;
constexpr uint32_t kEffectStateAllBypassed = 0x40000;
// Request bits of an effect read or write.
constexpr uint32_t kEffectRequestBypass = 0x10000;
constexpr uint32_t kEffectRequestPreset = 0x20000;  // the preset count and current preset
constexpr uint32_t kEffectRequestListEntry = 0x40000;  // the audio plug-in list's entry of the class
constexpr uint32_t kEffectRequestShortName = 0x100000;
constexpr uint32_t kEffectRequestFullName = 0x200000;
constexpr uint32_t kEffectRequestPresetName = 0x400000;
constexpr uint32_t kEffectRequestVendorName = 0x800000;

// One effect of a channel. Texts are CoTaskMemAlloc copies the driver frees.
struct SurfaceEffectInfo {
  uint32_t kind;
  uint32_t state;
  int32_t position;  // in the chain
  CLSID classId;
  uint32_t reserved[2];
  void* entry;  // a plug-in list entry (not listed here: null)
  int32_t entryIndex;
  wchar_t* shortName;
  wchar_t* fullName;
  int32_t presetCount;
  int32_t preset;
  wchar_t* presetName;
  int32_t vendorIndex;
  int32_t vendorRows;
  wchar_t* vendorName;
};

// Parameter kinds (as the plug-in's parameter type gives them).
constexpr uint32_t kParameterKindInteger = 1;
constexpr uint32_t kParameterKindFloat = 2;
constexpr uint32_t kParameterKindBoolean = 3;
constexpr uint32_t kParameterKindEnumeration = 4;
// Value flags: the value is the neutral one; a float scaled by its decade;
// (on write) a normalised 0..1 value of the range.
constexpr uint32_t kParameterValueNeutral = 0x1;
constexpr uint32_t kParameterValueScaled = 0x2;
constexpr uint32_t kParameterValueNormalised = 0x4;
// Request bits of a parameter read or write.
constexpr uint32_t kParameterRequestReport = 0x10000;
constexpr uint32_t kParameterRequestValue = 0x40000;
constexpr uint32_t kParameterRequestUnit = 0x100000;
constexpr uint32_t kParameterRequestLabel = 0x200000;
constexpr uint32_t kParameterRequestValueText = 0x400000;

// One parameter of an effect (id word 2: its 1-based number).
struct SurfaceParameterInfo {
  uint32_t kind;
  uint32_t reserved;
  int32_t index;  // 0-based
  uint32_t reserved12;
  uint32_t valueFlags;
  float value;
  float minimum;
  float maximum;
  wchar_t* label;
  wchar_t* unit;
  wchar_t* valueText;
};
// Effect and parameter records travel through the channel list's ChannelInfo slot.
static_assert(sizeof(SurfaceEffectInfo) <= sizeof(ChannelInfo), "an effect record fits the channel slot");
static_assert(sizeof(SurfaceParameterInfo) <= sizeof(ChannelInfo), "a parameter record fits the channel slot");

// --- named functions ------------------------------------------------------------

// A function: its group index (1..14) and its row in the group (1..count).
struct ControlFunctionId {
  int32_t group;
  int32_t row;
};
struct ControlGroupInfo {
  int32_t groupId;
  int32_t argumentFlag;  // 1: the group's handlers take a block the driver allocated
  int32_t rowCount;
  wchar_t* name;         // CoTaskMemAlloc, with kControlRequestName
};
struct ControlFunctionInfo {
  int32_t number;
  int32_t reserved;
  wchar_t* name;         // CoTaskMemAlloc, with kControlRequestName
};
constexpr int kControlKindGroup = 1;
constexpr int kControlKindFunction = 2;
constexpr uint32_t kControlRequestName = 0x80000000u;

// The program's named functions. Kind 1: `id->group` and the cursor are a
// group index; kind 2: `id->group` is set by the caller, `id->row` and the
// cursor are a row index. `info` is a ControlGroupInfo or a ControlFunctionInfo.
// {91B8A1BA-6E7C-4AD6-8EEA-409C25A49AF7}
inline constexpr IID IID_IMPControlFunctionList = {0x91B8A1BA, 0x6E7C, 0x4AD6, {0x8E, 0xEA, 0x40, 0x9C, 0x25, 0xA4, 0x9A, 0xF7}};
struct IMPControlFunctionList : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetFirst(ControlFunctionId* id, int kind, void* info, int32_t* next,
                                             uint32_t request) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNext(ControlFunctionId* id, int kind, void* info, int32_t* cursor,
                                            uint32_t request) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInfo(const ControlFunctionId* id, int kind, void* info, uint32_t request) = 0;
  // The argument: an integer, or for the rows of the argument groups the
  // driver's CoTaskMemAlloc block, which the program frees in every case.
  virtual HRESULT STDMETHODCALLTYPE Execute(const ControlFunctionId* id, intptr_t argument) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExecuteValue(const ControlFunctionId* id, float value) = 0;
};

// The block of the channel menus' input and output rows: the channel's
// handle, the flag word (both kControlMenuAtPoint bits ask for the menu), the
// driver's window (its handle's 32 bits; 0: the point is on the screen) and
// a point of it.
struct ControlMenuBlock {
  uint32_t channel;
  uint32_t flags;
  uint32_t window;
  int32_t x;
  int32_t y;
};
static_assert(sizeof(ControlMenuBlock) == 20, "the menu block is five 32-bit words");
constexpr uint32_t kControlMenuAtPoint = 0x0C;
// What the channel context menu row leaves to the driver: the driver's window
// gets this message, sent, with the choice in wParam and lParam pointing at
// the block (its channel word first) while the message lasts.
constexpr UINT kSurfaceMsgChannelCommand = 1934;
constexpr WPARAM kChannelCommandRename = 1;
// On a bus: hide its strip, or show it narrow, at its standard width or wide.
constexpr WPARAM kChannelCommandHide = 2, kChannelCommandNarrow = 3, kChannelCommandStandard = 4,
                 kChannelCommandWide = 5;

// --- host services --------------------------------------------------------------

// Times are signed 64-bit counts of 100 ns.
struct SurfaceTimeRange {
  int64_t start;
  int64_t end;
  uint32_t valid;
};
struct SurfaceTimeValue {
  int64_t time;
  uint32_t valid;
};

// Transport state bits.
constexpr uint32_t kSurfaceTransportPlaying = 0x1;
constexpr uint32_t kSurfaceTransportRecording = 0x2;
constexpr uint32_t kSurfaceTransportFastForward = 0x4;
constexpr uint32_t kSurfaceTransportRewind = 0x8;
constexpr uint32_t kSurfaceTransportLoop = 0x10;
constexpr uint32_t kSurfaceTransportMetronome = 0x20;
// Transport request bits: the same, and play toggling to stop.
constexpr uint32_t kSurfaceRequestPlay = 0x1;
constexpr uint32_t kSurfaceRequestRecord = 0x2;
constexpr uint32_t kSurfaceRequestFastForward = 0x4;
constexpr uint32_t kSurfaceRequestRewind = 0x8;
constexpr uint32_t kSurfaceRequestLoop = 0x10;
constexpr uint32_t kSurfaceRequestPlayToggles = 0x100;

// A MIDI output of a driver's own that the host sends to.
// {0B7E4C52-93A1-4D6F-8E20-5C71A9D3F614}
inline constexpr IID IID_ISurfaceMidiOutPort = {0x0B7E4C52, 0x93A1, 0x4D6F, {0x8E, 0x20, 0x5C, 0x71, 0xA9, 0xD3, 0xF6, 0x14}};
struct ISurfaceMidiOutPort : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SendShort(uint32_t time, uint32_t message) = 0;
  virtual HRESULT STDMETHODCALLTYPE SendLong(uint32_t time, const uint8_t* bytes, uint32_t length) = 0;
};
// One MIDI event a driver hands the program (kinds are single bits).
struct SurfaceMidiEvent {
  uint32_t kind;
  // An output port of GetMidiPorts that the driver claimed, or an
  // ISurfaceMidiOutPort of its own; null or -1: nothing is sent.
  IUnknown* port;
  uint8_t channel;            // 0-15
  uint32_t length;            // bytes of a raw message or of system exclusive data; a note's duration
  uint8_t data[4];
  const uint8_t* sysex;       // system exclusive data
};
constexpr uint32_t kSurfaceMidiNrpn = 0x2;
constexpr uint32_t kSurfaceMidiRpn = 0x4;
constexpr uint32_t kSurfaceMidiBankProgram = 0x8;
constexpr uint32_t kSurfaceMidiRaw = 0x10;
constexpr uint32_t kSurfaceMidiNoteOff = 0x20;
constexpr uint32_t kSurfaceMidiNoteOn = 0x40;
constexpr uint32_t kSurfaceMidiPolyPressure = 0x80;
constexpr uint32_t kSurfaceMidiControl = 0x100;
constexpr uint32_t kSurfaceMidiProgram = 0x200;
constexpr uint32_t kSurfaceMidiChannelPressure = 0x400;
constexpr uint32_t kSurfaceMidiPitchBend = 0x800;
constexpr uint32_t kSurfaceMidiSysex = 0x10000;
constexpr uint32_t kSurfaceMidiSysexMore = 0x20000;
constexpr uint32_t kSurfaceMidiNoDuration = 0x7FFFFFFF;

// The MIDI outputs or inputs a driver may use; the array and names are
// CoTaskMemAlloc blocks the driver frees.
struct SurfacePortEntry {
  IUnknown* port;
  GUID identity;
  wchar_t* name;
};
struct SurfacePortList {
  uint32_t count;
  SurfacePortEntry* entries;
};

// A driver's claim or release of a port (SetData): the direction (nonzero an
// output), the port object from the list above, the claim flags and the name
// it claims the port under (may be null). The record carries the program's
// pointers, so its size is this structure's.
// {FCC31668-7C9B-4318-899E-CA0524D57A6A}, {6BE89E31-4E12-4E7F-B88E-B2914C5AC37B}
inline constexpr GUID kSurfaceDataClaimPort = {0xFCC31668, 0x7C9B, 0x4318, {0x89, 0x9E, 0xCA, 0x05, 0x24, 0xD5, 0x7A, 0x6A}};
inline constexpr GUID kSurfaceDataReleasePort = {0x6BE89E31, 0x4E12, 0x4E7F, {0xB8, 0x8E, 0xB2, 0x91, 0x4C, 0x5A, 0xC3, 0x7B}};
struct SurfaceMidiPortClaim {
  int32_t output;
  IUnknown* port;
  uint32_t flags;
  const wchar_t* name;
};
constexpr uint32_t kSurfaceClaimShared = 0x1;  // 0 or this: the use bits gain 9
constexpr uint32_t kSurfaceClaimNamed = 0x2;   // the use bits gain 0xC; the name is the port's second name

// A device driver that hears the MIDI input of the ports it claimed: each
// whole message (short, real-time or system exclusive) that arrives at a
// claimed input port, with that port's object, on the thread that delivers
// it (not the GUI thread; changes go through the channel list's queue).
// {6D2A91F3-4C8E-4B07-A3D5-8E1F20C7B946}
inline constexpr IID IID_ISurfaceMidiInput = {0x6D2A91F3, 0x4C8E, 0x4B07, {0xA3, 0xD5, 0x8E, 0x1F, 0x20, 0xC7, 0xB9, 0x46}};
struct ISurfaceMidiInput : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnMidiIn(IUnknown* port, const uint8_t* bytes, uint32_t length) = 0;
};

// Records of GetData and SetData, chosen by GUID and exact size (the first
// word of each is its size in bytes).
// {D5C5607D-F2F8-4894-B5BD-53C26B6F8951}: the host version.
inline constexpr GUID kSurfaceDataHostVersion = {0xD5C5607D, 0xF2F8, 0x4894, {0xB5, 0xBD, 0x53, 0xC2, 0x6B, 0x6F, 0x89, 0x51}};
struct SurfaceHostVersion {
  uint32_t size;
  uint32_t version;  // bit 31 set by the driver: the version is ORed in
};
constexpr uint32_t kSurfaceHostVersion = 0x000D0000;
// {D580A40A-2880-4B80-B1FD-87284BCAB5BE}: whether a feature is offered.
inline constexpr GUID kSurfaceDataFeature = {0xD580A40A, 0x2880, 0x4B80, {0xB1, 0xFD, 0x87, 0x28, 0x4B, 0xCA, 0xB5, 0xBE}};
struct SurfaceFeatureQuery {
  GUID feature;
  uint32_t reserved[2];
  int32_t* answer;
};
// {D417EA4B-2EEB-4B10-A486-4027991941E8}: the transport rate (read) and jog requests (write).
inline constexpr GUID kSurfaceDataTransportRate = {0xD417EA4B, 0x2EEB, 0x4B10, {0xA4, 0x86, 0x40, 0x27, 0x99, 0x19, 0x41, 0xE8}};
struct SurfaceJogRecord {
  uint32_t size;
  uint32_t mode;       // 0 end, 1 scrub, 2 shuttle
  uint32_t operation;  // 1 start, 2 forward or set, 3 backward or set
  uint32_t reserved;
  union {
    int32_t steps;  // scrub
    double rate;    // shuttle
    int64_t position;
  };
};
static_assert(sizeof(SurfaceJogRecord) == 24, "jog records are 24 bytes");
constexpr uint32_t kSurfaceJogEnd = 0, kSurfaceJogScrub = 1, kSurfaceJogShuttle = 2;
constexpr uint32_t kSurfaceJogStart = 1, kSurfaceJogForward = 2, kSurfaceJogBackward = 3;
// {95E55783-99B2-4748-8598-ACB51B00467F}: the edit state (read) and edit commands (write).
inline constexpr GUID kSurfaceDataEditState = {0x95E55783, 0x99B2, 0x4748, {0x85, 0x98, 0xAC, 0xB5, 0x1B, 0x00, 0x46, 0x7F}};
struct SurfaceEditState {
  uint32_t size;
  uint32_t bits;         // 1 needs saving, 2 can undo, 4 can redo (read); 2 undo, 4 redo, 8 save, 0x10 new (write)
  uint32_t options;      // 1 all audio FX bypassed
  uint32_t focusEvent;   // 1 when the timeline has a focus event
  uint32_t fileVersion;
  uint32_t reserved;
};
constexpr uint32_t kSurfaceEditDirty = 0x1, kSurfaceEditUndo = 0x2, kSurfaceEditRedo = 0x4, kSurfaceEditSave = 0x8,
                   kSurfaceEditNew = 0x10;
// {C56B3756-E654-49C9-8891-3016ABE801E0}: the meter mode.
inline constexpr GUID kSurfaceDataMeterMode = {0xC56B3756, 0xE654, 0x49C9, {0x88, 0x91, 0x30, 0x16, 0xAB, 0xE8, 0x01, 0xE0}};
struct SurfaceMeterMode {
  uint32_t size;
  uint32_t rmsMode;
  uint32_t meterType;
};
// {B025F079-C14D-4FDF-95E9-DFC59EEE3974}: the project's audio setup (read).
inline constexpr GUID kSurfaceDataAudioSetup = {0xB025F079, 0xC14D, 0x4FDF, {0x95, 0xE9, 0xDF, 0xC5, 0x9E, 0xEE, 0x39, 0x74}};
struct SurfaceAudioSetup {
  uint32_t size;
  uint32_t master;          // kSurfaceMaster* plus kSurfaceMasterDimmed
  uint32_t outputChannels;
  uint32_t sampleRate;
  uint32_t bitDepth;
  uint32_t limits[7];       // 2048, 0, 2048, 26 busses, 32 FX sends, 26, 0
  uint32_t audioTracks;
  uint32_t midiTracks;
  uint32_t videoTracks;
  uint32_t busses;
  uint32_t fxSends;
  uint32_t softSynths;
  uint32_t inputBusses;
};
static_assert(sizeof(SurfaceAudioSetup) == 76, "the audio setup record is 76 bytes");
static_assert(offsetof(SurfaceAudioSetup, sampleRate) == 12 && offsetof(SurfaceAudioSetup, limits) == 20 &&
                  offsetof(SurfaceAudioSetup, audioTracks) == 48 && offsetof(SurfaceAudioSetup, inputBusses) == 72,
              "the audio setup record's fields keep their places");
constexpr uint32_t kSurfaceMasterStereo = 512, kSurfaceMasterSurround = 1024, kSurfaceMasterOther = 2048;
constexpr uint32_t kSurfaceMasterDimmed = 1;
// {C398314E-D0B4-4FA8-8F42-1BD17FF4D2D3}: the video output's state (read).
inline constexpr GUID kSurfaceDataVideoOutput = {0xC398314E, 0xD0B4, 0x4FA8, {0x8F, 0x42, 0x1B, 0xD1, 0x7F, 0xF4, 0xD2, 0xD3}};
struct SurfaceVideoOutputState {
  uint32_t size;
  uint32_t bits;            // kSurfaceVideo*
  uint32_t reserved[6];
};
static_assert(sizeof(SurfaceVideoOutputState) == 32 && offsetof(SurfaceVideoOutputState, bits) == 4,
              "the video output record is 32 bytes, its bits at 4");
constexpr uint32_t kSurfaceVideoPreviewOpen = 1, kSurfaceVideoExternal = 2, kSurfaceVideoBypassSelection = 8;

// {946E6C4A-3B72-412D-90D9-0F8071700BA0}: the time display; written, it picks a time format.
inline constexpr GUID kSurfaceDataTimeDisplay = {0x946E6C4A, 0x3B72, 0x412D, {0x90, 0xD9, 0x0F, 0x80, 0x71, 0x70, 0x0B, 0xA0}};
constexpr uint32_t kSurfaceTimeDisplaySize = 96;
constexpr uint32_t kSurfaceTimeDisplayMenuPosition = 12;  // byte offset of the format's menu position
// The record read: the format, the ruler offset, the displayed time less it,
// and that time in the format's units. An h:m:s:f value is (kind, hours,
// minutes, seconds, frames); measures (measure + 1, beat + 1, 0, ticks); feet
// and frames (frames, feet). The two text slots are 32-bit and stay 0: this
// 64-bit host hands no text through them.
struct SurfaceTimeDisplay {
  uint32_t request;         // kSurfaceTimeText, kSurfaceTimeFormatName (in)
  int32_t format;           // the ruler's format code, 0 to 18
  uint32_t formatCount;     // offered formats: 15, or 14 without CD tracks
  uint32_t menuPosition;    // the format's place in the time-format menu
  uint8_t reserved1[24];
  int64_t rulerOffset;
  uint8_t reserved2[8];
  int64_t shown;            // the displayed time less the ruler offset
  union {
    int64_t count;          // samples, microseconds
    double real;            // seconds, absolute frames, beats
    int32_t words[6];       // h:m:s:f, measures, feet and frames
  } value;
  uint32_t text;            // 32-bit text slots: 0
  uint32_t formatName;
};
static_assert(sizeof(SurfaceTimeDisplay) == kSurfaceTimeDisplaySize, "the time display record is 96 bytes");
static_assert(offsetof(SurfaceTimeDisplay, menuPosition) == kSurfaceTimeDisplayMenuPosition &&
                  offsetof(SurfaceTimeDisplay, rulerOffset) == 40 && offsetof(SurfaceTimeDisplay, shown) == 56 &&
                  offsetof(SurfaceTimeDisplay, value) == 64 && offsetof(SurfaceTimeDisplay, text) == 88 &&
                  offsetof(SurfaceTimeDisplay, formatName) == 92,
              "the time display record's fields keep their places");
constexpr uint32_t kSurfaceTimeText = 0x80000000u, kSurfaceTimeFormatName = 0x40000000u;

// {20BDE4A3-FE53-428E-9A2E-D71BB0EA4C83}: a setting of the driver's own,
// kept under the program's settings ("External Control\External Control\<subkey>").
inline constexpr GUID kSurfaceDataSetting = {0x20BDE4A3, 0xFE53, 0x428E, {0x9A, 0x2E, 0xD7, 0x1B, 0xB0, 0xEA, 0x4C, 0x83}};
struct SurfaceSettingRecord {
  uint32_t reserved;
  uint32_t kind;            // 1 bytes, 2 boolean, 3 number, 4 string
  uint32_t remove;          // written: the value is deleted
  const wchar_t* subkey;    // the driver's own subkey: a name without backslashes
  const wchar_t* valueName; // kind 3: the value's name; null names it by its id
  uint32_t valueId;         // the value's id (every kind without a name)
  union {
    void* bytes;            // kind 1: the driver's buffer (read) or its bytes (written)
    wchar_t* text;          // kind 4: read, a copy the driver frees with CoTaskMemFree; written, the text
    int32_t number;         // kinds 2 and 3: the value, and the default when read
  } value;
  uint32_t size;            // kind 1: the buffer's size in, the bytes read out; the bytes written
};
constexpr uint32_t kSurfaceSettingBytes = 1, kSurfaceSettingBoolean = 2, kSurfaceSettingNumber = 3,
                   kSurfaceSettingString = 4;
// The longest subkey name a driver gives, and the longest string setting (with the terminator).
constexpr size_t kSurfaceSettingSubkeyChars = 242, kSurfaceSettingStringChars = 260;

// The services a driver calls: the manager answers IOMPSClient. Requests that
// change the program are posted to the frame and run on the program's thread.
// {2F716912-3C4D-49D8-A935-8C6F4580A21D}
inline constexpr IID IID_IOMPSClient = {0x2F716912, 0x3C4D, 0x49D8, {0xA9, 0x35, 0x8C, 0x6F, 0x45, 0x80, 0xA2, 0x1D}};
struct IOMPSClient : IUnknown {
  // The program's title, cut to the buffer (characters with the terminator).
  virtual HRESULT STDMETHODCALLTYPE GetAppTitle(wchar_t* buffer, int size) = 0;
  // The channel list, the function list, or what the device host answers.
  virtual HRESULT STDMETHODCALLTYPE QueryService(REFIID iid, void** out) = 0;
  // The host's name, cut to the buffer; `required` gets the characters it needs.
  virtual HRESULT STDMETHODCALLTYPE GetHostName(wchar_t* buffer, int size, int* required) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTimeSelection(SurfaceTimeRange* range) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTimeSelection(const SurfaceTimeRange* range) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPosition(SurfaceTimeValue* value) = 0;
  // > 0 moves the cursor there; 0 goes to the start, < 0 to the end.
  virtual HRESULT STDMETHODCALLTYPE SetPosition(int64_t time) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTransportState(uint32_t* bits) = 0;
  virtual HRESULT STDMETHODCALLTYPE PostTransportCommand(uint32_t requestBits) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetData(REFGUID id, uint32_t size, void* record) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetData(REFGUID id, uint32_t size, void* record) = 0;
  // Kind 2 ticks per quarter note, 4 the sample rate base.
  virtual HRESULT STDMETHODCALLTYPE GetTimeBase(int kind, int32_t* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMidiPorts(BOOL output, SurfacePortList* list) = 0;
  virtual HRESULT STDMETHODCALLTYPE SendMidi(const SurfaceMidiEvent* event) = 0;
};

// --- control views ----------------------------------------------------------------

// A view driver offers its pages through ISpecifyPropertyPages: page 0 is its
// configuration page, pages 1 and up are control views. This class flag marks
// the mixing console, whose first view is the program's mixing console command.
constexpr uint32_t kSurfaceDriverMixingConsole = 0x20;
// A driver that makes its own pages (in place of CoCreateInstance) answers this.
// {D6B38295-69D3-4AE6-8267-6C6DCE319E1E}
inline constexpr IID IID_ISurfacePageFactory = {0xD6B38295, 0x69D3, 0x4AE6, {0x82, 0x67, 0x6C, 0x6D, 0xCE, 0x31, 0x9E, 0x1E}};
struct ISurfacePageFactory : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreatePage(REFCLSID page, IPropertyPage** out) = 0;
};

// What a page window is sent (message kSurfaceViewDragMessage) while a plug-in
// or an FX package is dragged over its view: wParam is the phase.
constexpr UINT kSurfaceViewDragMessage = 0x601;
constexpr WPARAM kSurfaceViewDragOver = 0x100, kSurfaceViewDragLeave = 0x101, kSurfaceViewDrop = 0x102;
constexpr uint32_t kSurfaceViewDragPlugIn = 1, kSurfaceViewDragPackage = 2;
struct SurfaceViewDrag {
  uint32_t size;
  uint32_t kind;
  int32_t x, y;        // client coordinates of the view window
  uint32_t target[4];  // the channel handle under the point, written by the page on a package drop
  CLSID plugIn;        // the dragged plug-in's class
};
