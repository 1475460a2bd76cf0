// The linked-project record in its side file: round trips with the writer,
// and damaged files refused with their result and an empty record.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "kernel/fileio/qzprojectlinkriff.h"
#include "kernel/fileio/qzriff64.h"
#include "kernel/vocabulary/results.h"
#include "kernel/tests/scratchfile.h"

namespace {

const GUID kQzProjectLinkRiffRenderer = {0x1234ABCD, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// Sets the version and the items except the app template data, which the "binary blocks only" case
// covers. ASSERT_ leaves only this function when it fails, and it needs a void return type to do
// so; the calling test would go on.
void FillFull(CQzLinkProjectInfo* info) {
  ASSERT_EQ(info->SetVersion(7), S_OK);
  ASSERT_EQ(info->SetProjectPath(L"C:\\Songs\\m\u00e9lange.tav"), S_OK);
  ASSERT_EQ(info->SetCommandLine(L"/openproj \"%s\" /timeselect 0;10000000"), S_OK);
  ASSERT_EQ(info->SetRendererGuid(kQzProjectLinkRiffRenderer), S_OK);
  ASSERT_EQ(info->SetTemplateName(L"HD 1080-25p"), S_OK);
  const uint8_t odd[] = {1, 0, 0, 2, 3};  // five bytes: padding follows
  ASSERT_EQ(info->SetTemplateData(odd, sizeof(odd)), S_OK);
  // The size is above 65535, so it does not fit in 16 bits. The pattern begins 7, 38, 69 and
  // repeats after 256 bytes, so lost or shifted data shows up.
  std::vector<uint8_t> project(70000);
  for (size_t i = 0; i < project.size(); ++i) project[i] = static_cast<uint8_t>(i * 31 + 7);
  ASSERT_EQ(info->SetProjectData(project.data(), static_cast<uint32_t>(project.size())), S_OK);
  ASSERT_EQ(info->SetCreatorAppInfo(L"Tavro"), S_OK);
  ASSERT_EQ(info->SetCreatorAppWindowClassName(L"Tavro.Class.Frame"), S_OK);
}

// Every item and the version, byte for byte.
void ExpectSame(CQzLinkProjectInfo& a, CQzLinkProjectInfo& b) {
  EXPECT_EQ(a.GetVersion(), b.GetVersion());
  for (int item = 0; item < PROJECTLINK_ITEM_COUNT; ++item) {
    SCOPED_TRACE(item);
    const void *da = nullptr, *db = nullptr;
    uint32_t sa = 0, sb = 0;
    // The results are compared as well as the sizes, so both records must agree on whether the
    // item is there.
    EXPECT_EQ(ProjectLink_ItemBytes(&a, item, &da, &sa), ProjectLink_ItemBytes(&b, item, &db, &sb));
    ASSERT_EQ(sa, sb);
    // An item without data may have no pointer to compare, so memcmp is skipped for size 0.
    if (sa) {
      EXPECT_EQ(std::memcmp(da, db, sa), 0);
    }
  }
}

// True when each item answers S_FALSE, the result for an item without data, and the version is 0.
// An error result counts as not empty. The version needs its own check because it is not one of
// the numbered items.
bool IsEmpty(CQzLinkProjectInfo& info) {
  for (int item = 0; item < PROJECTLINK_ITEM_COUNT; ++item) {
    const void* data = nullptr;
    uint32_t size = 0;
    if (ProjectLink_ItemBytes(&info, item, &data, &size) != S_FALSE) return false;
  }
  return info.GetVersion() == 0;
}

TEST(ProjectLinkRiffTest, RecordsRoundTripThroughTheSideFile) {
  struct Case {
    const char* name;
    // Lambdas without captures convert to this plain pointer, so they can stand in the table
    // beside FillFull.
    void (*fill)(CQzLinkProjectInfo*);
  } cases[] = {
      {"every item", FillFull},
      {"a path only", [](CQzLinkProjectInfo* i) { ASSERT_EQ(i->SetProjectPath(L"D:\\a.tav"), S_OK); }},
      {"binary blocks only",
       [](CQzLinkProjectInfo* i) {
         // A block of nothing but zeros still has a size of 8 and must come back as present, not
         // as empty.
         const uint8_t zeros[8] = {};
         ASSERT_EQ(i->SetAppTemplateData(zeros, sizeof(zeros)), S_OK);
         ASSERT_EQ(i->SetRendererGuid(kQzProjectLinkRiffRenderer), S_OK);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFile file;
    file.SetBytes(std::vector<uint8_t>(5000, 0xEE));  // a longer old file is cut
    CQzLinkProjectInfo written;
    c.fill(&written);
    ASSERT_EQ(ProjectLinkRiff_SaveInfo(file.handle(), &written), S_OK);
    const std::vector<uint8_t> bytes = file.Bytes();
    // The header takes 40 bytes: a GUID, the total size at offset 16 and the form GUID at 24. This
    // check also keeps the copy below within the vector.
    ASSERT_GE(bytes.size(), 40u);
    uint64_t stored = 0;
    std::memcpy(&stored, bytes.data() + 16, sizeof(stored));
    EXPECT_EQ(stored, bytes.size()) << "the header counts the whole file";

    CQzLinkProjectInfo read;
    // Two of the cases have no template name, so this one would show up in ExpectSame if the load
    // did not clear the record.
    ASSERT_EQ(read.SetTemplateName(L"left over"), S_OK);
    ASSERT_EQ(ProjectLinkRiff_LoadInfoFromFile(file.path(), &read), S_OK);
    ExpectSame(written, read);
  }
}

TEST(ProjectLinkRiffTest, ALinkFileWithoutItemsIsNotALink) {
  ScratchFile file;
  CQzLinkProjectInfo empty;
  // Saving an empty record succeeds. That it holds no link is reported only on loading, as
  // QZ_E_NOTFOUND and not as a damaged file.
  ASSERT_EQ(ProjectLinkRiff_SaveInfo(file.handle(), &empty), S_OK);
  CQzLinkProjectInfo read;
  EXPECT_EQ(ProjectLinkRiff_LoadInfo(file.handle(), &read), QZ_E_NOTFOUND);
  EXPECT_TRUE(IsEmpty(read));
}

// A link file built by hand: the header, then the chunks as given.
struct RawChunk {
  GUID guid;
  std::vector<uint8_t> payload;
};

// Item chunks have consecutive GUIDs: the base with the index added to Data1. The index after the
// last item, PROJECTLINK_ITEM_COUNT, belongs to the version, and the cases below use it to build a
// version chunk of the wrong size.
GUID ItemGuid(int index) {
  GUID guid = kProjectLinkItemGuidBase;
  guid.Data1 += static_cast<unsigned long>(index);
  return guid;
}

// The bytes of a text as its chunk holds them. With two-byte characters "HD" gives 6 bytes, or 4
// without the terminator, which a load must refuse.
std::vector<uint8_t> Text(const wchar_t* text, bool terminated = true) {
  const size_t chars = wcslen(text) + (terminated ? 1 : 0);
  std::vector<uint8_t> bytes(chars * sizeof(wchar_t));
  std::memcpy(bytes.data(), text, bytes.size());
  return bytes;
}

// Writes the header and then each chunk as GUID, size at offset 16 and payload from offset 24. The
// size field counts the 24 header bytes and the payload but not the padding: a payload of 3 bytes
// has size 27 and takes up 32 bytes. Nothing is checked, so tests can build files that the writer
// would not produce.
std::vector<uint8_t> Build(const GUID& form, const std::vector<RawChunk>& chunks) {
  std::vector<uint8_t> out(40);
  std::memcpy(out.data(), &kRiff64FileGuid, 16);
  std::memcpy(out.data() + 24, &form, 16);
  for (const RawChunk& c : chunks) {
    // Kept as an offset, not a pointer, because resize() may move the storage. The bytes it adds
    // are zero, which also fills the padding.
    const size_t at = out.size();
    const uint64_t size = 24 + c.payload.size();
    out.resize(at + 24 + Riff64_Padded(static_cast<int64_t>(c.payload.size())), 0);
    std::memcpy(out.data() + at, &c.guid, 16);
    std::memcpy(out.data() + at + 16, &size, 8);
    if (!c.payload.empty()) std::memcpy(out.data() + at + 24, c.payload.data(), c.payload.size());
  }
  // The total includes the header and is known only once the chunks are in place.
  const uint64_t total = out.size();
  std::memcpy(out.data() + 16, &total, 8);
  return out;
}

TEST(ProjectLinkRiffTest, DamagedFilesAreRefusedAndLeaveTheRecordEmpty) {
  const GUID other = {0xABCDEF01, 0x2, 0x3, {9, 9, 9, 9, 9, 9, 9, 9}};
  // This good chunk comes first in the cases with a bad item, so the load has to drop it again
  // when it meets the bad one.
  const RawChunk path{ItemGuid(PROJECTLINK_PROJECT_PATH), Text(L"C:\\p.tav")};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    HRESULT expected;
  } cases[] = {
      {"an unknown chunk is skipped", Build(kProjectLinkFormGuid, {{other, {1, 2, 3}}, path}), S_OK},
      {"empty file", {}, QZ_E_BADCHUNK},
      {"another chunked form", Build(other, {path}), QZ_E_BADCHUNK},
      {"not a chunked file", std::vector<uint8_t>(64, 'x'), QZ_E_BADCHUNK},
      {"a renderer of 15 bytes",
       Build(kProjectLinkFormGuid, {path, {ItemGuid(PROJECTLINK_RENDERER_GUID), std::vector<uint8_t>(15, 1)}}),
       QZ_E_MALFORMED},
      {"a version of 3 bytes", Build(kProjectLinkFormGuid, {path, {ItemGuid(PROJECTLINK_ITEM_COUNT), {1, 2, 3}}}),
       QZ_E_MALFORMED},
      {"an item twice", Build(kProjectLinkFormGuid, {path, path}), QZ_E_MALFORMED},
      {"a text without its terminator",
       Build(kProjectLinkFormGuid, {path, {ItemGuid(PROJECTLINK_TEMPLATE_NAME), Text(L"HD", false)}}),
       QZ_E_MALFORMED},
      {"a text of an odd byte count",
       Build(kProjectLinkFormGuid, {path, {ItemGuid(PROJECTLINK_COMMAND_LINE), {'a', 0, 0}}}), QZ_E_MALFORMED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFile file;
    file.SetBytes(c.bytes);
    CQzLinkProjectInfo read;
    // An old value must vanish even when the load already fails at the header, as it does for the
    // empty file.
    ASSERT_EQ(read.SetCreatorAppInfo(L"stale"), S_OK);
    EXPECT_EQ(ProjectLinkRiff_LoadInfo(file.handle(), &read), c.expected);
    if (FAILED(c.expected)) EXPECT_TRUE(IsEmpty(read));
    else EXPECT_STREQ(read.GetProjectPath(), L"C:\\p.tav");
  }

  // Sizes that do not fit: the header's total past the file's end, and a chunk
  // reaching past the bytes the header counts.
  std::vector<uint8_t> good = Build(kProjectLinkFormGuid, {path});
  std::vector<uint8_t> longTotal = good;
  // The file has 88 bytes: 40 for the header, 24 for the chunk's header and 18 of text padded to
  // 24. The header now claims 96.
  const uint64_t tooLong = good.size() + 8;
  std::memcpy(longTotal.data() + 16, &tooLong, 8);
  std::vector<uint8_t> longChunk = good;
  const uint64_t chunkTooLong = 24 + 1000;
  // The first chunk begins at 40 and its size field lies 16 bytes further on. It now claims 1024
  // bytes in a file of 88.
  std::memcpy(longChunk.data() + 40 + 16, &chunkTooLong, 8);
  for (const std::vector<uint8_t>* bytes : {&longTotal, &longChunk}) {
    ScratchFile file;
    file.SetBytes(*bytes);
    CQzLinkProjectInfo read;
    EXPECT_EQ(ProjectLinkRiff_LoadInfo(file.handle(), &read), QZ_E_BADCHUNK);
    EXPECT_TRUE(IsEmpty(read));
  }
}

// Every cut of a whole file, and random byte damage over named seeds: the load
// either succeeds or fails with the record empty; a cut file never loads.
TEST(ProjectLinkRiffTest, CutAndMutatedFilesNeverLoadHalf) {
  ScratchFile source;
  CQzLinkProjectInfo full;
  FillFull(&full);
  ASSERT_EQ(full.SetProjectData("abc", 3), S_OK);  // keeps the file small for the cuts
  ASSERT_EQ(ProjectLinkRiff_SaveInfo(source.handle(), &full), S_OK);
  const std::vector<uint8_t> whole = source.Bytes();

  // Cuts run from an empty file to one byte short of the whole. Even a cut that removes only
  // padding must fail, since the header still counts the missing bytes.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    ScratchFile file;
    file.SetBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut)));
    CQzLinkProjectInfo read;
    const HRESULT hr = ProjectLinkRiff_LoadInfo(file.handle(), &read);
    EXPECT_TRUE(FAILED(hr)) << "cut at " << cut;
    EXPECT_TRUE(IsEmpty(read)) << "cut at " << cut;
  }

  for (const unsigned seed : {1u, 2u, 3u, 17u, 99u, 1234u, 40961u, 777777u}) {
    std::mt19937 random(seed);
    for (int round = 0; round < 40; ++round) {
      // Each round starts from the whole file, so damage does not pile up and a failure can be
      // repeated from its seed and round.
      std::vector<uint8_t> damaged = whole;
      const int flips = 1 + static_cast<int>(random() % 4);
      // XOR with 1 to 255 changes the byte each time, but a position can be drawn twice, so a
      // round may end with fewer changed bytes than flips.
      for (int f = 0; f < flips; ++f) damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1 + random() % 255);
      ScratchFile file;
      file.SetBytes(damaged);
      CQzLinkProjectInfo read;
      const HRESULT hr = ProjectLinkRiff_LoadInfo(file.handle(), &read);
      // A changed letter in a text still makes a well-formed file, so success is allowed here.
      // What must not happen is a failure that leaves items or a version behind.
      if (FAILED(hr)) EXPECT_TRUE(IsEmpty(read)) << "seed " << seed << " round " << round;
      else EXPECT_EQ(hr, S_OK) << "seed " << seed << " round " << round;
    }
  }
}

}  // namespace
