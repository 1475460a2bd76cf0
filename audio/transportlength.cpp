#include "audio/transportlength.h"

#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "audio/transportresume.h"
#include "framework/appprefs.h"
#include "kernel/transport/qztransportclock.h"

HRESULT TransportClient_FollowProjectLength(QZPROJECT* project, int64_t oldLength, int64_t newLength) {
  if (!project || oldLength == newLength) return S_FALSE;
  // The play's state is the GUI thread's: a length worked out elsewhere (a job) leaves it.
  if (GetCurrentThreadId() != Transport_GetAppGUIThreadID()) return S_FALSE;
  const uint32_t state = TransportClient_GetState();
  if (!(state & kTransportPlaying) || (state & kTransportRecording)) return S_FALSE;
  const TransportResumeState* play = TransportResumeState_Get();
  TransportClient* client = TransportClient_Get();
  if (!play || play->project != project || play->end < 0 || !client || !client->transport) return S_FALSE;
  const int64_t pastEnd = g_appPrefs.playPastEndOfProject;
  const int64_t oldEnd = oldLength + pastEnd, newEnd = newLength + pastEnd;
  // A play to a selection inside the project keeps its end; one that reaches
  // the project's end (or a minimum beyond it) goes on to the new end when
  // that lies further. A shorter project leaves the play's end where it is.
  if (play->end < oldEnd || newEnd <= play->end) return S_FALSE;
  const HRESULT hr = client->transport->SetEnd(newEnd);
  if (FAILED(hr)) return hr;
  TransportResume_NoteEnd(newEnd);
  return S_OK;
}
