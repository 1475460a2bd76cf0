// The bus track row context the project keeps per bus for the timeline's bus
// rows: its envelopes, automation interface and FX automation entries, and
// the owner record of a bus's envelope list.
#pragma once

#include <windows.h>

#include <cstdint>
#include <new>

#include "model/mixer/buscontext.h"
#include "model/core/envelope.h"

class CAutomationInterface;
struct IBusAutomationMaker;
class MixerChannel;

struct QZPROJECT;

// The owner record of a bus's envelope list: kind word 5, then the bus.
struct BusEnvelopeOwner {
  int32_t kind;
  MixerChannel* bus;
};
constexpr int32_t kEnvelopeOwnerBus = 5;

// The bus-track view context of one bus row (kind 3; the fields the project model uses).
class STrackViewBusContext : public SProjBusContext {
 public:
  STrackViewBusContext() : SProjBusContext(kContextBusTrack) {}
  // A context of a timeline view for the channel.
  STrackViewBusContext(void* timelineView, MixerChannel* bus, int32_t flag);

  // Frees the envelopes, the automation interface and the entry lists.
  void Destroy(BOOL deleteSelf) override;
  // Creates the bus's automation interface for the project.
  HRESULT Attach(QZPROJECT* attachTo) override;
  void OnChange(QZPROJECT* changed, int32_t code) override;
  // The FX automation entry list for a master bus mode (1, 2, or -1 the
  // current project's); created on first use, null when memory runs out.
  tQZLIST* GetEnvelopeList(int32_t mode);

  // Contexts live in the program's zero-filled global allocation.
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block);

  MixerChannel* channel = nullptr;
  EnvelopeList envelopes{};                  // the bus's automation envelopes
  CAutomationInterface* automation = nullptr;  // the bus's CBusAutomationInterface
  IBusAutomationMaker* automationMaker = nullptr;  // the maker of `automation`, which frees it
  int32_t showAutomationControls = 0;
  void* view = nullptr;                      // the timeline view the row belongs to
  QZPROJECT* project = nullptr;              // set by Attach
  int32_t selected = 0;                      // non-zero while the bus track is selected
  BusEnvelopeOwner envelopeOwner{kEnvelopeOwnerBus, nullptr};
  tQZLIST* fxAutomationEntries[2] = {};      // per master bus mode (stereo, surround)
  int32_t lastChange = 0;                    // the last change code told
};

// The automation interface of a bus context comes from the automation folder
// (model/automation/busautomation.h), which installs its maker when a project
// is created. Without one the quiet maker makes none: a context then has no
// interface.
struct IBusAutomationMaker {
  // A new interface for the context, its values at their defaults, in `made`:
  // S_OK; S_FALSE (and null) when there is none to make; E_OUTOFMEMORY.
  virtual HRESULT Create(QZPROJECT* project, STrackViewBusContext* context, CAutomationInterface** made) = 0;
  // Frees an interface this maker made.
  virtual void Destroy(CAutomationInterface* automation) = 0;

 protected:
  ~IBusAutomationMaker() = default;
};
// Installs the maker (null takes it back) and returns the one it replaces.
IBusAutomationMaker* BusContext_InstallAutomationMaker(IBusAutomationMaker* maker);
// Installs the maker only when none is; false when another is installed.
bool BusContext_InstallAutomationMakerIfNone(IBusAutomationMaker* maker);

// One entry of an FX automation entry list (a track's, or a bus context's per master bus mode).
struct FxAutomationEntry {
  int32_t slot;    // position of the plug-in in the owner's FX chain
  int32_t param;   // parameter index
  uint32_t flags;
};
