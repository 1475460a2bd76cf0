// Track groups written and read as one letter per track, for the tests of
// the track list: '.' a plain track, 'H' a group's header, 'M' a member,
// lower case when the group is collapsed. The project's event groups in
// their stored form, which the project's own stored form leaves out. And a
// fixture that clicks headers and opens their menu.
#pragma once

#include <string>
#include <vector>

#include "framework/memorystream.h"
#include "kernel/base/qzlist.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/headers/trackgroup.h"
#include "model/storage/subrecordstream.h"
#include "framework/tests/streambytes.h"

namespace tracklist_test {

inline void ApplyGroups(QZPROJECT* project, const char* layout) {
  for (int i = 0; i < project->tracks->count && layout[i]; ++i) {
    const char c = layout[i];
    uint32_t& f = (*QzList_Item<QZTRACK*>(project->tracks, i))->flags;
    f &= ~(QZTRACK_F_GROUP_MEMBER | QZTRACK_F_GROUP_HIDDEN | kTrackFlagGroupSelected);
    if (c == 'M' || c == 'm') f |= QZTRACK_F_GROUP_MEMBER;
    if (c == 'h' || c == 'm') f |= QZTRACK_F_GROUP_HIDDEN;
  }
}

inline std::string DescribeGroups(const QZPROJECT* project) {
  std::string out;
  for (int i = 0; i < project->tracks->count; ++i) {
    const uint32_t s = TrackGroup_StateAt(project, i);
    char c = !(s & kGroupStateInGroup) ? '.' : (s & kGroupStateHeader) ? 'H' : 'M';
    if ((s & kGroupStateCollapsed) && c != '.') c = static_cast<char>(c - 'A' + 'a');
    out += c;
  }
  return out;
}

inline std::string StoredEventGroups(QZPROJECT* project) {
  IQzMemoryBufferStream* stream = nullptr;
  if (FAILED(QzMemoryBufferStream_Create(&stream))) return {};
  for (int i = 0; i < Project_CountEventGroups(project); ++i) EventGroup_Persist(Project_GetEventGroup(project, i), stream);
  return StreamBytes(stream);
}

// Empty when the two stored forms are equal, else where they first differ
// (and their lengths): stored forms are too long to print whole.
inline std::string StoredDifference(const std::string& a, const std::string& b) {
  if (a == b) return {};
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
         std::to_string(at);
}

class HeaderMenuTest : public TrackListTest {
 protected:
  // A point of the track's header beside its minimise tab.
  POINT HeaderPoint(int row) {
    const HeaderLayout* h = Header(row);
    return POINT{h->minimize.right + 4, Mid(h->body.top, h->body.bottom)};
  }
  void RightClick(POINT p) {
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Mouse(WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, p.x, p.y);
  }
  // The stored form without any selection.
  std::string StoredPlain() {
    for (int i = 0; i < project->tracks->count; ++i)
      Track(i)->flags &= ~(QZTRACK_F_SELECTED | kTrackFlagGroupSelected);
    return Stored();
  }
};

}  // namespace tracklist_test
