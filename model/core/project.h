// The project record: everything a project holds, created and destroyed here.
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/fileio/qzsummary.h"
#include "kernel/maths/qzcamera.h"
#include "kernel/vocabulary/refreshflags.h"
#include "media/medialist.h"
#include "model/core/envelope.h"
#include "model/core/projectlock.h"
#include "model/core/ripplestate.h"
#include "model/core/tempomap.h"
#include "model/services/undorecorder.h"
#include "framework/appprefs.h"

struct QZTRACK;
struct QZEVENT;
struct QZVIDEOCONTEXT;
struct QZAUDIOPROPS;
struct MediaBinEntry;
struct ProjectEngineLists;
struct PrerenderedSegment;
struct _qzmarker;
class CVideoEffectChain;
class CVideoBusAutomationInterface;

constexpr uint32_t QZPROJECT_VERSION = 0x000A0100;
constexpr int QZPROJECT_FOLDER_SLOTS = 31;
constexpr int32_t QZPROJECT_ENVELOPE_OWNER_TAG = 73;
// Undo operation code of a track name change.
constexpr int QZUNDO_OP_TRACK_NAME = 13;

// Resource strings the model loads.
enum : UINT {
  IDS_INPUT_BUS_NAME = 87,          // input bus %c
  IDS_ROOT_MEDIA_BIN = 422,
  IDS_MASTER_STEREO = 1567,
  IDS_MASTER_SURROUND = 1568,
  IDS_MASTER_OTHER = 1569,
  IDS_BUS_NAME = 1570,              // bus %c
  IDS_FX_SEND_NAME = 1571,          // FX send $d
  IDS_SOFT_SYNTH_NAME = 1572,       // soft synth $d
  IDS_VIDEO_BUS_CHANNEL = 1573,
  IDS_SURROUND_FRONT = 1604,
  IDS_SURROUND_CENTER = 1605,
  IDS_SURROUND_LFE = 1606,
  IDS_SURROUND_REAR = 1607,
  IDS_TRACK_NAME_STEP = 16192,
  IDS_VIDEO_BUS = 16490,
  IDS_UNNAMED_TAKE = 16929,
  IDS_TRACK_DEFAULT_NAME = 16931,
  IDS_UNTITLED = 17058,
  IDS_COPY_OF = 17059,
};

// The cached render file and the undo stamp it was made at.
struct QZCACHEDRENDER {
  wchar_t path[260];
  int64_t start;
  int64_t length;
  // The file as it was stored (model/renderfile.h); a file that differs is not used.
  int32_t identityKnown;
  uint64_t fileSize;
  FILETIME fileTime;
};

struct QZVIDEOBUSROW {
  int32_t collapsed;
  int32_t showsEffects;
  int32_t showAutomationControls;
  int32_t height;
};

struct QZPREVIEWOVERRIDE {
  int64_t time;
  int32_t flag;
  int64_t secondTime;
  int32_t secondFlag;
};


struct QZPROJECT {
  // Head.
  volatile LONG* changeWordPtr;  // the own change word, or RefreshFlags[REFRESH_WORD_PROJECT] while current
  volatile LONG changeWord;
  QZPROJECTLOCK lock;

  // Naming and summary.
  wchar_t path[260];
  wchar_t oldBaseFolder[260];
  wchar_t newBaseFolder[260];
  _summarylisttag* summary;
  int32_t untitled;
  int32_t fileKindFlags[2];
  // Multichannel bus routing (RENDER_ROUTING_*): renders of formats of many
  // channels take the buses chosen for them; Render As sets the switch.
  int32_t multichannelRouting;

  // Timeline content.
  int64_t length;
  QZTRACK* videoBusTrack;
  tQZLIST* tracks;         // QZTRACK pointers in timeline order
  tQZLIST* removedTracks;  // QZTRACK pointers kept for undo
  MediaList mediaList;
  tQZLIST* trimmerHistory;
  tQZLIST* markers;
  tQZLIST* commandMarkers;
  tQZLIST* keyframeMarkers;
  tQZLIST* eventGroups;
  int64_t eventIdentityCounter;
  tQZLIST* prerendered[2];  // valid and stale PrerenderedSegment lists
  int64_t prerenderedCounter;
  wchar_t loadedFolderKind4[260];
  wchar_t loadedFolderKind5[260];
  tQZLIST* cdTracks;
  wchar_t cdLayoutText[260];
  int32_t cdFirstTrack;
  uint32_t version;
  UndoBuffer* undoBuffer;
  uint32_t saveStateBits;
  QZTIMESETTINGS time;
  wchar_t folderSlots[QZPROJECT_FOLDER_SLOTS][260];
  int32_t mediaInProjectFolders;
  const void* folderTable;
  QZCACHEDRENDER cachedRender;
  CQzUndoLogicalTimeStamp* cachedRenderStamp;
  CQzUndoMuteSoloState* muteSoloState;
  int32_t detachedLevel;

  // Audio, tempo and video.
  QZAUDIOPROPS* audioProps;  // created by the audio properties
  QZTEMPOMAP tempoMap;
  int32_t tempoMicrosecondsPerQuarter;  // the tempo the map starts from
  int32_t tempoLimitThird;
  uint32_t tempoMeter;       // beats per measure << 16 | beat note value
  int32_t audioEngineSetting;
  int32_t outputFilterSettings[3];
  void* auxiliaryBlock;
  uint32_t optionBits;
  int32_t envelopeOwnerTag;
  int32_t insertVideoTracksAtTop;
  tQZLIST* videoContexts;    // QZVIDEOCONTEXT pointers
  int32_t previewContextIndex;
  int32_t activeContextIndex;
  // A render's hold of the active context (model/video/videocontextrender.h):
  // the project's own settings kept aside while it lasts.
  struct QZVIDEOCONTEXTSETTINGS* renderKeptVideo;
  int32_t renderVideoIndex;
  int32_t renderVideoHolds;
  CVideoEffectChain* videoOutputFx;
  int32_t currentOutputEffect;
  QZCAMERASETTINGS camera;
  int32_t previewAdjustment;
  double previewAdjustmentRate;
  int32_t useCounter;
  QZPREVIEWOVERRIDE previewOverride;
  QZVIDEOBUSROW videoBusRow;
  EnvelopeList envelopes;    // owner: the envelope-owner tag
  void* compositingRoot;     // the compositing tree's root node
  CVideoBusAutomationInterface* videoBusAutomation;
  ProjectEngineLists* engineLists;
  int32_t multicamera;
  MediaBinEntry* mediaBins;
  wchar_t guidText[260];
  uint32_t recaptureSize;
  void* recaptureBlock;
  uint8_t captionState[24];
  GenericMetadataContainer* metadata;
  // Project accessors.
  int32_t formatGeneration;   // video-format generation, at least 1 once bumped
  int32_t markerIdCounter;
  int32_t renderFinished;     // set on a snapshot project when its render ends
  uint32_t recordFolderConfirmed;  // bit 0: the user confirmed the recorded-files folder
  wchar_t discImageName[260]; // empty until chosen
  RippleState ripple;         // the post-edit ripple record (model/core/ripplestate.h)
  // Video output FX rows: the bus area's layout record of the video bus header (not owned).
  int32_t* videoBusHeaderLayout;
  uint32_t mixerStateWord;  // the host mixer's pending changes; 0 when settled
  // A background render of the project's audio proxy failed: no new one is
  // asked for until the mark is cleared.
  volatile LONG proxyRenderFailed;
};

MediaBinEntry* Project_GetMediaBins(const QZPROJECT* project);
// ORs change bits into the word the change-word pointer names.
inline void Project_SetChanged(QZPROJECT* project, uint32_t bits) {
  if (project && project->changeWordPtr) InterlockedOr(project->changeWordPtr, static_cast<LONG>(bits));
}

// A fresh event identity with the type in the top four bits. Takes the lock.
int64_t Project_NewEventIdentity(QZPROJECT* project, int type);
// Renumbers the track list: list indexes and display numbers.
HRESULT Project_RenumberTracks(QZPROJECT* project);
// The length new events take when none is given.
int64_t Project_GetDefaultEventLength(const QZPROJECT* project);
// Conversions between MIDI ticks and timeline time on the current project's
// tempo map; 120 beats per minute while no project is current.
int64_t Project_TicksToTime(int64_t tick);
int64_t Project_TimeToTicks(int64_t time);
// Whether the project is loaded as nested media.
inline bool Project_IsDetached(const QZPROJECT* project) { return project && project->detachedLevel > 0; }

// Bumps a revision counter by one; it never falls below 1.
inline void Revision_Bump(int32_t& revision) {
  revision = revision >= 0x7FFFFFFF || revision < 1 ? 1 : revision + 1;
}

// Destroys the record's embedded members; frees the record when freeRecord is set.
void Project_DeleteRecord(QZPROJECT* project, BOOL freeRecord);
