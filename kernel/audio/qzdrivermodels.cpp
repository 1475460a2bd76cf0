/*
 * Builds a snapshot of the available output models and serves it through COM enumerators.
 * Mixer_EnumDriverModels collects the ports of both models, wraps them in model objects and passes
 * these to a list enumerator; each model in turn makes port enumerators from copies of its own
 * lists. Nothing is read from the devices again after that, so a device change shows only in a new
 * enumeration. One template serves for ports, which are plain values, and for models, which are
 * counted references.
 */
#include "kernel/audio/qzdrivermodels.h"

#include <mmsystem.h>

#include <cwchar>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "kernel/audio/qzaudioinput.h"
#include "kernel/base/qzrefcounted.h"

// {6C1B7D20-4E8A-4F53-9B0E-2D7A51C3E801} .. 803
const IID IID_IQzEnumDriverPorts = {0x6c1b7d20, 0x4e8a, 0x4f53, {0x9b, 0x0e, 0x2d, 0x7a, 0x51, 0xc3, 0xe8, 0x01}};
const IID IID_IQzDriverModel = {0x6c1b7d20, 0x4e8a, 0x4f53, {0x9b, 0x0e, 0x2d, 0x7a, 0x51, 0xc3, 0xe8, 0x02}};
const IID IID_IQzEnumDriverModel = {0x6c1b7d20, 0x4e8a, 0x4f53, {0x9b, 0x0e, 0x2d, 0x7a, 0x51, 0xc3, 0xe8, 0x03}};

namespace {

// Speaker bits as in WAVEFORMATEXTENSIBLE: front left and right; those with back left and right;
// and 5.1, which adds front centre and low frequency.
constexpr uint32_t kStereoMask = 0x3, kQuadMask = 0x33, kSurroundMask = 0x3F;
constexpr wchar_t kWaveModelName[] = L"Windows wave devices";
constexpr wchar_t kUnnamedInput[] = L"Input %d";
constexpr wchar_t kSilentModelName[] = L"Silent output (clocked)";
constexpr wchar_t kSilentPortName[] = L"Silent output";
constexpr wchar_t kLeft[] = L"Left", kRight[] = L"Right";

// Cuts a long name to fit: a capacity of 4 keeps three characters and the terminator, and a
// capacity of 1 gives an empty string.
HRESULT CopyName(const wchar_t* name, wchar_t* buffer, int32_t capacity) {
  if (!buffer) return E_POINTER;
  if (capacity < 1) return E_INVALIDARG;
  wcsncpy(buffer, name, size_t(capacity) - 1);
  // wcsncpy writes no terminator when the name fills the space, so the last place is set by hand.
  buffer[capacity - 1] = L'\0';
  return S_OK;
}

// The structure starts zeroed, so a playback port's left and right channel names stay empty.
QzDriverPort Port(const wchar_t* name, uint32_t mask, bool recording) {
  QzDriverPort p = {};
  CopyName(name, p.name, QZDRIVERMODEL_NAME_CHARS);
  p.channelMask = mask;
  if (recording) {
    CopyName(kLeft, p.leftChannel, QZDRIVERMODEL_NAME_CHARS);
    CopyName(kRight, p.rightChannel, QZDRIVERMODEL_NAME_CHARS);
  }
  return p;
}

// Rounds down to the nearest layout known here: 5 channels give the quad mask, 3 give stereo and 8
// give 5.1. Mono is listed as stereo as well.
uint32_t MaskOfChannels(WORD channels) {
  return channels >= 6 ? kSurroundMask : channels >= 4 ? kQuadMask : kStereoMask;
}

// Hands out items of a list taken when it was made, `count` at a time.
template <class Interface, class Item, const IID& Id>
class ListEnum final : public Interface, private QzRefCounted {
 public:
  // Pointer items arrive with one reference each, which the list takes over without adding
  // another; the caller must not release them once construction succeeded.
  explicit ListEnum(std::vector<Item> items) : items_(std::move(items)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return QzAnswerInterface<Interface>(this, iid, Id, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }
  HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* out, ULONG* fetched) override {
    // Without `fetched` a caller asking for several could not tell how many were filled in, so it
    // may be null only for a count of up to 1.
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG given = 0;
    // The position moves along with the items given, so the next call carries on from there. With
    // two items left, a request for three fills two, reports 2 and answers S_FALSE; asking for
    // none answers S_OK.
    for (; given < count && next_ < items_.size(); ++given, ++next_) Give(items_[next_], &out[given]);
    if (fetched) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  // Gives back the references taken over at construction; plain port values need nothing.
  ~ListEnum() override {
    if constexpr (std::is_pointer_v<Item>)
      for (Item item : items_) item->Release();
  }
  // Each pointer handed out gets a reference for the receiver, separate from the list's own, so it
  // outlives the enumerator.
  static void Give(const Item& item, Item* out) {
    *out = item;
    if constexpr (std::is_pointer_v<Item>) item->AddRef();
  }
  std::vector<Item> items_;
  size_t next_ = 0;
};

using PortEnum = ListEnum<IQzEnumDriverPorts, QzDriverPort, IID_IQzEnumDriverPorts>;

// A model's name, kind and ports are fixed at construction and only read afterwards.
class DriverModel final : public IQzDriverModel, private QzRefCounted {
 public:
  DriverModel(const wchar_t* name, int32_t kind, std::vector<QzDriverPort> playback, std::vector<QzDriverPort> record)
      : kind_(kind), playback_(std::move(playback)), record_(std::move(record)) {
    CopyName(name, name_, QZDRIVERMODEL_NAME_CHARS);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return QzAnswerInterface<IQzDriverModel>(this, iid, IID_IQzDriverModel, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }
  HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int32_t capacity) override {
    return CopyName(name_, buffer, capacity);
  }
  HRESULT STDMETHODCALLTYPE GetKind(int32_t* kind) override {
    if (!kind) return E_POINTER;
    *kind = kind_;
    return S_OK;
  }
  // The index is checked for being negative before the cast to size_t, which would turn it into a
  // huge number. The second argument is ignored.
  HRESULT STDMETHODCALLTYPE GetPlaybackPortName(int32_t index, int32_t, wchar_t* buffer, int32_t capacity) override {
    if (index < 0 || size_t(index) >= playback_.size()) return E_INVALIDARG;
    return CopyName(playback_[size_t(index)].name, buffer, capacity);
  }
  HRESULT STDMETHODCALLTYPE EnumPlaybackPorts(IQzEnumDriverPorts** ports) override { return Enum(playback_, ports); }
  HRESULT STDMETHODCALLTYPE EnumRecordPorts(IQzEnumDriverPorts** ports) override { return Enum(record_, ports); }

 private:
  ~DriverModel() override = default;
  // The enumerator receives its own copy of the ports, so it stays usable after the model is
  // released and each one keeps its own position.
  static HRESULT Enum(const std::vector<QzDriverPort>& list, IQzEnumDriverPorts** ports) {
    if (!ports) return E_POINTER;
    *ports = nullptr;
    // Exceptions must not cross a COM method, so running out of memory becomes a result code, with
    // `*ports` left null.
    try {
      *ports = new PortEnum(list);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  wchar_t name_[QZDRIVERMODEL_NAME_CHARS];
  int32_t kind_;
  std::vector<QzDriverPort> playback_, record_;
};

using ModelEnum = ListEnum<IQzEnumDriverModel, IQzDriverModel*, IID_IQzEnumDriverModel>;

// Whatever the output, the recorder and monitoring read the audio inputs by
// their own numbers (the system's wave inputs, then the test signals), so a
// recording port's number is its input's: port n is input n under every model.
std::vector<QzDriverPort> RecordPorts() {
  std::vector<QzDriverPort> record;
  for (int32_t input = 0, n = QzAudioInput_GetCount(); input < n; ++input) {
    QzAudioInputInfo info = {};
    // A device that does not answer keeps its place, so the ports after it keep their numbers.
    if (FAILED(QzAudioInput_GetInfo(input, &info))) swprintf(info.name, ARRAYSIZE(info.name), kUnnamedInput, input + 1);
    // Recording ports carry no speaker mask; they are described by their channel names instead.
    record.push_back(Port(info.name, 0, true));
  }
  return record;
}

// With no wave devices the model is still made, only without playback ports.
IQzDriverModel* WaveModel() {
  std::vector<QzDriverPort> playback, record;
  for (UINT d = 0, n = waveOutGetNumDevs(); d < n; ++d) {
    WAVEOUTCAPSW caps = {};
    if (waveOutGetDevCapsW(d, &caps, sizeof caps) == MMSYSERR_NOERROR)
      playback.push_back(Port(caps.szPname, MaskOfChannels(caps.wChannels), false));
  }
  return new DriverModel(kWaveModelName, QZDRIVERMODEL_WAVE, std::move(playback), RecordPorts());
}

IQzDriverModel* SilentModel() {
  return new DriverModel(kSilentModelName, QZDRIVERMODEL_SILENT, {Port(kSilentPortName, kStereoMask, false)},
                         RecordPorts());
}

}  // namespace

HRESULT Mixer_EnumDriverModels(IQzEnumDriverModel** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::vector<IQzDriverModel*> models;
  try {
    // Room for both models is made first, so push_back cannot throw and lose a model that was just
    // created.
    models.reserve(2);
    models.push_back(WaveModel());
    models.push_back(SilentModel());
    *out = new ModelEnum(models);
  } catch (const std::bad_alloc&) {
    // Reached only while this function still owns the models, since the enumerator takes them over
    // only when it is made. Those already in the list are released; if the first model failed, the
    // list is empty.
    for (IQzDriverModel* m : models) m->Release();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
