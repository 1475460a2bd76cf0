/*
 * Checks four pieces of the model layer: the growable pointer list, the node pool behind the media
 * list tree, the disc image and default folder paths, and the choice to copy a stream whole. The
 * list and pool tests build their own structures on the stack and free them at the end, while the
 * path and stream tests use the project that the shared fixture provides. Most steps in a test
 * build on the state left by the step before, so their order matters.
 */
#include "model/core/discimagepath.h"
#include "model/core/medialisttree.h"
#include "model/core/ptrlist.h"

#include <gtest/gtest.h>

#include <vector>

#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/edit/mediaops.h"
#include "model/core/folderpaths.h"
#include "model/tests/model_fixture.h"
#include "model/tests/scopedvideoservice.h"
#include "video/frames/videoenginemodelservice.h"
#include "video/videostreamcaps.h"

namespace {

std::vector<intptr_t> Items(const QZPTRLIST& list) {
  std::vector<intptr_t> out;
  for (int i = 0; i < list.count; ++i) out.push_back(reinterpret_cast<intptr_t>(list.items[i]));
  return out;
}

void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

TEST(PtrListTest, InsertCopiesAndRemoveRanges) {
  QZPTRLIST list{};
  // Index 1 is past the end of an empty list, and the refusal comes before any kernel list is
  // made. An index equal to the count is accepted, as the append at 5 below shows, while 4 on a
  // list of three is refused.
  EXPECT_EQ(PtrList_InsertCopies(&list, P(7), 1, 3), E_INVALIDARG);
  EXPECT_EQ(list.list, nullptr);
  ASSERT_EQ(PtrList_InsertCopies(&list, P(7), 0, 3), S_OK);
  ASSERT_NE(list.list, nullptr);
  EXPECT_EQ(Items(list), (std::vector<intptr_t>{7, 7, 7}));
  EXPECT_EQ(list.items, list.list->items);
  EXPECT_EQ(PtrList_InsertCopies(&list, P(9), 4, 1), E_INVALIDARG);
  EXPECT_EQ(PtrList_InsertCopies(&list, P(9), -1, 1), E_INVALIDARG);
  ASSERT_EQ(PtrList_InsertCopies(&list, P(1), 1, 2), S_OK);
  ASSERT_EQ(PtrList_InsertCopies(&list, P(2), 5, 1), S_OK);  // at the end
  EXPECT_EQ(Items(list), (std::vector<intptr_t>{7, 1, 1, 7, 7, 2}));
  // Appends the values 0 to 19 behind the six items, so item 25 holds 19. The first of them is a
  // null pointer stored as a real item, so a null from PtrList_Get does not by itself mean that
  // the index is out of range.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(PtrList_InsertCopies(&list, P(i), list.count, 1), S_OK);  // grows
  EXPECT_EQ(list.count, 26);
  EXPECT_EQ(PtrList_Get(&list, 25), P(19));
  EXPECT_EQ(PtrList_Get(&list, 26), nullptr);
  // A count of -1 removes all from the index to the end, here the 20 appended items.
  PtrList_RemoveRange(&list, 6, -1);
  EXPECT_EQ(list.count, 6);

  // The cases run on one list, each starting from what the previous one left: {2, -1} cuts six
  // items to {7, 1}, and {0, 5} then asks for five where only two remain.
  struct Case {
    int index, count;
    std::vector<intptr_t> after;
  } const cases[] = {
      {5, 0, {7, 1, 1, 7, 7, 2}},  // nothing
      {6, 1, {7, 1, 1, 7, 7, 2}},  // past the end
      {2, -1, {7, 1}},
      {0, 5, {}},                  // cut to what is there
  };
  for (const Case& c : cases) {
    PtrList_RemoveRange(&list, c.index, c.count);
    EXPECT_EQ(Items(list), c.after) << c.index << "/" << c.count;
  }
  // An emptied list has no item array left, so items must not be read without checking count
  // first.
  EXPECT_EQ(list.items, nullptr);
  PtrList_Free(&list);
  QZPTRLIST none{};
  PtrList_RemoveRange(&none, 0, -1);  // no kernel list: nothing happens
  EXPECT_EQ(none.list, nullptr);
}

TEST(MediaListPoolTest, NodesComeFromBlocksOf128) {
  MediaListTreeHead tree{};
  int owner = 0;
  ASSERT_EQ(MediaList_Init(&tree, &owner), S_OK);
  EXPECT_EQ(tree.owner, &owner);
  EXPECT_EQ(tree.root, tree.sentinel);
  EXPECT_EQ(tree.sentinel->left, tree.sentinel);
  EXPECT_EQ(tree.sentinel->flags & 0x3u, 0x3u);
  EXPECT_EQ(tree.initialised, 1);
  MediaListNodeBlock* first = tree.blocks;
  std::vector<MediaListNode*> nodes;
  // The sentinel already took one node of the first block, so 127 allocations use up the rest and
  // the last lands on nodes[127]. Only the next allocation adds a block, which goes to the front
  // of the chain.
  for (int i = 1; i < 128; ++i) nodes.push_back(MediaList_AllocNode(&tree));
  EXPECT_EQ(tree.blocks, first);
  EXPECT_EQ(nodes.back(), &first->nodes[127]);
  EXPECT_EQ(nodes.back()->parent, tree.sentinel);
  MediaListNode* next = MediaList_AllocNode(&tree);  // the 129th node
  ASSERT_NE(tree.blocks, first);
  EXPECT_EQ(tree.blocks->next, first);
  EXPECT_EQ(next, &tree.blocks->nodes[0]);
  // A freed node of the older block is found again.
  MediaList_FreeNode(&tree, nodes[40]);
  // Node 0 of the new block is taken, so 127 more fill it. With no room there the allocator has to
  // go back to the older block, where nodes[40] is the one free slot, and makes that block
  // current.
  for (int i = 1; i < 128; ++i) MediaList_AllocNode(&tree);  // fills the new block
  EXPECT_EQ(MediaList_AllocNode(&tree), nodes[40]);
  EXPECT_EQ(tree.current, first);
  MediaList_DestroyTree(&tree);
  EXPECT_EQ(tree.blocks, nullptr);
}

class ListsAndPathsTest : public ModelTest {};

TEST_F(ListsAndPathsTest, DiscImageNamesAndPaths) {
  wchar_t text[260];
  ASSERT_EQ(Project_GetDefaultDiscImageName(text, 260, project), S_OK);
  EXPECT_STREQ(text, L"Untitled.iso");
  // Only the last extension is replaced, so the dot inside "Show.v2" stays.
  lstrcpyW(project->path, L"C:\\Work\\Show.v2.tav");
  project->untitled = 0;
  ASSERT_EQ(Project_GetDiscImageName(text, 260, project, FALSE), S_OK);
  EXPECT_STREQ(text, L"Show.v2.iso");
  // "Show.v2.iso" needs 12 characters with its terminator. With room for 5 the buffer comes back
  // empty, not holding a cut name.
  EXPECT_EQ(Project_GetDefaultDiscImageName(text, 5, project), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_STREQ(text, L"");

  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  lstrcatW(folder, L"tavro_discs");
  wchar_t path[MAX_PATH];
  lstrcpyW(path, folder);
  lstrcatW(path, L"\\Final.img");
  // The path is split in two: the file name goes to discImageName and the folder to the disc image
  // folder setting, stored with a closing backslash.
  ASSERT_EQ(Project_SetDiscImagePath(path, project, 0), S_OK);
  EXPECT_STREQ(project->discImageName, L"Final.img");
  wchar_t stored[260];
  Project_GetFolderPathRaw(stored, 260, project, FALSE, QZFOLDER_DISC_IMAGE);
  wchar_t expected[MAX_PATH];
  lstrcpyW(expected, folder);
  lstrcatW(expected, L"\\");
  EXPECT_STREQ(stored, expected);
  ASSERT_TRUE(SUCCEEDED(Project_GetDiscImagePath(text, 260, project, TRUE)));
  EXPECT_STREQ(text, path);
  RemoveDirectoryW(folder);

  EXPECT_EQ(Project_SetDiscImagePath(L"C:\\Discs\\", project, 0), E_INVALIDARG);  // no file name
  EXPECT_EQ(Project_SetDiscImagePath(nullptr, project, 0), E_INVALIDARG);
  EXPECT_EQ(Project_SetDiscImagePath(L"x.img", nullptr, 0), E_INVALIDARG);
  // The refused calls must leave the name set earlier untouched.
  EXPECT_STREQ(project->discImageName, L"Final.img");
}

TEST_F(ListsAndPathsTest, DefaultFolder) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  lstrcatW(folder, L"tavro_default_folder");
  lstrcpyW(g_appPrefs.folders.defaultFolder, folder);
  wchar_t text[260] = L"x";
  // FALSE only reports the path, and TRUE also makes the folder, even when no text is asked for.
  // The check that the folder is absent needs a temp directory without a leftover from an earlier
  // run.
  EXPECT_EQ(App_GetDefaultFolder(text, 260, nullptr, FALSE), S_OK);
  EXPECT_STREQ(text, folder);
  EXPECT_EQ(GetFileAttributesW(folder), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(App_GetDefaultFolder(nullptr, 0, project, TRUE), S_OK);
  EXPECT_NE(GetFileAttributesW(folder), INVALID_FILE_ATTRIBUTES);
  RemoveDirectoryW(folder);
  // Windows allows neither a control character nor a bar in a folder name, so the folder cannot be
  // made.
  lstrcpyW(g_appPrefs.folders.defaultFolder, L"Q:\\\x0001bad|name");
  EXPECT_EQ(App_GetDefaultFolder(text, 260, project, TRUE), QZ_E_FOLDERNOTMADE);
}

TEST_F(ListsAndPathsTest, WholeCopyOfStreams) {
  ScopedVideoService<IModelVideoEngine> engine(ModelServices_SetVideoEngine, VideoEngine_ModelService());
  QZMEDIA* sound = Media(L"C:\\m\\a.wav", 2, kSecond);
  QZMEDIA* picture = Media(L"C:\\m\\v.avi", 3, kSecond);
  EXPECT_FALSE(MediaStream_CopyWholeCallback(&sound->streams[0]));
  // For a sound stream the stream's own wholeCopy mark decides; for a picture stream the answer
  // follows the capability word once a query is installed.
  sound->streams[0].wholeCopy = 1;
  EXPECT_TRUE(MediaStream_CopyWholeCallback(&sound->streams[0]));
  EXPECT_TRUE(MediaStream_CopyWholeCallback(&picture->streams[0]));  // no video source
  struct FixedCapabilities final : IVideoSourceCapabilities {
    HRESULT Capabilities(MediaStream*, DWORD* caps) override {
      *caps = word;
      return S_OK;
    }
    DWORD word = 0;
  } query;
  // The query is a local object behind an installed pointer, so it must be uninstalled before the
  // test returns. The checks in between are EXPECTs, which do not leave the test early.
  VideoStream_InstallCapabilityQuery(&query);
  query.word = 0x10;
  EXPECT_FALSE(MediaStream_CopyWholeCallback(&picture->streams[0]));
  query.word = 0x1;
  EXPECT_TRUE(MediaStream_CopyWholeCallback(&picture->streams[0]));
  VideoStream_InstallCapabilityQuery(nullptr);
  EXPECT_FALSE(MediaStream_CopyWholeCallback(nullptr));
}

}  // namespace
