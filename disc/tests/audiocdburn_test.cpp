// The audio CD burns as the program sees them: each burn dialog is a render
// in progress from its start to its end (autosave and the deferred work wait
// while it is up), and the disc-at-once dialog also runs under the frame's
// busy overlay. Both are given back whatever the dialog answers.
#include <gtest/gtest.h>

#include <string>

#include "disc/audiocdburn.h"
#include "disc/discprogram.h"
#include "disc/drivelib/discanswers.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "model/core/event.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

constexpr int64_t kOneSecond = 10000000;

// Counts the renders and busy spans the burns open, and what stood while the
// dialog was up.
class CountingProgram final : public IDiscProgram {
 public:
  HRESULT AddMediaToProject(const wchar_t*) override { return E_NOTIMPL; }
  void ShowProjectMedia() override {}
  void BeginBusy() override { ++busy; }
  void EndBusy() override { --busy; }
  void RenderStarted() override { ++renders; }
  void RenderFinished(HRESULT result) override {
    --renders;
    finishedWith = result;
  }
  int busy = 0, renders = 0;
  HRESULT finishedWith = S_OK;
};

// The burn dialog, answered in its place with what the case gives; it notes
// the program's state at that moment.
class NotingAnswers final : public IDiscAnswers {
 public:
  explicit NotingAnswers(const CountingProgram& program) : program_(program) {}
  HRESULT AnswerBurnDialog(bool trackAtOnce) override {
    ++asked;
    askedTrackAtOnce = trackAtOnce;
    busyDuring = program_.busy;
    rendersDuring = program_.renders;
    return answer;
  }
  HRESULT answer = QZ_E_CANCELLED;
  int asked = 0, busyDuring = -1, rendersDuring = -1;
  bool askedTrackAtOnce = false;

 private:
  const CountingProgram& program_;
};

class AudioCdBurnScope : public ::testing::Test {
 protected:
  void SetUp() override {
    previousProgram_ = Disc_InstallProgram(&program_);
    previousAnswers_ = Disc_InstallAnswers(&answers_);
    project_ = Project_Create(TRUE, 0);
    ASSERT_NE(project_, nullptr);
  }
  void TearDown() override {
    Disc_InstallAnswers(previousAnswers_);
    Disc_InstallProgram(previousProgram_);
    if (project_) Project_Destroy(project_, TRUE, FALSE);
  }
  // An audio event of four seconds and one CD track over it.
  void LayOutOneTrack() {
    QZTRACK* audio = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&audio, project_, QZTRACK_AUDIO, -1, nullptr, TRUE)));
    QZEVENT* event = nullptr;
    ASSERT_EQ(Track_AddEvent(&event, project_, audio, 0, 4 * kOneSecond), S_OK);
    Project_UpdateLength(project_, TRUE, FALSE);
    _qzmarker* m = nullptr;
    ASSERT_EQ(Marker_Create(&m, 0, 4 * kOneSecond, QZMARKER_F_REGION, L"One", nullptr), S_OK);
    tQZLIST* tracks = Project_GetCDTrackList(project_);
    ASSERT_NE(tracks, nullptr);
    ASSERT_EQ(QzList_InsertList(tracks, tracks->count, &m, 1), S_OK);
  }

  CountingProgram program_;
  NotingAnswers answers_{program_};
  QZPROJECT* project_ = nullptr;

 private:
  IDiscProgram* previousProgram_ = nullptr;
  IDiscAnswers* previousAnswers_ = nullptr;
};

TEST_F(AudioCdBurnScope, EachBurnDialogIsARenderAndOnlyDiscAtOnceIsBusy) {
  ASSERT_NO_FATAL_FAILURE(LayOutOneTrack());
  const struct {
    const char* name;
    bool trackAtOnce;
    HRESULT answer;
    int busyDuring;
  } kCases[] = {
      {"disc-at-once cancelled", false, QZ_E_CANCELLED, 1},
      {"track-at-once cancelled", true, QZ_E_CANCELLED, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    answers_.asked = 0;
    answers_.answer = c.answer;
    program_.finishedWith = S_OK;
    HRESULT burn = S_OK;
    const HRESULT hr = c.trackAtOnce ? AudioCd_BurnTrackAtOnce(nullptr, project_, &burn)
                                     : AudioCd_BurnDiscAtOnce(nullptr, project_, &burn);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(answers_.asked, 1);
    EXPECT_EQ(answers_.askedTrackAtOnce, c.trackAtOnce);
    EXPECT_EQ(answers_.rendersDuring, 1) << "the dialog counts as a render in progress";
    EXPECT_EQ(answers_.busyDuring, c.busyDuring);
    EXPECT_EQ(program_.renders, 0) << "the render ends with the dialog";
    EXPECT_EQ(program_.busy, 0) << "the overlay goes with the dialog";
    EXPECT_EQ(program_.finishedWith, burn) << "the render ends with the dialog's result";
  }
}

// The boxes a burn shows, counted and closed with OK.
struct NotedBoxes final : IQzErrorBox {
  int Show(HWND, const wchar_t*, const wchar_t*, UINT) override { return ++shown, IDOK; }
  int shown = 0;
};

// A project without CD tracks never opens the disc-at-once dialog (its box
// says so) and counts nothing; with an empty project the library's box says
// track-at-once has nothing to burn, and its result ends the render.
TEST_F(AudioCdBurnScope, ABurnThatNeverOpensItsDialogCountsNothing) {
  NotedBoxes boxes;
  IQzErrorBox* previousBox = QzErrorHandler_InstallBox(&boxes);
  HRESULT burn = S_OK;
  EXPECT_EQ(AudioCd_BurnDiscAtOnce(nullptr, project_, &burn), QZ_S_NOTRUN);
  EXPECT_EQ(boxes.shown, 1);
  EXPECT_EQ(answers_.asked, 0);
  EXPECT_EQ(program_.renders, 0);
  EXPECT_EQ(program_.busy, 0);
  EXPECT_EQ(AudioCd_BurnTrackAtOnce(nullptr, project_, &burn), S_OK);
  EXPECT_EQ(burn, E_INVALIDARG);
  EXPECT_EQ(boxes.shown, 2);
  EXPECT_EQ(answers_.asked, 0);
  EXPECT_EQ(program_.renders, 0);
  EXPECT_EQ(program_.finishedWith, E_INVALIDARG);
  QzErrorHandler_InstallBox(previousBox);
}

}  // namespace
