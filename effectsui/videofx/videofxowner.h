// The owner of a video effect chain as the video FX window sees it: an event
// (its effects or a transition), a track (effects, mask, compositing modes),
// the project's video output, or a video event playing a generated medium
// (the generator's chain of the medium), or a media record (its own chain,
// applied wherever the media plays). Per kind: where the chain lives, its
// label, the undo record that keeps it, whether it holds one plug-in only.
#pragma once

#include <windows.h>

#include <cstdint>

class CVideoEffectChain;
struct QZPROJECT;
struct QZTRACK;

struct IQzVideoGeneratorPrivate;
struct QZEVENT;
struct QZMEDIA;

struct VideoFxOwner {
  int32_t kind = 0;       // VideoFxOwnerKind; 0 none
  void* owner = nullptr;  // event, track or project
  // Generated media (kind 5): the generator of the medium the event played
  // when the owner was bound (set by FindGenerator; no reference of the
  // owner's own). The chain is asked of the medium the event plays at each use.
  IQzVideoGeneratorPrivate* generator = nullptr;
  // Media records (kind 6): the record's id and the project whose media list
  // holds it. The record is looked up by its id at each use, so a record
  // that left the list is never read through the pointer kept above. For
  // the other kinds `project` is the owner's project, kept when bound.
  int32_t mediaId = 0;
  QZPROJECT* project = nullptr;
  // Events and tracks: the identity the owner is found again by (an event's
  // identity pair, a track's id) in `project`; see videofxownerfind.h.
  int64_t identity = 0;
};

// Generated media: finds the generator of the medium the owner event's
// active take plays; FALSE (and no generator) when that medium is not a
// generated one whose generator keeps a chain.
BOOL VideoFxOwner_FindGenerator(VideoFxOwner* owner);
// The generated medium the owner event plays (kind 5), or null.
QZMEDIA* VideoFxOwner_GeneratedMedia(const VideoFxOwner& owner);
// After an edit of the owner's chain: a generated medium draws its frames
// again (its cached frame is dropped and the views refresh it).
void VideoFxOwner_AfterEdit(const VideoFxOwner& owner);
// After plug-ins were added to, removed from or moved in the owner's chain:
// the project's video output tells the control surfaces, whose channel list's
// anchor stands for it.
void VideoFxOwner_AfterChainChange(const VideoFxOwner& owner);

// Media records: binds the owner to the record in the project's media list
// (FALSE when the list does not hold it), and the record it names now (null
// once it left the list).
BOOL VideoFxOwner_BindMedia(VideoFxOwner* owner, QZPROJECT* project, QZMEDIA* media);
QZMEDIA* VideoFxOwner_Media(const VideoFxOwner& owner);

// The chain, or null (no owner, no chain yet, a kind without one here).
CVideoEffectChain* VideoFxOwner_GetChain(const VideoFxOwner& owner);
// The owner's slot of the chain (made on the first insertion); null for kinds without one.
CVideoEffectChain** VideoFxOwner_ChainSlot(const VideoFxOwner& owner);
// The keyframe length: the owner's duration in 100-ns units.
int64_t VideoFxOwner_Length(const VideoFxOwner& owner);
// The owner's start on the timeline (events), 0 otherwise.
int64_t VideoFxOwner_Start(const VideoFxOwner& owner);
QZPROJECT* VideoFxOwner_Project(const VideoFxOwner& owner);
// The track whose number badge the window shows, or null.
QZTRACK* VideoFxOwner_Track(const VideoFxOwner& owner);
// The resource string of the kind's label, and its text.
UINT VideoFxOwner_LabelId(int32_t kind);
const wchar_t* VideoFxOwner_Label(int32_t kind);
// Kinds whose chain holds exactly one plug-in.
BOOL VideoFxOwner_IsSinglePlugin(int32_t kind);
// The plug-in kind the chooser offers for the owner kind (effect, transition, compositor).
int32_t VideoFxOwner_PluginKind(int32_t kind);
// Whether the window can show the kind here.
BOOL VideoFxOwner_IsSupported(int32_t kind);
// Records the owner's state into the open undo step.
HRESULT VideoFxOwner_RecordUndo(const VideoFxOwner& owner);
// The remembered current plug-in of the owner (one per owner kind while the
// program runs, an event's or track's under its identity; a media record
// keeps its own).
int32_t VideoFxOwner_GetCurrentIndex(const VideoFxOwner& owner);
void VideoFxOwner_SetCurrentIndex(const VideoFxOwner& owner, int32_t index);
// Forgets every remembered index (the owners they were kept for are gone:
// a new owner may take an old one's address).
void VideoFxOwner_ForgetCurrentIndexes();
