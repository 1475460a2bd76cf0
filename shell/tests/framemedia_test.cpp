// New media reach the frame: a record the open project's media list adds on
// the GUI thread comes to the frame as a posted message, and the frame builds
// its audio proxies in the open project, never in one that is not open.
#include <gtest/gtest.h>

#include "kernel/fileio/qzfileiomgr.h"
#include "media/audioproxy.h"
#include "media/medialist.h"
#include "media/mediajobs.h"
#include "media/mediarecord.h"
#include "media/tests/heldjobs.h"
#include "media/tests/wavfile.h"
#include "shell/frame/framemedia.h"
#include "shell/tests/framefixture.h"

namespace {

struct CountNotice final : IAudioProxyNotice {
  void ProxyQueued() override { ++notices; }
  int notices = 0;
};

class FrameMediaTest : public framefixture::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    if (FAILED(QzFileIOMgr_GetInstance(&previousManager))) previousManager = nullptr;
    ASSERT_EQ(QzFileIOMgr_Create(0, &manager), S_OK);
    QzFileIOMgr_SetInstance(manager);
    MediaServices_SetJobs(&jobs);
    notice.notices = 0;
    AudioProxy_InstallNotice(&notice);
    savedPreference = g_mediaSettings.createAudioProxies;
    g_mediaSettings.createAudioProxies = 1;
    wav = TempPath(L"proxied take.wav");
    ASSERT_TRUE(test_wav::WriteBytes(wav, test_wav::PcmBytes(8000, 1, 800, 11)));
    createdFiles.push_back(wav + L".qzap0");
  }
  void TearDown() override {
    // A job still queued holds its media: cancelled, it lets go.
    jobs.cancelled = TRUE;
    jobs.RunAll();
    g_mediaSettings.createAudioProxies = savedPreference;
    AudioProxy_InstallNotice(nullptr);
    MediaServices_SetJobs(nullptr);
    // The proxy file is open while its stream reads it: closed first, so that
    // the fixture can delete it and the next run builds it afresh.
    MediaList_GetGlobal()->ReleaseAllReaders();
    FrameTest::TearDown();
    MediaList_GetGlobal()->Clear();
    QzFileIOMgr_SetInstance(previousManager);
    if (previousManager) previousManager->Release();
    manager->Shutdown();
    manager->Release();
  }
  // The WAV joins the open project; its audio stream is marked as one that
  // wants a proxy before the frame hears of the record.
  QZMEDIA* AddMedia() {
    QZMEDIA* media = nullptr;
    int added = 0;
    EXPECT_EQ(App_CurrentProject->mediaList.FindOrCreate(wav.c_str(), nullptr, &media, 0, &added, 0), S_OK);
    EXPECT_EQ(added, 1);
    if (!media) return nullptr;
    MediaStream* audio = media->FindStream(kMediaStreamAudio);
    EXPECT_NE(audio, nullptr);
    if (audio) audio->flags |= AUDIOPROXY_F_NEEDED;
    return media;
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }

  HeldJobs jobs;
  CountNotice notice;
  std::wstring wav;
  int32_t savedPreference = 0;
  IQzFileIOMgrForApp* manager = nullptr;
  IQzFileIOMgrForApp* previousManager = nullptr;
};

TEST_F(FrameMediaTest, AnAddedMediaGetsItsProxyBuiltThroughTheFrame) {
  QZMEDIA* media = AddMedia();
  ASSERT_NE(media, nullptr);
  EXPECT_TRUE(jobs.jobs.empty()) << "nothing is built before the frame hears of the record";
  Pump();
  ASSERT_EQ(jobs.jobs.size(), 1u);
  EXPECT_EQ(notice.notices, 1) << "the user is told once the job is queued";
  jobs.RunAll();
  EXPECT_TRUE(media->FindStream(kMediaStreamAudio)->flags & AUDIOPROXY_F_ATTACHED);
}

TEST_F(FrameMediaTest, OnlyTheOpenProjectIsTouched) {
  QZMEDIA* media = AddMedia();
  ASSERT_NE(media, nullptr);
  // A project that is not the open one (it may be gone): nothing is built.
  QZPROJECT* other = Project_Create(TRUE, 0);
  ASSERT_NE(other, nullptr);
  SendMessageW(frame, WM_QZ_MEDIAADDED, reinterpret_cast<WPARAM>(other), media->id);
  EXPECT_TRUE(jobs.jobs.empty());
  Project_Destroy(other, TRUE, FALSE);
  // The open project named, for all its media: one job for the stream, and
  // the record's own notice finds it already under way.
  SendMessageW(frame, WM_QZ_MEDIAADDED, reinterpret_cast<WPARAM>(App_CurrentProject), 0);
  EXPECT_EQ(jobs.jobs.size(), 1u);
  Pump();
  EXPECT_EQ(jobs.jobs.size(), 1u);
}

}  // namespace
