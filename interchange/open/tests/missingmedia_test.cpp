// The resolution of a project's missing media, with the user's answers from
// a table: each case lays out which files moved where, answers the questions
// and checks which takes play which file afterwards and what was asked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "interchange/open/missingmedia.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/results.h"
#include "media/mediaopen.h"
#include "media/tests/fileiomanager.h"
#include "media/tests/wavfile.h"
#include "model/tests/model_fixture.h"

namespace {

// The answers, in the order the questions come, and what was asked.
class ScriptedAnswers final : public IMissingMediaQuestions {
 public:
  struct Answer {
    int choice;          // a MissingMediaChoice or a found-elsewhere answer
    std::wstring chosen;  // the located file for kMissingNewPath
  };
  explicit ScriptedAnswers(std::vector<Answer> answers) : answers_(std::move(answers)) {}

  int AskFoundElsewhere(const wchar_t* fileName, const wchar_t*) override {
    asked.push_back(L"found " + std::wstring(fileName));
    return Next().choice;
  }
  int AskMediaError(const wchar_t* errorText, wchar_t* path, int size) override {
    asked.push_back(L"error " + std::wstring(path));
    EXPECT_TRUE(errorText && errorText[0]) << "the dialog tells why the file did not open";
    const Answer a = Next();
    if (a.choice == kMediaErrorReplaced) lstrcpynW(path, a.chosen.c_str(), size);
    return a.choice;
  }
  int AskMissing(wchar_t* path, int size, int, BOOL recaptureImpossible) override {
    asked.push_back(L"missing " + std::wstring(path));
    EXPECT_TRUE(recaptureImpossible);
    const Answer a = Next();
    if (a.choice == kMissingNewPath) lstrcpynW(path, a.chosen.c_str(), size);
    return a.choice;
  }

  std::vector<std::wstring> asked;

 private:
  Answer Next() {
    if (next_ < answers_.size()) return answers_[next_++];
    ADD_FAILURE() << "a question more than the table answers";
    return {kMissingCancel, L""};
  }
  std::vector<Answer> answers_;
  size_t next_ = 0;
};

class MissingMediaResolveTest : public ModelTest {
 protected:
  void SetUp() override {
    manager_ = std::make_unique<test_media::FileIOManagerScope>();
    ModelTest::SetUp();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"tavro_missing_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
            std::to_wstring(GetTickCount()) + L"\\";
    CreateDirectoryW(root_.c_str(), nullptr);
    for (const wchar_t* sub : {L"proj", L"old", L"found", L"other"}) CreateDirectoryW((root_ + sub).c_str(), nullptr);
    lstrcpynW(project->path, (root_ + L"proj\\p.tav").c_str(), MAX_PATH);
    track_ = NewTrack(QZTRACK_AUDIO);
  }
  // A track of the type (without an audio engine its state is left to it: S_FALSE).
  QZTRACK* NewTrack(int type) {
    QZTRACK* track = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, type, -1, nullptr, FALSE)));
    return track;
  }
  void TearDown() override {
    ModelTest::TearDown();
    manager_.reset();
    for (const std::wstring& f : files_) DeleteFileW(f.c_str());
    for (const wchar_t* sub : {L"proj", L"old", L"found", L"other"}) RemoveDirectoryW((root_ + sub).c_str());
    RemoveDirectoryW(root_.c_str());
  }

  std::wstring At(const std::wstring& relative) const { return root_ + relative; }
  void WriteWav(const std::wstring& relative) {
    const std::wstring path = At(relative);
    ASSERT_TRUE(test_wav::WriteBytes(path, test_wav::PcmBytes(48000, 2, 4800, 3)));
    files_.push_back(path);
  }
  // An offline record of the stored path on an audio event of its own.
  QZMEDIA* MissingOnAnEvent(const std::wstring& relative) {
    QZMEDIA* media = Media(At(relative).c_str(), 2, kSecond / 10);
    media->flags |= QZMEDIA_F_OFFLINE;
    AddEvent(track_, static_cast<int64_t>(events_++) * kSecond, kSecond / 10, media);
    return media;
  }
  // Bytes no reader takes, under a media file's name.
  void WriteDamaged(const std::wstring& relative) {
    const std::wstring path = At(relative);
    std::vector<uint8_t> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    ASSERT_TRUE(test_wav::WriteBytes(path, bytes));
    files_.push_back(path);
  }
  // A record whose file is there but does not open, on an audio event of its
  // own: offline with the open's failure, as a project's read leaves it.
  QZMEDIA* DamagedOnAnEvent(const std::wstring& relative) {
    WriteDamaged(relative);
    QZMEDIA* media = MissingOnAnEvent(relative);
    EXPECT_TRUE(FAILED(Media_Reopen(media, TRUE)));
    EXPECT_TRUE(media->flags & QZMEDIA_F_OFFLINE);
    return media;
  }
  // The file each event's take plays, in event order ("offline:" before an offline one's).
  std::vector<std::wstring> Played() const {
    std::vector<std::wstring> played;
    for (int i = 0; i < track_->events->count; ++i) {
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track_->events, i);
      const QZMEDIA* media = event->activeTake ? event->activeTake->media : nullptr;
      if (!media) {
        played.push_back(L"no take");
        continue;
      }
      played.push_back(std::wstring((media->flags & QZMEDIA_F_OFFLINE) ? L"offline:" : L"") + media->path);
    }
    return played;
  }

  QZTRACK* track_ = nullptr;
  std::wstring root_;

 private:
  int events_ = 0;
  std::vector<std::wstring> files_;
  std::unique_ptr<test_media::FileIOManagerScope> manager_;
};

std::string Joined(const std::vector<std::wstring>& texts) {
  std::string joined;
  for (const std::wstring& t : texts) joined += "[" + std::string(t.begin(), t.end()) + "]";
  return joined;
}

TEST_F(MissingMediaResolveTest, TheUsersAnswersDecideWhatIsRelinked) {
  using A = ScriptedAnswers::Answer;
  struct Case {
    const char* name;
    std::vector<std::wstring> present;  // files that exist (relative)
    std::vector<A> answers;
    HRESULT result;
    std::vector<std::wstring> played;  // relative; "offline:" marks a record left offline
    std::vector<std::wstring> asked;   // the questions, the missing file's path relative
  };
  const Case cases[] = {
      {"located once, the rest found beside it and taken for all",
       {L"found\\a.wav", L"found\\b.wav", L"found\\c.wav"},
       {{kMissingNewPath, L"found\\a.wav"}, {kFoundElsewhereUseForAll, L""}},
       S_OK,
       {L"found\\a.wav", L"found\\b.wav", L"found\\c.wav"},
       {L"missing old\\a.wav", L"found b.wav"}},
      {"a file not beside the located one is asked about again",
       {L"found\\a.wav", L"found\\b.wav", L"other\\c.wav"},
       {{kMissingNewPath, L"found\\a.wav"}, {IDYES, L""}, {kMissingLeaveOffline, L""}},
       QZ_S_SOMEOFFLINE,
       {L"found\\a.wav", L"found\\b.wav", L"offline:old\\c.wav"},
       {L"missing old\\a.wav", L"found b.wav", L"missing old\\c.wav"}},
      {"No to the file found beside it asks about that file",
       {L"found\\a.wav", L"found\\b.wav"},
       {{kMissingNewPath, L"found\\a.wav"}, {IDNO, L""}, {kMissingLeaveAllOffline, L""}},
       QZ_S_SOMEOFFLINE,
       {L"found\\a.wav", L"offline:old\\b.wav", L"offline:old\\c.wav"},
       {L"missing old\\a.wav", L"found b.wav", L"missing old\\b.wav"}},
      {"leave all offline asks once and keeps every take",
       {},
       {{kMissingLeaveAllOffline, L""}},
       QZ_S_SOMEOFFLINE,
       {L"offline:old\\a.wav", L"offline:old\\b.wav", L"offline:old\\c.wav"},
       {L"missing old\\a.wav"}},
      {"cancel stops at once",
       {L"found\\b.wav"},
       {{kMissingCancel, L""}},
       QZ_E_CANCELLED,
       {L"offline:old\\a.wav", L"offline:old\\b.wav", L"offline:old\\c.wav"},
       {L"missing old\\a.wav"}},
      {"cancel at the found-elsewhere question stops too",
       {L"found\\a.wav", L"found\\b.wav"},
       {{kMissingNewPath, L"found\\a.wav"}, {IDCANCEL, L""}},
       QZ_E_CANCELLED,
       {L"found\\a.wav", L"offline:old\\b.wav", L"offline:old\\c.wav"},
       {L"missing old\\a.wav", L"found b.wav"}},
      {"a renamed replacement: its folder is looked in, by each file's own name",
       {L"found\\renamed.wav", L"found\\b.wav"},
       {{kMissingNewPath, L"found\\renamed.wav"}, {kFoundElsewhereUseForAll, L""}, {kMissingLeaveOffline, L""}},
       QZ_S_SOMEOFFLINE,
       {L"found\\renamed.wav", L"found\\b.wav", L"offline:old\\c.wav"},
       {L"missing old\\a.wav", L"found b.wav", L"missing old\\c.wav"}},
      {"files beside the project are taken without a question",
       {L"proj\\a.wav", L"proj\\b.wav", L"proj\\c.wav"},
       {},
       S_OK,
       {L"proj\\a.wav", L"proj\\b.wav", L"proj\\c.wav"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    for (const std::wstring& f : c.present) ASSERT_NO_FATAL_FAILURE(WriteWav(f));
    for (const wchar_t* name : {L"old\\a.wav", L"old\\b.wav", L"old\\c.wav"}) MissingOnAnEvent(name);
    std::vector<A> answers = c.answers;
    for (A& a : answers)
      if (!a.chosen.empty()) a.chosen = At(a.chosen);
    ScriptedAnswers ask(answers);
    int failures = -1;
    EXPECT_EQ(MissingMedia_Resolve(project, &ask, &failures), c.result);
    EXPECT_EQ(failures, 0);
    std::vector<std::wstring> played, asked;
    for (const std::wstring& p : c.played)
      played.push_back(p.rfind(L"offline:", 0) == 0 ? L"offline:" + At(p.substr(8)) : At(p));
    for (const std::wstring& q : c.asked) asked.push_back(q.rfind(L"missing ", 0) == 0 ? L"missing " + At(q.substr(8)) : q);
    EXPECT_EQ(Joined(Played()), Joined(played));
    EXPECT_EQ(Joined(ask.asked), Joined(asked));
  }
}

// Files that are there but did not open get the media-error dialog, never
// the missing-media one: they are not looked for elsewhere, a replacement is
// taken without the failed record's properties, and "ignore all" keeps the
// following ones offline without a question (missing files are still asked
// about). The layout: old\a.wav is missing, old\b.wav and old\c.wav are damaged.
TEST_F(MissingMediaResolveTest, FilesThatDidNotOpenAreAskedAboutInTheMediaErrorDialog) {
  using A = ScriptedAnswers::Answer;
  struct Case {
    const char* name;
    std::vector<std::wstring> present;  // good files (relative)
    std::vector<A> answers;
    HRESULT result;
    int failures;
    std::vector<std::wstring> played;
    std::vector<std::wstring> asked;
  };
  const Case cases[] = {
      {"a replacement takes the damaged file's place; none is looked for beside the located one",
       {L"found\\a.wav", L"found\\b.wav", L"found\\c.wav"},
       {{kMissingNewPath, L"found\\a.wav"}, {kMediaErrorReplaced, L"found\\b.wav"}, {kMediaErrorLeaveOffline, L""}},
       QZ_S_SOMEOFFLINE,
       0,
       {L"found\\a.wav", L"found\\b.wav", L"offline:old\\c.wav"},
       {L"missing old\\a.wav", L"error old\\b.wav", L"error old\\c.wav"}},
      {"ignore all asks once about the files that did not open",
       {},
       {{kMissingLeaveOffline, L""}, {kMediaErrorIgnoreAll, L""}},
       QZ_S_SOMEOFFLINE,
       0,
       {L"offline:old\\a.wav", L"offline:old\\b.wav", L"offline:old\\c.wav"},
       {L"missing old\\a.wav", L"error old\\b.wav"}},
      {"leaving all missing files offline still asks about the damaged ones",
       {L"found\\c.wav"},
       {{kMissingLeaveAllOffline, L""}, {kMediaErrorLeaveOffline, L""}, {kMediaErrorReplaced, L"found\\c.wav"}},
       QZ_S_SOMEOFFLINE,
       0,
       {L"offline:old\\a.wav", L"offline:old\\b.wav", L"found\\c.wav"},
       {L"missing old\\a.wav", L"error old\\b.wav", L"error old\\c.wav"}},
      {"cancel in the media-error dialog stops at once",
       {L"found\\c.wav"},
       {{kMissingLeaveOffline, L""}, {kMediaErrorCancel, L""}},
       QZ_E_CANCELLED,
       0,
       {L"offline:old\\a.wav", L"offline:old\\b.wav", L"offline:old\\c.wav"},
       {L"missing old\\a.wav", L"error old\\b.wav"}},
      {"a replacement that does not open either keeps the take and is told of",
       {},
       {{kMissingLeaveOffline, L""}, {kMediaErrorReplaced, L"other\\bad.wav"}, {kMediaErrorLeaveOffline, L""}},
       QZ_S_SOMEOFFLINE,
       1,
       {L"offline:old\\a.wav", L"offline:old\\b.wav", L"offline:old\\c.wav"},
       {L"missing old\\a.wav", L"error old\\b.wav", L"error old\\c.wav"}},
      {"a dialog that gave no answer leaves the file offline and tells why",
       {},
       {{kMissingLeaveOffline, L""}, {-1, L""}, {-1, L""}},
       QZ_S_SOMEOFFLINE,
       2,
       {L"offline:old\\a.wav", L"offline:old\\b.wav", L"offline:old\\c.wav"},
       {L"missing old\\a.wav", L"error old\\b.wav", L"error old\\c.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    QzErrorHandler_DetailsInit();
    for (const std::wstring& f : c.present) ASSERT_NO_FATAL_FAILURE(WriteWav(f));
    ASSERT_NO_FATAL_FAILURE(WriteDamaged(L"other\\bad.wav"));
    MissingOnAnEvent(L"old\\a.wav");
    QZMEDIA* damaged = DamagedOnAnEvent(L"old\\b.wav");
    DamagedOnAnEvent(L"old\\c.wav");
    damaged->SetComment(L"kept with the damaged record only");
    std::vector<A> answers = c.answers;
    for (A& a : answers)
      if (!a.chosen.empty()) a.chosen = At(a.chosen);
    ScriptedAnswers ask(answers);
    int failures = -1;
    EXPECT_EQ(MissingMedia_Resolve(project, &ask, &failures), c.result);
    EXPECT_EQ(failures, c.failures);
    std::vector<std::wstring> played, asked;
    for (const std::wstring& p : c.played)
      played.push_back(p.rfind(L"offline:", 0) == 0 ? L"offline:" + At(p.substr(8)) : At(p));
    for (const std::wstring& q : c.asked) {
      const size_t space = q.find(L' ');
      asked.push_back(q.substr(0, space + 1) + At(q.substr(space + 1)));
    }
    EXPECT_EQ(Joined(Played()), Joined(played));
    EXPECT_EQ(Joined(ask.asked), Joined(asked));
    // Each failure is one line of the details, naming the file.
    const std::vector<std::wstring> details = QzErrorHandler_DetailsTake();
    EXPECT_EQ(static_cast<int>(details.size()), c.failures);
    for (const std::wstring& line : details) EXPECT_NE(line.find(At(L"old\\")), std::wstring::npos) << Joined({line});
    // A replacement is another file: the damaged record's comment is not taken over.
    for (int i = 0; i < track_->events->count; ++i) {
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track_->events, i);
      const QZMEDIA* media = event->activeTake ? event->activeTake->media : nullptr;
      if (media && media != damaged && !(media->flags & QZMEDIA_F_OFFLINE)) {
        EXPECT_TRUE(!media->comment || !media->comment[0]) << Joined({media->path});
      }
    }
  }
}

// A record is asked about once: a later resolution (a re-check of the
// offline records) leaves it alone until its file opened again; a cancelled
// resolution decided nothing, so what it visited is asked about again.
TEST_F(MissingMediaResolveTest, AFileIsAskedAboutOnceUntilItOpensAgain) {
  QZMEDIA* a = MissingOnAnEvent(L"old\\a.wav");
  MissingOnAnEvent(L"old\\b.wav");
  using A = ScriptedAnswers::Answer;
  struct Step {
    const char* name;
    bool fileBack;  // old\a.wav is there and its record reopened before the step, then gone again
    std::vector<A> answers;
    HRESULT result;
    std::vector<std::wstring> asked;
  };
  const Step steps[] = {
      {"cancelled at the first file", false, {{kMissingCancel, L""}}, QZ_E_CANCELLED, {L"old\\a.wav"}},
      {"asked again after the cancel",
       false,
       {{kMissingLeaveOffline, L""}, {kMissingLeaveOffline, L""}},
       QZ_S_SOMEOFFLINE,
       {L"old\\a.wav", L"old\\b.wav"}},
      {"left offline: not asked again", false, {}, QZ_S_SOMEOFFLINE, {}},
      {"opened in between and gone again: asked again", true, {{kMissingLeaveOffline, L""}}, QZ_S_SOMEOFFLINE,
       {L"old\\a.wav"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.fileBack) {
      ASSERT_NO_FATAL_FAILURE(WriteWav(L"old\\a.wav"));
      ASSERT_EQ(Media_Reopen(a, TRUE), S_OK);
      ASSERT_FALSE(a->flags & QZMEDIA_F_OFFLINE);
      Media_ReleaseReaders(a, TRUE);
      ASSERT_TRUE(DeleteFileW(At(L"old\\a.wav").c_str()));
      EXPECT_TRUE(FAILED(Media_Reopen(a, TRUE)));
    }
    ScriptedAnswers ask(step.answers);
    EXPECT_EQ(MissingMedia_Resolve(project, &ask, nullptr), step.result);
    std::vector<std::wstring> asked;
    for (const std::wstring& q : step.asked) asked.push_back(L"missing " + At(q));
    EXPECT_EQ(Joined(ask.asked), Joined(asked));
  }
}

// A re-check of the open project that the user cancels keeps the file it
// asked about: the next re-check asks only about the one it had not reached.
TEST_F(MissingMediaResolveTest, ACancelledRecheckDoesNotAskAboutItsFileAgain) {
  MissingOnAnEvent(L"old\\a.wav");
  MissingOnAnEvent(L"old\\b.wav");
  ScriptedAnswers cancel({{kMissingCancel, L""}});
  EXPECT_EQ(MissingMedia_Resolve(project, &cancel, nullptr, MissingCancel::kKeepAsked), QZ_E_CANCELLED);
  EXPECT_EQ(Joined(cancel.asked), Joined({L"missing " + At(L"old\\a.wav")}));
  ScriptedAnswers leave({{kMissingLeaveOffline, L""}});
  EXPECT_EQ(MissingMedia_Resolve(project, &leave, nullptr, MissingCancel::kKeepAsked), QZ_S_SOMEOFFLINE);
  EXPECT_EQ(Joined(leave.asked), Joined({L"missing " + At(L"old\\b.wav")}));
  EXPECT_EQ(MissingMedia_CountOffline(project), 2);
}

// A project file moved with the folder its media lie in: the media are found
// at the same place relative to it, without a question.
TEST_F(MissingMediaResolveTest, AProjectMovedWithItsMediaFindsThemByTheSameMove) {
  ASSERT_NO_FATAL_FAILURE(WriteWav(L"found\\a.wav"));
  MissingOnAnEvent(L"old\\a.wav");
  // Saved as <root>old2\p.tav, now at <root>proj\p.tav: the media's "old" is now "found".
  lstrcpynW(project->oldBaseFolder, At(L"old").c_str(), MAX_PATH);
  lstrcpynW(project->newBaseFolder, At(L"found").c_str(), MAX_PATH);
  ScriptedAnswers ask({});
  EXPECT_EQ(MissingMedia_Resolve(project, &ask, nullptr), S_OK);
  EXPECT_EQ(Joined(Played()), Joined({At(L"found\\a.wav")}));
  EXPECT_TRUE(ask.asked.empty());
}

// A located file without the stream the event plays leaves the take as it
// was: the record stays offline and the failure is counted, not hidden.
TEST_F(MissingMediaResolveTest, AReplacementWithoutTheEventsStreamKeepsTheTake) {
  ASSERT_NO_FATAL_FAILURE(WriteWav(L"found\\a.wav"));
  QZTRACK* video = NewTrack(QZTRACK_VIDEO);
  QZMEDIA* media = Media(At(L"old\\v.avi").c_str(), 3, kSecond);
  media->flags |= QZMEDIA_F_OFFLINE;
  QZEVENT* event = AddEvent(video, 0, kSecond, media);
  ScriptedAnswers ask({{kMissingNewPath, At(L"found\\a.wav")}});
  int failures = 0;
  EXPECT_EQ(MissingMedia_Resolve(project, &ask, &failures), QZ_S_SOMEOFFLINE);
  EXPECT_EQ(failures, 1);
  ASSERT_NE(event->activeTake, nullptr);
  EXPECT_EQ(event->activeTake->media, media);
}

// The report for a run without a user interface: the heading and each
// path after a ";", a path that no longer fits ending the list; nothing
// without files left to ask about.
TEST_F(MissingMediaResolveTest, TheReportWithoutAUserInterfaceNamesTheFilesWithinItsLimit) {
  EXPECT_EQ(MissingMedia_OfflineReport(project, L"Missing", kMissingMediaReportChars), L"");
  MissingOnAnEvent(L"old\\a.wav");
  MissingOnAnEvent(L"old\\b.wav");
  const std::wstring a = At(L"old\\a.wav"), b = At(L"old\\b.wav");
  const std::wstring both = L"Missing;" + a + L";" + b;
  struct Case {
    size_t limit;
    std::wstring report;
  };
  const Case cases[] = {
      {kMissingMediaReportChars, both},
      {both.size(), both},
      {both.size() - 1, L"Missing;" + a},
      {8 + a.size(), L"Missing;" + a},
      {8 + a.size() - 1, L"Missing"},
      {3, L"Mis"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Joined({MissingMedia_OfflineReport(project, L"Missing", c.limit)}), Joined({c.report})) << c.limit;
  EXPECT_EQ(MissingMedia_OfflineReport(nullptr, L"Missing", kMissingMediaReportChars), L"");
}

TEST_F(MissingMediaResolveTest, NobodyToAskLeavesTheRestOffline) {
  MissingOnAnEvent(L"old\\a.wav");
  EXPECT_EQ(MissingMedia_Resolve(project, nullptr, nullptr), QZ_S_SOMEOFFLINE);
  EXPECT_EQ(Joined(Played()), Joined({L"offline:" + At(L"old\\a.wav")}));
  EXPECT_EQ(MissingMedia_Resolve(nullptr, nullptr, nullptr), E_POINTER);
}

}  // namespace
