// A relink the user chose is an undo step of its own: undoing it leaves the
// events on the missing file again (offline, the project as it was), redoing
// it plays the located file; the silent relink of a moved project is none.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "interchange/open/missingmedia.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/tests/fileiomanager.h"
#include "media/tests/wavfile.h"
#include "model/core/event.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undocommands.h"

namespace {

// Relinks a missing file in a project whose two audio tracks each hold one event on the same
// offline record, then checks what undo and redo make of it. SetUp builds that project and a real
// WAV to relink to. The tests pass TRUE or FALSE as the last argument of MissingMedia_ReplaceOne
// to get an undo step or none. They judge the result by Played, which reads the path behind each
// active take, and by comparing Stored before and after.
class MissingMediaUndoTest : public UndoTest {
 protected:
  void SetUp() override {
    // Made before the base fixture's SetUp and reset after its TearDown, so it outlives everything
    // the base sets up and takes down.
    manager_ = std::make_unique<test_media::FileIOManagerScope>();
    UndoTest::SetUp();
    found_ = folder_.Path() + L"\\found.wav";
    ASSERT_TRUE(test_wav::WriteBytes(found_, test_wav::PcmBytes(48000, 2, 4800, 3)));
    // Two events on two tracks play a file that is gone, as a project's read leaves them.
    const std::wstring gone = folder_.Path() + L"\\gone.wav";
    int added = 0;
    // Nothing writes gone.wav, so it cannot be opened; the keep flag still leaves a record in the
    // list, which the two asserts below confirm is present and offline.
    ASSERT_TRUE(SUCCEEDED(project->mediaList.FindOrCreate(gone.c_str(), nullptr, &missing_, MEDIALIST_KEEPFAILED, &added, 0)));
    ASSERT_NE(missing_, nullptr);
    ASSERT_TRUE(missing_->flags & QZMEDIA_F_OFFLINE);
    for (int i = 0; i < 2; ++i) {
      QZTRACK* track = nullptr;
      ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
      QZEVENT* event = nullptr;
      ASSERT_TRUE(SUCCEEDED(Track_CreateEvent(&event, project, track, QZTRACK_AUDIO, i * 10000000LL, nullptr, 0)));
      event->length = 1000000;
      QZTAKE pattern{};
      pattern.length = 1000000;
      pattern.channelCount = 2;
      ASSERT_TRUE(SUCCEEDED(Event_AddTake(project, event, missing_, &pattern, TRUE, TRUE)));
    }
    project->mediaList.ReleaseEntry(missing_);  // the lookup's use: the takes hold it now
  }
  void TearDown() override {
    UndoTest::TearDown();
    manager_.reset();
    DeleteFileW(found_.c_str());
  }
  // The file each track's event plays ("offline:" before an offline one's).
  std::vector<std::wstring> Played() {
    std::vector<std::wstring> played;
    for (int t = 0; t < Project_GetTrackCount(project); ++t) {
      const QZTRACK* track = TrackAt(t);
      // Item 0 is read without a count check, so every track must hold at least one event, as
      // SetUp arranges.
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
      const QZMEDIA* media = event->activeTake ? event->activeTake->media : nullptr;
      played.push_back(!media ? L"no take"
                              : std::wstring((media->flags & QZMEDIA_F_OFFLINE) ? L"offline:" : L"") + media->path);
    }
    return played;
  }

  std::wstring found_;
  QZMEDIA* missing_ = nullptr;

 private:
  std::unique_ptr<test_media::FileIOManagerScope> manager_;
};

TEST_F(MissingMediaUndoTest, AChosenRelinkIsOneUndoStepAndRedoPlaysTheFileAgain) {
  // Copied before the relink: the record leaves the list with it, so missing_ must not be read
  // afterwards.
  const std::wstring gone = missing_->path;
  const std::string before = Stored();
  ASSERT_EQ(MissingMedia_ReplaceOne(project, found_.c_str(), missing_, TRUE, TRUE), S_OK);
  const std::vector<std::wstring> relinked = {found_, found_};
  EXPECT_EQ(Played(), relinked);
  QZMEDIA* media = nullptr;
  // Passes when the lookup fails and also when it succeeds with a null record; only a record
  // coming back counts as a failure.
  EXPECT_FALSE(SUCCEEDED(project->mediaList.FindByPath(gone.c_str(), &media)) && media) << "the missing record left";

  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  const std::vector<std::wstring> offline = {L"offline:" + gone, L"offline:" + gone};
  EXPECT_EQ(Played(), offline);
  EXPECT_EQ(Stored(), before) << "the project as it was before the relink";
  media = nullptr;
  EXPECT_FALSE(SUCCEEDED(project->mediaList.FindByPath(found_.c_str(), &media)) && media) << "the located file left";

  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
  EXPECT_EQ(Played(), relinked);
}

TEST_F(MissingMediaUndoTest, TheSilentRelinkLeavesNoUndoStep) {
  ASSERT_EQ(MissingMedia_ReplaceOne(project, found_.c_str(), missing_, TRUE, FALSE), S_OK);
  const std::vector<std::wstring> relinked = {found_, found_};
  EXPECT_EQ(Played(), relinked);
  // The result is not checked; the test only asks that both events still play the located file.
  Undo_OnCommand(project, kCmdEditUndo, 1);
  EXPECT_EQ(Played(), relinked) << "nothing to undo";
}

TEST_F(MissingMediaUndoTest, AFileThatDoesNotOpenChangesNothingAndLeavesNoStep) {
  const std::wstring damaged = folder_.Path() + L"\\damaged.wav";
  // 512 bytes of 0x5A hold no RIFF header, so the relink fails on the file's content and not on a
  // missing path.
  ASSERT_TRUE(test_wav::WriteBytes(damaged, std::vector<uint8_t>(512, 0x5A)));
  const std::string before = Stored();
  EXPECT_TRUE(FAILED(MissingMedia_ReplaceOne(project, damaged.c_str(), missing_, TRUE, TRUE)));
  EXPECT_EQ(Stored(), before);
  // missing_ can still be read here because the failed relink left the takes on its record.
  const std::vector<std::wstring> offline = {std::wstring(L"offline:") + missing_->path,
                                             std::wstring(L"offline:") + missing_->path};
  EXPECT_EQ(Played(), offline);
  DeleteFileW(damaged.c_str());
}

}  // namespace
