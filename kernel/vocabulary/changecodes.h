// The words of a control-surface change report: the event type, the scope
// bits and the change mask that every producer passes to the change feed.
// Header only; the feed itself and the surface drivers read the same words.
#pragma once

#include <cstdint>

// Event types: what changed, and how the feed queues and delivers it.
enum ControlSurfaceChangeKind : int {
  kChangeKindTransport = 2,         // playback started or stopped, loop toggled
  kChangeKindHostState = 3,         // transport-host settings and event-trim state
  kChangeKindObject = 4,            // an object's values, creation, removal or whole FX chain
  kChangeKindFxChain = 5,           // a plug-in added, removed, moved or bypassed
  kChangeKindChannelMapping = 6,    // the surfaces' channel mapping
  kChangeKindProject = 8,           // the current project was replaced
  kChangeKindMidi = 10,             // MIDI input or output ports switched on or off
  kChangeKindLayout = 11,           // the channel layout of the audio engine
  kChangeKindTransportOptions = 12, // metronome and the like
  kChangeKindPreview = 13,          // preview and video settings
  kChangeKindRefreshPass = 15,      // the idle refresh pass
  kChangeKindPosition = 16,         // cursor or play position
  kChangeKindPreferences = 17,      // preferences applied
  kChangeKindMixerConfig = 18,      // the mixer configuration of the audio engine
};

// Scope bits.
constexpr uint32_t kChangeScopeNone = 0;
constexpr uint32_t kChangeScopeValues = 0x10000;    // values of the object changed
constexpr uint32_t kChangeScopeAdded = 0x20000;     // the object was created or added
constexpr uint32_t kChangeScopeRemoved = 0x40000;   // the object was removed
constexpr uint32_t kChangeScopeFxChain = 0x200000;  // the object's FX chain changed as a whole

// Change masks of kChangeScopeValues: the channel fields that changed.
constexpr uint32_t kChangeMaskNone = 0;
constexpr uint32_t kChangeMaskState = 0x1;           // mute, solo, arm and the other state bits
constexpr uint32_t kChangeMaskAutomationMode = 0x2;  // alone: the automation mode
constexpr uint32_t kChangeMaskTouch = 0x2;           // with volume, pan or send: that control's touch
constexpr uint32_t kChangeMaskPosition = 0x4;        // the channel's position in the mixer
constexpr uint32_t kChangeMaskVolume = 0x8;
constexpr uint32_t kChangeMaskPan = 0x10;            // pan, pan type and surround mask
constexpr uint32_t kChangeMaskSend = 0x20;
constexpr uint32_t kChangeMaskOutput = 0x100;        // output routing or compositing
constexpr uint32_t kChangeMaskInput = 0x200;         // record input or input monitoring
constexpr uint32_t kChangeMaskAutomationValues = 0x800;  // added: the automation rather than the trim values
constexpr uint32_t kChangeMaskName = 0x4000;
constexpr uint32_t kChangeMaskSurfaceAssignment = 0x10000;

// The same fields of a video track or the video bus, which reuse the slots.
constexpr uint32_t kChangeMaskCompositeLevel = kChangeMaskVolume;
constexpr uint32_t kChangeMaskFadeToColor = kChangeMaskPan;
constexpr uint32_t kChangeMaskMotionBlur = kChangeMaskSend;
constexpr uint32_t kChangeMaskSupersampling = 0x40;
constexpr uint32_t kChangeMaskTransitionProgress = 0x80;

// Object kinds: the mask of kChangeScopeAdded and kChangeScopeRemoved, and
// the owner of a kChangeScopeFxChain change.
constexpr uint32_t kChangeObjectAudioTrack = 0x1;
constexpr uint32_t kChangeObjectBus = 0x2;           // the master, a bus, an FX send or an input bus
constexpr uint32_t kChangeObjectInputChannel = 0x4;  // an audio-input channel
constexpr uint32_t kChangeObjectMidiTrack = 0x8;
constexpr uint32_t kChangeObjectMidiOutput = 0x10;   // a MIDI output port or a soft synth
constexpr uint32_t kChangeObjectMidiInput = 0x20;
constexpr uint32_t kChangeObjectVideoTrack = 0x40;
constexpr uint32_t kChangeObjectVideoOutput = 0x80;  // the video output, owned by the channel-list anchor
// Class bits added to kChangeObjectBus.
constexpr uint32_t kChangeClassBus = 0x200;
constexpr uint32_t kChangeClassFxSend = 0x400;
constexpr uint32_t kChangeClassInputBus = 0x1000;
// Every field of a channel whose whole record was restored.
constexpr uint32_t kChangeMaskWholeChannel = kChangeMaskName | kChangeMaskInput | kChangeMaskOutput |
                                             kChangeMaskSend | kChangeMaskPan | kChangeMaskVolume |
                                             kChangeMaskPosition | kChangeMaskAutomationMode | kChangeMaskState;

// Masks of kChangeKindFxChain: which chain of the owner.
constexpr uint32_t kChangeFxAudioChain = 0x2;
constexpr uint32_t kChangeFxVideoChain = 0x8;
static_assert(kChangeMaskWholeChannel == 0x433F, "whole-channel mask");
