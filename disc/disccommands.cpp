/*
 * Routes a menu command to the disc operation behind it and hands back that operation's result.
 * The three burns share one path: playback stops, the user is asked about offline media, then the
 * burn runs between the Trimmer's two calls. Extraction only stops playback first, and the two
 * layout commands just need a project.
 */
#include "disc/disccommands.h"

#include "audio/transportoperations.h"
#include "disc/audiocdburn.h"
#include "disc/cdextract.h"
#include "disc/cdlayoutcommands.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/services/trimmer.h"
#include "render/makemovie/datacd.h"

namespace {

constexpr UINT IDS_DISC_MEDIA_OFFLINE = 1634;

}  // namespace

namespace {

// A burn: playback stopped, then the question about offline media. The
// Trimmer puts its file away while the burn reads the project's media and
// shows it again after.
HRESULT BurnAfterChecks(HWND owner, QZPROJECT* project, HRESULT (*burn)(HWND, QZPROJECT*)) {
  // Playback stops even when there is no project and the call then fails.
  TransportClient_StopAll(TRUE, FALSE, TRUE);
  if (!project) return QZ_E_NOPROJECT;
  HRESULT hr = Disc_ConfirmOfflineMedia(owner, project);
  // A refusal leaves here before the Trimmer is touched, so its two calls stay paired.
  if (FAILED(hr)) return hr;
  Trimmer_SaveRestoreMedia(project, 0);
  hr = burn(owner, project);
  // Runs whether or not the burn succeeded; the burn's own result is what goes back.
  Trimmer_SaveRestoreMedia(project, 1);
  return hr;
}

}  // namespace

int Disc_CountOfflineEvents(QZPROJECT* project) {
  int offline = 0;
  const tQZLIST* tracks = Project_GetTrackList(project);
  for (int t = 0; tracks && t < tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(tracks, t);
    for (int e = 0; track->events && e < track->events->count; ++e) {
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      const QZTAKE* take = event->activeTake;
      // Counts events, not files: one offline file used by three events adds 3. Events without an
      // active take or media are passed over.
      if (take && take->media && (take->media->flags & QZMEDIA_F_OFFLINE)) ++offline;
    }
  }
  return offline;
}

HRESULT Disc_ConfirmOfflineMedia(HWND owner, QZPROJECT* project) {
  // With nothing offline no box appears.
  if (!Disc_CountOfflineEvents(project)) return S_OK;
  const int answer = QzErrorHandler_ShowText(owner, nullptr, QzGetString(nullptr, IDS_DISC_MEDIA_OFFLINE),
                                             MB_YESNO | MB_ICONEXCLAMATION);
  // Anything but Yes counts as declining.
  return answer == IDYES ? S_OK : QZ_E_CANCELLED;
}

HRESULT Disc_OnCommand(HWND owner, QZPROJECT* project, UINT command) {
  switch (command) {
    case CMD_FILE_EXTRACT_AUDIO_FROM_CD:
      // Extraction burns nothing: no question about offline media.
      TransportClient_StopAll(TRUE, FALSE, TRUE);
      return AudioCd_ExtractTracks(owner, project);
    case CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD:
      return BurnAfterChecks(owner, project, [](HWND o, QZPROJECT* p) { return AudioCd_BurnDiscAtOnce(o, p); });
    case CMD_TOOLS_BURN_TRACK_AT_ONCE_AUDIO_CD:
      return BurnAfterChecks(owner, project, [](HWND o, QZPROJECT* p) { return AudioCd_BurnTrackAtOnce(o, p); });
    case CMD_TOOLS_BURN_MULTIMEDIA_CD:
      return BurnAfterChecks(owner, project, &DataCd_RenderAndBurn);
    case CMD_TOOLS_LAY_OUT_AUDIO_CD:
      // Layout neither stops playback nor asks about offline media here.
      return project ? CDLayout_CreateFromEvents(owner, project) : QZ_E_NOPROJECT;
    case CMD_TOOLS_CD_TRACKS_FROM_MARKERS:
      return project ? CDLayout_CreateFromMarkers(project) : QZ_E_NOPROJECT;
    case CMD_TOOLS_BURN_629:
      TransportClient_StopAll(TRUE, FALSE, TRUE);
      return -1;
    default:
      // An unlisted command does nothing and still reports S_OK.
      return S_OK;
  }
}
