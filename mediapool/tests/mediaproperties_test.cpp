// The media Properties sheet over a real DV clip and a still, driven like a
// user: a field order, a typed pixel aspect that snaps to a preset (or does
// not), the alpha type, a custom time code; OK is one undo step whose values
// the render engine reads, Cancel changes nothing. The event Properties sheet
// edits a video event's switches and rate in one step as well.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <string>

#include "media/medialist.h"
#include "media/mediapersist.h"
#include "media/mediarecord.h"
#include "media/mediasettings.h"
#include "media/tests/wavfile.h"
#include "media/streamsettings.h"
#include "mediapool/mediaprops/eventproperties.h"
#include "mediapool/mediaprops/mediaproperties.h"
#include "mediapool/mediapoolservices.h"
#include "media/readers/metamediapath.h"
#include "framework/appprefs.h"
#include "timeline/view/layout/timerulertext.h"
#include "model/edit/mediaadd.h"
#include "mediapool/tests/poolfixture.h"
#include "mediapool/tests/windowshot.h"
#include "model/core/event.h"
#include "model/core/eventmodes.h"
#include "model/core/take.h"
#include "model/services/controlsurfacefeed.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"
#include "persistence/undocommands.h"
#include "ui/tests/dialogdriver.h"

namespace {

std::wstring Fixture(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"TAVRO_POOL_FIXTURES", folder, MAX_PATH)) return L"";
  return std::wstring(folder) + L"\\" + name;
}

HWND Page(HWND sheet) { return PropSheet_GetCurrentPageHwnd(sheet); }

// Picks a combo entry as a click on the list would, by its item data (or index).
void Choose(HWND sheet, int id, int value, bool byData = true) {
  HWND page = Page(sheet);
  HWND combo = GetDlgItem(page, id);
  const int n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  int at = value;
  if (byData)
    for (int i = 0; i < n; ++i)
      if (static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, i, 0)) == value) at = i;
  SendMessageW(combo, CB_SETCURSEL, at, 0);
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// Types into a combo's or an edit's text and leaves it, as the keyboard and a click elsewhere do.
void TypeInto(HWND sheet, int id, const wchar_t* text, bool combo) {
  HWND page = Page(sheet);
  HWND control = GetDlgItem(page, id);
  SetWindowTextW(control, text);
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, combo ? CBN_EDITCHANGE : EN_CHANGE), reinterpret_cast<LPARAM>(control));
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, combo ? CBN_KILLFOCUS : EN_KILLFOCUS), reinterpret_cast<LPARAM>(control));
}

std::wstring TextOf(HWND sheet, int id) {
  wchar_t t[260] = {};
  GetDlgItemTextW(Page(sheet), id, t, 260);
  return t;
}

class MediaPropertiesTest : public PoolTest {
 protected:
  int UndoSteps() { return Undo_GetStepCount(project, kCmdEditUndo); }
  HRESULT Show(QZMEDIA* media, std::vector<DialogDriver::Step> steps) {
    DialogDriver driver(std::move(steps));
    const HRESULT hr = MediaProperties_ShowDialog(nullptr, media, TRUE, project);
    EXPECT_FALSE(driver.gaveUp());
    return hr;
  }
};

TEST_F(MediaPropertiesTest, OkAppliesTheEditsInOneUndoStepThatTheEngineReads) {
  const std::wstring dv = Fixture(L"interlaced.avi");
  if (dv.empty() || GetFileAttributesW(dv.c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "the media pool fixtures are made by ctest (mediapool_fixtures)";
  QZMEDIA* media = Import(dv);
  ASSERT_NE(media, nullptr);
  MediaStream* video = media->FindStream(kMediaStreamVideo);
  ASSERT_NE(video, nullptr);
  const int field = video->videoExtension.fieldWord;
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, TRUE)));
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, 4000000), S_OK);
  QZTAKE pattern{};
  pattern.length = 4000000;
  ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
  UndoBuffer_ClearHistory(project);
  const int steps = UndoSteps();
  std::wstring shownAspect, format;
  ASSERT_EQ(Show(media, {[&](HWND s) {
                           SaveWindowShot(s, L"media-properties");
                           format = TextOf(s, kMediaPageFormat);
                           EXPECT_TRUE(UnseenControls(Page(s), {kMediaPageFileName, kMediaPageFormat,
                                                                kMediaPageFieldOrder, kMediaPagePixelAspect})
                                           .empty());
                           Choose(s, kMediaPageFieldOrder, field == 1 ? 2 : 1);
                         },
                         [&](HWND s) { TypeInto(s, kMediaPagePixelAspect, L"1.333", true); },
                         [&](HWND s) { shownAspect = TextOf(s, kMediaPagePixelAspect); },
                         [&](HWND s) { TypeInto(s, kMediaPagePixelAspect, L"1.3333", true); },
                         [&](HWND s) { Choose(s, kMediaPageAlpha, 1); },
                         [&](HWND s) {
                           DialogDriver::Click(Page(s), kMediaPageCustomTimecode);
                         },
                         [&](HWND s) { PropSheet_PressButton(s, PSBTN_OK); }}),
            S_OK);
  EXPECT_NE(format.find(L"DV"), std::wstring::npos) << testing::PrintToString(format);  // ffprobe: dvvideo
  EXPECT_EQ(shownAspect, L"1.3330");  // 1.333 matches no preset within 0.0001
  EXPECT_EQ(video->videoExtension.fieldWord, field == 1 ? 2 : 1);
  EXPECT_NEAR(video->videoExtension.pixelAspect, 4.0 / 3.0, 1e-9);  // snapped to the preset's value
  EXPECT_EQ(MediaStream_AlphaType(video), 1);
  EXPECT_TRUE(media->flags & QZMEDIA_F_TIMECODEOVERRIDE);
  EXPECT_EQ(UndoSteps(), steps + 1);
  // What the render engine reads of the take's format.
  int type = 0;
  tQZVIDEOEXTENSION extension{};
  SIZE size{};
  Event_GetTakeVideoFormat(project, event, -1, &type, &extension, &size);
  EXPECT_EQ(extension.fieldWord, field == 1 ? 2 : 1);
  EXPECT_NEAR(extension.pixelAspect, 4.0 / 3.0, 1e-9);
  EXPECT_EQ(extension.reserved1, 1);
  // Undo takes the whole sheet back.
  ASSERT_TRUE(SUCCEEDED(Undo_RunSteps(project, kCmdEditUndo, 1, nullptr)));
  QZMEDIA* restored = Media_FindInList(project, dv.c_str());
  ASSERT_NE(restored, nullptr);
  MediaStream* back = restored->FindStream(kMediaStreamVideo);
  EXPECT_EQ(back->videoExtension.fieldWord, field);
  EXPECT_NE(MediaStream_AlphaType(back), 1);
}

TEST_F(MediaPropertiesTest, CancelChangesNothingAndAStillHasNoTimecode) {
  QZMEDIA* still = Import(Png(L"still.png", 64, 48));
  ASSERT_NE(still, nullptr);
  const int steps = UndoSteps();
  bool timecodeEnabled = true;
  std::wstring streams;
  ASSERT_EQ(Show(still, {[&](HWND s) {
                           timecodeEnabled = IsWindowEnabled(GetDlgItem(Page(s), kMediaPageTimecode)) != FALSE &&
                                             IsWindowEnabled(GetDlgItem(Page(s), kMediaPageFileTimecode)) != FALSE;
                           streams = TextOf(s, kMediaPageStream);
                         },
                         [&](HWND s) { Choose(s, kMediaPageRotation, 2); },
                         [&](HWND s) { PropSheet_PressButton(s, PSBTN_CANCEL); }}),
            S_OK);
  EXPECT_FALSE(timecodeEnabled);
  EXPECT_EQ(streams.rfind(L"Still", 0), 0u) << testing::PrintToString(streams);
  EXPECT_EQ(streams.back(), L'1');
  EXPECT_EQ(still->FindStream(kMediaStreamVideo)->rotation, 0);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_EQ(MediaProperties_ShowDialog(nullptr, nullptr, TRUE), E_INVALIDARG);
}

// The media page of a wave file with loop information: its attributes line
// names the loop's kind, beats, tempo and root note before the stream's
// attributes and its length.
TEST_F(MediaPropertiesTest, ALoopsAttributesNameItsBeatsTempoAndRoot) {
  g_mediaSettings.loopOctaveBase = 0;
  const std::wstring path = folder_.Path() + L"\\beat.wav";
  ASSERT_TRUE(test_wav::WriteBytes(path, test_wav::WithChunk(test_wav::PcmBytes(44100, 1, 44100, 3), "acid",
                                                             test_wav::LoopChunk(0, 60, 4, 120.0f))));
  QZMEDIA* loop = Import(path);
  ASSERT_NE(loop, nullptr);
  std::wstring attributes;
  ASSERT_EQ(Show(loop, {[&](HWND s) { attributes = TextOf(s, kMediaPageAttributes); },
                        [&](HWND s) { PropSheet_PressButton(s, PSBTN_CANCEL); }}),
            S_OK);
  EXPECT_EQ(attributes, L"Loop, 4 beats at 240.0 BPM, Root note: none, 44100 Hz, 16 Bit, Mono, 0:00:01.000");
}

// A generated medium's length box speaks the program's time format (the main
// ruler's), not the stale drop-frame default of the time-code record: a 1 s
// medium reads one second in it, and a length typed in it is read in it.
TEST_F(MediaPropertiesTest, AGeneratedMediumsLengthIsInTheProgramsTimeFormat) {
  constexpr int64_t kSecondUnits = 10000000;
  QZMEDIA* generated = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\made\\solid.gen", &generated), S_OK);
  generated->AddStream(kMediaStreamVideo, kSecondUnits)->SetFrameRate(30000.0 / 1001.0);
  generated->flags |= QZMEDIA_F_GENERATED;
  const QZTIMESETTINGS saved = g_appPrefs.defaultTime;
  project->time.frameRate = 30000.0 / 1001.0;
  const struct Case {
    int32_t format;
    const wchar_t *shown, *typed, *typedShown;
  } cases[] = {
      {kTimeFormatTimeAndFrames, L"00:00:01:00", L"00:00:02:00", L"00:00:02:00"},
      {kTimeFormatSeconds, L"1.000", L"2.5", L"2.500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    g_appPrefs.defaultTime.timeFormat = c.format;
    std::wstring shown, typedShown;
    ASSERT_EQ(Show(generated, {[&](HWND s) { shown = TextOf(s, kMediaPageLength); },
                               [&](HWND s) { TypeInto(s, kMediaPageLength, c.typed, false); },
                               [&](HWND s) { typedShown = TextOf(s, kMediaPageLength); },
                               [&](HWND s) { PropSheet_PressButton(s, PSBTN_CANCEL); }}),
              S_OK);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(typedShown, c.typedShown);
  }
  g_appPrefs.defaultTime = saved;
}

TEST_F(MediaPropertiesTest, ValuesSnapToTheTablesOrAreClamped) {
  const double aspects[] = {1.0, 0.9091, 1.3333};
  struct Case {
    double typed, low, high, snap;
    double expected;
    int index;
  };
  const Case cases[] = {{1.33335, 0.25, 4, 0.0001, 1.3333, 2}, {1.333, 0.25, 4, 0.0001, 1.333, -1},
                        {9.0, 0.25, 4, 0.0001, 4.0, -1},       {0.1, 0.25, 4, 0.0001, 0.25, -1}};
  for (const Case& c : cases) {
    double v = c.typed;
    EXPECT_EQ(MediaPage_SnapValue(&v, c.low, c.high, aspects, 3, c.snap), c.index) << c.typed;
    EXPECT_DOUBLE_EQ(v, c.expected) << c.typed;
  }
  const double rates[] = {25.0, 30000.0 / 1001.0};
  double typed = 29.97;
  EXPECT_EQ(MediaPage_SnapValue(&typed, 0.05, 120, rates, 2, 0.005), 1);
  typed = 29.97003;
  EXPECT_EQ(MediaPage_SnapValue(&typed, 0.05, 120, rates, 2, 0.005), 1);
}

TEST_F(MediaPropertiesTest, TheVideoEventPageSetsSwitchesAndRateInOneStep) {
  QZMEDIA* still = Import(Png(L"frame.png", 64, 48));
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, TRUE)));
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, 20000000), S_OK);
  QZTAKE pattern{};
  pattern.length = 20000000;
  ASSERT_EQ(Event_AddTake(project, event, still, &pattern, TRUE, TRUE), S_OK);
  UndoBuffer_ClearHistory(project);
  const int steps = UndoSteps();
  UINT smart = 9, force = 9;
  // The control surfaces hear of the modal sheet while it is up, and of its end.
  struct Surfaces final : IModelControlSurfaceFeed {
    HRESULT NotifyChange(const ControlSurfaceChangeEvent&, void*) override { return S_OK; }
    int IsActive() override { return -1; }
    void RefreshChannelList() override {}
    void ModalDialog(int open) override { told.push_back(open); }
    std::vector<int> told;
  } surfaces;
  ModelServices_SetControlSurfaceFeed(&surfaces);
  std::vector<int> toldWhileOpen;
  DialogDriver driver({[&](HWND s) {
                         toldWhileOpen = surfaces.told;
                         SaveWindowShot(s, L"event-properties");
                         EXPECT_TRUE(UnseenControls(Page(s), {kEventPageMute, kEventPageRate}).empty());
                         DialogDriver::Click(Page(s), kEventPageMute);
                       },
                       [](HWND s) { DialogDriver::Click(Page(s), kEventPageForceResample); },
                       [&](HWND s) {
                         smart = IsDlgButtonChecked(Page(s), kEventPageSmartResample);
                         force = IsDlgButtonChecked(Page(s), kEventPageForceResample);
                       },
                       [](HWND s) { TypeInto(s, kEventPageRate, L"9", false); },  // clamped to 4
                       [](HWND s) { PropSheet_PressButton(s, PSBTN_OK); }});
  EXPECT_EQ(EventProperties_ShowDialog(nullptr, event), S_OK);
  ModelServices_SetControlSurfaceFeed(nullptr);
  EXPECT_EQ(toldWhileOpen, std::vector<int>{1});
  EXPECT_EQ(surfaces.told, (std::vector<int>{1, 0}));
  EXPECT_TRUE(event->flags & QZEVENT_F_MUTE);
  EXPECT_TRUE(event->video.switches & QZVIDEOSW_FORCE_RESAMPLE) << "smart " << smart << " force " << force;
  EXPECT_DOUBLE_EQ(event->rate, 4.0);
  EXPECT_EQ(UndoSteps(), steps + 1);
  ASSERT_TRUE(SUCCEEDED(Undo_RunSteps(project, kCmdEditUndo, 1, nullptr)));
  QZEVENT* back = *QzList_Item<QZEVENT*>(TrackAt(0)->events, 0);
  EXPECT_FALSE(back->flags & QZEVENT_F_MUTE);
  EXPECT_DOUBLE_EQ(back->rate, 1.0);
  EXPECT_EQ(EventProperties_ShowDialog(nullptr, nullptr), E_INVALIDARG);
}

// The stretch lengths of an audio event's page are lengths: with the ruler
// starting at 1 h (a ruler offset) a 4 s event played at twice its rate
// shows 8 s before stretching and itself 4 s long, in the program's time
// format (not the time-code record's drop-frame code), and a new length
// typed as 2 s makes it 2 s long at four times the rate (with the pitch
// locked to the stretch, a new event's setting: the pitch box's old pitch
// is no edit that takes the length back).
TEST_F(MediaPropertiesTest, TheStretchLengthsAreShownAndReadWithoutTheRulersOffset) {
  constexpr int64_t kSecondUnits = 10000000, kHour = 3600 * kSecondUnits;
  QZMEDIA* tone = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\sounds\\tone.wav", &tone), S_OK);
  tone->AddStream(kMediaStreamAudio, 20 * kSecondUnits);
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, TRUE)));
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, 4 * kSecondUnits), S_OK);
  QZTAKE pattern{};
  pattern.length = 8 * kSecondUnits;
  ASSERT_EQ(Event_AddTake(project, event, tone, &pattern, TRUE, TRUE), S_OK);
  event->rate = 2.0;  // classic stretch (method 0) at twice the rate
  const QZTIMESETTINGS savedProgram = g_appPrefs.defaultTime, savedProject = project->time;
  g_appPrefs.defaultTime.timeFormat = kTimeFormatTimeAndFrames;
  g_appPrefs.defaultTime.rulerOffset = -kHour;
  project->time.rulerOffset = -kHour;
  std::wstring before, length;
  DialogDriver driver({[&](HWND s) {
                         before = TextOf(s, kEventPageLengthBefore);
                         length = TextOf(s, kEventPageNewLength);
                       },
                       [](HWND s) { TypeInto(s, kEventPageNewLength, L"00:00:02:00", false); },
                       [](HWND s) { PropSheet_PressButton(s, PSBTN_OK); }});
  EXPECT_EQ(EventProperties_ShowDialog(nullptr, event), S_OK);
  EXPECT_FALSE(driver.gaveUp());
  g_appPrefs.defaultTime = savedProgram;
  project->time = savedProject;
  EXPECT_EQ(before, L"00:00:08:00");
  EXPECT_EQ(length, L"00:00:04:00");
  QZEVENT* after = *QzList_Item<QZEVENT*>(track->events, 0);
  EXPECT_DOUBLE_EQ(after->rate, 4.0);
  EXPECT_EQ(after->length, 2 * kSecondUnits);
}

// OK on a stretched event's page with nothing typed changes nothing: its
// lengths, shown to the frame, are not read back as edits, with the pitch
// locked to the stretch or not. Locking it keeps the rate and shows the
// pitch the rate gives.
TEST_F(MediaPropertiesTest, AStretchedEventKeepsItsRateWhenNothingIsTyped) {
  constexpr int64_t kLength = 40123457;  // 4.0123457 s: between two frames
  QZMEDIA* tone = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\sounds\\kept.wav", &tone), S_OK);
  tone->AddStream(kMediaStreamAudio, 4 * kLength);
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, TRUE)));
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, kLength), S_OK);
  QZTAKE pattern{};
  pattern.length = 2 * kLength;
  ASSERT_EQ(Event_AddTake(project, event, tone, &pattern, TRUE, TRUE), S_OK);
  const struct Case {
    const char* name;
    bool tied, clickLock;
  } cases[] = {
      {"locked", true, false},
      {"unlocked", false, false},
      {"locked by a click", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, 0);
    e->rate = 2.0;
    e->audio.pitch = 0;
    e->audio.stretch = c.tied ? QZSTRETCH_F_PITCH_TIED : 0;
    const int64_t length = e->length;
    std::wstring pitchShown;
    DialogDriver driver({[&](HWND s) {
                           if (c.clickLock) DialogDriver::Click(Page(s), kEventPageLockToStretch);
                         },
                         [&](HWND s) { pitchShown = TextOf(s, kEventPagePitch); },
                         [](HWND s) { PropSheet_PressButton(s, PSBTN_OK); }});
    EXPECT_EQ(EventProperties_ShowDialog(nullptr, e), S_OK);
    EXPECT_FALSE(driver.gaveUp());
    e = *QzList_Item<QZEVENT*>(track->events, 0);
    EXPECT_EQ(e->rate, 2.0);
    EXPECT_EQ(e->length, length);
    if (c.clickLock) EXPECT_EQ(pitchShown, L"12.000") << "the pitch of twice the rate";
  }
}

TEST(EventAudioStretch, LengthAndPitchTurnIntoRatesWithinTheirBounds) {
  EXPECT_DOUBLE_EQ(EventAudio_RateOfLength(10, 5), 2.0);
  EXPECT_DOUBLE_EQ(EventAudio_RateOfLength(10, 100), 0.25);  // ten times as long: four at most
  EXPECT_DOUBLE_EQ(EventAudio_RateOfPitch(12), 2.0);
  EXPECT_DOUBLE_EQ(EventAudio_RateOfPitch(30), 4.0);
}

}  // namespace

namespace {

TEST_F(MediaPropertiesTest, ANewImageSequenceShowsItsPropertiesInsideTheAddsStep) {
  // Three numbered stills opened as one sequence.
  std::wstring first;
  for (int i = 1; i <= 3; ++i) {
    const std::wstring name = L"shot000" + std::to_wstring(i) + L".png";
    const std::wstring path = Png(name.c_str(), 32, 24);
    if (i == 1) first = path;
  }
  MetaMediaDescriptor sequence{};
  sequence.kind = kMetaMediaImageSequence;
  wcsncpy_s(sequence.name, (L"{" + first + L"}").c_str(), _TRUNCATE);
  sequence.number = 1;
  sequence.imageCount = 3;
  wchar_t path[kMetaMediaNameChars * 2] = {};
  ASSERT_EQ(MetaMediaPath_Build(&sequence, kMetaMediaNameChars * 2, path), S_OK);
  IMediaAddPropertiesPrompt* previous = Media_InstallPropertiesPrompt(MediaPool_NewMediaPropertiesPrompt());
  UndoBuffer_ClearHistory(project);
  const int steps = UndoSteps();
  bool rateEnabled = false;
  DialogDriver driver({[&](HWND s) { rateEnabled = IsWindowEnabled(GetDlgItem(Page(s), kMediaPageFrameRate)) != FALSE; },
                       [](HWND s) { TypeInto(s, kMediaPageFrameRate, L"12", true); },
                       [](HWND s) { PropSheet_PressButton(s, PSBTN_OK); }});
  QZMEDIA* media = nullptr;
  const HRESULT added = Media_AddFileToList(path, project, &media);
  Media_InstallPropertiesPrompt(previous);
  ASSERT_EQ(added, S_OK);
  ASSERT_NE(media, nullptr);
  EXPECT_TRUE(driver.finished()) << "the sheet was not shown";
  EXPECT_TRUE(rateEnabled);
  const MediaStream* video = media->FindStream(kMediaStreamVideo);
  ASSERT_NE(video, nullptr);
  EXPECT_NEAR(video->frameRate, 12.0, 1e-9);
  EXPECT_EQ(video->length, 2500000) << "three images at 12 fps";
  EXPECT_TRUE(media->flags & QZMEDIA_F_RATEAPPLIED);
  EXPECT_FALSE(media->flags & QZMEDIA_F_OFFLINE) << "the sequence keeps its reader";
  EXPECT_EQ(UndoSteps(), steps + 1) << "the sheet joins the add's step";
  // The record as a saved project keeps it and reads it back: at the rate set.
  IStream* stored = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stored), S_OK);
  ASSERT_EQ(Media_Persist(media, stored, nullptr, FALSE), S_OK);
  LARGE_INTEGER zero{};
  stored->Seek(zero, STREAM_SEEK_SET, nullptr);
  QZMEDIA* back = nullptr;
  const HRESULT reread = Media_LoadFromStream(stored, nullptr, &back, TRUE, TRUE, 0);
  stored->Release();
  ASSERT_EQ(reread, S_OK);
  const MediaStream* backVideo = back->FindStream(kMediaStreamVideo);
  const double backRate = backVideo ? backVideo->frameRate : 0;
  const int64_t backLength = backVideo ? backVideo->length : 0;
  Media_Destroy(back);
  EXPECT_NEAR(backRate, 12.0, 1e-9) << "the rate read back";
  EXPECT_EQ(backLength, 2500000) << "the length read back";
  // Added again: the project lists it, nothing is asked.
  DialogDriver none({});
  EXPECT_EQ(Media_AddFileToList(path, project, &media), S_OK);
  EXPECT_FALSE(none.gaveUp());
}

}  // namespace
