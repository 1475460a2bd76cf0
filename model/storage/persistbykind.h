// Model objects on streams by kind number: what the undo buffer uses to save
// and restore any object without knowing its format.
#pragma once

#include <windows.h>
#include <objidl.h>

struct QZPROJECT;

// Kind numbers: the tag words of the model objects and the kind words of
// their sub-records, and the further objects the undo buffer records.
enum ModelObjectKind : int {
  kModelProject = 1,
  kModelMixerState = 2,
  kModelMixerReserved = 3,
  kModelMixerBus = 5,
  kModelMixerGraph = 6,
  kModelMixerComObject = 7,
  kModelMarker = 10,
  kModelTake = 16,
  kModelTrack = 32,
  kModelAudioTrackSettings = 33,
  kModelVideoTrackSettings = 34,
  kModelTrackMarker35 = 35,
  kModelTrackMarker36 = 36,
  kModelEvent = 37,
  kModelAudioEventSettings = 38,
  kModelVideoEventSettings = 39,
  kModelEventMarker40 = 40,
  kModelEventMarker41 = 41,
  kModelEventGroup = 42,
  kModelLegacyAudioFx = 43,
  kModelEnvelope = 64,
  kModelEnvelopeList = 65,
  kModelVideoMotion = 66,
  kModelEffectChain = 67,
  kModelSecondTrackChain = 68,
  kModelSummary = 69,
  kModelPrerenderedFile = 70,
  kModelMixerNothing = 71,
  kModelRippleState = 72,
  kModelPanCrop = 74,
  kModelTrackAudioGraph = 75,
  kModelAudioFxState = 76,
  kModelFolderSummary = 77,
  kModelBusTrackOrder = 78,
  kModelEventAudioGraph = 79,
  kModelAudioFxState80 = 80,
};

// Writes `object` as the kind. `ownerOrValue` is the owning track for kinds
// 33 and 34 and the owner's value for kind 74; for kinds 67 and 68 `object`
// is the chain's owner (a track, an event, else the project). `bytes` (may
// be null) gets the bytes written, 0 on failure.
HRESULT Model_PersistObject(const void* object, int kind, const void* ownerOrValue, IStream* stream, BOOL deep,
                            DWORD* bytes);
// Reads an object of the kind into its owner: E_INVALIDARG without a project,
// without the owner the kind needs or with an owner of another tag. `bytes`
// (may be null) gets the bytes read, 0 on failure.
HRESULT Model_LoadObject(int kind, QZPROJECT* project, void* owner, int indexOrValue, IStream* stream, BOOL deep,
                         DWORD* bytes);
