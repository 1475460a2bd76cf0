/*
 * Describes the engine's audio inputs and soft synths as COM objects a client can walk. The
 * enumerator hands out one port for each of the two kinds, a port describes itself and its
 * channels, and from an input description it has the engine make a bus object. A soft synth's bus
 * object also keeps a list of outputs, each of which may be routed to a mixer channel. Enumerator
 * and ports hold a reference on the engine, and a routed output holds one on its channel, so
 * neither goes away while in use. Where a walk passes the end the answer is S_FALSE, a success
 * code, so callers must compare with S_OK. Description texts belong to the caller, who frees them
 * with PortDescription_Free.
 */
#include "kernel/mixer/qzmixerports.h"

#include <objbase.h>

#include <new>
#include <vector>

#include "kernel/base/qzrefcounted.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/text/qzprintf.h"

const IID IID_IQzMixerPortEnum = {0x1405eada, 0xcbe9, 0x11d0, {0x96, 0xc6, 0x08, 0x00, 0x2b, 0xe5, 0xd6, 0x09}};
const IID IID_IQzMixerPort = {0x7ed61d80, 0x3b30, 0x4674, {0xae, 0x5c, 0xbc, 0x65, 0x6b, 0x4b, 0xcc, 0xbd}};
// {6A0F3C52-9B1E-4D27-8E64-1F5A7C2D9B03}
const IID IID_IQzInputBusObject = {0x6a0f3c52, 0x9b1e, 0x4d27, {0x8e, 0x64, 0x1f, 0x5a, 0x7c, 0x2d, 0x9b, 0x03}};
// {C3E81B94-2D5F-4A60-B7C1-8E4F09A6D215}
const IID IID_IQzSoftSynthOutputs = {0xc3e81b94, 0x2d5f, 0x4a60, {0xb7, 0xc1, 0x8e, 0x4f, 0x09, 0xa6, 0xd2, 0x15}};

namespace {

// Copies the text with its terminator into COM task memory, so "In 1" takes 5 characters, 10
// bytes. The text must not be null; an empty one still gets an allocation, which lets FillTexts
// read a null result as a failure.
wchar_t* CoCopy(const wchar_t* text) {
  const size_t bytes = (static_cast<size_t>(lstrlenW(text)) + 1) * sizeof(wchar_t);
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
  if (copy) memcpy(copy, text, bytes);
  return copy;
}

// Fills the four texts; on a failed allocation none is left behind.
HRESULT FillTexts(QZPORTDESCRIPTION* d, const wchar_t* name, const wchar_t* shortName, const wchar_t* device,
                  const wchar_t* driver) {
  // All four copies are tried before the check; the release below copes with a mix of made and
  // null texts.
  d->name = CoCopy(name);
  d->shortName = CoCopy(shortName);
  d->deviceName = CoCopy(device);
  d->driverName = CoCopy(driver);
  if (d->name && d->shortName && d->deviceName && d->driverName) return S_OK;
  PortDescription_Free(d);
  return E_OUTOFMEMORY;
}

bool IsNullGuid(const GUID& guid) { return IsEqualGUID(guid, GUID_NULL) != 0; }

// Number of the channel among its mixer's channels of its kind; -1 once it left the mixer.
int32_t NumberInMixer(const MixerChannel* channel) {
  const QzMixer* mixer = channel ? channel->GetMixer() : nullptr;
  if (!mixer) return -1;
  // Counts the objects of the same kind that stand before the channel, from 0. In a mixer holding
  // bus, FX send, bus, the second bus gets 1, not its object position 2.
  for (int32_t i = 0, n = 0; i < mixer->GetObjectCount(); ++i) {
    const MixerChannel* object = mixer->GetObject(i);
    if (object == channel) return n;
    if (object->GetKind() == channel->GetKind()) ++n;
  }
  return -1;
}

// The object a port makes for an input description. A soft synth object also
// has outputs; an input object has none and answers neither IPersist nor the
// outputs interface.
class InputBusObject final : public IQzInputBusObject, public IPersist, public IQzSoftSynthOutputs, private QzRefCounted {
 public:
  // Whether the object is a synth is settled here for good. The GUID is copied out of the
  // description because SetGuid may change it later.
  explicit InputBusObject(const QZINPUTDESCRIPTION& description)
      : description_(description), guid_(description.instance), synth_(description.channelId == kMixerPortSoftSynths) {}
  ~InputBusObject() override {
    for (Output& output : outputs_)
      if (output.channel) output.channel->Release();
  }
  // Runs apart from the constructor so that a failed allocation can be returned as an HRESULT. A
  // synth starts with one enabled, unrouted output.
  HRESULT Init() {
    if (!synth_) return S_OK;
    return SetOutputCount(1);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The class has several interface bases, each with its own IUnknown part. IUnknown must come
    // from the same base each time, since COM clients compare that pointer to tell whether two
    // interfaces belong to one object.
    if (iid == IID_IUnknown || iid == IID_IQzInputBusObject)
      *out = static_cast<IQzInputBusObject*>(this);
    else if (synth_ && iid == IID_IPersist)
      *out = static_cast<IPersist*>(this);
    else if (synth_ && iid == IID_IQzSoftSynthOutputs)
      *out = static_cast<IQzSoftSynthOutputs*>(this);
    else
      return E_NOINTERFACE;
    Add();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }

  HRESULT STDMETHODCALLTYPE GetGuid(GUID* guid) override {
    if (!guid) return E_POINTER;
    *guid = guid_;
    // The GUID is written in both cases; S_FALSE only says that it is null.
    return IsNullGuid(guid_) ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetGuid(REFGUID guid) override {
    guid_ = guid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetInputDescription(QZINPUTDESCRIPTION* description) override {
    if (!description) return E_POINTER;
    *description = description_;
    // Puts in the current GUID, which may differ from the one the object was made with.
    description->instance = guid_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
    if (!id) return E_POINTER;
    *id = description_.classId;
    return S_OK;
  }

  int32_t STDMETHODCALLTYPE GetOutputCount() override { return static_cast<int32_t>(outputs_.size()); }
  HRESULT STDMETHODCALLTYPE GetOutputDescription(int32_t n, QZPORTDESCRIPTION* d) override {
    if (!d) return E_POINTER;
    *d = {};
    if (n < 0) return E_INVALIDARG;
    // Outputs count from 0, so a caller can go up from there until S_FALSE.
    if (n >= GetOutputCount()) return S_FALSE;
    Output& output = outputs_[static_cast<size_t>(n)];
    // Asking for a description also tidies the route: a channel that has left its mixer is
    // released here, and not at the moment it leaves. Until then the output's reference keeps the
    // channel object alive.
    const int32_t routed = NumberInMixer(output.channel);
    if (routed < 0 && output.channel) {  // the channel left its mixer: the route is over
      output.channel->Release();
      output.channel = nullptr;
    }
    d->channelId = description_.channelId;
    d->index = n;
    d->flags = (output.enabled ? kPortDescEnabled : 0) | (routed >= 0 ? kPortDescRouted : 0);
    // Read after the tidying above, so a route that is over reports kind 0 and index -1.
    d->routedKind = output.channel ? output.channel->GetKind() : 0;
    d->routedIndex = routed;
    d->channels = 2;
    // One element longer than the stored name and zeroed, so a name that fills its whole field
    // still ends with a terminator.
    wchar_t synth[ARRAYSIZE(description_.name) + 1] = {};
    memcpy(synth, description_.name, sizeof description_.name);
    wchar_t name[64], shortName[16];
    // Names count from 1 while the index counts from 0: output 0 of an unnamed synth is "Output
    // 1", in short "Out 1".
    QzPrintF(name, L"%s %d", synth[0] ? synth : L"Output", n + 1);
    QzPrintF(shortName, L"Out %d", n + 1);
    return FillTexts(d, name, shortName, synth, L"");
  }
  HRESULT STDMETHODCALLTYPE SetOutputCount(int32_t count) override {
    if (count < 0) return E_INVALIDARG;
    // Gives up the routes of outputs about to be cut off, as the vector does not release them
    // itself: going from 3 to 1 releases those of outputs 1 and 2. When the list grows the loop
    // does not run, so a failed allocation leaves the present routes as they were.
    for (size_t i = static_cast<size_t>(count); i < outputs_.size(); ++i)
      if (outputs_[i].channel) outputs_[i].channel->Release();
    try {
      outputs_.resize(static_cast<size_t>(count), Output{nullptr, TRUE});
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnableOutput(int32_t n, BOOL enabled) override {
    if (n < 0 || n >= GetOutputCount()) return E_INVALIDARG;
    outputs_[static_cast<size_t>(n)].enabled = enabled ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RouteOutput(int32_t n, MixerChannel* channel) override {
    if (n < 0 || n >= GetOutputCount()) return E_INVALIDARG;
    Output& output = outputs_[static_cast<size_t>(n)];
    // The new channel is referenced before the old one is released, because both may be the same
    // channel and this output may hold its last reference. A null channel just ends the route.
    if (channel) channel->AddRef();
    if (output.channel) output.channel->Release();
    output.channel = channel;
    return S_OK;
  }

 private:
  // A plain record that does not count references itself: the destructor, SetOutputCount,
  // RouteOutput and GetOutputDescription keep the channel's count right.
  struct Output {
    MixerChannel* channel;  // routed from the output, referenced; null none
    BOOL enabled;
  };
  QZINPUTDESCRIPTION description_;
  GUID guid_;
  bool synth_;
  std::vector<Output> outputs_;
};

// One of the engine's ports. The input port describes the engine's hardware
// input channels; the soft synth port has no channels of its own (a synth's
// outputs are described by its object).
class MixerPort final : public IQzMixerPort, private QzRefCounted {
 public:
  MixerPort(QzMixerEngine* engine, int32_t channelId) : engine_(engine), channelId_(channelId) { engine_->AddRef(); }
  ~MixerPort() override { engine_->Release(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return QzAnswerInterface(static_cast<IQzMixerPort*>(this), iid, IID_IQzMixerPort, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }

  int32_t STDMETHODCALLTYPE GetChannelId() override { return channelId_; }
  HRESULT STDMETHODCALLTYPE GetDescription(QZPORTDESCRIPTION* d) override {
    if (!d) return E_POINTER;
    *d = {};
    d->channelId = channelId_;
    d->flags = kPortDescEnabled;
    // A port has no route of its own; -1 says so, since 0 is a valid channel number.
    d->routedIndex = -1;
    const wchar_t* name = channelId_ == kMixerPortAudioInputs ? L"Audio Inputs" : L"Soft Synths";
    return FillTexts(d, name, name, L"", engine_->GetDriverName());
  }
  HRESULT STDMETHODCALLTYPE GetChannelDescription(int32_t index, QZPORTDESCRIPTION* d) override {
    if (!d) return E_POINTER;
    *d = {};
    // Input channels count from 1 here, unlike a synth's outputs, which count from 0.
    if (index < 1) return E_INVALIDARG;
    QzMixer* set = engine_->GetChannelSet();
    MixerChannel* input = nullptr;
    if (channelId_ == kMixerPortAudioInputs && set) {
      // The count goes up only on input ports, as the kind is tested first. For index 2 in a set
      // of input, bus, input, the third object is the match, and the loop then ends.
      for (int32_t i = 0, n = 0; i < set->GetObjectCount() && !input; ++i)
        if (set->GetObject(i)->GetKind() == kMixerInputPort && ++n == index) input = set->GetObject(i);
    }
    // Reached for an index past the last input, for an engine without a channel set and for every
    // index of the soft synth port.
    if (!input) return S_FALSE;
    d->channelId = channelId_;
    d->index = index;
    // An inactive input is still described, without the enabled flag, so the numbers of the others
    // do not shift.
    d->flags = (input->IsActive() ? kPortDescEnabled : 0);
    d->routedIndex = -1;
    d->channels = 1;
    wchar_t name[64], shortName[16];
    QzPrintF(name, L"Input %d", index);
    QzPrintF(shortName, L"In %d", index);
    // The channel's own name wins; "Input n" stands in when it has none or an empty one.
    return FillTexts(d, input->GetName() && input->GetName()[0] ? input->GetName() : name, shortName, L"",
                     engine_->GetDriverName());
  }
  HRESULT STDMETHODCALLTYPE Refresh() override {
    // Only the hardware inputs can be read anew; for soft synths this succeeds without doing
    // anything.
    return channelId_ == kMixerPortAudioInputs ? engine_->RefreshPorts() : S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateBusObject(const QZINPUTDESCRIPTION* description, IUnknown** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!description) return E_POINTER;
    // A port makes objects only for descriptions that carry its own channel id.
    if (description->channelId != channelId_) return E_INVALIDARG;
    // The engine takes the description as raw bytes, so both sides must agree on the layout of
    // QZINPUTDESCRIPTION.
    return engine_->CreateInputBusObject(reinterpret_cast<const uint8_t*>(description), object);
  }

 private:
  QzMixerEngine* engine_;
  int32_t channelId_;
};

class MixerPortEnum final : public IQzMixerPortEnum, private QzRefCounted {
 public:
  explicit MixerPortEnum(QzMixerEngine* engine) : engine_(engine) { engine_->AddRef(); }
  ~MixerPortEnum() override { engine_->Release(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return QzAnswerInterface(static_cast<IQzMixerPortEnum*>(this), iid, IID_IQzMixerPortEnum, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }

  HRESULT STDMETHODCALLTYPE Next(IUnknown** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    static constexpr int32_t kPorts[] = {kMixerPortAudioInputs, kMixerPortSoftSynths};
    // The ports come in the order of the table, then S_FALSE on each further call until Reset.
    if (next_ >= static_cast<int32_t>(ARRAYSIZE(kPorts))) return S_FALSE;
    auto* port = new (std::nothrow) MixerPort(engine_, kPorts[next_]);
    if (!port) return E_OUTOFMEMORY;
    // Moves on only once the port exists, so a call repeated after E_OUTOFMEMORY gets the same
    // port and skips none.
    ++next_;
    *item = port;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  QzMixerEngine* engine_;
  int32_t next_ = 0;
};

}  // namespace

// Frees the texts but not the structure. The pointers are set to null, so a second call on the
// same description does no harm.
void PortDescription_Free(QZPORTDESCRIPTION* description) {
  if (!description) return;
  for (wchar_t** text : {&description->name, &description->shortName, &description->deviceName, &description->driverName}) {
    CoTaskMemFree(*text);
    *text = nullptr;
  }
}

HRESULT QzInputBusObject_Create(const QZINPUTDESCRIPTION* description, IUnknown** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!description) return E_POINTER;
  auto* made = new (std::nothrow) InputBusObject(*description);
  if (!made) return E_OUTOFMEMORY;
  HRESULT hr = made->Init();
  if (FAILED(hr)) {
    // Drops the reference the object was made with, which destroys it together with any outputs it
    // holds.
    static_cast<IQzInputBusObject*>(made)->Release();
    return hr;
  }
  *object = static_cast<IQzInputBusObject*>(made);
  return S_OK;
}

HRESULT QzMixerPortEnum_Create(QzMixerEngine* engine, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!engine) return E_POINTER;
  auto* made = new (std::nothrow) MixerPortEnum(engine);
  // The object's first reference passes to the caller, who must release it.
  if (!made) return E_OUTOFMEMORY;
  *out = static_cast<IQzMixerPortEnum*>(made);
  return S_OK;
}
