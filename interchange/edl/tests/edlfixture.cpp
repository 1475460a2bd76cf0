/*
 * Builds small timelines in a project and passes edit lists between strings in memory and the
 * table and CMX readers. Helpers that take an optional project fall back to the fixture's own when
 * given null. Tracks and Events copy the model's pointer lists into vectors, which EventCount
 * sums; such a vector is a snapshot and doesn't follow later edits, imports or undo steps.
 */
#include "interchange/edl/tests/edlfixture.h"

#include "kernel/text/qzerrortext.h"
#include "media/medialist.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"

QZTRACK* EdlTest::AddTrack(int type, QZPROJECT* in) {
  QZTRACK* track = nullptr;
  EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, in ? in : project, type, -1, nullptr, FALSE)));
  return track;
}

// The take gets the event's own length and two channels. A null path leaves the event without a
// take.
QZEVENT* EdlTest::AddEvent(QZTRACK* track, int64_t start, int64_t length, const wchar_t* path, int64_t offset) {
  QZPROJECT* owner = track->project;
  QZEVENT* event = nullptr;
  EXPECT_EQ(Track_AddEvent(&event, owner, track, start, length), S_OK);
  if (!event || !path) return event;
  QZMEDIA* media = nullptr;
  int added = 0;
  EXPECT_TRUE(SUCCEEDED(owner->mediaList.FindOrCreate(path, nullptr, &media, MEDIALIST_KEEPFAILED, &added, 0)));
  QZTAKE pattern{};
  pattern.offset = offset;
  pattern.length = length;
  pattern.channelCount = 2;
  EXPECT_EQ(Event_AddTake(owner, event, media, &pattern, TRUE, TRUE), S_OK);
  // The reference from FindOrCreate is given back only after the take has been added with this
  // media.
  owner->mediaList.Release(media);
  return event;
}

namespace {

// Sink for the table export: context is the std::string being filled, and returning true lets the
// export go on.
bool AppendTo(void* context, const char* bytes, size_t count) {
  static_cast<std::string*>(context)->append(bytes, count);
  return true;
}

}  // namespace

std::string EdlTest::Export(QZPROJECT* from, HRESULT* result) {
  std::string text;
  const HRESULT hr = EdlTable_Export(from ? from : project, AppendTo, &text, nullptr);
  if (result) *result = hr;
  return text;
}

HRESULT EdlTest::ReadTable(const std::string& text, QZPROJECT* into) {
  return EdlTable_Read(into ? into : project, text.data(), text.size(), L"C:\\lists\\table.txt", nullptr);
}

HRESULT EdlTest::ReadText(const std::string& text, int dialect, QZPROJECT* into) {
  return CmxEdl_Read(into ? into : project, text.data(), text.size(), dialect, L"C:\\lists\\list.edl", nullptr);
}

std::vector<QZTRACK*> EdlTest::Tracks(QZPROJECT* of) {
  QZPROJECT* p = of ? of : project;
  std::vector<QZTRACK*> tracks;
  for (int i = 0; p->tracks && i < p->tracks->count; ++i) tracks.push_back(*QzList_Item<QZTRACK*>(p->tracks, i));
  return tracks;
}

std::vector<QZEVENT*> EdlTest::Events(QZTRACK* track) {
  std::vector<QZEVENT*> events;
  for (int i = 0; track->events && i < track->events->count; ++i) events.push_back(*QzList_Item<QZEVENT*>(track->events, i));
  return events;
}

int EdlTest::EventCount(QZPROJECT* of) {
  int n = 0;
  for (QZTRACK* track : Tracks(of)) n += static_cast<int>(Events(track).size());
  return n;
}

std::vector<std::wstring> EdlTest::TakeDetails() { return QzErrorHandler_DetailsTake(); }
