// The bus track row context the project keeps per bus for the timeline's bus
// rows: its envelopes, automation interface and FX automation entries, the
// owner record of a bus's envelope list, the row's view state (height,
// minimised, keyframe rows, selection) with its stored record, the row's
// header record and keyframe host (both made by the timeline), and the bus's
// multichannel render assignment.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <new>

#include "model/mixer/buscontext.h"
#include "model/core/envelope.h"

class BusKeyframeHost;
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

// The display name's capacity.
constexpr int kBusDisplayNameChars = 128;
// Render channel counts a bus may be assigned to (mono and stereo downmixes, 5.1).
constexpr int kBusRenderOrderCount = 16;
// The stored height of a minimised bus row.
constexpr int32_t kBusRowMinimizedHeight = 23;

// The bus-track view context of one bus row (kind 3).
class STrackViewBusContext : public SProjBusContext {
 public:
  STrackViewBusContext() : SProjBusContext(kContextBusTrack) {}
  // A context of a timeline view for the channel.
  STrackViewBusContext(void* timelineView, MixerChannel* bus, int32_t flag);

  // Frees the header record, the envelopes, the entry lists, the keyframe
  // host and the automation interface.
  void Destroy(BOOL deleteSelf) override;
  // Binds to the project: empty envelope lists, the keyframe host, the
  // default row height and the default automation settings; the automation
  // interface is made on the first attach.
  HRESULT Attach(QZPROJECT* attachTo) override;
  // The bus changed: the master's effect envelopes follow a new master mode
  // (kind 1), the display name is read again and the timeline's row follows.
  void OnChange(QZPROJECT* changed, int32_t code) override;
  // The FX automation entry list for a master bus mode (1, 2, or -1 the
  // current project's); created on first use, null when memory runs out.
  tQZLIST* GetEnvelopeList(int32_t mode);

  // The stored form (the kind word, the bus row record, the envelope lists;
  // model/mixer/busrowrecord.cpp) and its reading back, which accepts every
  // older size of the record.
  HRESULT Save(IStream* stream);
  HRESULT Load(IStream* stream);
  // The envelopes alone (the undo records of a bus's envelopes).
  HRESULT SaveEnvelopes(IStream* stream);
  HRESULT LoadEnvelopes(IStream* stream);

  // Stores the show-automation-controls flag and tells the control surfaces.
  void SetShowAutomationControls(BOOL shown);
  // Expands or collapses the keyframe rows; the row height follows the rows.
  void SetKeyframeRowsExpanded(BOOL expanded);
  // True when the keyframe host shows rows.
  BOOL HasKeyframeRows();
  // The master's effect envelopes of the other master mode trade places with
  // those in `envelopes` when the mode changed. 0, or the first failure.
  HRESULT SwapModeEnvelopes();

  // The effect automation recording lists per master mode (-1 the current);
  // E_UNEXPECTED for another mode.
  tQZLIST* GetFxRecordList(int32_t mode);
  HRESULT CreateFxRecordList(int32_t mode);
  HRESULT DestroyFxRecordList(int32_t mode);

  // Multichannel render assignment.
  BOOL IsRenderChannelSet(int32_t n) const;
  STrackViewBusContext* SetRenderChannel(int32_t n, BOOL set);
  int32_t GetRenderChannelOrder(int32_t n) const;
  int32_t SetRenderChannelOrder(int32_t n, int32_t value);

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
  // The row's view state.
  int32_t faderUnlinked = 0;                 // the stereo fader's channels are unlinked
  uint32_t surfaceMask = 0;                  // per control surface: the bus's channel flag there
  int32_t hiddenInMixer = 0;
  int32_t minimized = 0;
  int32_t minimizedOwn = 0;                  // the row's own choice, kept while all rows are minimised
  int32_t rowHeight = 0;                     // when not minimised
  int32_t keyframeRowsExpanded = 0;
  BusKeyframeHost* keyframeHost = nullptr;   // owned, made through the model's keyframe host maker
  wchar_t displayName[kBusDisplayNameChars] = {};
  int32_t rowIndex = -1;                     // the bus's row in the bus header area
  // The row's header record (the timeline's), freed through its routine.
  void* headerRecord = nullptr;
  void (*freeHeaderRecord)(void* record) = nullptr;
  EnvelopeList otherModeEnvelopes{};         // master: the effect envelopes of the other master mode
  int32_t envelopeMode = 1;                  // the master mode `envelopes` is sorted for
  uint32_t renderChannelMask = 0;
  int32_t renderChannelOrder[kBusRenderOrderCount] = {};
};

// What the timeline does with a bus context's changes (the bus row's header
// and row follow them; Parts of the bus rows) and the row heights it lays
// keyframe rows out with. The timeline installs it; without it nothing
// follows and rows are 0 high.
struct IBusRowViews {
  virtual void OnContextChange(STrackViewBusContext* context, int32_t code) = 0;
  // A keyframe row's height: full (an expanded row) or half (the collapsed lane).
  virtual int KeyframeRowHeight(BOOL full) = 0;
  // The default height of an audio track's (and a bus's) row.
  virtual int DefaultRowHeight() = 0;

 protected:
  ~IBusRowViews() = default;
};
// Installs the timeline's side (null takes it back).
void BusContext_InstallRowViews(IBusRowViews* views);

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
