// The undo step around an envelope edit: opened on the list's owner (a track,
// an event, a bus or the project's video bus), committed when points changed,
// closed unmodified otherwise.
#include "framework/appprefs.h"
#include "model/mixer/fxenvelopes.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/mixer/busrowcontext.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/envelopes/envelopeedit.h"

namespace {

constexpr int kUndoPartVideoBus = 30;
constexpr int kUndoPartMixer = 25;
constexpr int32_t kOwnerEvent = QZEVENT_TAG;
constexpr int32_t kOwnerVideoBus = QZPROJECT_ENVELOPE_OWNER_TAG;

// The owner record is read through its first int32_t, so any record set as an owner must begin
// with its tag. A missing list or owner gives 0.
int32_t EnvelopeUndoOwnerKind(const EnvelopeList* list) {
  return list && list->ownerRecord ? *static_cast<const int32_t*>(list->ownerRecord) : 0;
}

const EnvelopeEditServices* Services(const EnvelopeList* list) {
  return list ? static_cast<const EnvelopeEditServices*>(list->viewServices) : nullptr;
}

// A null envelope counts as an effect one, so a kind 1 notice sent without an envelope still
// raises kChangeEffectEnvelope.
bool IsEffect(const Envelope* e) { return !e || e->effectSlot != -1; }

}  // namespace

QZTRACK* EnvelopeList_OwnerTrack(const EnvelopeList* list) {
  switch (EnvelopeUndoOwnerKind(list)) {
    case kEnvelopeOwnerTrack: return static_cast<QZTRACK*>(list->ownerRecord);
    case kOwnerEvent: return static_cast<QZEVENT*>(list->ownerRecord)->track;
    default: return nullptr;
  }
}

// The track's own project comes first, whether the track owns the list or its event does. Bus and
// video bus lists have no owner track, so they depend on the project in their view services, then
// on the current project.
QZPROJECT* EnvelopeList_OwnerProject(const EnvelopeList* list) {
  if (QZTRACK* track = EnvelopeList_OwnerTrack(list)) return track->project;
  if (const EnvelopeEditServices* s = Services(list); s && s->project) return s->project;
  return App_CurrentProject;
}

// On S_OK a step is open and must be closed through EnvelopeList_CommitEdit or
// EnvelopeList_NotifyChange kind 0 or 2. An owner of another kind still opens a step, with nothing
// recorded in it.
HRESULT EnvelopeList_BeginUndo(EnvelopeList* list) {
  QZPROJECT* project = EnvelopeList_OwnerProject(list);
  if (!project) return E_UNEXPECTED;
  HRESULT hr = UndoBegin(project, kEnvelopeUndoOp, nullptr);
  if (FAILED(hr)) return hr;
  switch (EnvelopeUndoOwnerKind(list)) {
    case kEnvelopeOwnerTrack:
      UndoRecordTrack(project, static_cast<QZTRACK*>(list->ownerRecord), kUndoKindEnvelopes, 0);
      break;
    case kOwnerEvent:
      UndoRecordEvent(project, static_cast<QZEVENT*>(list->ownerRecord), kUndoKindEvent, 0);
      break;
    case kOwnerVideoBus:
      UndoRecordProjectPart(project, kUndoPartVideoBus, FALSE);
      break;
    case kEnvelopeOwnerBus:
      UndoRecordProjectPart(project, kUndoPartMixer, FALSE);
      break;
    default:
      break;
  }
  return S_OK;
}

void EnvelopeList_CommitEdit(EnvelopeList* list, Envelope* envelope) {
  QZPROJECT* project = EnvelopeList_OwnerProject(list);
  // The mark belongs to the open step, so it has to come before UndoEnd.
  UndoMarkModified(project);
  UndoEnd(project, FALSE);
  if (list) ++list->state;
  Project_SetChanged(project, kChangeEnvelopeEdit);
  (void)envelope;
}

// Kind 0 closes the step without marking it modified, kind 1 leaves the step alone, and kind 2
// marks and closes it. Whatever the kind, the project is told of an envelope edit at the end.
void EnvelopeList_NotifyChange(EnvelopeList* list, Envelope* envelope, int kind) {
  QZPROJECT* project = EnvelopeList_OwnerProject(list);
  switch (kind) {
    case 0:
      UndoEnd(project, FALSE);
      if (list) ++list->state;
      break;
    case 1:
      if (IsEffect(envelope)) Project_SetChanged(project, kChangeEffectEnvelope);
      break;
    case 2:
      UndoMarkModified(project);
      UndoEnd(project, FALSE);
      break;
    default:
      break;
  }
  Project_SetChanged(project, kChangeEnvelopeEdit);
}
