// The chain ids of an undo record's video effect chains: a record of an
// event, a video track's settings or a media record writes the ids of the
// chains it holds before its payload, and its restore gives every effect its
// id back once the record is read, so that what names an effect by its id
// (a script's effect object) reaches it again after an undo or a redo.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <vector>

#include "model/storage/chainids.h"

struct QZEVENT;
struct QZTRACK;
struct QZMEDIA;

// The most chains one record's owner keeps.
constexpr int kUndoOwnerChainsMax = 3;

// The ids of an owner's chains as read, in the owner's chain order.
struct UndoOwnerChainIds {
  VideoFxChainIds chains[kUndoOwnerChainsMax];
};

// An event's chains: fade-in, fade-out and its effects (none of an audio event).
HRESULT UndoChainIds_WriteEvent(const QZEVENT* event, IStream* stream);
// A video track's chains: its two compositing blocks' and its effects.
HRESULT UndoChainIds_WriteTrack(const QZTRACK* track, IStream* stream);
// A media record's effects.
HRESULT UndoChainIds_WriteMedia(const QZMEDIA* media, IStream* stream);

// A whole track: its own chains, then the number of its events and each
// event's chains in the track's order.
struct UndoTrackChainIds {
  UndoOwnerChainIds track;
  std::vector<UndoOwnerChainIds> events;
};
HRESULT UndoChainIds_WriteWholeTrack(const QZTRACK* track, IStream* stream);
HRESULT UndoChainIds_ReadWholeTrack(IStream* stream, UndoTrackChainIds* ids);
// The track's chains and, when it holds as many events as were written, each event's.
void UndoChainIds_ApplyWholeTrack(QZTRACK* track, const UndoTrackChainIds& ids);

// Reads the blocks an owner's writer wrote (QZ_E_SHORTRECORD, QZ_E_MALFORMED
// as VideoFxChainIds_Read).
HRESULT UndoChainIds_ReadEvent(IStream* stream, UndoOwnerChainIds* ids);
HRESULT UndoChainIds_ReadTrack(IStream* stream, UndoOwnerChainIds* ids);
HRESULT UndoChainIds_ReadMedia(IStream* stream, UndoOwnerChainIds* ids);

// Gives the owner's chains, as the record read them, their ids (a chain of
// another count keeps the ids its read gave).
void UndoChainIds_ApplyEvent(QZEVENT* event, const UndoOwnerChainIds& ids);
void UndoChainIds_ApplyTrack(QZTRACK* track, const UndoOwnerChainIds& ids);
void UndoChainIds_ApplyMedia(QZMEDIA* media, const UndoOwnerChainIds& ids);
