// Project media operations: sub-clips, unused media, missing paths, audio
// opens, used ranges with handles, multicamera lookup and small queries.
#include <string>
#include <vector>

#include "kernel/base/qzjobqueue.h"
#include "media/readers/metamediapath.h"
#include "mediapool/mediabins.h"
#include "model/edit/mediaops.h"
#include "model/core/motiondata.h"
#include "model/core/projectlength.h"
#include "model/video/stabilization.h"
#include "model/tests/model_fixture.h"
#include "model/core/videopluginkeyframes.h"
#include "model/edit/takeedit.h"
#include "model/media/audiostreamsoption.h"

namespace {

// Turns seconds into the model's time units. The cast drops what is left below one unit; halves
// such as S(7.5) are used freely in the range checks.
int64_t S(double seconds) { return static_cast<int64_t>(seconds * kSecond); }

class MediaOpsTest : public ModelTest {
 protected:
  // The range is a start and a length, not a start and an end: Subclip(source, 10, 5) covers
  // seconds 10 to 15. When creation fails, the check is recorded and null is returned, so callers
  // test the pointer before they use it.
  QZMEDIA* Subclip(const wchar_t* source, double start, double length, int32_t reversed = 0) {
    const int64_t range[2] = {S(start), S(length)};
    const int32_t values[3] = {reversed, 0, 0};
    QZMEDIA* clip = nullptr;
    EXPECT_EQ(Project_AddSubclip(project, source, range, values, nullptr, &clip, FALSE, nullptr), S_OK);
    return clip;
  }
  // Reads the number out of the path itself, as that is where a sub-clip keeps it. A path that is
  // no sub-clip gives -1.
  static int64_t NumberOf(const QZMEDIA* media) {
    MetaMediaDescriptor d;
    return SUCCEEDED(MetaMediaPath_Parse(media->path, &d)) ? d.number : -1;
  }
  bool Listed(const wchar_t* path) {
    QZMEDIA* media = nullptr;
    return SUCCEEDED(project->mediaList.FindByPath(path, &media));
  }
};

TEST_F(MediaOpsTest, SubclipPathRoundTripsEveryField) {
  wchar_t path[600];
  // The builder does not judge the range, so a negative start comes back as it went in;
  // Project_AddSubclip is the one that refuses it. The source name carries braces and a "(2)" of
  // its own, which are also the marks the sub-clip path is built with, so the parser must not stop
  // at the first of them.
  const int64_t range[2] = {-5, 123456789012LL};  // kept as given
  const int32_t values[3] = {1, 0, -3};
  ASSERT_EQ(MetaMediaPath_BuildSubclip(path, 600, L"C:\\clips\\{take}(2).avi", 1, range, values, 0, 7, nullptr), S_OK);
  MetaMediaDescriptor back{};
  ASSERT_EQ(MetaMediaPath_Parse(path, &back), S_OK);
  EXPECT_EQ(back.kind, kMetaMediaSubClip);
  EXPECT_STREQ(back.name, L"C:\\clips\\{take}(2).avi");
  EXPECT_EQ(back.number, 7);
  EXPECT_EQ(back.rangeCount, 1);
  EXPECT_EQ(back.starts[0], -5);
  EXPECT_EQ(back.length, 123456789012LL);
  EXPECT_EQ(back.reversed, 1);
  // A cut text is refused; a plain path is no sub-clip.
  EXPECT_EQ(MetaMediaPath_BuildSubclip(path, 40, L"C:\\clips\\a.avi", 1, range, values, 0, 7, nullptr),
            STRSAFE_E_INSUFFICIENT_BUFFER);
  // Room for 40 characters is accepted as an argument but too short for the finished text, while
  // 20 is refused as an argument. The two cases give different errors.
  EXPECT_EQ(MetaMediaPath_BuildSubclip(path, 20, L"C:\\clips\\a.avi", 1, range, values, 0, 7, nullptr), E_INVALIDARG);
  EXPECT_EQ(MetaMedia_ResolveSource(L"C:\\plain.avi", path, 600, nullptr), E_INVALIDARG);
}

TEST_F(MediaOpsTest, SubclipNumbersFollowTheLargestOfTheirSource) {
  QZMEDIA* source = Media(L"C:\\numbered.avi", 3, S(100));
  QZMEDIA* first = Subclip(L"C:\\numbered.avi", 0, 10);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(NumberOf(first), 1);
  // A sub-clip numbered 4 made elsewhere.
  wchar_t path[600];
  const int64_t range[2] = {S(20), S(5)};
  // The source is spelled in another case, yet this number counts for it: the next one is 4 + 1 =
  // 5, not 2. A source without sub-clips starts at 1.
  ASSERT_EQ(MetaMediaPath_BuildSubclip(path, 600, L"c:\\NUMBERED.avi", 1, range, nullptr, 0, 4, nullptr), S_OK);
  QZMEDIA* fourth = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(path, &fourth), S_OK);
  // The record was added through project->mediaList but the number is looked up in the global
  // list, so the two must show the same media for this to hold.
  EXPECT_EQ(Media_NextSubclipNumber(L"C:\\numbered.avi", MediaList_GetGlobal()), 5);
  QZMEDIA* next = Subclip(L"C:\\numbered.avi", 30, 10);
  EXPECT_EQ(NumberOf(next), 5);
  EXPECT_EQ(Media_NextSubclipNumber(L"C:\\another.avi", MediaList_GetGlobal()), 1);

  // The sub-clip plays its span of the source.
  EXPECT_TRUE(next->flags & QZMEDIA_F_PSEUDO);
  EXPECT_EQ(next->source, source);
  ASSERT_EQ(next->streamCount, 1);
  // The length is the sub-clip's own 10 seconds, not the source's 100, while the frame width is
  // taken over from the source's stream.
  EXPECT_EQ(next->streams[0].length, S(10));
  EXPECT_EQ(next->streams[0].width, 720);
}

TEST_F(MediaOpsTest, SubclipCreationRefusesBadInput) {
  const int64_t range[2] = {S(1), S(1)};
  const int64_t negative[2] = {S(-1), S(1)};
  QZMEDIA* clip = nullptr;
  const int before = project->mediaList.GetCount();
  EXPECT_EQ(Project_AddSubclip(project, L"", range, nullptr, nullptr, &clip, FALSE, nullptr), E_INVALIDARG);
  EXPECT_EQ(Project_AddSubclip(project, L"C:\\x.avi", negative, nullptr, nullptr, &clip, FALSE, nullptr),
            E_INVALIDARG);
  // A sub-clip cannot be the source of another one, so its path is refused like an empty name or a
  // negative start. A null project has its own error, E_POINTER.
  EXPECT_EQ(Project_AddSubclip(project, L"META:\\SubClip\\{C:\\x.avi}(1)", range, nullptr, nullptr, &clip, FALSE,
                               nullptr),
            E_INVALIDARG);
  EXPECT_EQ(Project_AddSubclip(nullptr, L"C:\\x.avi", range, nullptr, nullptr, &clip, FALSE, nullptr), E_POINTER);
  EXPECT_EQ(clip, nullptr);
  // A refused call leaves nothing behind: neither a sub-clip nor a new record for the source path
  // it was given.
  EXPECT_EQ(project->mediaList.GetCount(), before);
}

TEST_F(MediaOpsTest, StreamSubclipCoversTheWholeStream) {
  QZMEDIA* source = Media(L"C:\\whole.avi", 3, S(60));
  // With FALSE the call only looks for an existing sub-clip; TRUE makes one when there is none.
  // The lookup after that must find the same record and not make a second.
  EXPECT_EQ(Project_GetStreamSubclip(project, source, 3, 0, FALSE), nullptr);
  QZMEDIA* clip = Project_GetStreamSubclip(project, source, 3, 0, TRUE);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->sourceLength, S(60));
  EXPECT_EQ(Project_GetStreamSubclip(project, source, 3, 0, FALSE), clip);
  EXPECT_EQ(Project_GetStreamSubclip(project, clip, 3, 0, FALSE), source);  // pseudo: its source
  EXPECT_EQ(Project_GetStreamSubclip(project, source, 2, 0, TRUE), nullptr);  // no audio stream
}

TEST_F(MediaOpsTest, RemovingUnusedMediaTakesASubclipAndItsSourceTogether) {
  QZMEDIA* used = Media(L"C:\\used.wav", 2, S(60));
  AddEvent(AddTrack(QZTRACK_AUDIO), 0, S(5), used);
  Media(L"C:\\source.avi", 3, S(60));
  // The sub-clip is used by no event, and the source is needed only by the sub-clip. One call has
  // to remove both, so the source must count as unused once its sub-clip goes.
  QZMEDIA* clip = Subclip(L"C:\\source.avi", 10, 5);
  ASSERT_NE(clip, nullptr);
  const int32_t clipId = clip->id;
  MediaBinEntry* root = project->mediaBins;
  ASSERT_NE(root, nullptr);
  // The bins refer to media by id and not by pointer, so each removed record must also be taken
  // out of them, or an entry would name media that is gone.
  ASSERT_EQ(MediaBins_AddMediaRef(project, root, -1, static_cast<uint32_t>(clipId), nullptr), S_OK);
  ASSERT_EQ(MediaBins_AddMediaRef(project, root, -1, static_cast<uint32_t>(used->id), nullptr), S_OK);
  // Copied now because the removal destroys the record that clip points to, and the path is needed
  // afterwards.
  const std::wstring clipPath = clip->path;

  ASSERT_EQ(Project_RemoveUnusedMedia(project), S_OK);
  EXPECT_FALSE(Listed(clipPath.c_str()));
  EXPECT_FALSE(Listed(L"C:\\source.avi"));
  EXPECT_TRUE(Listed(L"C:\\used.wav"));
  ASSERT_EQ(MediaBins_ChildCount(root), 1);  // the bins forgot the sub-clip
  EXPECT_EQ(MediaBins_ChildAt(root, 0)->mediaId, static_cast<uint32_t>(used->id));
  // S_FALSE says that nothing was left to remove, so one pass was enough.
  EXPECT_EQ(Project_RemoveUnusedMedia(project), S_FALSE);
}

TEST_F(MediaOpsTest, AudioOpensAreQueuedOnceAndRun) {
  // The queue is shared, so jobs left over from earlier work are run first; otherwise the counts
  // below would include them.
  QzJobQueue_RunPending(0);
  QZMEDIA* wave = Media(L"C:\\open.wav", 2, S(60));
  QZMEDIA* offline = Media(L"C:\\offline.wav", 2, S(60));
  offline->flags |= QZMEDIA_F_OFFLINE;
  Media(L"C:\\picture.avi", 3, S(60));  // no audio
  ASSERT_EQ(Project_QueuePendingAudioOpens(project), S_OK);
  // Queued twice on purpose. Only the wave file qualifies, as one record is offline and one has no
  // sound, and a record with its open pending is not queued again, so one job remains.
  ASSERT_EQ(Project_QueuePendingAudioOpens(project), S_OK);
  EXPECT_EQ(QzJobQueue_PendingCount(), 1);
  EXPECT_FALSE(wave->NeedsAudioOpen());  // pending
  EXPECT_EQ(QzJobQueue_RunPending(0), 1);
  EXPECT_TRUE(wave->FindStream(2)->audioOpened);
  EXPECT_FALSE(wave->NeedsAudioOpen());
  // The offline record was passed over, not marked as done, so it can still be opened once its
  // file is back.
  EXPECT_TRUE(offline->NeedsAudioOpen());
  // Options reach every audio stream; waiting runs what is queued.
  QZMEDIA* late = Media(L"C:\\late.wav", 2, S(60));
  ASSERT_EQ(late->QueueOpenJob(), S_OK);
  const DWORD gui = App_GuiThreadId;
  // Makes the test thread count as the GUI thread for the length of the call. The old id is put
  // back straight after, so that later tests do not inherit it.
  App_GuiThreadId = GetCurrentThreadId();
  Project_SetMediaAudioStreamsOption(project, 3, TRUE);
  App_GuiThreadId = gui;
  EXPECT_EQ(QzJobQueue_PendingCount(), 0);
  EXPECT_EQ(late->FindStream(2)->audioOption, 3);
  EXPECT_EQ(late->FindStream(2)->audioOptionTaken, 0);  // no reader took it
}

TEST_F(MediaOpsTest, UsedRangesWidenByTheHandlesAndMerge) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZMEDIA* media = Media(L"C:\\handles.wav", 2, S(60));
  AddEvent(track, 0, S(10), media, S(20));
  AddEvent(track, S(10), S(5), media, S(31));  // within the after handle of the first
  AddEvent(track, S(20), S(5), media, S(0.5));
  // Handles of 1 second before and 2 after. The first event uses 20 to 30 of the media and widens
  // to 19 to 32; the second uses 31 to 36 and widens to 30 to 38. They overlap and become 19 to
  // 38. The third uses 0.5 to 5.5, whose start would be -0.5 and is held at 0, giving 0 to 7.5.
  // The result is ordered by media time, not by the events' place on the track.
  ASSERT_EQ(Project_CollectUsedMediaRanges(project, S(1), S(2), nullptr), S_OK);
  const tQZLIST* ranges = media->FindStream(2)->usedRanges;
  ASSERT_NE(ranges, nullptr);
  ASSERT_EQ(ranges->count, 2);
  EXPECT_EQ(QzList_Item<UsedRange>(ranges, 0)->start, 0);  // the handle stops at the stream start
  EXPECT_EQ(QzList_Item<UsedRange>(ranges, 0)->length, S(7.5));
  EXPECT_EQ(QzList_Item<UsedRange>(ranges, 1)->start, S(19));
  EXPECT_EQ(QzList_Item<UsedRange>(ranges, 1)->length, S(19));  // 19 .. 38
  ASSERT_NE(media->usedRanges, nullptr);
  EXPECT_EQ(media->usedRanges->count, 2);
  // Collecting again gives the same lists.
  ASSERT_EQ(Project_CollectUsedMediaRanges(project, S(1), S(2), nullptr), S_OK);
  EXPECT_EQ(media->usedRanges->count, 2);
  EXPECT_EQ(Project_CollectUsedMediaRanges(project, -1, 0, nullptr), E_INVALIDARG);
}

TEST_F(MediaOpsTest, MulticamEventPrefersSeveralTakes) {
  QZTRACK* single = AddTrack(QZTRACK_VIDEO);
  QZTRACK* multi = AddTrack(QZTRACK_VIDEO);
  QZMEDIA* a = Media(L"C:\\cam_a.avi", 3, S(60));
  QZMEDIA* b = Media(L"C:\\cam_b.avi", 3, S(60));
  QZEVENT* plain = AddEvent(single, 0, S(10), a);
  QZEVENT* cams = AddEvent(multi, 0, S(10), a);
  QZTAKE pattern{};
  pattern.length = S(10);
  ASSERT_EQ(Event_AddTake(project, cams, b, &pattern, TRUE, FALSE), S_OK);
  ASSERT_TRUE(SUCCEEDED(Project_UpdateLength(project, TRUE, FALSE)));
  // Both tracks have an event at 5 seconds and the plain one lies on the earlier track, yet the
  // event with two takes wins. Once that is muted, the event with one take is good enough, and
  // past the end of both there is none.
  EXPECT_EQ(Project_FindMulticamEventAt(project, S(5)), cams);
  cams->flags |= QZEVENT_F_MUTE;
  EXPECT_EQ(Project_FindMulticamEventAt(project, S(5)), plain);
  EXPECT_EQ(Project_FindMulticamEventAt(project, S(20)), nullptr);
}

TEST_F(MediaOpsTest, SelectionGetsTheEventsOfTheMedia) {
  QZMEDIA* media = Media(L"C:\\pick.wav", 2, S(60));
  QZMEDIA* other = Media(L"C:\\other.wav", 2, S(60));
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZEVENT* a = AddEvent(track, 0, S(5), media);
  AddEvent(track, S(5), S(5), other);
  QZEVENT* c = AddEvent(track, S(10), S(5), media);
  tQZLIST* selection = nullptr;
  ASSERT_EQ(QzList_CreateEx(&selection, sizeof(void*), 0, 4, 0), S_OK);
  // The media is on a sound track only, so asking for video tracks finds nothing. A type of 0
  // stands for tracks of any type.
  ASSERT_EQ(Selection_AddEventsUsingMedia(selection, project, media, QZTRACK_VIDEO), S_FALSE);
  ASSERT_EQ(Selection_AddEventsUsingMedia(selection, project, media, 0), S_OK);
  // Both events are in the selection by now, so the call adds nothing and says so with S_FALSE.
  ASSERT_EQ(Selection_AddEventsUsingMedia(selection, project, media, QZTRACK_AUDIO), S_FALSE);  // no doubles
  ASSERT_EQ(selection->count, 2);
  EXPECT_EQ(*QzList_Item<QZEVENT*>(selection, 0), a);
  EXPECT_EQ(*QzList_Item<QZEVENT*>(selection, 1), c);
  QzList_Destroy(selection);
}

// The least a plug-in needs to sit in a chain: no keyframes, and every edit of them refused. Its
// one piece of state is the bypass mark, which is fixed by the constructor, changed by
// SetRowBypass and carried over to copies.
class BypassPlugin : public CVideoPluginInstance, public IVideoPluginKeyframes {
 public:
  explicit BypassPlugin(bool bypassed) : bypassed_(bypassed) {}
  HRESULT AttachToOwner(void*, int, int64_t) override { return S_OK; }
  HRESULT TrimKeyframes(int64_t, int64_t, int64_t) override { return S_OK; }
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    return new BypassPlugin(bypassed_);
  }
  int KeyframeCount(int) const override { return 0; }
  bool GetKeyframe(int, int, KeyframeInfo*) const override { return false; }
  HRESULT SetKeyframe(int, int, const KeyframeInfo&) override { return E_NOTIMPL; }
  HRESULT InsertKeyframe(int, int64_t, int*) override { return E_NOTIMPL; }
  HRESULT DeleteKeyframe(int, int) override { return E_NOTIMPL; }
  HRESULT SwapKeyframes(int, int, int) override { return E_NOTIMPL; }
  bool IsHidden() const override { return false; }
  void GetRowName(wchar_t* buffer, int size) const override { lstrcpynW(buffer, L"Fx", size); }
  bool IsRowBypassed() const override { return bypassed_; }
  HRESULT SetRowBypass(bool bypass) override {
    bypassed_ = bypass;
    return S_OK;
  }

 private:
  bool bypassed_;
};

TEST_F(MediaOpsTest, ActiveFxNeedsOnePluginThatIsNotBypassed) {
  QZTRACK* track = AddTrack(QZTRACK_VIDEO);
  EXPECT_FALSE(Track_HasActiveFx(track));
  // The chain grows through the test. A bypassed plug-in alone leaves the track without active
  // effects, and adding one that runs is enough to change that, whatever stands before it.
  track->video.fxChain->InsertInstance(new BypassPlugin(true));
  EXPECT_FALSE(Track_HasActiveFx(track));
  track->video.fxChain->InsertInstance(new BypassPlugin(false));
  EXPECT_TRUE(Track_HasActiveFx(track));
  EXPECT_FALSE(Chain_HasActivePlugin(nullptr));
  EXPECT_FALSE(Track_HasActiveFx(AddTrack(QZTRACK_AUDIO)));
}

TEST_F(MediaOpsTest, ChangedMediaRefreshesItsEvents) {
  QZMEDIA* picture = Media(L"C:\\stereo.avi", 3, S(60));
  MediaStream* stream = picture->FindStream(3);
  stream->width = 1920;
  stream->height = 1080;
  stream->pixelAspect = 1.0;
  // Two things act on the pixel aspect: the side-by-side layout halves 1.0 to 0.5, and the quarter
  // turn then inverts that to 1 / 0.5 = 2.0. In the other order the result would be 0.5, so the
  // check also fixes the order.
  stream->stereoLayout = 3;  // side by side
  QZMEDIA* sound = Media(L"C:\\changed.wav", 2, S(60));
  QZEVENT* video = AddEvent(AddTrack(QZTRACK_VIDEO), 0, S(5), picture);
  QZEVENT* audio = AddEvent(AddTrack(QZTRACK_AUDIO), 0, S(5), sound);
  stream->rotation = 90;  // turned after the event was made (Rotate Right)
  // The rotation is already changed, but without QZMEDIA_F_CHANGED the refresh must pass the
  // record by. The same call works once the mark is set.
  Project_RefreshEventsOfChangedMedia(project);
  EXPECT_NE(video->video.panCrop.sourceWidth, 1080);  // nothing marked yet
  EXPECT_FALSE(audio->flags2 & QZEVENT_F2_ENGINE_REFRESH);
  picture->flags |= QZMEDIA_F_CHANGED;
  sound->flags |= QZMEDIA_F_CHANGED;
  Project_RefreshEventsOfChangedMedia(project);
  EXPECT_EQ(video->video.panCrop.sourceWidth, 1080);  // turned a quarter
  EXPECT_EQ(video->video.panCrop.sourceHeight, 1920);
  EXPECT_DOUBLE_EQ(video->video.panCrop.sourcePixelAspect, 2.0);  // halved, then inverted by the turn
  // A sound event has no pan/crop to fit; it is flagged for an engine refresh instead.
  EXPECT_TRUE(audio->flags2 & QZEVENT_F2_ENGINE_REFRESH);
}

// An event made of a stream turned a quarter (in the media pool or the
// media's properties) fits its pan/crop to the standing frame from the start,
// in every take path: made, then its media changed.
TEST_F(MediaOpsTest, AnEventOfATurnedStreamFitsItsPanCropToTheStandingFrame) {
  struct Case {
    int32_t rotation;
    int width, height;
    double aspect;
  };
  // A quarter turn swaps the sides and inverts the pixel aspect: 720 by 480 at 0.9 stands as 480
  // by 720 at 1 / 0.9, about 1.11. A half turn changes neither.
  const Case cases[] = {{0, 720, 480, 0.9}, {90, 480, 720, 1.0 / 0.9}, {180, 720, 480, 0.9}, {270, 480, 720, 1.0 / 0.9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    // The rotation is part of the name, so each case gets a media record of its own and not the
    // one turned by the case before.
    QZMEDIA* picture = Media((L"C:\\turned" + std::to_wstring(c.rotation) + L".avi").c_str(), 3, S(60));
    MediaStream* stream = picture->FindStream(3);
    stream->width = 720;
    stream->height = 480;
    stream->pixelAspect = 0.9;
    stream->rotation = c.rotation;
    // The stream must have its frame and rotation before the event is added, because the pan/crop
    // is fitted while the event is made.
    QZEVENT* event = AddEvent(AddTrack(QZTRACK_VIDEO), 0, S(5), picture);
    EXPECT_EQ(event->video.panCrop.sourceWidth, c.width);
    EXPECT_EQ(event->video.panCrop.sourceHeight, c.height);
    EXPECT_DOUBLE_EQ(event->video.panCrop.sourcePixelAspect, c.aspect);
    picture->flags |= QZMEDIA_F_CHANGED;
    // The pan/crop already fits, so the refresh must not turn it once more; a second swap would
    // give 720 by 480 again for 90 degrees.
    Project_RefreshEventsOfChangedMedia(project);
    EXPECT_EQ(event->video.panCrop.sourceWidth, c.width);
    EXPECT_EQ(event->video.panCrop.sourceHeight, c.height);
  }
}

// The idle step: an event made while its media were offline has the stand-in
// frame's pan/crop (320 by 240). The file opens again, marked changed: the
// step moves the pan/crop to the real frame and clears the marks, which the
// change's count keeps. A second idle leaves alone what the user did since.
TEST_F(MediaOpsTest, TheIdleStepFitsEventsOfChangedMediaOnceAndClearsTheMarks) {
  QZMEDIA* picture = Media(L"C:\\away.avi", 3, S(60));
  MediaStream* stream = picture->FindStream(3);
  stream->hasVideoFormat = 0;
  picture->flags |= QZMEDIA_F_OFFLINE;
  QZEVENT* video = AddEvent(AddTrack(QZTRACK_VIDEO), 0, S(5), picture);
  PanCropData& panCrop = video->video.panCrop;
  // Laid out on the stand-in frame, as the pan/crop store does for offline media.
  ASSERT_EQ(PanCrop_RescaleToFrameSize(&panCrop, 320, 240, 1.0), S_OK);
  ASSERT_EQ(panCrop.sourceWidth, 320);
  ASSERT_EQ(panCrop.sourceHeight, 240);
  // Clears marks left from setting up the media, so the first idle step really has nothing to do.
  project->mediaList.ClearChangedFlags();
  ASSERT_EQ(Project_CatchUpChangedMedia(project), S_OK);
  EXPECT_EQ(panCrop.sourceWidth, 320) << "nothing marked: nothing fitted";

  // The file opens again (as a reopen does): its frame known, marked changed.
  stream->hasVideoFormat = 1;
  // Both marks are set together with the end of the offline state. The step must clear the two of
  // them, or each later idle would fit the event again.
  picture->flags = (picture->flags & ~QZMEDIA_F_OFFLINE) | QZMEDIA_F_CHANGED | QZMEDIA_F_REFRESH;
  ASSERT_EQ(Project_CatchUpChangedMedia(project), S_OK);
  EXPECT_EQ(panCrop.sourceWidth, 720);
  EXPECT_EQ(panCrop.sourceHeight, 576);
  EXPECT_FALSE(picture->flags & (QZMEDIA_F_CHANGED | QZMEDIA_F_REFRESH));
  // The count outlasts the marks, so code that looks later can still tell that the picture
  // changed. It rises once per change taken up, not once per idle step.
  EXPECT_EQ(picture->pictureChanges, 1u);

  // A second idle, with no mark since, takes nothing up (even a frame that
  // differs now, as no reopen read it).
  stream->width = 1280;
  stream->height = 720;
  ASSERT_EQ(Project_CatchUpChangedMedia(project), S_OK);
  EXPECT_EQ(panCrop.sourceWidth, 720);
  EXPECT_EQ(picture->pictureChanges, 1u);
  EXPECT_EQ(Project_CatchUpChangedMedia(nullptr), E_POINTER);
}

// ---- Missing media ----

class MissingMediaTest : public MediaOpsTest {
 protected:
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folders. The empty entry makes the root itself, and each parent comes before its children
  // because CreateDirectoryW makes one level only.
  void SetUp() override {
    MediaOpsTest::SetUp();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"tavro_missing_" + std::to_wstring(GetCurrentProcessId());
    for (const wchar_t* sub : {L"", L"\\project", L"\\new", L"\\new\\deep", L"\\search", L"\\old"})
      CreateDirectoryW((root_ + sub).c_str(), nullptr);
  }
  // Runs the other way round: files first, then the deepest folders, because RemoveDirectoryW
  // takes only empty ones.
  void TearDown() override {
    for (const std::wstring& file : files_) DeleteFileW(file.c_str());
    for (const wchar_t* sub : {L"\\old", L"\\search", L"\\new\\deep", L"\\new", L"\\project", L""})
      RemoveDirectoryW((root_ + sub).c_str());
    MediaOpsTest::TearDown();
  }
  // Makes an empty file below the root and notes it for TearDown. The folder has to exist already.
  // The handle is closed at once, so nothing holds the file open while the test looks for it.
  std::wstring Make(const std::wstring& relative) {
    std::wstring path = root_ + L"\\" + relative;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    files_.push_back(path);
    return path;
  }
  std::wstring Dir(const wchar_t* sub) { return root_ + sub; }

  std::wstring root_;
  std::vector<std::wstring> files_;
};

TEST_F(MissingMediaTest, SearchesTheGivenPlacesInOrder) {
  // Each file tells one place from the others. "a" is found by name in the project folder, "b"
  // only by swapping the old base for the new one while "deep" is kept, and "c" only in the search
  // folder. "d" lies in both the project and the search folder, which shows that the project wins.
  // A path found nowhere stays as it was, with a success code of its own.
  const std::wstring inProject = Make(L"project\\a.wav");
  const std::wstring rebased = Make(L"new\\deep\\b.wav");
  const std::wstring inSearch = Make(L"search\\c.wav");
  const std::wstring both1 = Make(L"project\\d.wav");
  Make(L"search\\d.wav");
  struct Case {
    std::wstring stored, expected;
    HRESULT hr;
  } cases[] = {
      {Dir(L"\\gone\\a.wav"), inProject, S_OK},
      {Dir(L"\\old\\deep\\b.wav"), rebased, S_OK},
      {Dir(L"\\gone\\c.wav"), inSearch, S_OK},
      {Dir(L"\\gone\\d.wav"), both1, S_OK},  // the project folder comes first
      {inSearch, inSearch, S_OK},             // present: unchanged
      {Dir(L"\\gone\\none.wav"), Dir(L"\\gone\\none.wav"), QZ_S_MEDIANOTFOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored.begin(), c.stored.end()));
    wchar_t path[600];
    lstrcpyW(path, c.stored.c_str());
    EXPECT_EQ(Media_ResolveMissingPath(path, 600, Dir(L"\\project").c_str(), Dir(L"\\old").c_str(),
                                       Dir(L"\\new").c_str(), Dir(L"\\search").c_str()),
              c.hr);
    EXPECT_EQ(std::wstring(path), c.expected);
  }
}

TEST_F(MissingMediaTest, StoredPathsCannotLeaveTheSearchedFolders) {
  // A file beside the folders, reachable only by climbing out of them.
  // The stored paths do not open as they stand; re-based below "new\deep"
  // they would climb to "new\secret.wav".
  Make(L"new\\secret.wav");
  // Four spellings of the same climb: directly, after going down one folder and up two, behind a
  // "." step, and behind a part with a colon. Joined to "new\deep", the first would give
  // "new\deep\..\secret.wav", which exists. The file name alone finds nothing either, as no
  // secret.wav lies in "new\deep" itself.
  const std::wstring escapes[] = {
      Dir(L"\\old\\..\\secret.wav"),
      Dir(L"\\old\\a\\..\\..\\secret.wav"),
      Dir(L"\\old\\.\\..\\secret.wav"),
      Dir(L"\\old\\x:..\\secret.wav"),
  };
  for (const std::wstring& stored : escapes) {
    SCOPED_TRACE(std::string(stored.begin(), stored.end()));
    wchar_t path[600];
    lstrcpyW(path, stored.c_str());
    const std::wstring deep = Dir(L"\\new\\deep");
    EXPECT_EQ(Media_ResolveMissingPath(path, 600, deep.c_str(), Dir(L"\\old").c_str(), deep.c_str(), deep.c_str()),
              QZ_S_MEDIANOTFOUND);
    EXPECT_EQ(std::wstring(path), stored);
  }
}

TEST_F(MissingMediaTest, SubclipsResolveThroughTheirSource) {
  const std::wstring found = Make(L"project\\clip.avi");
  wchar_t path[1100];
  const int64_t range[2] = {S(3), S(4)};
  const int32_t values[3] = {1, 0, 0};
  const std::wstring gone = Dir(L"\\gone\\clip.avi");
  ASSERT_EQ(MetaMediaPath_BuildSubclip(path, 1100, gone.c_str(), 1, range, values, 9, 2, nullptr), S_OK);
  // Only the source inside the path is looked for and replaced. The path is then put together
  // again, so number, start, length and direction must come through unchanged.
  ASSERT_EQ(Media_ResolveMissingPath(path, 1100, Dir(L"\\project").c_str(), nullptr, nullptr, nullptr), S_OK);
  MetaMediaDescriptor d;
  ASSERT_EQ(MetaMediaPath_Parse(path, &d), S_OK);
  EXPECT_EQ(std::wstring(d.name), found);
  EXPECT_EQ(d.number, 2);
  EXPECT_EQ(d.starts[0], S(3));
  EXPECT_EQ(d.length, S(4));
  EXPECT_EQ(d.reversed, 1);

  // Several sources: nothing to resolve.
  wchar_t multi[1100];
  ASSERT_EQ(MetaMediaPath_BuildSubclip(multi, 1100, L"C:\\a.avi|C:\\b.avi", 1, range, values, 0, 1, nullptr), S_OK);
  const std::wstring before = multi;
  EXPECT_EQ(Media_ResolveMissingPath(multi, 1100, Dir(L"\\project").c_str(), nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(std::wstring(multi), before);
}

TEST_F(MissingMediaTest, BadInputIsRefusedAndTheBufferIsKept) {
  const std::wstring found = Make(L"project\\long.wav");
  wchar_t small[40];
  lstrcpyW(small, L"Z:\\x\\long.wav");
  // The length of the temp folder differs between machines, so both outcomes are allowed for. A
  // found path of up to 39 characters fits with its terminator; a longer one must fail and leave
  // the old text whole.
  EXPECT_EQ(Media_ResolveMissingPath(small, 40, Dir(L"\\project").c_str(), nullptr, nullptr, nullptr),
            found.size() < 40 ? S_OK : HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
  if (found.size() >= 40) {
    EXPECT_STREQ(small, L"Z:\\x\\long.wav");
  }
  EXPECT_EQ(Media_ResolveMissingPath(nullptr, 10, nullptr, nullptr, nullptr, nullptr), E_POINTER);
  wchar_t empty[4] = L"";
  EXPECT_EQ(Media_ResolveMissingPath(empty, 4, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
  // No terminator within the given size: the text must be refused without reading on past the
  // third character.
  wchar_t unterminated[3] = {L'a', L'b', L'c'};
  EXPECT_EQ(Media_ResolveMissingPath(unterminated, 3, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
  wchar_t malformed[] = L"META:\\SubClip\\{} (1)[0][5][0][0]";  // a sub-clip of no source
  EXPECT_EQ(Media_ResolveMissingPath(malformed, 40, nullptr, nullptr, nullptr, nullptr), QZ_E_MALFORMED);
  wchar_t unknownKind[] = L"META:\\Nothing\\{C:\\a.avi}";
  EXPECT_EQ(Media_ResolveMissingPath(unknownKind, 40, nullptr, nullptr, nullptr, nullptr), QZ_E_MALFORMED);
}

// The folders a project file's move changed, which its media move by.
TEST(MediaPathMovedBases, TheFoldersWithoutTheirSharedEndAreTheMove) {
  struct Case {
    const wchar_t *from, *to, *oldBase, *newBase;
    HRESULT hr;
  } cases[] = {
      {L"C:\\a\\proj\\x.tav", L"D:\\b\\proj\\y.tav", L"C:\\a", L"D:\\b", S_OK},
      {L"C:\\proj\\x.tav", L"D:\\proj\\x.tav", L"C:", L"D:", S_OK},             // the drive stays a base
      {L"C:\\a\\Proj\\x.tav", L"C:\\b\\PROJ\\x.tav", L"C:\\a", L"C:\\b", S_OK},  // case does not count
      {L"C:\\a\\x.tav", L"C:\\a\\sub\\x.tav", L"C:\\a", L"C:\\a\\sub", S_OK},
      {L"\\\\srv\\share\\p\\x.tav", L"E:\\p\\x.tav", L"\\\\srv\\share", L"E:", S_OK},
      {L"C:\\a\\x.tav", L"c:\\A\\y.tav", L"", L"", S_FALSE},                    // the same folder
      {L"x.tav", L"C:\\a\\x.tav", L"", L"", E_INVALIDARG},                      // no folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from, c.from + wcslen(c.from)) + " -> " + std::string(c.to, c.to + wcslen(c.to)));
    // Filled with "?" so that a call which leaves a buffer alone shows: with no move to report,
    // both bases must come back empty.
    wchar_t oldBase[MAX_PATH] = L"?", newBase[MAX_PATH] = L"?";
    EXPECT_EQ(MediaPath_MovedBases(c.from, c.to, oldBase, newBase, MAX_PATH), c.hr);
    EXPECT_STREQ(oldBase, c.oldBase);
    EXPECT_STREQ(newBase, c.newBase);
  }
  wchar_t small[3], other[3];
  // Three characters cannot hold a base such as "C:\aaaa", so the call is refused.
  EXPECT_EQ(MediaPath_MovedBases(L"C:\\aaaa\\x.tav", L"C:\\bbbb\\x.tav", small, other, 3), E_INVALIDARG);
}

// A media path moved by those bases lands where the project's move put it.
TEST_F(MissingMediaTest, AMediaFolderBesideTheProjectMovesWithIt) {
  const std::wstring folder = Dir(L"\\new\\media");
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring moved = Make(L"new\\media\\e.wav");
  wchar_t oldBase[MAX_PATH], newBase[MAX_PATH];
  // Both project folders end in "proj", so the bases are the folders above it, and anything that
  // lay beside the project is covered too. The files named here need not exist, as only their text
  // is compared.
  ASSERT_EQ(MediaPath_MovedBases((Dir(L"\\old") + L"\\proj\\p.tav").c_str(), (Dir(L"\\new") + L"\\proj\\p.tav").c_str(),
                                 oldBase, newBase, MAX_PATH),
            S_OK);
  wchar_t path[600];
  lstrcpyW(path, (Dir(L"\\old") + L"\\media\\e.wav").c_str());
  // There is no "proj" folder below "new" and no search folder is given, so the file can be found
  // only by way of the bases.
  EXPECT_EQ(Media_ResolveMissingPath(path, 600, Dir(L"\\new\\proj").c_str(), oldBase, newBase, nullptr), S_OK);
  EXPECT_EQ(std::wstring(path), moved);
  // The extra folder is unknown to TearDown, which could not remove "new" while it is there. The
  // file goes first so that the folder is empty; TearDown tries the file again and ignores the
  // failure.
  DeleteFileW(moved.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
