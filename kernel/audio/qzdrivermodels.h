// The driver models the kernel mixer can play through, as the audio device
// preferences list them: the system's wave devices and the silent output
// clocked by the performance counter. Each model names itself and its kind
// and lists its playback ports (name, speaker mask) and recording ports
// (name, the names of their left and right channels), taken when the
// enumeration is made.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

constexpr int32_t QZDRIVERMODEL_NAME_CHARS = 260;

// Kinds, the values of the output kinds they play through.
constexpr int32_t QZDRIVERMODEL_SILENT = 1;
constexpr int32_t QZDRIVERMODEL_WAVE = 2;

struct QzDriverPort {
  wchar_t name[QZDRIVERMODEL_NAME_CHARS];
  uint32_t channelMask;                          // speakers of a playback port (0x3 stereo)
  wchar_t leftChannel[QZDRIVERMODEL_NAME_CHARS];  // a recording port's channel names; empty for playback
  wchar_t rightChannel[QZDRIVERMODEL_NAME_CHARS];
};

// Ports one at a time or more: S_OK while `count` were given, S_FALSE when
// fewer were left (`fetched`, may be null for a count of 1, says how many).
class IQzEnumDriverPorts : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, QzDriverPort* ports, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
};

class IQzDriverModel : public IUnknown {
 public:
  // The name, cut to `capacity` characters with its terminator; E_POINTER / E_INVALIDARG for no room.
  virtual HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int32_t capacity) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetKind(int32_t* kind) = 0;
  // Playback port `index`'s name (`reserved` 0); E_INVALIDARG beyond the ports.
  virtual HRESULT STDMETHODCALLTYPE GetPlaybackPortName(int32_t index, int32_t reserved, wchar_t* buffer,
                                                        int32_t capacity) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumPlaybackPorts(IQzEnumDriverPorts** ports) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumRecordPorts(IQzEnumDriverPorts** ports) = 0;
};

class IQzEnumDriverModel : public IUnknown {
 public:
  // Models, referenced, as the port enumerators give ports.
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IQzDriverModel** models, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
};

extern const IID IID_IQzEnumDriverPorts;
extern const IID IID_IQzDriverModel;
extern const IID IID_IQzEnumDriverModel;

// The models in order: the system's wave devices, then the silent output
// (its one playback port, and the test-signal input as its recording port).
// E_POINTER without `out`, E_OUTOFMEMORY.
HRESULT Mixer_EnumDriverModels(IQzEnumDriverModel** out);
