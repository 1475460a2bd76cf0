// Audio proxies built for a project's media: the job, the project's tracks
// and change word after the swap, the build by media id and the preference.
#include <cstring>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "media/medialist.h"
#include "media/mediapeaks.h"
#include "media/mediastreamopen.h"
#include "media/tests/heldjobs.h"
#include "media/tests/wavfile.h"
#include "model/media/projectproxies.h"
#include "model/tests/model_fixture.h"

namespace {

// A 16-bit stereo WAV of a ramp.
void WriteWav(const std::wstring& path, uint32_t frames) {
  ASSERT_TRUE(test_wav::WriteBytes(path, test_wav::PcmBytes(48000, 2, frames, 7)));
}

class ProjectProxiesTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_EQ(QzFileIOMgr_Create(0, &manager_), S_OK);
    if (FAILED(QzFileIOMgr_GetInstance(&previous_))) previous_ = nullptr;
    QzFileIOMgr_SetInstance(manager_);
    MediaServices_SetJobs(&jobs);
    AudioProxy_SetProjectHost(ProjectProxies_Host());
    savedDocument_ = App_CurrentProject;
    App_CurrentProject = project;
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    source = std::wstring(folder) + L"tavro_projproxy_" + std::to_wstring(GetCurrentProcessId()) + L".wav";
    WriteWav(source, 9600);
  }
  void TearDown() override {
    App_CurrentProject = savedDocument_;
    AudioProxy_SetProjectHost(nullptr);
    MediaServices_SetJobs(nullptr);
    ModelTest::TearDown();
    QzFileIOMgr_SetInstance(previous_);
    if (previous_) previous_->Release();
    manager_->Shutdown();
    manager_->Release();
    DeleteFileW((source + L".qzap0").c_str());
    DeleteFileW(PeakFile().c_str());
    DeleteFileW(source.c_str());
  }
  // The media on an event of an audio track, its stream hinting at a proxy.
  QZMEDIA* HintedMediaOnATrack(QZTRACK** track) {
    QZMEDIA* media = nullptr;
    int added = 0;
    EXPECT_EQ(project->mediaList.FindOrCreate(source.c_str(), nullptr, &media, 0, &added, 0), S_OK);
    if (!media) return nullptr;
    *track = AddTrack(2);
    AddEvent(*track, 0, kSecond / 10, media);
    MediaStream* audio = media->FindStream(kMediaStreamAudio);
    EXPECT_NE(audio, nullptr);
    if (!audio) return nullptr;
    audio->flags |= AUDIOPROXY_F_NEEDED;
    (*track)->flags &= ~QZTRACK_F_DIRTY;
    project->changeWord = 0;
    return media;
  }

  // The peak file beside the source: its name without the extension.
  std::wstring PeakFile() const { return source.substr(0, source.size() - 4) + L".qzk"; }

  HeldJobs jobs;
  std::wstring source;

 private:
  IQzFileIOMgrForApp* manager_ = nullptr;
  IQzFileIOMgrForApp* previous_ = nullptr;
  QZPROJECT* savedDocument_ = nullptr;
};

TEST_F(ProjectProxiesTest, TheProjectsMediaGetTheirProxyAndItsTracksFollowTheSwap) {
  QZTRACK* track = nullptr;
  QZMEDIA* media = HintedMediaOnATrack(&track);
  ASSERT_NE(media, nullptr);
  const int entriesBefore = project->mediaList.GetRefCount(media);
  ASSERT_EQ(Project_BuildAudioProxies(project), S_OK);
  ASSERT_EQ(jobs.jobs.size(), 1u);
  EXPECT_EQ(project->mediaList.GetRefCount(media), entriesBefore);  // the walk's hold is given back
  EXPECT_TRUE(track->flags & QZTRACK_F_DIRTY);                      // the tracks wait for the proxy
  project->changeWord = 0;
  jobs.RunAll();
  MediaStream* stream = media->FindStream(kMediaStreamAudio);
  EXPECT_TRUE(stream->flags & AUDIOPROXY_F_ATTACHED);
  // The tracks were marked and rebuilt with the length brought up to date.
  EXPECT_TRUE(project->changeWord & QZCHANGE_TRACK_EVENTS);
  EXPECT_FALSE(track->flags & QZTRACK_F_DIRTY);
  EXPECT_TRUE(project->changeWord & 0x200);
  // The stream reads the proxy now, and its peaks are built from it.
  ASSERT_EQ(jobs.jobs.size(), 1u) << "the attached proxy starts the peaks";
  jobs.RunAll();
  EXPECT_NE(MediaStream_GetPeak(stream), nullptr);
  EXPECT_NE(GetFileAttributesW(PeakFile().c_str()), INVALID_FILE_ATTRIBUTES);

  // Built again by id: the valid proxy is attached without a job.
  MediaStream_Close(stream);
  stream->flags = (stream->flags & ~AUDIOPROXY_F_ATTACHED) | AUDIOPROXY_F_NEEDED;
  EXPECT_EQ(Media_BuildAudioProxiesById(project, media->id), S_OK);
  EXPECT_TRUE(jobs.jobs.empty());
  EXPECT_TRUE(stream->flags & AUDIOPROXY_F_ATTACHED);
}

TEST_F(ProjectProxiesTest, AJobEndingAfterItsProjectClosedTouchesNoProject) {
  QZTRACK* track = nullptr;
  QZMEDIA* media = HintedMediaOnATrack(&track);
  ASSERT_NE(media, nullptr);
  ASSERT_EQ(Project_BuildAudioProxies(project), S_OK);
  ASSERT_EQ(jobs.jobs.size(), 1u);
  App_CurrentProject = nullptr;  // the document was closed meanwhile
  project->changeWord = 0;
  jobs.RunAll();
  EXPECT_TRUE(media->FindStream(kMediaStreamAudio)->flags & AUDIOPROXY_F_ATTACHED);
  EXPECT_EQ(project->changeWord, 0);
}

TEST_F(ProjectProxiesTest, AnUnknownIdFailsAndThePreferenceOffBuildsNothing) {
  QZTRACK* track = nullptr;
  QZMEDIA* media = HintedMediaOnATrack(&track);
  ASSERT_NE(media, nullptr);
  EXPECT_TRUE(FAILED(Media_BuildAudioProxiesById(project, media->id + 1000)));
  EXPECT_EQ(Project_BuildAudioProxies(nullptr), E_FAIL);
  const int32_t saved = g_mediaSettings.createAudioProxies;
  g_mediaSettings.createAudioProxies = 0;
  EXPECT_EQ(Project_BuildAudioProxies(project), S_OK);
  EXPECT_EQ(Media_BuildAudioProxiesById(project, media->id), S_OK);
  g_mediaSettings.createAudioProxies = saved;
  EXPECT_TRUE(jobs.jobs.empty());
  EXPECT_FALSE(track->flags & QZTRACK_F_DIRTY);
}

}  // namespace
