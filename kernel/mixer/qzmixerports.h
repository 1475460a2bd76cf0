// The mixer's ports: the sources of input channels the kernel mixer offers
// (the hardware audio inputs, the soft synth host), their channel
// descriptions, and the bus objects they create for an input description.
// A soft synth's bus object also describes the synth's audio outputs and the
// channel routed from each of them.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "kernel/mixer/qzmixer.h"
#include "kernel/vocabulary/results.h"

class QzMixerEngine;

// {1405EADA-CBE9-11D0-96C6-08002BE5D609}: the enumeration of the mixer's ports.
extern const IID IID_IQzMixerPortEnum;
// {7ED61D80-3B30-4674-AE5C-BC656B4BCCBD}: one mixer port.
extern const IID IID_IQzMixerPort;
// A bus object made for an input description: its GUID and its description.
extern const IID IID_IQzInputBusObject;
// A soft synth's audio outputs.
extern const IID IID_IQzSoftSynthOutputs;


// Channel ids of the engine's own ports.
enum : int32_t {
  kMixerPortSoftSynths = 0,   // the soft synth host (the default soft synth type)
  kMixerPortAudioInputs = 1,  // the hardware audio inputs
};

// The description of an input a bus object is made for (stored with input
// buses: 108 bytes, no pointers).
struct QZINPUTDESCRIPTION {
  int32_t channelId;  // the port that makes the object
  int32_t channel;    // the port's channel, 1-based; 0 the port itself
  uint32_t flags;
  GUID classId;       // the plug-in class a soft synth object hosts; null for none
  GUID instance;      // the object's own GUID; null when it has none
  wchar_t name[32];
};
static_assert(sizeof(QZINPUTDESCRIPTION) == 108, "input description is 108 bytes");

// Description flags.
constexpr uint32_t kPortDescEnabled = 0x1;
constexpr uint32_t kPortDescRouted = 0x2;  // a channel is routed from it

// A channel description handed out by a port or a soft synth output. The four
// texts are allocated with CoTaskMemAlloc (each may be null); free them with
// PortDescription_Free.
struct QZPORTDESCRIPTION {
  int32_t channelId;    // the port's channel id
  int32_t index;        // 0 the port itself, else the channel or output number
  uint32_t flags;       // kPortDescEnabled, kPortDescRouted
  int32_t routedKind;   // kind of the channel routed from it (5 soft synth), 0 none
  int32_t routedIndex;  // that channel's number among the mixer's channels of its kind, -1 none
  int32_t channels;     // audio channels, 1 or 2
  wchar_t* name;
  wchar_t* shortName;
  wchar_t* deviceName;
  wchar_t* driverName;
};

// Frees the four texts and nulls them; null does nothing.
void PortDescription_Free(QZPORTDESCRIPTION* description);

// The mixer's ports, one at a time.
struct IQzMixerPortEnum : public IUnknown {
  // The next port (an object answering IID_IQzMixerPort) with a reference;
  // S_FALSE and null after the last.
  virtual HRESULT STDMETHODCALLTYPE Next(IUnknown** item) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
};

struct IQzMixerPort : public IUnknown {
  virtual int32_t STDMETHODCALLTYPE GetChannelId() = 0;
  // The port's own description (index 0).
  virtual HRESULT STDMETHODCALLTYPE GetDescription(QZPORTDESCRIPTION* description) = 0;
  // Channel `index` (1-based); S_FALSE past the last, E_INVALIDARG below 1.
  virtual HRESULT STDMETHODCALLTYPE GetChannelDescription(int32_t index, QZPORTDESCRIPTION* description) = 0;
  virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;
  // A new bus object for the description, with a reference.
  virtual HRESULT STDMETHODCALLTYPE CreateBusObject(const QZINPUTDESCRIPTION* description, IUnknown** object) = 0;
};

struct IQzInputBusObject : public IUnknown {
  // S_FALSE and the null GUID when the object has none.
  virtual HRESULT STDMETHODCALLTYPE GetGuid(GUID* guid) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetGuid(REFGUID guid) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInputDescription(QZINPUTDESCRIPTION* description) = 0;
};

struct IQzSoftSynthOutputs : public IUnknown {
  virtual int32_t STDMETHODCALLTYPE GetOutputCount() = 0;
  // Output n (0-based); S_FALSE past the last.
  virtual HRESULT STDMETHODCALLTYPE GetOutputDescription(int32_t n, QZPORTDESCRIPTION* description) = 0;
  // Outputs come and go with the plug-in's configuration; new ones are enabled.
  virtual HRESULT STDMETHODCALLTYPE SetOutputCount(int32_t count) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableOutput(int32_t n, BOOL enabled) = 0;
  // Routes a mixer channel from output n (held with a reference); null unroutes.
  // The route ends by itself when the channel leaves its mixer.
  virtual HRESULT STDMETHODCALLTYPE RouteOutput(int32_t n, MixerChannel* channel) = 0;
};

// A bus object for a description: a soft synth object (IPersist answering the
// description's class, IQzSoftSynthOutputs with one output) or, for another
// port, an input object. Both answer IQzInputBusObject.
HRESULT QzInputBusObject_Create(const QZINPUTDESCRIPTION* description, IUnknown** object);

// The engine's port enumeration (kernel mixer QueryInterface of IID_IQzMixerPortEnum).
HRESULT QzMixerPortEnum_Create(QzMixerEngine* engine, void** out);
