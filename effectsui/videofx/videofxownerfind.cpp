/*
 * Lets a binding outlive the object it points to, by keeping an identity and a project that can be
 * searched later. KeepIdentity reads through the owner pointer and so must run while the owner is
 * alive. FindAgain never reads the old pointer, but it does need the kept project to be still
 * open.
 */
#include "effectsui/videofx/videofxownerfind.h"

#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/videoplugininstance.h"

namespace {

bool IsEventKind(int32_t kind) {
  return kind == kVideoFxOwnerEvent || kind == kVideoFxOwnerFadeIn || kind == kVideoFxOwnerFadeOut ||
         kind == kVideoFxOwnerGenerator;
}

bool IsTrackKind(int32_t kind) {
  return kind == kVideoFxOwnerTrack || kind == kVideoFxOwnerTrackMask || kind == kVideoFxOwnerCompositor ||
         kind == kVideoFxOwnerParentCompositor;
}

}  // namespace

void VideoFxOwner_KeepIdentity(VideoFxOwner* o) {
  if (!o || !o->owner) return;
  if (IsEventKind(o->kind)) {
    o->identity = static_cast<const QZEVENT*>(o->owner)->identity;
    o->project = VideoFxOwner_Project(*o);
  } else if (IsTrackKind(o->kind)) {
    o->identity = static_cast<const QZTRACK*>(o->owner)->id;
    o->project = VideoFxOwner_Project(*o);
  } else if (o->kind == kVideoFxOwnerProject) {
    o->identity = 0;
    o->project = static_cast<QZPROJECT*>(o->owner);
  }
}

BOOL VideoFxOwner_HasIdentity(const VideoFxOwner& o) {
  if (!o.project) return FALSE;
  // Identity 0 counts as none. The project needs no identity, as the kept pointer is the owner
  // itself.
  if (IsEventKind(o.kind) || IsTrackKind(o.kind)) return o.identity != 0;
  return o.kind == kVideoFxOwnerProject;
}

BOOL VideoFxOwner_FindAgain(VideoFxOwner* o) {
  if (!o || !VideoFxOwner_HasIdentity(*o)) return FALSE;
  void* found = nullptr;
  if (IsEventKind(o->kind)) {
    found = Project_FindEventById(o->project, nullptr, EventIdentity_Low(o->identity),
                                  EventIdentity_High(o->identity));
  } else if (IsTrackKind(o->kind)) {
    found = Project_FindTrackById(o->project, static_cast<int32_t>(o->identity));
  } else {
    found = o->project;
  }
  if (!found) return FALSE;
  // Replaced before FindGenerator runs, because that reads the event through this pointer.
  o->owner = found;
  o->generator = nullptr;
  // A generated medium's event binds only while it still plays a generator's chain.
  if (o->kind == kVideoFxOwnerGenerator && !VideoFxOwner_FindGenerator(o)) {
    // Identity and project stay in the record, so a later call can try again.
    o->owner = nullptr;
    return FALSE;
  }
  return TRUE;
}
