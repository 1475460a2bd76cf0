/*
 * Checks the keyed metadata items of a media record and the display names made from its path,
 * flags and user name. Items enter a container from memory or a stream, are written out, rewound
 * and loaded into a second container; then hand-built headers probe what a load refuses. The name
 * table runs on bare records, each made and destroyed in its own round. The sub-clip numbering
 * test goes through the program-wide list instead, because the next number depends on the records
 * listed there, and it releases what it added since that list outlives the test.
 */
#include <gtest/gtest.h>

#include <objbase.h>

#include <cstring>
#include <string>

#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/medianames.h"
#include "media/metadataitems.h"

namespace {

const GUID kKey = {0xabcdef01, 0x2345, 0x6789, {1, 1, 2, 3, 5, 8, 13, 21}};

// The stream owns its memory (the TRUE), so the caller's one Release frees both. With zero bytes
// the write is skipped, which is why data may be null then.
IStream* StreamOf(const void* data, ULONG bytes) {
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  if (bytes) stream->Write(data, bytes, nullptr);
  LARGE_INTEGER zero{};
  // Writing leaves the position behind the last byte; without this seek a reader would find
  // nothing.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return stream;
}

TEST(MetadataItems, SetGetRemoveAndStreamedItems) {
  GenericMetadataContainer items;
  EXPECT_EQ(items.SetItem(kKey, 0, nullptr, nullptr), S_FALSE);  // nothing to remove
  // Without data or a stream, only size 0 has a meaning: it asks for removal. Any size that needs
  // a source is refused.
  EXPECT_EQ(items.SetItem(kKey, 4, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(items.SetItem(kKey, 4, "abcd", nullptr), S_OK);
  EXPECT_EQ(items.SetItem(kKey, 2, "xy", nullptr), S_OK);  // one item per key
  EXPECT_EQ(items.count, 1);
  char buffer[4] = {};
  uint32_t size = 0;
  // One byte cannot take "xy", yet the needed size of 2 comes back, so a caller can ask again with
  // a large enough buffer.
  EXPECT_EQ(items.GetItem(kKey, buffer, 1, &size), QZ_E_BUFFERTOOSMALL);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(items.GetItem(kKey, buffer, 4, &size), S_OK);
  EXPECT_EQ(std::memcmp(buffer, "xy", 2), 0);
  EXPECT_EQ(items.GetItem(GUID{}, buffer, 4, &size), QZ_E_MEDIANOTFOUND);
  // The call that gave S_FALSE on the empty container gives S_OK here, because this time an item
  // goes.
  EXPECT_EQ(items.SetItem(kKey, 0, nullptr, nullptr), S_OK);
  EXPECT_EQ(items.count, 0);

  IStream* three = StreamOf("abc", 3);
  EXPECT_EQ(items.SetItem(kKey, 5, nullptr, three), QZ_E_SHORTREAD);  // fewer bytes arrive
  // The stream held 3 of the 5 bytes asked for; the failed call must leave no partial item behind.
  EXPECT_EQ(items.count, 0);
  three->Release();

  // Written items load back; bad headers are refused.
  items.SetItem(kKey, 3, "abc", nullptr);
  IStream* out = StreamOf(nullptr, 0);
  EXPECT_EQ(items.WriteItems(out, 0), S_OK);
  LARGE_INTEGER zero{};
  // Back to the start, or the load below would begin behind the item just written.
  out->Seek(zero, STREAM_SEEK_SET, nullptr);
  GenericMetadataContainer loaded;
  // Loading goes into a fresh container, so the data found there can only have come from the
  // stream.
  EXPECT_EQ(loaded.LoadItems(out, 1), S_OK);
  EXPECT_EQ(loaded.GetItem(kKey, buffer, 4, &size), S_OK);
  EXPECT_EQ(size, 3u);
  out->Release();
  struct Case {
    uint32_t headerSize, version, dataSize;
    HRESULT result;
  };
  // One field is spoilt per row. A data size of 4 passes the header check and fails when only 3
  // bytes follow, while 0xFFFFFFF0 must already fail as a header, not as a short read.
  const Case cases[] = {{28, 100, 3, S_OK},
                        {27, 100, 3, QZ_E_BADITEMHEADER},
                        {28, 101, 3, QZ_E_BADITEMHEADER},
                        {28, 100, 4, QZ_E_SHORTREAD},
                        {28, 100, 0xFFFFFFF0u, QZ_E_BADITEMHEADER}};
  for (const Case& c : cases) {
    // 28 bytes of header (4 + 4 + 16 for the key + 4) and the 3 bytes of "abc".
    uint8_t bytes[31] = {};
    GenericMetadataItemHeader header{c.headerSize, c.version, kKey, c.dataSize};
    std::memcpy(bytes, &header, 28);
    std::memcpy(bytes + 28, "abc", 3);
    IStream* stream = StreamOf(bytes, sizeof(bytes));
    GenericMetadataContainer target;
    EXPECT_EQ(target.LoadItems(stream, 1), c.result) << c.headerSize << " " << c.version << " " << c.dataSize;
    stream->Release();
  }
  IStream* empty = StreamOf(nullptr, 0);
  EXPECT_EQ(loaded.LoadItems(empty, 1), QZ_E_SHORTREAD);
  empty->Release();
}

TEST(MediaNames, NameTypesOfFilesAndPseudoMedia) {
  struct Case {
    const char* what;
    const wchar_t* path;
    uint32_t flags;
    const wchar_t* userName;
    int type;
    const wchar_t* expected;
  };
  // Type 5 gives the name with its extension and type 6 without. In the image sequence rows
  // (1)[240] turns f0001 into the end name f0240. In the sub-clip rows the number in round
  // brackets becomes "subclip 3", and [100][5][1] is joined to the source path as "-100-5-1" for
  // type 3. Where several sources are separated by a bar, type 2 gives the first.
  const Case cases[] = {
      {"file path", L"C:\\clips\\a.avi", 0, nullptr, 0, L"C:\\clips\\a.avi"},
      {"file full", L"C:\\clips\\a.avi", 0, nullptr, 4, L"C:\\clips\\a.avi"},
      {"file short", L"C:\\clips\\a.avi", 0, nullptr, 5, L"a.avi"},
      {"file without extension", L"C:\\clips\\a.avi", 0, nullptr, 6, L"a"},
      {"file user name ignored", L"C:\\clips\\a.avi", 0, L"mine", 5, L"a.avi"},
      {"type past the table", L"C:\\clips\\a.avi", 0, nullptr, 7, L""},
      {"generated", L"META:\\Video Generator\\{G} (4)", QZMEDIA_F_GENERATED, nullptr, 5, L"{G} 4"},
      {"generated user name", L"META:\\Video Generator\\{G} (4)", QZMEDIA_F_GENERATED, L"Title", 6, L"Title"},
      {"generated source empty", L"META:\\Video Generator\\{G} (4)", QZMEDIA_F_GENERATED, nullptr, 1, L""},
      {"image sequence first and last", L"META:\\Image Sequence\\{C:\\img\\f0001.png} (1)[240][0]",
       QZMEDIA_F_WHOLE | QZMEDIA_F_IMAGESEQUENCE, nullptr, 5, L"f0001.png - f0240.png"},
      {"image sequence without extension", L"META:\\Image Sequence\\{C:\\img\\f0001.png} (1)[240][0]",
       QZMEDIA_F_WHOLE | QZMEDIA_F_IMAGESEQUENCE, nullptr, 6, L"f0001 - f0240"},
      {"image sequence source", L"META:\\Image Sequence\\{C:\\img\\f0001.png} (1)[240][0]",
       QZMEDIA_F_WHOLE | QZMEDIA_F_IMAGESEQUENCE, nullptr, 2, L"C:\\img\\f0001.png"},
      {"offline pseudo path counts", L"META:\\Image Sequence\\{C:\\img\\x.png} (1)[1][0]", QZMEDIA_F_OFFLINE, nullptr,
       5, L"x.png"},
      {"sub-clip", L"META:\\SubClip\\{C:\\clips\\a.avi} (3)[0][50000000][0][0:0:0:0:0:0:0]", QZMEDIA_F_SUBCLIP,
       nullptr, 5, L"a.avi - subclip 3"},
      {"sub-clip reversed", L"META:\\SubClip\\{C:\\clips\\a.avi} (3)[0][5][1][0:0:0:0:0:0:0]", QZMEDIA_F_SUBCLIP,
       nullptr, 6, L"a - subclip 3 (reversed)"},
      {"sub-clip source", L"META:\\SubClip\\{C:\\a.avi|C:\\b.avi} (3)[0|9][5][0][0]", QZMEDIA_F_SUBCLIP, nullptr, 2,
       L"C:\\a.avi"},
      {"sub-clip side-file base", L"META:\\SubClip\\{C:\\a.avi} (3)[100][5][1][0]", QZMEDIA_F_SUBCLIP, nullptr, 3,
       L"C:\\a.avi-100-5-1"},
      {"sub-clip user name", L"META:\\SubClip\\{C:\\a.avi} (3)[100][5][1][0]", QZMEDIA_F_SUBCLIP, L"Best", 4,
       L"Best"},
  };
  for (const Case& c : cases) {
    QZMEDIA* media = Media_Create(c.path);
    // Assigned, not or-ed: the row alone decides the flags. The offline image sequence row has no
    // sequence flag, so its name shows that the path itself is recognised.
    media->flags = c.flags;
    if (c.userName) {
      // The record gets its own heap copy, which the test never frees itself. The buffer takes 63
      // characters and the terminator.
      wchar_t* copy = static_cast<wchar_t*>(calloc(64, sizeof(wchar_t)));
      lstrcpyW(copy, c.userName);
      media->name = copy;
    }
    wchar_t text[600];
    media->GetName(text, 600, c.type);
    EXPECT_STREQ(text, c.expected) << c.what;
    Media_Destroy(media);
  }
}

TEST(MediaNames, UserNamesAndTextsAreBounded) {
  QZMEDIA* file = Media_Create(L"C:\\a.avi");
  EXPECT_EQ(file->SetUserName(L"x", TRUE), E_UNEXPECTED);  // only pseudo media take one
  EXPECT_EQ(file->SetUserName(L"x", FALSE), S_OK);
  // 400 characters exceed both limits checked below, so each text must come back cut to exactly
  // its own limit.
  std::wstring longText(400, L'c');
  file->SetComment(longText.c_str());
  EXPECT_EQ(lstrlenW(file->comment), kMediaTextChars);
  file->SetTapeName(longText.c_str());
  EXPECT_EQ(lstrlenW(file->tapeName), kMediaLongTextChars);
  file->SetComment(nullptr);
  EXPECT_EQ(file->comment, nullptr);
  file->SetLastError(E_FAIL, L"twelve chars");
  wchar_t small[8];
  HRESULT code = S_OK;
  // The message needs 13 characters with its terminator and 8 are offered. The text is refused,
  // but the code is still handed out.
  EXPECT_EQ(file->GetLastError(&code, small, 8), E_INVALIDARG);
  EXPECT_EQ(code, E_FAIL);
  wchar_t big[32];
  EXPECT_EQ(file->GetLastError(&code, big, 32), S_OK);
  EXPECT_STREQ(big, L"twelve chars");
  Media_Destroy(file);
}

TEST(MediaNames, DefaultSubClipNamesTakeTheNextNumber) {
  MediaList* global = MediaList_GetGlobal();
  QZMEDIA* source = nullptr;
  ASSERT_EQ(global->FindOrCreateByPath(L"C:\\names\\take.avi", &source), S_OK);
  QZMEDIA* one = nullptr;
  QZMEDIA* two = nullptr;
  ASSERT_EQ(global->FindOrCreateByPath(L"META:\\SubClip\\{C:\\names\\take.avi} (1)[0][5][0][0]", &one), S_OK);
  // The same source in other letter case: number 2 counts as taken only if the paths are compared
  // without regard to case.
  ASSERT_EQ(global->FindOrCreateByPath(L"META:\\SubClip\\{c:\\NAMES\\take.avi} (2)[0][5][0][0]", &two), S_OK);
  wchar_t name[100];
  // Numbers 1 and 2 are in use for this source, so the next is 3. Asking again gives 3 once more,
  // as a name alone reserves nothing.
  EXPECT_EQ(SubClip_DefaultName(name, 100, source, FALSE, FALSE), S_OK);
  EXPECT_STREQ(name, L"take.avi - subclip 3");
  EXPECT_EQ(SubClip_DefaultName(name, 100, source, TRUE, TRUE), S_OK);
  EXPECT_STREQ(name, L"take.avi - subclip 3 (stabilized) (reversed)");
  // A source that is itself a sub-clip gets no default name. The flag is set here so that the
  // refusal rests on it.
  one->flags |= QZMEDIA_F_SUBCLIP;
  EXPECT_EQ(SubClip_DefaultName(name, 100, one, FALSE, FALSE), E_UNEXPECTED);
  // "take.avi - subclip 3" needs 20 characters and a terminator; 10 must give an error, not a
  // shortened name passed off as success.
  EXPECT_EQ(SubClip_DefaultName(name, 10, source, FALSE, FALSE), STRSAFE_E_INSUFFICIENT_BUFFER);
  for (QZMEDIA* m : {one, two, source}) global->ReleaseEntry(m);
}

}  // namespace
