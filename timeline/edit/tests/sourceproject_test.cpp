// Edit Source Project on the focused event: the project a sound names in the
// link file beside it goes to the opener; a sound without a link shows the
// box naming the file and opens nothing; offline media do nothing; without
// an opener the command says it waits. None is an undo step.
#include "timeline/edit/openers/sourceproject.h"

#include <string>

#include "kernel/fileio/qzlinkprojectinfo.h"
#include "kernel/fileio/qzprojectlinkriff.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/commandids.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"
#include "media/tests/fileiomanager.h"
#include "media/tests/wavfile.h"
#include "model/core/take.h"
#include "timeline/edit/eventcommands.h"
#include "timeline/edit/eventcommandtables.h"
#include "timeline/edit/tests/maintimelinefixture.h"

namespace {

using namespace edit_test;

constexpr UINT kEditSource = CMD_TRACK_VIEW_EVENT_EDIT_SOURCE_PROJECT;

// Both box globals outlive a test, because the installed box is a static object. SetUp and each
// table case reset them, so a count covers only what follows the reset.
std::wstring g_sourceBoxText;
int g_sourceBoxes = 0;
struct SourceBoxFake final : IQzErrorBox {
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT) override {
    // A null text is stored as empty, since a std::wstring cannot be built from a null pointer.
    g_sourceBoxText = text ? text : L"";
    ++g_sourceBoxes;
    return IDOK;
  }
} g_sourceBox;

struct RecordingOpener final : ITrackViewProjectOpener {
  HRESULT OpenProject(const wchar_t* path) override {
    opened.push_back(path ? path : L"");
    return S_OK;
  }
  std::vector<std::wstring> opened;
};

// Writes the link file for a media path, replacing one already there. A link that cannot be built
// returns false before any file is created.
bool WriteLink(const std::wstring& media, const std::wstring& project) {
  CQzLinkProjectInfo link;
  if (FAILED(link.Init()) || FAILED(link.SetProjectPath(project.c_str()))) return false;
  HANDLE file = CreateFileW((media + kQzProjectLinkSuffix).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const HRESULT hr = ProjectLinkRiff_SaveInfo(file, &link);
  // CloseHandle stands first so that the file is closed even when the save failed. The handle
  // shares nothing, so the link could not be opened for reading while it stayed open.
  return CloseHandle(file) && SUCCEEDED(hr);
}

class SourceProjectTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_AUDIO});
    event = AddEvent(0, 0, kSecond);
    g_sourceBoxes = 0;
    g_sourceBoxText.clear();
    QzErrorHandler_InstallBox(&g_sourceBox);
  }
  void TearDown() override {
    // Leaves no opener installed for the next test, also when an ASSERT ended this one early; the
    // waiting test relies on starting without one.
    TrackView_InstallProjectOpener(nullptr);
    QzErrorHandler_InstallBox(nullptr);
    MainTimelineTest::TearDown();
  }

  // The event's take plays a new sound file (with a link naming `linked`).
  QZMEDIA* PlaySound(const std::wstring& name, const std::wstring& linked) {
    const std::wstring path = folder_ + L"\\" + name;
    EXPECT_TRUE(test_wav::WriteBytes(path, test_wav::PcmBytes(8000, 1, 8000, 5)));
    // A link left beside the same name would turn a sound meant to have none into a linked one.
    // The result is ignored because there is usually nothing to delete.
    DeleteFileW((path + kQzProjectLinkSuffix).c_str());
    // The link has to exist before the media is created from the path, as the media's open is what
    // reads it.
    if (!linked.empty()) EXPECT_TRUE(WriteLink(path, linked));
    QZMEDIA* media = nullptr;
    EXPECT_TRUE(SUCCEEDED(project->mediaList.FindOrCreateByPath(path.c_str(), &media)));
    QZTAKE pattern{};
    pattern.length = event->length;
    // Every call adds a take to the same event, so by the fourth case it holds four; the
    // expectations count on the newest being the one played.
    EXPECT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
    return media;
  }
  LRESULT Run() {
    const TrackViewCommandTarget target{0, event->track, 0, event};
    return TrackView_OnEventCommand(ctx, ctx->panes[kPaneEventArea], kEditSource, &target);
  }

  QZEVENT* event = nullptr;

 private:
  test_media::FileIOManagerScope files_;
};

TEST_F(SourceProjectTest, TheEventsMediaOpensItsLinkedProjectOrSaysItNamesNone) {
  RecordingOpener opener;
  TrackView_InstallProjectOpener(&opener);
  // Nothing here creates this file: the path only travels through the link to the opener.
  const std::wstring project = folder_ + L"\\made from.tav";
  const struct {
    const char* name;
    const wchar_t* file;
    bool linked, offline, linkGoneSinceOpen;
    size_t opened;
    int boxes;
  } cases[] = {
      {"a link beside the file", L"linked.wav", true, false, false, 1, 0},
      {"no link", L"plain.wav", false, false, false, 0, 1},
      {"offline media", L"gone.wav", true, true, false, 0, 0},
      // The media's open read the link: the command opens what the media
      // menu names, without reading the file again.
      {"a link taken away after the file was read", L"read once.wav", true, false, true, 1, 0},
  };
  // Counted once before the loop, so the final comparison covers the takes added by PlaySound as
  // well as the commands.
  const int steps = UndoSteps();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QZMEDIA* media = PlaySound(c.file, c.linked ? project : L"");
    ASSERT_NE(media, nullptr);
    // The sound and its link are still on disk, so it is the flag alone that keeps both the opener
    // and the box quiet.
    if (c.offline) media->flags |= QZMEDIA_F_OFFLINE;
    if (c.linkGoneSinceOpen) {
      EXPECT_TRUE(SUCCEEDED(Media_Reopen(media, FALSE)));  // as the take's first use reads it
      EXPECT_TRUE(DeleteFileW((media->path + std::wstring(kQzProjectLinkSuffix)).c_str()));
    }
    opener.opened.clear();
    g_sourceBoxes = 0;
    g_sourceBoxText.clear();
    EXPECT_EQ(TrackView_CommandWaitsFor(kEditSource), 0u);
    EXPECT_EQ(Run(), 0);
    // Must stop the test on a mismatch, because the next line reads the first element.
    ASSERT_EQ(opener.opened.size(), c.opened);
    if (c.opened) EXPECT_EQ(opener.opened[0], project);
    EXPECT_EQ(g_sourceBoxes, c.boxes);
    if (c.boxes) EXPECT_NE(g_sourceBoxText.find(c.file), std::wstring::npos) << "the box does not name the file";
    media->flags &= ~QZMEDIA_F_OFFLINE;
  }
  EXPECT_EQ(UndoSteps(), steps);
}

TEST_F(SourceProjectTest, WithoutAnOpenerTheCommandWaitsAndOpensNothing) {
  // The sound has a link, so the box counted below cannot be the one for a missing link.
  PlaySound(L"linked.wav", folder_ + L"\\made from.tav");
  EXPECT_NE(TrackView_CommandWaitsFor(kEditSource), 0u);
  Run();
  EXPECT_EQ(g_sourceBoxes, 1) << "the waiting command shows why";
  RecordingOpener opener;
  TrackView_InstallProjectOpener(&opener);
  EXPECT_EQ(TrackView_CommandWaitsFor(kEditSource), 0u);
  // Removed before the local opener goes out of scope, so the installed pointer does not outlive
  // it.
  TrackView_InstallProjectOpener(nullptr);
  // The opener was installed only after the command ran, so an empty list shows that installing it
  // does not carry out the earlier command late.
  EXPECT_TRUE(opener.opened.empty());
}

}  // namespace
