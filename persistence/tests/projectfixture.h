// Projects for the project file tests: one holding every kind of object the
// model has, and the comparison of two projects field by field through their
// own records.
#pragma once

#include <gtest/gtest.h>
#include <objidl.h>

#include <string>
#include <vector>

#include "framework/streampeek.h"
#include "kernel/fileio/qzsummary.h"
#include "media/medialist.h"
#include "media/mediapersist.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/markers.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/storage/projectstream.h"
#include "model/storage/trackstream.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"

namespace projectfixture {

// Fills a project with known, varied content and then checks that two projects agree. Decorate
// builds the content through the model's own create and add calls, with AddMarker and AddEnvelope
// doing the repeated work. ExpectSameProject has both projects written to memory streams by Record
// and compares the bytes with Difference, while markers and media are first flattened into
// comparable lines. The fill uses fixed values rather than random ones, so a failure can be
// repeated. Times are int64 counts with ten million to the second, so one unit is 100 nanoseconds.
constexpr int64_t kSecond = 10000000;

// The stream's current position is taken as the end of the data, so call this straight after
// writing, before anything seeks. A position of zero or below gives an empty vector, and the read
// is then skipped.
inline std::vector<uint8_t> StreamBytes(IStream* stream) {
  const int64_t end = Stream_Tell(stream);
  std::vector<uint8_t> bytes(static_cast<size_t>(end > 0 ? end : 0));
  Stream_SeekTo(stream, 0);
  ULONG got = 0;
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
  return bytes;
}

template <typename Write>
std::vector<uint8_t> Record(Write&& write) {
  // The stream owns its memory block (the TRUE argument), so the Release below frees both; the
  // bytes must be copied out before it.
  IStream* stream = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  HRESULT hr = write(stream);
  // A failed write comes back as the single byte EE, not as a partly written record.
  std::vector<uint8_t> bytes = SUCCEEDED(hr) ? StreamBytes(stream) : std::vector<uint8_t>{0xEE};
  stream->Release();
  return bytes;
}

// "" when equal, else where they first differ.
inline std::string Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a == b) return "";
  // When one vector is a prefix of the other, i stops at the shorter size and the missing byte is
  // printed as 00; the two sizes in the text tell this apart from a real zero.
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  char text[128];
  snprintf(text, sizeof(text), "sizes %zu and %zu, first difference at %zu: %02X vs %02X", a.size(), b.size(), i,
           i < a.size() ? a[i] : 0, i < b.size() ? b[i] : 0);
  std::string out = text;
  // Dumps up to 32 bytes of a before the difference and 16 from it on. With i = 40 that is bytes 8
  // to 55, with " [" in front of byte 40. The test on i keeps the unsigned subtraction from
  // wrapping when the difference lies near the start.
  for (size_t k = i >= 32 ? i - 32 : 0; k < i + 16 && k < a.size(); ++k) {
    snprintf(text, sizeof(text), "%s%02X", k == i ? " [" : " ", a[k]);
    out += text;
  }
  return out;
}

inline void AddMarker(tQZLIST* list, int64_t at, int64_t length, const wchar_t* name, const wchar_t* comment,
                      uint32_t number, uint32_t tag = 0) {
  // The ASSERT macros return from the function they stand in, so this helper, like the others that
  // use them, has to return void, and a failure here does not by itself stop the caller.
  _qzmarker* m = nullptr;
  // The length decides the kind: 0 makes a plain marker, anything else a region.
  ASSERT_EQ(Marker_Create(&m, at, length, static_cast<uint16_t>(length ? QZMARKER_F_REGION : 0u), name, comment), S_OK);
  m->number = number;
  m->tag = tag;
  if (tag == QZMARKER_TAG_CDTRACK) {
    // calloc zeroes the block, so fields not set here have the same bytes on every run. The marker
    // keeps the pointer, so it must not be freed here.
    auto* extra = static_cast<QZCDTRACKEXTRA*>(std::calloc(1, sizeof(QZCDTRACKEXTRA)));
    // lstrcpynW counts the terminator in its limit, hence the + 1.
    lstrcpynW(extra->isrc, L"USXYZ2600001", QZMARKER_ISRC_CHARS + 1);
    m->extra = extra;
    m->extraSize = sizeof(*extra);
  }
  ASSERT_EQ(QzList_InsertList(list, list->count, &m, 1), S_OK);
}

// An envelope of `points` points a second apart over the range (an event's
// envelopes span the event).
inline void AddEnvelope(EnvelopeList* list, int32_t key, int points, int64_t start = 0,
                        int64_t length = kEnvelopeEndless) {
  std::vector<tQZENVELOPE_PT> pts(static_cast<size_t>(points));
  for (int i = 0; i < points; ++i) {
    // Times run from zero whatever `start` is, and values cycle through 0, 0.25, 0.5 and 0.75. Two
    // points therefore lie at 0 and 10000000, which fits the event of length 10001000 that
    // Decorate passes.
    pts[i].time = i * kSecond;
    pts[i].value = 0.25f * static_cast<float>(i % 4);
  }
  ASSERT_EQ(EnvelopeList_Add(list, start, length, 0.0f, 2.0f, 1.0f, key, points, pts.data()), S_OK);
}

// Audio and video tracks with events of one and two takes, fades, envelopes
// on the project, tracks and events, a group, markers of every list, a
// summary and folder slots. `eventsPerTrack` scales it.
inline void Decorate(QZPROJECT* p, int tracks = 4, int eventsPerTrack = 6) {
  QZMEDIA* audio = nullptr;
  QZMEDIA* video = nullptr;
  ASSERT_EQ(p->mediaList.FindOrCreateByPath(L"C:\\media\\voice.wav", &audio), S_OK);
  // The lookup may return a record that already exists, so streams are added only to one that has
  // none.
  if (!audio->streamCount) {
    MediaStream* s = audio->AddStream(2, 600 * kSecond);
    s->channels = 2;
    s->sampleRate = 48000;
  }
  audio->SetComment(L"take 3 was the best");
  audio->timeCodeStart = 36000 * kSecond;
  audio->timeCodeFormat = 5;
  ASSERT_EQ(p->mediaList.FindOrCreateByPath(L"C:\\media\\scene.avi", &video), S_OK);
  video->SetTapeName(L"Reel 7");
  video->SetName(L"Opening scene", FALSE);
  if (!video->streamCount) {
    MediaStream* s = video->AddStream(3, 600 * kSecond);
    s->hasVideoFormat = 1;
    s->width = 720;
    s->height = 576;
    s->pixelFormat = 32;
    s->SetFrameRate(25.0);
    s->flags |= MEDIASTREAM_F_USERSET;
    s->videoExtension.fieldWord = 2;
    s->videoExtension.pixelAspect = 1.0925;
    MediaStream* a = video->AddStream(2, 600 * kSecond);
    a->channels = 2;
    a->sampleRate = 44100;
  }
  // Created before the tracks because the event loop below adds members to it.
  QZEVENTGROUP* group = nullptr;
  int groupIndex = -1;
  ASSERT_EQ(Project_CreateEventGroup(p, QZEVENTGROUP_DEFAULT_FLAGS, &group, &groupIndex), S_OK);
  for (int t = 0; t < tracks; ++t) {
    // Even indexes are audio and odd ones video, so a count of 2 is the smallest that covers both
    // kinds.
    const int type = t % 2 ? QZTRACK_VIDEO : QZTRACK_AUDIO;
    QZTRACK* track = nullptr;
    wchar_t name[32];
    wsprintfW(name, L"Track %d", t + 1);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, p, type, -1, name, FALSE)));
    AddEnvelope(&track->envelopes, type == QZTRACK_AUDIO ? kEnvVolume : kEnvMute, 3);
    QZMEDIA* media = type == QZTRACK_AUDIO ? audio : video;
    for (int e = 0; e < eventsPerTrack; ++e) {
      QZEVENT* event = nullptr;
      // Events start two seconds apart and last just over one, so they do not overlap. Each is
      // 1000 units longer than the one before: event 3 starts at 60000000 and lasts 10003000.
      ASSERT_EQ(Track_AddEvent(&event, p, track, e * 2 * kSecond, kSecond + e * 1000), S_OK);
      QZTAKE pattern{};
      pattern.offset = e * kSecond;
      pattern.length = kSecond;
      ASSERT_EQ(Event_AddTake(p, event, media, &pattern, TRUE, TRUE), S_OK);
      // Odd events get a second take of the same media; only the offset in the pattern changes.
      if (e % 2) {
        pattern.offset = 3 * kSecond;
        ASSERT_TRUE(SUCCEEDED(Event_AddTake(p, event, media, &pattern, TRUE, FALSE)));
      }
      event->fade.fadeIn = 1000 * (e + 1);
      event->fade.fadeOut = 2000 * (e + 1);
      event->fade.curves[0] = e % 3;
      // Only the second event of a track gets an envelope, so eventsPerTrack must be at least 2 to
      // cover event envelopes.
      if (e == 1)
        AddEnvelope(&event->envelopes, type == QZTRACK_AUDIO ? kEnvVolume : kEnvMute, 2, event->start, event->length);
      // Takes the first two events of the first two tracks, so with at least two of each the group
      // has four members, across audio and video.
      if (e < 2 && t < 2) EventGroup_AddEvent(p, group, event);
    }
  }
  AddEnvelope(&p->envelopes, kEnvTransition, 4);
  AddMarker(p->markers, 5 * kSecond, 0, L"Intro", L"the first words", 1);
  AddMarker(p->markers, 8 * kSecond, 4 * kSecond, L"Chorus", nullptr, 0);
  AddMarker(p->commandMarkers, 2 * kSecond, 0, L"URL", L"http://example.invalid/", 0, 0x4C525521);
  AddMarker(p->keyframeMarkers, 3 * kSecond, 0, L"", nullptr, 0);
  AddMarker(p->cdTracks, 0, 30 * kSecond, L"Track 1", nullptr, 1, QZMARKER_TAG_CDTRACK);
  if (!p->summary) {
    ASSERT_EQ(QzSummary_Create(&p->summary), S_OK);
  }
  QzSummary_SetItem(p->summary, QzSummaryCode("INAM"), L"Round trip");
  QzSummary_SetItem(p->summary, QzSummaryCode("IART"), L"The team");
  lstrcpyW(p->folderSlots[16], L"D:\\Media\\");
  lstrcpyW(p->folderSlots[21], L"D:\\Prerendered\\");
  lstrcpyW(p->folderSlots[19], L"D:\\Recordings\\");
  lstrcpyW(p->folderSlots[23], L"Clips");
  Project_SetMediaInProjectFolders(p, TRUE);  // its folders beside its file, as a file with the flag opens
  // The camera numbers are sums of powers of two, exact in float and double alike, so
  // ExpectSameProject can compare them with plain equality.
  p->camera.Init(0.5, 1);
  p->camera.lensSeparation = 0.125;
  p->camera.depthAdjust = -0.0625;
  p->camera.x = -0.25, p->camera.y = 0.125, p->camera.z = 2.5;  // where the Camera view moved the eye
}

inline std::vector<std::wstring> MarkerTexts(const tQZLIST* list) {
  std::vector<std::wstring> out;
  // A null list gives no lines, just as an empty one does, so the two compare equal.
  for (int i = 0; list && i < list->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(list, i);
    wchar_t line[256];
    const auto* extra = static_cast<const QZCDTRACKEXTRA*>(m->extra);
    // A null comment prints as "(none)" and so differs from an empty one, while a null name and an
    // empty name look the same. The Intro marker's line begins 50000000/0/1.
    wsprintfW(line, L"%I64d/%I64d/%u/%u/%08X/%s/%s/%s", m->position, m->length, m->number, m->flags, m->tag,
              m->name ? m->name : L"", m->comment ? m->comment : L"(none)", extra ? extra->isrc : L"-");
    out.push_back(line);
  }
  return out;
}

// What a project file keeps of a media record: the path, the id, the stream
// records by type and the record's whole stored block. Lengths and formats are
// the file's and come from its reader, not from the project file.
struct MediaLine {
  std::wstring path;
  int32_t id;
  std::string streamTypes;
  std::vector<uint8_t> block;
  bool operator==(const MediaLine& o) const {
    return path == o.path && id == o.id && streamTypes == o.streamTypes && block == o.block;
  }
};

inline std::vector<MediaLine> MediaLines(const QZPROJECT* p) {
  std::vector<MediaLine> out;
  // The callback captures nothing and gets the output vector through the context pointer, which is
  // why &out is passed and cast back.
  p->mediaList.ForEach(
      [](QZMEDIA* m, void* context) {
        std::string types;
        // One character per stream, in stream order: types 3 and then 2 give "32".
        for (int i = 0; i < m->streamCount; ++i) types += static_cast<char>('0' + m->streams[i].type);
        static_cast<std::vector<MediaLine>*>(context)->push_back(
            {m->path, m->id, types, Record([&](IStream* s) { return Media_Persist(m, s, nullptr, FALSE); })});
      },
      &out);
  return out;
}

// Every part of the two projects through the model's own records.
inline void ExpectSameProject(QZPROJECT* a, QZPROJECT* b) {
  EXPECT_EQ(Difference(Record([&](IStream* s) { return Project_PersistRecord(a, s); }),
                       Record([&](IStream* s) { return Project_PersistRecord(b, s); })),
            "")
      << "project record";
  // Fatal, unlike the EXPECT checks, because the loop indexes both lists by a's count.
  ASSERT_EQ(a->tracks->count, b->tracks->count);
  for (int t = 0; t < a->tracks->count; ++t) {
    const QZTRACK* ta = *QzList_Item<QZTRACK*>(a->tracks, t);
    const QZTRACK* tb = *QzList_Item<QZTRACK*>(b->tracks, t);
    EXPECT_EQ(Difference(Record([&](IStream* s) { return Track_PersistRecord(ta, s, QZTRACK_PLACE_APPEND, TRUE); }),
                         Record([&](IStream* s) { return Track_PersistRecord(tb, s, QZTRACK_PLACE_APPEND, TRUE); })),
              "")
        << "track " << t << " with its events, takes, fades, envelopes and settings";
    EXPECT_EQ(ta->id, tb->id) << "track " << t;
  }
  // Compares only how many project envelopes there are, not their points.
  EXPECT_EQ(EnvelopeList_Count(&a->envelopes), EnvelopeList_Count(&b->envelopes));
  EXPECT_EQ(MarkerTexts(a->markers), MarkerTexts(b->markers));
  EXPECT_EQ(MarkerTexts(a->commandMarkers), MarkerTexts(b->commandMarkers));
  EXPECT_EQ(MarkerTexts(a->keyframeMarkers), MarkerTexts(b->keyframeMarkers));
  EXPECT_EQ(MarkerTexts(a->cdTracks), MarkerTexts(b->cdTracks));
  ASSERT_EQ(Project_CountEventGroups(a), Project_CountEventGroups(b));
  for (int g = 0; g < Project_CountEventGroups(a); ++g) {
    const QZEVENTGROUP* ga = Project_GetEventGroup(a, g);
    const QZEVENTGROUP* gb = Project_GetEventGroup(b, g);
    ASSERT_EQ(ga->members->count, gb->members->count) << "group " << g;
    // Members are stored in the list by value, so the item pointer is used directly; the track
    // list holds pointers and needs the extra dereference above.
    for (int m = 0; m < ga->members->count; ++m)
      EXPECT_EQ(QzList_Item<QZEVENTGROUPMEMBER>(ga->members, m)->identity,
                QzList_Item<QZEVENTGROUPMEMBER>(gb->members, m)->identity);
  }
  EXPECT_EQ(QzSummary_Compare(a->summary, b->summary), 0) << "summary";
  for (int slot = 0; slot < QZPROJECT_FOLDER_SLOTS; ++slot)
    EXPECT_STREQ(a->folderSlots[slot], b->folderSlots[slot]) << "folder slot " << slot;
  EXPECT_EQ(a->mediaInProjectFolders, b->mediaInProjectFolders);
  EXPECT_TRUE(MediaLines(a) == MediaLines(b)) << "media";
  // A missing list counts as -1, so it differs from an empty one.
  EXPECT_EQ(a->videoContexts ? a->videoContexts->count : -1, b->videoContexts ? b->videoContexts->count : -1);
  EXPECT_EQ(a->camera.fieldOfView, b->camera.fieldOfView);
  EXPECT_EQ(a->camera.lensSeparation, b->camera.lensSeparation);
  EXPECT_EQ(a->camera.depthAdjust, b->camera.depthAdjust);
  EXPECT_EQ(a->camera.x, b->camera.x);
  EXPECT_EQ(a->camera.y, b->camera.y);
  EXPECT_EQ(a->camera.z, b->camera.z);
}

}  // namespace projectfixture
