/*
 * Checks marker records by fields and by bytes: they are written with Marker_PersistToStream and
 * read back with Marker_CreateFromStream, and some tests cut, patch or randomly change the bytes
 * in between. StreamHolder carries the bytes and MarkerList owns both source and loaded markers,
 * so a typical test goes from one list through a stream into a second list and compares the two.
 * The later tests send markers and folder summaries through Model_PersistObject and
 * Model_LoadObject, which need the services that the fixture registers first and removes
 * afterwards. The last test runs without those services and expects a marker to be refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "framework/streampeek.h"
#include "kernel/vocabulary/results.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/storage/persistbykind.h"
#include "persistence/markerpersist.h"
#include "persistence/markerstreamsmodelservice.h"
#include "persistence/projectfolders.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/tests/mutation.h"

namespace {

// Holds the one reference to an in-memory stream. TRUE ties the memory block to the stream, so the
// final Release frees both. Use it as a local and do not copy it, since each copy would release
// the same reference.
struct StreamHolder {
  IStream* stream = nullptr;
  StreamHolder() { CreateStreamOnHGlobal(nullptr, TRUE, &stream); }
  ~StreamHolder() { stream->Release(); }
  void Rewind() { Stream_SeekTo(stream, 0); }
  // Takes the current position as the length, so call it right after writing and before any
  // rewind. Its own read leaves the position at the end again, so a second call gives the same
  // bytes.
  std::vector<uint8_t> Bytes() {
    const int64_t end = Stream_Tell(stream);
    std::vector<uint8_t> bytes(static_cast<size_t>(end));
    Rewind();
    ULONG got = 0;
    if (end) stream->Read(bytes.data(), static_cast<ULONG>(end), &got);
    return bytes;
  }
  // The size goes to zero first, otherwise a shorter record would keep the tail of a longer one
  // behind it. The position ends at 0, ready to read, and an empty vector clears the stream for
  // new writing.
  void SetBytes(const std::vector<uint8_t>& bytes) {
    ULARGE_INTEGER zero{};
    stream->SetSize(zero);
    Rewind();
    if (!bytes.empty()) stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
    Rewind();
  }
};

// The list's items are pointers, so the destructor deletes the markers first and the list after
// them. This also covers markers that Marker_CreateFromStream put into the list.
class MarkerList {
 public:
  MarkerList() { QzList_CreateEx(&list, sizeof(_qzmarker*), 4, 4, QZLIST_F_ZEROED); }
  ~MarkerList() {
    _qzmarker::MarkerListDeleteAll(list);
    QzList_Destroy(list);
  }
  _qzmarker* Add(const wchar_t* name, const wchar_t* comment, uint32_t number = 0, uint32_t tag = 0) {
    _qzmarker* m = nullptr;
    // The value 1000 + count differs for each marker added: 1000 for the first, 1001 for the
    // second. A load that mixed up two markers would therefore show.
    Marker_Create(&m, 1000 + list->count, 50, 0x3, name, comment);
    m->number = number;
    m->tag = tag;
    QzList_InsertList(list, list->count, &m, 1);
    return m;
  }
  _qzmarker* At(int i) const { return *QzList_Item<_qzmarker*>(list, i); }
  tQZLIST* list = nullptr;
};

// Building a std::wstring from a null pointer is undefined, so null becomes empty text. Null and
// empty look the same after this, and callers that care must compare the pointers as well.
std::wstring Text(const wchar_t* t) { return t ? t : L""; }

// A null name and an empty name count as equal here, because a marker added without a name comes
// back with an empty one. For comments the difference matters, so their null state is compared
// separately from their text.
void ExpectSameMarker(const _qzmarker* a, const _qzmarker* b) {
  EXPECT_EQ(a->position, b->position);
  EXPECT_EQ(a->length, b->length);
  EXPECT_EQ(a->number, b->number);
  EXPECT_EQ(a->flags, b->flags);
  EXPECT_EQ(a->tag, b->tag);
  EXPECT_EQ(Text(a->name), Text(b->name));
  EXPECT_EQ(a->comment == nullptr, b->comment == nullptr);
  EXPECT_EQ(Text(a->comment), Text(b->comment));
  EXPECT_EQ(a->extra == nullptr, b->extra == nullptr);
  // The whole structure is compared, including characters after the ISRC text. That works because
  // GiveExtra starts from zeroed memory.
  if (a->extra && b->extra) {
    EXPECT_EQ(std::memcmp(a->extra, b->extra, sizeof(QZCDTRACKEXTRA)), 0);
  }
}

// Attaches a zeroed extra block to a marker and sets extraSize to match. The marker keeps the
// block, and no caller here frees it. wcsncpy fills a shorter code up with zeros but adds no
// terminator when the code uses the full count.
QZCDTRACKEXTRA* GiveExtra(_qzmarker* m, const wchar_t* isrc, uint32_t flags) {
  auto* extra = static_cast<QZCDTRACKEXTRA*>(std::calloc(1, sizeof(QZCDTRACKEXTRA)));
  extra->flags = flags;
  wcsncpy(extra->isrc, isrc, QZMARKER_ISRC_CHARS);
  m->extra = extra;
  m->extraSize = sizeof(*extra);
  return extra;
}

// All six records are written back to back and read in the same order. Each read must consume
// exactly its own record, or the next one would start at a wrong byte and fail.
TEST(MarkerPersist, EveryFormRoundTripsFieldByField) {
  MarkerList source;
  source.Add(L"Verse", L"first verse", 7);
  source.Add(nullptr, nullptr);             // empty name, no comment
  source.Add(L"", L"");                     // empty comment is kept as such
  source.Add(L"Tagged", nullptr, 0, 0x6B72616D);  // a tag other than "cdng"
  GiveExtra(source.Add(L"Track 1", nullptr, 1, QZMARKER_TAG_CDTRACK), L"USABC1234567", 0);
  GiveExtra(source.Add(L"Track 2", L"no code", 2, QZMARKER_TAG_CDTRACK), L"", QZCDTRACK_F_NO_ISRC);
  StreamHolder s;
  for (int i = 0; i < source.list->count; ++i) ASSERT_EQ(Marker_PersistToStream(source.At(i), s.stream, 0), S_OK);
  // Must come before the rewind, because Bytes measures up to the current position.
  const std::vector<uint8_t> bytes = s.Bytes();
  s.Rewind();
  MarkerList loaded;
  // Index -1 appends a new marker, and the final FALSE keeps the stored number instead of
  // assigning one.
  for (int i = 0; i < source.list->count; ++i)
    ASSERT_EQ(Marker_CreateFromStream(s.stream, 0, loaded.list, -1, FALSE), S_OK) << i;
  ASSERT_EQ(loaded.list->count, source.list->count);
  for (int i = 0; i < source.list->count; ++i) {
    SCOPED_TRACE(i);
    ExpectSameMarker(source.At(i), loaded.At(i));
  }
  // Stored sizes: the untagged header, an empty name of 2 bytes, an empty comment of 2.
  uint32_t word = 0;
  std::memcpy(&word, bytes.data(), 4);
  EXPECT_EQ(word, kMarkerHeaderSize);
  // Writing the loaded markers gives the same bytes.
  StreamHolder again;
  for (int i = 0; i < loaded.list->count; ++i) ASSERT_EQ(Marker_PersistToStream(loaded.At(i), again.stream, 0), S_OK);
  EXPECT_EQ(again.Bytes(), bytes);
}

TEST(MarkerPersist, ReplacingAndNumbering) {
  MarkerList list;
  _qzmarker* cd = list.Add(L"CD", L"old", 5, QZMARKER_TAG_CDTRACK);
  GiveExtra(cd, L"ISRC", 0);
  // A marker on the stack with a literal as its name. It is only written to the stream and never
  // put into a MarkerList, whose destructor would try to delete it.
  _qzmarker plain{};
  plain.position = 99;
  plain.name = const_cast<wchar_t*>(L"Plain");
  StreamHolder s;
  ASSERT_EQ(Marker_PersistToStream(&plain, s.stream, 0), S_OK);
  s.Rewind();
  // A 40-byte record over a CD marker: untagged, no extra data, same item.
  ASSERT_EQ(Marker_CreateFromStream(s.stream, 0, list.list, 0, FALSE), S_OK);
  ASSERT_EQ(list.list->count, 1);
  // The pointer is the same as before: replacing refills the existing marker, so pointers held
  // elsewhere stay valid.
  EXPECT_EQ(list.At(0), cd);
  EXPECT_EQ(cd->tag, 0u);
  EXPECT_EQ(cd->extra, nullptr);
  EXPECT_EQ(cd->comment, nullptr);
  EXPECT_EQ(cd->position, 99);

  // Assigning numbers: the smallest free one; none when 1..99 are taken.
  MarkerList numbered;
  // Leaves 42 as the single gap among 1 to 99. The stored record has number 0, so the 42 found
  // after the first load was assigned by it, and the second load finds nothing free and leaves 0.
  for (uint32_t n = 1; n <= 99; ++n)
    if (n != 42) numbered.Add(L"m", nullptr, n);
  s.Rewind();
  ASSERT_EQ(Marker_CreateFromStream(s.stream, 0, numbered.list, -1, TRUE), S_OK);
  EXPECT_EQ(numbered.At(numbered.list->count - 1)->number, 42u);
  s.Rewind();
  ASSERT_EQ(Marker_CreateFromStream(s.stream, 0, numbered.list, -1, TRUE), S_OK);
  EXPECT_EQ(numbered.At(numbered.list->count - 1)->number, 0u);
  EXPECT_EQ(MarkerList_FindFreeNumber(numbered.list), 0u);
  EXPECT_EQ(MarkerList_FindFreeNumber(nullptr), 1u);
}

TEST(MarkerPersist, BadRecordsGiveTheirCodesAndLeaveTheListAsItWas) {
  MarkerList source;
  source.Add(L"Name", L"Comment", 3);
  StreamHolder s;
  ASSERT_EQ(Marker_PersistToStream(source.At(0), s.stream, 0), S_OK);
  const std::vector<uint8_t> good = s.Bytes();
  struct Case {
    const char* what;
    size_t cut;        // keep this many bytes (0: all)
    size_t at;         // patch this offset ...
    uint32_t value;    // ... with this word (when at != SIZE_MAX)
    HRESULT expected;
  };
  // The good record has a 40-byte header with the name's byte count at offset 32 and the comment's
  // at 36. "Name" with its terminator takes 10 bytes from offset 40, so a cut at 44 leaves 4 of
  // them.
  const Case cases[] = {
      {"header size 44", 0, 0, 44, QZ_E_UNKNOWNSIZE},
      {"empty stream", 1, SIZE_MAX, 0, QZ_E_UNKNOWNSIZE},
      {"short header", 30, SIZE_MAX, 0, QZ_E_SHORTRECORD},
      {"name cut", 44, SIZE_MAX, 0, QZ_E_SHORTRECORD},
      {"comment cut", good.size() - 1, SIZE_MAX, 0, QZ_E_SHORTRECORD},
      {"odd name size", 0, 32, 7, QZ_E_MALFORMED},
      {"huge comment", 0, 36, 0xFFFFFFF0u, QZ_E_MALFORMED},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    // A cut of 0 already means keep everything, so 1 stands for the empty stream.
    if (c.cut) bytes.resize(c.cut == 1 ? 0 : c.cut);
    if (c.at != SIZE_MAX) std::memcpy(bytes.data() + c.at, &c.value, 4);
    s.SetBytes(bytes);
    MarkerList list;
    EXPECT_EQ(Marker_CreateFromStream(s.stream, 0, list.list, -1, FALSE), c.expected) << c.what;
    EXPECT_EQ(list.list->count, 0) << c.what;
    // With an unknown size the position stays at the start of the record, so a caller can still
    // look at the same bytes.
    if (c.expected == QZ_E_UNKNOWNSIZE) {
      EXPECT_EQ(Stream_Tell(s.stream), 0) << c.what << ": nothing consumed";
    }
  }
  // A name of no bytes (no terminator either) reads as an empty name, and
  // is written back with its terminator.
  MarkerList unnamed;
  unnamed.Add(L"", nullptr, 5);
  s.SetBytes({});
  ASSERT_EQ(Marker_PersistToStream(unnamed.At(0), s.stream, 0), S_OK);
  std::vector<uint8_t> bare = s.Bytes();
  ASSERT_EQ(bare.size(), size_t{kMarkerHeaderSize} + 2);
  const uint32_t noBytes = 0;
  std::memcpy(bare.data() + 32, &noBytes, 4);
  // The byte count was patched to 0 above, and now the terminator's two bytes go too, which leaves
  // a bare header.
  bare.resize(kMarkerHeaderSize);
  s.SetBytes(bare);
  MarkerList read;
  ASSERT_EQ(Marker_CreateFromStream(s.stream, 0, read.list, -1, FALSE), S_OK);
  ASSERT_EQ(read.list->count, 1);
  ASSERT_NE(read.At(0)->name, nullptr);
  EXPECT_STREQ(read.At(0)->name, L"");
  EXPECT_EQ(read.At(0)->number, 5u);
  s.SetBytes({});
  ASSERT_EQ(Marker_PersistToStream(read.At(0), s.stream, 0), S_OK);
  EXPECT_EQ(s.Bytes().size(), size_t{kMarkerHeaderSize} + 2);
  // A null item at the index.
  MarkerList holes;
  _qzmarker* none = nullptr;
  QzList_InsertList(holes.list, 0, &none, 1);
  s.SetBytes(good);
  EXPECT_EQ(Marker_CreateFromStream(s.stream, 0, holes.list, 0, FALSE), E_FAIL);
  // Takes the null item out before the MarkerList destructor walks the list to delete its markers.
  QzList_DeleteList(holes.list, 0, 1, 0);
}

// Runs 8 seeds of 200 rounds, 1600 records in all. The seed and round in each message are enough
// to produce the same record again.
TEST(MarkerPersist, MutatedRecordsNeverCrash) {
  MarkerList source;
  GiveExtra(source.Add(L"Track", L"Comment text", 4, QZMARKER_TAG_CDTRACK), L"ABCDEFGHIJKL", 0);
  StreamHolder s;
  ASSERT_EQ(Marker_PersistToStream(source.At(0), s.stream, 0), S_OK);
  const std::vector<uint8_t> good = s.Bytes();
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    std::mt19937 rng(seed);
    for (int round = 0; round < 200; ++round) {
      std::vector<uint8_t> bytes = good;
      const int flips = 1 + static_cast<int>(rng() % 4);
      for (int f = 0; f < flips; ++f) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
      // Every other round also the shared mutations: size words and cut runs.
      if (round % 2) bytes = test_mutation::Mutate(bytes, seed * 1000 + static_cast<unsigned>(round));
      s.SetBytes(bytes);
      MarkerList list;
      HRESULT hr = Marker_CreateFromStream(s.stream, 0, list.list, -1, FALSE);
      if (FAILED(hr)) {
        EXPECT_EQ(list.list->count, 0) << "seed " << seed << " round " << round;
        continue;
      }
      // What reads writes a record that reads and writes again to the same bytes.
      ASSERT_EQ(list.list->count, 1) << "seed " << seed << " round " << round;
      StreamHolder first;
      ASSERT_EQ(Marker_PersistToStream(list.At(0), first.stream, 0), S_OK) << "seed " << seed << " round " << round;
      // Stability is measured from the first rewrite, not from the changed input. Input may be
      // readable without being in the form the writer uses, such as a name without its terminator.
      const std::vector<uint8_t> once = first.Bytes();
      first.SetBytes(once);
      MarkerList again;
      ASSERT_EQ(Marker_CreateFromStream(first.stream, 0, again.list, -1, FALSE), S_OK) << "seed " << seed << " round " << round;
      StreamHolder second;
      ASSERT_EQ(Marker_PersistToStream(again.At(0), second.stream, 0), S_OK);
      EXPECT_TRUE(second.Bytes() == once) << "seed " << seed << " round " << round << ": the second write differs";
      // Stops at the first difference, so one fault does not fill the log with hundreds of
      // messages.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

class MarkerServicesTest : public ::testing::Test {
 protected:
  // The services are registered before the project exists and TearDown destroys the project before
  // removing them, so they are present for its whole life. Removing them also keeps
  // MarkerServicesAbsent valid in whatever order the tests run.
  void SetUp() override {
    ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
    ModelServices_SetFolderSummary(FolderSummary_ModelService());
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
  }
  void TearDown() override {
    Project_Destroy(project, TRUE, TRUE);
    ModelServices_SetFolderSummary(nullptr);
    ModelServices_SetMarkerStreams(nullptr);
  }
  QZPROJECT* project = nullptr;
};

TEST_F(MarkerServicesTest, MarkersAndFolderSummaryByKind) {
  MarkerList source;
  source.Add(L"By kind", L"undo", 9);
  StreamHolder s;
  DWORD bytes = 0;
  ASSERT_EQ(Model_PersistObject(source.At(0), kModelMarker, nullptr, s.stream, TRUE, &bytes), S_OK);
  EXPECT_GT(bytes, kMarkerHeaderSize);
  s.Rewind();
  DWORD read = 0;
  EXPECT_EQ(Model_LoadObject(kModelMarker, project, nullptr, 0, s.stream, TRUE, &read), E_INVALIDARG);
  // There is no rewind after the refused call above, so that call must have left the stream at the
  // record's start.
  ASSERT_EQ(Model_LoadObject(kModelMarker, project, project->markers, 0, s.stream, TRUE, &read), S_OK);
  EXPECT_EQ(read, bytes);
  ASSERT_EQ(project->markers->count, 1);
  ExpectSameMarker(source.At(0), *QzList_Item<_qzmarker*>(project->markers, 0));

  wcscpy(project->folderSlots[16], L"D:\\Media\\");
  wcscpy(project->folderSlots[4], L"image.iso");
  wcscpy(project->folderSlots[23], L"Clips");
  project->mediaInProjectFolders = 1;
  StreamHolder f;
  ASSERT_EQ(Model_PersistObject(project, kModelFolderSummary, nullptr, f.stream, TRUE, &bytes), S_OK);
  QZPROJECT* other = Project_Create(TRUE, 0);
  ASSERT_NE(other, nullptr);
  // A slot that is empty in the stored project must overwrite this text, not leave it standing.
  wcscpy(other->folderSlots[19], L"stale");
  f.Rewind();
  ASSERT_EQ(Model_LoadObject(kModelFolderSummary, other, nullptr, 0, f.stream, TRUE, &read), S_OK);
  EXPECT_EQ(read, bytes);
  for (int slot = 0; slot < QZPROJECT_FOLDER_SLOTS; ++slot)
    EXPECT_STREQ(other->folderSlots[slot], project->folderSlots[slot]) << "slot " << slot;
  EXPECT_EQ(other->mediaInProjectFolders, 1);
  // A project that keeps its media beside its file takes its folders from there.
  EXPECT_EQ(other->folderTable, &FolderTable_ProjectFolders);
  // And one that does not, from the preferences again.
  project->mediaInProjectFolders = 0;
  StreamHolder unmanaged;
  ASSERT_EQ(Model_PersistObject(project, kModelFolderSummary, nullptr, unmanaged.stream, TRUE, &bytes), S_OK);
  unmanaged.Rewind();
  ASSERT_EQ(Model_LoadObject(kModelFolderSummary, other, nullptr, 0, unmanaged.stream, TRUE, &read), S_OK);
  EXPECT_EQ(other->mediaInProjectFolders, 0);
  EXPECT_EQ(other->folderTable, &FolderTable_Preferences);
  Project_Destroy(other, TRUE, TRUE);
}

// Uses plain TEST instead of the fixture, so no marker service is registered when the call is
// made.
TEST(MarkerServicesAbsent, KindsTenAndSeventySevenAreNotBuiltWithoutTheLayer) {
  MarkerList source;
  source.Add(L"x", nullptr);
  StreamHolder s;
  EXPECT_EQ(Model_PersistObject(source.At(0), kModelMarker, nullptr, s.stream, TRUE, nullptr), E_NOTIMPL);
}

}  // namespace
