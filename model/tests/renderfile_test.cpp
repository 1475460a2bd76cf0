/*
 * Checks the one rendered file a project keeps for a stretch of its timeline: storing it, looking
 * it up, invalidating it, deleting it and obtaining it with a rebuild when needed. The record
 * lives in project->cachedRender, and the tests compare it with what is really on disk. Files go
 * into a temporary folder per process, written by the fixture or by the Renderer callback, and the
 * numbers in their names must stay within the range that TearDown deletes. A lookup has to refuse
 * the file once the project or the file itself has changed since it was stored.
 */
#include <string>

#include "model/video/renderfile.h"
#include "model/tests/model_fixture.h"

namespace {

class RenderFileTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test programs running at the same time out of each other's folder.
    folder = std::wstring(temp) + L"tavro_renderfile_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
  }
  void TearDown() override {
    ModelTest::TearDown();
    // Covers the numbers 0 to 7. The tests use 0 to 3 and 5 themselves, Renderer 4 to 7; a higher
    // number would be left behind and keep the folder from being removed, as RemoveDirectoryW
    // needs it empty.
    for (int i = 0; i < 8; ++i) {
      DeleteFileW(Path(i).c_str());
      DeleteFileW((Path(i) + L".qzl").c_str());
    }
    RemoveDirectoryW(folder.c_str());
  }

  std::wstring Path(int n) const { return folder + L"\\render" + std::to_wstring(n) + L".avi"; }

  // Replaces the content of an existing file, and an empty string leaves a file of zero bytes. A
  // failed assertion here ends only this helper, not the test that called it.
  static void Write(const std::wstring& path, const char* bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(file, bytes, lstrlenA(bytes), &put, nullptr);
    CloseHandle(file);
  }
  static bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

  // Stores a rendered file of [start, start + length).
  std::wstring Store(int n, int64_t start, int64_t length) {
    Write(Path(n), "rendered frames");
    // EXPECT is used because ASSERT cannot return from a function that has a result.
    EXPECT_EQ(CachedRender_Store(project, start, length, Path(n).c_str()), S_OK);
    return Path(n);
  }

  // A project-record edit: a step that records what it changes and is kept.
  void Edit() {
    ASSERT_EQ(UndoBegin(project, 13, nullptr), S_OK);
    ASSERT_EQ(UndoRecordProjectPart(project, 23, FALSE), S_OK);
    UndoMarkModified(project);
    ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
  }

  std::wstring folder;
};

TEST_F(RenderFileTest, StoredFileServesTheStretchesItCovers) {
  std::wstring path = Store(0, 100, 100);
  int64_t start = 0, length = 0;
  const wchar_t* found = Project_GetCachedRenderFile(project, 120, 50, &start, &length);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::wstring(found), path);
  // The lookup reports the whole stored stretch, 100 and 100, not the 120 and 50 that were asked
  // for.
  EXPECT_EQ(start, 100);
  EXPECT_EQ(length, 100);
  EXPECT_NE(Project_GetCachedRenderFile(project, 100, 100, nullptr, nullptr), nullptr);
  EXPECT_EQ(Project_GetCachedRenderFile(project, 100, 101, nullptr, nullptr), nullptr);  // 1 unit past the end
  EXPECT_EQ(Project_GetCachedRenderFile(project, 99, 10, nullptr, nullptr), nullptr);
  EXPECT_EQ(Project_GetCachedRenderFile(nullptr, 100, 10, nullptr, nullptr), nullptr);
  // Here start plus length would exceed the 64-bit range; a wrapped, negative end would look as if
  // it lay before 200.
  EXPECT_EQ(Project_GetCachedRenderFile(project, 150, INT64_MAX, nullptr, nullptr), nullptr);  // no wrap-around
  EXPECT_EQ(Project_GetCachedRenderFile(project, 150, -10, nullptr, nullptr), nullptr);
  EXPECT_EQ(Project_InvalidateCachedRender(project, INT64_MAX - 5, INT64_MAX), 3);
}

TEST_F(RenderFileTest, AnEditOrAMuteChangeMakesTheFileStale) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  std::wstring path = Store(0, 0, 1000);
  track->flags |= QZTRACK_F_MUTE;
  // A refused lookup must not drop the record, since the same file is served again once the mute
  // flag is restored.
  EXPECT_EQ(Project_GetCachedRenderFile(project, 0, 10, nullptr, nullptr), nullptr);
  track->flags &= ~QZTRACK_F_MUTE;
  EXPECT_NE(Project_GetCachedRenderFile(project, 0, 10, nullptr, nullptr), nullptr);  // the state is back
  Edit();
  EXPECT_EQ(Project_GetCachedRenderFile(project, 0, 10, nullptr, nullptr), nullptr);
  EXPECT_TRUE(Exists(path));  // stale, not damaged: the file stays until it is replaced
}

TEST_F(RenderFileTest, AFileChangedOrLostOnDiskIsNeverUsed) {
  std::wstring path = Store(0, 0, 1000);
  // The new text has 23 bytes where the stored file had 15. Unlike a stale file, a changed one is
  // deleted and its record emptied by the lookup.
  Write(path, "something else entirely");
  EXPECT_EQ(Project_GetCachedRenderFile(project, 0, 10, nullptr, nullptr), nullptr);
  EXPECT_EQ(project->cachedRender.path[0], 0);  // discarded
  EXPECT_FALSE(Exists(path));

  path = Store(1, 0, 1000);
  DeleteFileW(path.c_str());
  EXPECT_EQ(Project_GetCachedRenderFile(project, 0, 10, nullptr, nullptr), nullptr);
  EXPECT_EQ(project->cachedRender.path[0], 0);

  // An empty file is no render either, even without a recorded identity.
  path = Store(2, 0, 1000);
  // With the identity marked unknown, the comparison with the stored file cannot be what refuses
  // it, so the emptiness itself has to.
  project->cachedRender.identityKnown = 0;
  Write(path, "");
  EXPECT_EQ(Project_GetCachedRenderFile(project, 0, 10, nullptr, nullptr), nullptr);
}

TEST_F(RenderFileTest, StoringRefusesBadInputAndReplacesTheOldFile) {
  EXPECT_EQ(CachedRender_Store(nullptr, 0, 10, L"x"), E_POINTER);
  EXPECT_EQ(CachedRender_Store(project, 0, 10, nullptr), E_POINTER);
  EXPECT_EQ(CachedRender_Store(project, 0, 10, L""), E_INVALIDARG);
  EXPECT_EQ(CachedRender_Store(project, 0, 10, std::wstring(300, L'a').c_str()), E_INVALIDARG);
  Write(Path(0), "data");
  EXPECT_EQ(CachedRender_Store(project, 0, -1, Path(0).c_str()), E_INVALIDARG);
  EXPECT_EQ(CachedRender_Store(project, 0, 10, Path(5).c_str()), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // None of the refused calls above may leave a path in the record.
  EXPECT_EQ(project->cachedRender.path[0], 0);

  std::wstring first = Store(0, 0, 10);
  // The companion has the render's full name plus .qzl and must go together with it when another
  // file takes its place.
  Write(first + L".qzl", "companion");
  std::wstring second = Store(1, 0, 10);
  EXPECT_FALSE(Exists(first));
  EXPECT_FALSE(Exists(first + L".qzl"));
  EXPECT_TRUE(Exists(second));
  // Old and new path are equal here, so deleting the replaced file would delete the new render.
  Store(1, 0, 20);  // the same file again stays
  EXPECT_TRUE(Exists(second));
}

TEST_F(RenderFileTest, InvalidationKeepsTheFileOnlyForEditsBeforeOrAfterIt) {
  struct Row {
    int64_t start, length;
    int result;
    bool kept;
  } const rows[] = {
      {120, 10, 0, false},   // inside the stored stretch
      {50, 300, 0, false},   // covering it
      {10, 50, 2, true},     // ends before it starts
      {250, 10, 3, true},    // starts after it ends
      {50, 50, 0, false},    // ends exactly where it starts: touching counts
      {200, 10, 0, false},   // starts exactly where it ends
      {50, 60, 0, false},    // overlapping its start
      {150, 100, 0, false},  // from inside past its end
  };
  for (const Row& row : rows) {
    // Each row starts from a fresh file for [100, 200), as most rows before it have removed
    // theirs.
    std::wstring path = Store(0, 100, 100);
    EXPECT_EQ(Project_InvalidateCachedRender(project, row.start, row.length), row.result) << row.start;
    EXPECT_EQ(Exists(path), row.kept) << row.start;
    EXPECT_EQ(project->cachedRender.path[0] != 0, row.kept) << row.start;
  }
  EXPECT_EQ(Project_InvalidateCachedRender(project, 0, 10), 0);  // nothing stored
}

TEST_F(RenderFileTest, DeletingWithoutAFileStillResetsTheRecord) {
  // The path is empty, so there is nothing to delete, yet start, length and stamp must still
  // return to 0, 0 and -1.
  project->cachedRender.start = 5;
  project->cachedRender.length = 6;
  project->cachedRenderStamp->Set(9);
  EXPECT_EQ(Project_DeleteCachedRenderFile(project), 0);
  EXPECT_EQ(project->cachedRender.start, 0);
  EXPECT_EQ(project->cachedRender.length, 0);
  EXPECT_EQ(project->cachedRenderStamp->Value(), -1);
  std::wstring path = Store(0, 0, 10);
  Write(path + L".qzl", "companion");
  EXPECT_EQ(Project_DeleteCachedRenderFile(project), 0);
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(Exists(path + L".qzl"));
  EXPECT_EQ(Project_DeleteCachedRenderFile(nullptr), 0);
}

// Renders into the fixture's folder, a different file each time.
struct Renderer {
  int renders = 0;
  HRESULT result = S_OK;
  std::wstring folder;

  static HRESULT Render(void* context, QZPROJECT*, int64_t, int64_t, wchar_t* path, int capacity) {
    auto* self = static_cast<Renderer*>(context);
    // A failure returns before the counter moves, so renders counts only files that were written.
    if (FAILED(self->result)) return self->result;
    // Gives render4 to render7 in turn and then render4 again, clear of the low numbers the
    // fixture's Store calls use.
    std::wstring file = self->folder + L"\\render" + std::to_wstring(self->renders++ % 4 + 4) + L".avi";
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(handle, "frames", 6, &put, nullptr);
    CloseHandle(handle);
    lstrcpynW(path, file.c_str(), capacity);
    return S_OK;
  }
};

TEST_F(RenderFileTest, ObtainingReusesAValidFileAndRebuildsAStaleOrDamagedOne) {
  Renderer renderer;
  renderer.folder = folder;
  wchar_t path[260];
  BOOL rebuilt = FALSE;
  ASSERT_EQ(Project_ObtainCachedRenderFile(project, 0, 100, Renderer::Render, &renderer, path, 260, &rebuilt), S_OK);
  EXPECT_TRUE(rebuilt);
  // The next calls overwrite the path buffer, so the name is copied for the later comparisons.
  std::wstring first = path;
  // [10, 60) lies inside the stored [0, 100), so the first file serves it and the render count
  // stays at 1.
  ASSERT_EQ(Project_ObtainCachedRenderFile(project, 10, 50, Renderer::Render, &renderer, path, 260, &rebuilt), S_OK);
  EXPECT_FALSE(rebuilt);
  EXPECT_EQ(std::wstring(path), first);
  EXPECT_EQ(renderer.renders, 1);

  Edit();  // stale: rendered anew, the old file goes
  ASSERT_EQ(Project_ObtainCachedRenderFile(project, 10, 50, Renderer::Render, &renderer, path, 260, &rebuilt), S_OK);
  EXPECT_TRUE(rebuilt);
  EXPECT_FALSE(Exists(first));
  std::wstring second = path;

  Write(second, "damaged");  // damaged: rendered anew
  ASSERT_EQ(Project_ObtainCachedRenderFile(project, 10, 50, Renderer::Render, &renderer, path, 260, &rebuilt), S_OK);
  EXPECT_TRUE(rebuilt);
  EXPECT_EQ(renderer.renders, 3);

  renderer.result = E_ABORT;  // a failed render records nothing
  // [200, 250) lies outside the stored [10, 60), so the renderer is called and fails. The earlier
  // record is gone afterwards too, and rebuilt is set back to FALSE.
  ASSERT_EQ(Project_ObtainCachedRenderFile(project, 200, 50, Renderer::Render, &renderer, path, 260, &rebuilt),
            E_ABORT);
  EXPECT_FALSE(rebuilt);
  EXPECT_EQ(project->cachedRender.path[0], 0);
  EXPECT_EQ(Project_ObtainCachedRenderFile(project, 0, 1, nullptr, &renderer, path, 260, nullptr), E_POINTER);
  EXPECT_EQ(Project_ObtainCachedRenderFile(project, 0, 1, Renderer::Render, &renderer, path, 0, nullptr),
            E_INVALIDARG);
}

}  // namespace
