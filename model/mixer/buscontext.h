// View contexts of a mixer channel: the per-channel state that each window
// showing the channel keeps (mixer strip, bus track, surround panner popup),
// hung on the kernel mixer channel so that it survives channel-list rebuilds.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

class MixerChannel;
struct QZPROJECT;

// Context kinds; 0 and 7 are never a context's kind.
enum : int32_t {
  kContextNone = 0,
  kContextAll = 1,  // as a caller kind: tell every context
  kContextMixerStrip = 2,
  kContextBusTrack = 3,
  kContextPanPopup = 5,
  kContextControlSurface = 6,  // a caller kind only
  kContextNever = 7,
};

class SProjBusContext {
 public:
  explicit SProjBusContext(int32_t contextKind) : kind(contextKind) {}
  SProjBusContext(const SProjBusContext&) = delete;
  SProjBusContext& operator=(const SProjBusContext&) = delete;

  // Releases what the context holds; with `deleteSelf` frees the context too.
  virtual void Destroy(BOOL deleteSelf) {
    if (deleteSelf) delete this;
  }
  // Ties the context to a project.
  virtual HRESULT Attach(QZPROJECT* /*project*/) { return S_OK; }
  // Another window changed the channel.
  virtual void OnChange(QZPROJECT* /*project*/, int32_t /*code*/) {}
  // Writes the 4-byte kind word; the stream's result.
  virtual HRESULT SaveKind(IStream* stream) {
    if (!stream) return E_POINTER;
    ULONG written = 0;
    HRESULT hr = stream->Write(&kind, sizeof kind, &written);
    if (SUCCEEDED(hr) && written != sizeof kind) hr = STG_E_MEDIUMFULL;
    return hr;
  }

  int32_t kind;
  MixerChannel* owner = nullptr;  // set when the context is added to a channel

 protected:
  virtual ~SProjBusContext() = default;
};

// The context of a MIDI port.
class SProjMIDIBusContext : public SProjBusContext {
 public:
  using SProjBusContext::SProjBusContext;
  HRESULT SaveKind(IStream* stream) override { return SProjBusContext::SaveKind(stream); }
  IUnknown* ownerPort = nullptr;  // the MIDI port holding the context (not referenced)
};

// A context that counts the changes it is told of (mixer strip and panner popup).
class SNotifiedBusContext : public SProjBusContext {
 public:
  using SProjBusContext::SProjBusContext;
  void OnChange(QZPROJECT* project, int32_t code) override {
    lastProject = project;
    lastCode = code;
    ++changes;
  }
  QZPROJECT* lastProject = nullptr;
  int32_t lastCode = 0;
  int32_t changes = 0;
};

// The words of a mixer strip's saved state (20 bytes after the kind word).
constexpr int kMixStripStateWords = 5;

// The mixer window's channel strip (kind 2). A plain one holds the saved
// state of a bus's strip while no mixer window shows the bus, so that the
// state stays with the project until a window takes it up again.
class SMixViewBusContext : public SNotifiedBusContext {
 public:
  SMixViewBusContext() : SNotifiedBusContext(kContextMixerStrip) {}
  // The kind word, then the 20 bytes of the saved state; the stream's result.
  HRESULT SaveKind(IStream* stream) override;
  // Reads the saved state that follows the kind word. S_FALSE when the
  // stream ends at the kind word (the state keeps its defaults);
  // QZ_E_SHORTRECORD when it ends inside the state, which is left unchanged.
  virtual HRESULT Load(IStream* stream);
  // The state as it is saved.
  virtual void GetSavedState(uint32_t words[kMixStripStateWords]) const;
  // Takes over a saved state.
  virtual void ApplySavedState(const uint32_t words[kMixStripStateWords]);

  uint32_t state[kMixStripStateWords] = {};
};

// The surround panner popup (kind 5).
class SPanPopupBusContext : public SNotifiedBusContext {
 public:
  SPanPopupBusContext() : SNotifiedBusContext(kContextPanPopup) {}
};
