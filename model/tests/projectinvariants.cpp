/*
 * Walks a project once and writes the first broken rule into a string stream, whose emptiness
 * means that all checks passed. The track walk comes first because it also collects the last event
 * end, the group count of each event and the number of takes on each medium. The group, media and
 * length checks then compare these figures with what the project itself has recorded. Each stage
 * runs only while the stream is still empty, so later checks can rely on what earlier ones have
 * established.
 */
#include "model/tests/projectinvariants.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/core/track.h"

namespace {

// The latest time an event may end: far beyond any production, short of overflow.
constexpr int64_t kLatestEnd = INT64_MAX / 4;

// For messages only: each character from 0x80 up becomes a question mark, and a null text gives an
// empty string.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

// Good for one Run, since the collected figures and the message are not reset. It keeps a
// reference to the checks, which must outlive it.
class Checker {
 public:
  Checker(QZPROJECT* project, const InvariantChecks& checks) : project_(project), checks_(checks) {}

  std::string Run() {
    for (int t = 0; project_->tracks && t < project_->tracks->count && ok(); ++t)
      CheckTrack(t, *QzList_Item<QZTRACK*>(project_->tracks, t));
    if (ok()) CheckGroups();
    if (ok()) CheckMediaUses();
    if (ok() && checks_.lengthIsLastEnd) CheckLength();
    if (ok()) CheckCamera();
    return out_.str();
  }

 private:
  // Any output counts as a failure, so nothing but a failure message may be written to out_.
  bool ok() { return out_.tellp() == 0; }
  // Writes the place and hands back the stream, so the caller appends the reason.
  std::ostream& Fail(int track, int index) {
    out_ << "track " << track << " event " << index << ": ";
    return out_;
  }

  void CheckTrack(int t, QZTRACK* track) {
    for (int i = 0; i < track->events->count && ok(); ++i) {
      const QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
      if (i > 0) {
        const QZEVENT* p = *QzList_Item<QZEVENT*>(track->events, i - 1);
        if (checks_.startsInOrder && p->start > e->start) {
          Fail(t, i) << "starts at " << e->start << " before the previous event's start " << p->start;
          return;
        }
        // With starts 5 and 5, the lengths 8 then 3 pass and 3 then 8 fail; equal lengths pass
        // either way.
        if (checks_.longerFirstAmongEqualStarts && p->start == e->start && p->length < e->length) {
          Fail(t, i) << "longer than the previous event of its start";
          return;
        }
      }
      CheckEvent(t, i, track, e);
      // Taken after CheckEvent has passed, so the sum is known to stay within kLatestEnd and
      // cannot overflow.
      if (ok()) lastEnd_ = std::max(lastEnd_, e->start + e->length);
    }
  }

  // The tests form one chain, so an event reports a single fault. Bounds are checked by
  // subtraction, after the length is known to be positive, because adding a corrupt start and
  // length could overflow. Fades may meet but not cross: for length 10, fades of 6 and 4 pass, 6
  // and 5 fail. A take list must hold at least two takes, or a single one while activeTake is
  // null.
  void CheckEvent(int t, int i, const QZTRACK* track, const QZEVENT* e) {
    if (e->track != track) {
      Fail(t, i) << "names another track";
    } else if (e->length <= 0 || e->start < 0 || e->start > kLatestEnd - e->length) {
      Fail(t, i) << "start " << e->start << " length " << e->length << " outside the track";
    } else if (e->fade.fadeIn < 0 || e->fade.fadeOut < 0 || e->fade.fadeIn > e->length - e->fade.fadeOut) {
      Fail(t, i) << "fades " << e->fade.fadeIn << " + " << e->fade.fadeOut << " exceed length " << e->length;
    } else if (EnvelopeList_Count(&e->envelopes) > 0 &&
               (e->envelopes.start != e->start || e->envelopes.length != e->length)) {
      Fail(t, i) << "envelope range " << e->envelopes.start << " + " << e->envelopes.length << " is not the event's "
                 << e->start << " + " << e->length;
    } else if (e->takes && !(e->takes->count >= 2 || (e->takes->count == 1 && !e->activeTake))) {
      Fail(t, i) << "keeps a take list of " << e->takes->count;
    }
    if (ok()) CheckEnvelopePoints(t, i, e);
    for (int k = 0; k < Event_GetTakeCount(e) && ok(); ++k) CheckTake(t, i, e, k);
    // Remembered by identity, because groups name their members by identity and not by pointer.
    if (ok()) groupCounts_[e->identity] = e->groupCount;
  }

  void CheckEnvelopePoints(int t, int i, const QZEVENT* e) {
    for (int k = 0; k < EnvelopeList_Count(&e->envelopes); ++k) {
      const Envelope* envelope = EnvelopeList_At(&e->envelopes, k);
      if (!envelope) continue;
      const tQZENVELOPE_PT* points = Envelope_Points(envelope);
      for (int p = 0; p < Envelope_PointCount(envelope); ++p) {
        // Point times count from the event's start, both ends included. Two points may share a
        // time, as in a sudden jump.
        if (points[p].time < 0 || points[p].time > e->length || (p > 0 && points[p].time < points[p - 1].time)) {
          Fail(t, i) << "envelope " << k << " point " << p << " at " << points[p].time << " outside 0.." << e->length
                     << " or out of order";
          return;
        }
      }
    }
  }

  void CheckTake(int t, int i, const QZEVENT* e, int k) {
    const QZTAKE* take = Event_GetTake(e, k);
    if (!take || take->event != e) {
      Fail(t, i) << "take " << k << " missing or owned by another event";
      return;
    }
    if (take->offset < 0 || take->length < 0) {
      Fail(t, i) << "take " << k << " offset " << take->offset << " length " << take->length;
      return;
    }
    // Counted per medium for CheckMediaUses; a take without a medium adds nothing.
    if (take->media) ++takeUses_[take->media];
    // A take without a stream has no known span; 0 switches the test below off. Looped events are
    // exempt as well, since they may run past the media's end. Otherwise offset 4 and length 8 on
    // a span of 10 fail, as 12 > 10.
    const int64_t span = Take_GetStream(take) ? Take_MediaSpan(e, take) : 0;
    if (span > 0 && !(e->flags & QZEVENT_F_LOOP) && take->offset + take->length > span) {
      Fail(t, i) << "take " << k << " offset " << take->offset << " + length " << take->length
                 << " passes the media's " << span;
    }
  }

  // Checks both directions: each member must be an event found on a track, and each event's own
  // count must equal the number of entries that name it. An event listed twice counts twice.
  void CheckGroups() {
    std::map<int64_t, int> entries;
    for (int g = 0; g < Project_CountEventGroups(project_); ++g) {
      const QZEVENTGROUP* group = Project_GetEventGroup(project_, g);
      for (int m = 0; group->members && m < group->members->count; ++m) {
        const int64_t identity = *QzList_Item<int64_t>(group->members, m);
        if (!groupCounts_.count(identity)) {
          out_ << "group " << group->id << " holds a missing event";
          return;
        }
        ++entries[identity];
      }
    }
    for (const auto& [identity, count] : groupCounts_) {
      const int held = entries.count(identity) ? entries[identity] : 0;
      if (held != count) {
        out_ << "an event counts " << count << " groups but " << held << " hold it";
        return;
      }
    }
  }

  void CheckMediaUses() {
    struct Context {
      Checker* self;
    } context{this};
    project_->mediaList.ForEach(
        [](QZMEDIA* media, void* c) {
          Checker* self = static_cast<Context*>(c)->self;
          // ForEach goes on after a failure, so the callback has to return early to keep the first
          // message alone.
          if (!self->ok()) return;
          const int uses = self->takeUses_.count(media) ? self->takeUses_[media] : 0;
          const int counted = self->project_->mediaList.GetRefCount(media);
          if (uses != counted)
            self->out_ << "media " << Narrow(media->path) << " counts " << counted << " uses, takes hold " << uses;
        },
        &context);
  }

  // The camera a render and the views look through: a usable angle, an eye
  // somewhere.
  void CheckCamera() {
    const QZCAMERASETTINGS& c = project_->camera;
    if (!Camera_IsUsableFieldOfView(c.fieldOfView)) out_ << "camera field of view " << c.fieldOfView;
    else if (!Camera_IsUsablePosition(c)) out_ << "camera at " << c.x << ", " << c.y << ", " << c.z;
  }

  // This check changes the project, since it runs the update. With both flags FALSE just the
  // tracks marked as changed are measured again, so an edit that forgot to mark its track shows up
  // here as a wrong length.
  void CheckLength() {
    Project_UpdateLength(project_, FALSE, FALSE);
    if (project_->length != lastEnd_)
      out_ << "project length " << project_->length << " but the last event ends at " << lastEnd_;
  }

  QZPROJECT* project_;
  const InvariantChecks& checks_;
  std::ostringstream out_;
  int64_t lastEnd_ = 0;
  std::map<int64_t, int> groupCounts_;
  std::map<QZMEDIA*, int> takeUses_;
};

}  // namespace

std::string Project_FindBrokenInvariant(QZPROJECT* project, const InvariantChecks& checks) {
  if (!project) return "no project";
  return Checker(project, checks).Run();
}
