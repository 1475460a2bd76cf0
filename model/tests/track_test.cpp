/*
 * Checks how tracks are created, numbered, named, coloured, duplicated and removed, by calling the
 * project and track functions and reading the records back. For the default effects test, a small
 * effects service replaces the current one: a new video track looks up each preferred plug-in by
 * id, asks for an instance and attaches it to itself. Preferences, the id counter, the effects
 * service and the control surface manager live outside the project, so a change to one of them
 * acts on the tracks added after it.
 */
#include "model/tests/model_fixture.h"

#include <string>
#include <vector>

#include "audio/audioengine.h"
#include "controlsurface/controlsurface.h"
#include "model/tests/fakecontrolsurface.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/trackcopy.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/services/videoeffects.h"

namespace {

using TrackTest = ModelTest;

// An installed video effect plug-in per id the host knows; its instances
// remember the plug-in's id and the owner they were attached to.
struct InstalledEffect {
  const wchar_t* id;
  bool refusesInstances;
};
const InstalledEffect kInstalled[] = {{L"{Plume:net.tavro.test.invert}", false}, {L"{Plume:net.tavro.test.blur}", false},
                                      {L"{Plume:net.tavro.test.broken}", true}};

// Keeps the id pointer without copying the text, which works because the ids are literals in
// kInstalled that live as long as the program. A copy takes over the id but not the owner: it has
// a null owner and kind -1 until it is attached itself.
class DefaultEffect : public CVideoPluginInstance {
 public:
  explicit DefaultEffect(const wchar_t* id) : id_(id) {}
  HRESULT AttachToOwner(void* owner, int kind, int64_t) override {
    owner_ = owner;
    ownerKind_ = kind;
    return S_OK;
  }
  HRESULT TrimKeyframes(int64_t, int64_t, int64_t) override { return S_OK; }
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    return new DefaultEffect(id_);
  }
  const wchar_t* id_;
  void* owner_ = nullptr;
  int ownerKind_ = -1;
};

// Hands out entries of kInstalled under the type of a descriptor. The pointers are mere tokens
// that CreateInstance casts back, so nothing else may read through them.
struct DefaultEffectsHost final : IModelVideoEffects {
  const VideoPlugInDescriptor* FindPluginById(const wchar_t* id, int kind) override {
    if (kind != 2) return nullptr;
    for (const InstalledEffect& e : kInstalled)
      if (!lstrcmpW(id, e.id)) return reinterpret_cast<const VideoPlugInDescriptor*>(&e);
    return nullptr;
  }
  CVideoPluginInstance* CreateInstance(const VideoPlugInDescriptor* descriptor, HRESULT* result) override {
    const auto* e = reinterpret_cast<const InstalledEffect*>(descriptor);
    *result = e->refusesInstances ? E_FAIL : S_OK;
    // A refusing plug-in returns an object together with E_FAIL, so the track code has to go by
    // the result and not by whether the pointer is null.
    return new DefaultEffect(e->id);
  }
  CVideoPluginInstance* LoadInstance(CVideoEffectChain*, IStream*, DWORD, HRESULT* result, wchar_t*, int,
                                     BOOL) override {
    *result = E_NOTIMPL;
    return nullptr;
  }
};

// The default video effects (metrics 10571 to 10574): a new video track
// starts with an instance of each installed one, in order, attached to the
// track; an empty place, a plug-in not installed and one whose instance
// cannot be made add nothing; an audio track takes none of them.
TEST_F(TrackTest, NewVideoTracksStartWithTheInstalledDefaultEffects) {
  DefaultEffectsHost host;
  IModelVideoEffects* saved = ModelServices_SetVideoEffects(&host);
  // Of the four places only the second and the fourth can be used, and they must become effects 0
  // and 1 with no holes between them.
  const wchar_t* places[4] = {L"{Plume:net.tavro.test.broken}", L"{Plume:net.tavro.test.blur}",
                              L"00000000-0000-0000-0000-000000000000", L"{Plume:net.tavro.test.invert}"};
  for (int i = 0; i < 4; ++i) lstrcpyW(g_appPrefs.defaultVideoTrackFx[i], places[i]);
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  // With the places cleared, plain shows what a video track looks like without default effects,
  // and tracks added later get none by accident.
  for (wchar_t* place : g_appPrefs.defaultVideoTrackFx) lstrcpyW(place, L"");
  QZTRACK* plain = AddTrack(QZTRACK_VIDEO);
  // The old service is put back before the first ASSERT. A failing ASSERT returns from the test at
  // once, which would otherwise leave the service pointing at the local host after its end.
  ModelServices_SetVideoEffects(saved);

  ASSERT_NE(video->video.fxChain, nullptr);
  ASSERT_EQ(video->video.fxChain->Count(), 2);
  const wchar_t* expected[] = {L"{Plume:net.tavro.test.blur}", L"{Plume:net.tavro.test.invert}"};
  for (int i = 0; i < 2; ++i) {
    const auto* effect = static_cast<const DefaultEffect*>(video->video.fxChain->GetAt(i));
    EXPECT_STREQ(effect->id_, expected[i]) << i;
    EXPECT_EQ(effect->owner_, video) << i;
    EXPECT_EQ(effect->ownerKind_, kVideoFxOwnerTrack) << i;
  }
  EXPECT_EQ(video->revision, 3) << "each default effect bumps the track's revision";
  EXPECT_EQ(audio->audio.kind, 33);
  EXPECT_EQ(plain->video.fxChain->Count(), 0);
  // A new track starts at revision 1, so the two effects above account for the 3.
  EXPECT_EQ(plain->revision, 1);
}

TEST_F(TrackTest, NewTracksTakeTheirDefaults) {
  g_appPrefs.audioShowAutomationCtrls = 1;
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO, L"Drums");
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  EXPECT_EQ(audio->tag, QZTRACK_TAG);
  EXPECT_EQ(audio->height, 68);
  EXPECT_EQ(video->height, 64);
  EXPECT_EQ(audio->revision, 1);
  EXPECT_NE(audio->flags & QZTRACK_F_AUTOMATION_CTRLS, 0u);
  EXPECT_EQ(video->flags & QZTRACK_F_AUTOMATION_CTRLS, 0u);
  EXPECT_NE(audio->flags & QZTRACK_F_DIRTY, 0u);
  EXPECT_EQ(audio->audio.kind, 33);
  EXPECT_EQ(audio->audio.volume, 1.0f);
  EXPECT_EQ(audio->audio.recordInput, -1);
  EXPECT_EQ(audio->audio.recordInputKind, 8);
  EXPECT_EQ(audio->audio.panMode, 55);
  EXPECT_EQ(audio->audio.fxSends[31].flags, 6u);
  EXPECT_EQ(audio->audio.busSends[25].flags, 1u);
  EXPECT_EQ(audio->engineHoldCount, 0);
  EXPECT_NE(audio->audio.engineStream, nullptr);
  // A timeout of 0 tests the event without waiting: WAIT_OBJECT_0 means that it is already
  // signalled on a new track.
  EXPECT_EQ(WaitForSingleObject(audio->audio.idleEvent, 0), WAIT_OBJECT_0);
  EXPECT_EQ(video->video.kind, 34);
  EXPECT_EQ(video->video.blocks[0].mode, 4);
  EXPECT_EQ(video->video.blocks[1].level, 1.0f);
  EXPECT_EQ(video->video.colors[2].c[3], 1.0f);  // bottom fade colour is opaque black
  EXPECT_NE(video->video.fxChain, nullptr);
  // The list index and the colour index count from 0, the display number from 1, and audio and
  // video tracks share one count.
  EXPECT_EQ(audio->listIndex, 0);
  EXPECT_EQ(audio->displayNumber, 1);
  EXPECT_EQ(video->displayNumber, 2);
  EXPECT_EQ(video->colorIndex, 1);
  // A track's automation has no end: its points show and move at any time.
  EXPECT_EQ(audio->envelopes.length, kEnvelopeEndless);
  EXPECT_EQ(video->envelopes.length, kEnvelopeEndless);
  EXPECT_NE(project->changeWord & (QZCHANGE_TRACK_LIST | QZCHANGE_MUTE_SOLO | QZCHANGE_TRACK_EVENTS), 0);
}

TEST_F(TrackTest, InsertIndexesOutOfRangeAppend) {
  QZTRACK* a = AddTrack(QZTRACK_AUDIO, L"a");
  QZTRACK* b = nullptr;
  // The project has one track, so index 7 is past the end and b is appended. Index 0 then puts c
  // in front, and the list indexes of a and b have to move up to 1 and 2.
  ASSERT_EQ(Project_AddTrack(&b, project, QZTRACK_AUDIO, 7, L"b", FALSE), S_OK);
  QZTRACK* c = nullptr;
  ASSERT_EQ(Project_AddTrack(&c, project, QZTRACK_VIDEO, 0, L"c", FALSE), S_OK);
  ASSERT_EQ(project->tracks->count, 3);
  EXPECT_EQ(*QzList_Item<QZTRACK*>(project->tracks, 0), c);
  EXPECT_EQ(*QzList_Item<QZTRACK*>(project->tracks, 1), a);
  EXPECT_EQ(*QzList_Item<QZTRACK*>(project->tracks, 2), b);
  for (int i = 0; i < 3; ++i) EXPECT_EQ((*QzList_Item<QZTRACK*>(project->tracks, i))->listIndex, i);
  EXPECT_EQ(Project_FindTrackIndex(project, b), 2);
  // The video bus track is not in the project's track list, so the search reports -1.
  EXPECT_EQ(Project_FindTrackIndex(project, project->videoBusTrack), -1);
}

TEST_F(TrackTest, UnnumberedTracksAreSkippedByRenumbering) {
  QZTRACK* a = AddTrack(QZTRACK_AUDIO);
  QZTRACK* b = AddTrack(QZTRACK_AUDIO);
  QZTRACK* c = AddTrack(QZTRACK_AUDIO);
  b->flags |= QZTRACK_F_UNNUMBERED;
  Project_RenumberTracks(project);
  EXPECT_EQ(a->displayNumber, 1);
  // An unnumbered track gets a negative number and uses up none, so c becomes 2 and not 3.
  EXPECT_EQ(b->displayNumber, -2);
  EXPECT_EQ(c->displayNumber, 2);
}

TEST_F(TrackTest, NamesAreCutPreparedAndReported) {
  struct Case {
    std::wstring text;
    std::wstring stored;
  } cases[] = {
      {std::wstring(200, L'x'), std::wstring(127, L'x')},
      {std::wstring(127, L'y'), std::wstring(127, L'y')},
      {L"  Lead vocal ", L"Lead vocal"},
  };
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  for (const Case& c : cases) {
    ASSERT_EQ(Track_SetName(project, track, c.text.c_str()), S_OK);
    EXPECT_EQ(Track_GetName(track), c.stored);
  }
  // Cleared so that the names bit checked below can only come from the calls that follow.
  project->changeWord = 0;
  ASSERT_EQ(Track_SetName(project, track, L"   "), S_OK);
  // A name of blanks is stored as null. Track_GetName turns that into an empty text, and the
  // display name falls back to the track's number.
  EXPECT_EQ(track->name, nullptr);
  EXPECT_STREQ(Track_GetName(track), L"");
  EXPECT_STREQ(Track_GetDisplayName(track), L"Track 1");
  EXPECT_NE(project->changeWord & QZCHANGE_NAMES, 0);
  ASSERT_EQ(Track_SetGroupName(project, track, L"Strings"), S_OK);
  EXPECT_STREQ(Track_GetGroupName(track), L"Strings");
  EXPECT_EQ(Track_SetName(project, nullptr, L"x"), E_POINTER);
}

TEST_F(TrackTest, UndoableRenameRefusesNullAndOpensAStep) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  EXPECT_EQ(Track_SetNameUndoable(project, nullptr, L"x"), E_UNEXPECTED);
  EXPECT_EQ(Track_SetNameUndoable(project, track, nullptr), E_UNEXPECTED);
  // The null checks come before the undo step is opened, so a refused rename leaves no empty step
  // behind. After the good one, depth 0 shows that the step was closed again.
  EXPECT_EQ(project->undoBuffer->stepCount, 0);
  EXPECT_EQ(Track_SetNameUndoable(project, track, L"Bass"), S_OK);
  EXPECT_STREQ(Track_GetName(track), L"Bass");
  EXPECT_EQ(project->undoBuffer->stepCount, 1);
  EXPECT_EQ(project->undoBuffer->depth, 0);
}

TEST_F(TrackTest, IdsAreUniqueAndSkipZero) {
  QZTRACK* a = AddTrack(QZTRACK_AUDIO);
  EXPECT_EQ(Project_FindTrackById(project, a->id), a);
  EXPECT_EQ(Project_FindTrackById(project, 0), nullptr);
  EXPECT_EQ(Project_FindTrackById(project, a->id + 1000), nullptr);
  EXPECT_EQ(Project_FindTrackById(nullptr, a->id), nullptr);
  Track_SetIdCounter(0x7FFFFFFF);
  QZTRACK* b = AddTrack(QZTRACK_AUDIO);
  EXPECT_EQ(b->id, 0x7FFFFFFF);
  // Negative ids are valid, and only 0 is passed over: after -1 the counter would give 0, so d
  // gets the next free id. What a has depends on the counter's earlier value, hence the choice
  // between 1 and 2.
  Track_SetIdCounter(-1);
  QZTRACK* c = AddTrack(QZTRACK_AUDIO);
  QZTRACK* d = AddTrack(QZTRACK_AUDIO);
  EXPECT_EQ(c->id, -1);
  EXPECT_EQ(d->id, 1 == a->id ? 2 : 1);  // 0 skipped, and an id in use
  Track_SetIdCounter(a->id);
  QZTRACK* e = AddTrack(QZTRACK_AUDIO);
  EXPECT_NE(e->id, a->id);
}

TEST_F(TrackTest, ColourIndexWrapsAfter255Tracks) {
  QZTRACK* last = nullptr;
  for (int i = 0; i < 256; ++i) last = AddTrack(QZTRACK_VIDEO);
  // The colour index runs from 0 to 254. The track at list index 254 still has its own value, and
  // the 256th track, at index 255, starts again at 0.
  EXPECT_EQ(last->colorIndex, 0);
  EXPECT_EQ((*QzList_Item<QZTRACK*>(project->tracks, 254))->colorIndex, 254);
}

TEST_F(TrackTest, AddingATrackIsReportedToTheControlSurfaces) {
  std::vector<ControlSurfaceChangeEvent> changes;
  FakeControlSurfaceManager manager{[&](const ControlSurfaceChangeEvent& change, void*) { changes.push_back(change); }};
  // The manager and the vector it fills are locals, so it is taken out again before the checks.
  // Adding a track may report other changes too; one matching entry is enough.
  ControlSurface_InstallManager(&manager);
  AddTrack(QZTRACK_VIDEO);
  ControlSurface_InstallManager(nullptr);
  bool added = false;
  for (const auto& change : changes) added |= change.type == 4 && change.scope == 0x20000 && change.mask == 64;
  EXPECT_TRUE(added);
}

TEST_F(TrackTest, BadTypesAndProjectsAreRefused) {
  QZTRACK* track = nullptr;
  EXPECT_EQ(Project_AddTrack(&track, nullptr, QZTRACK_AUDIO, -1, nullptr, FALSE), E_POINTER);
  // A bad type fails and still sets the output pointer, so a caller cannot take a failure to mean
  // that no track was made.
  EXPECT_EQ(Project_AddTrack(&track, project, 7, -1, nullptr, FALSE), E_UNEXPECTED);
  ASSERT_NE(track, nullptr);  // created and kept in the list, as the caller owns the choice
  EXPECT_EQ(Project_AddTrack(nullptr, project, QZTRACK_AUDIO, -1, nullptr, FALSE), E_POINTER);
}

TEST_F(TrackTest, DuplicateCopiesEventsTakesAndName) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO, L"Guitar");
  QZMEDIA* media = Media(L"C:\\m\\g.wav", 2, 20 * kSecond);
  QZEVENT* event = AddEvent(track, kSecond, 2 * kSecond, media, kSecond);
  Event_SetName(project, track, event, L"riff");
  QZTRACK* copy = nullptr;
  ASSERT_EQ(Project_DuplicateTrack(project, track, &copy, 1), S_OK);
  EXPECT_STREQ(Track_GetName(copy), L"Copy of Guitar");
  EXPECT_NE(copy->id, track->id);
  EXPECT_EQ(copy->listIndex, 1);
  ASSERT_EQ(copy->events->count, 1);
  QZEVENT* copied = EventAt(copy, 0);
  EXPECT_EQ(copied->start, kSecond);
  EXPECT_EQ(copied->length, 2 * kSecond);
  EXPECT_STREQ(copied->name, L"riff");
  EXPECT_NE(copied->identity, event->identity);
  ASSERT_NE(copied->activeTake, nullptr);
  EXPECT_EQ(copied->activeTake->offset, kSecond);
  // The original take and the copied one refer to the same media, each with its own reference.
  EXPECT_EQ(project->mediaList.GetRefCount(media), 2);

  // "Copy of " adds 8 characters to 127, and the resulting 135 are cut back to the limit of 127. A
  // track without a name gets no prefix: its copy stays unnamed.
  Track_SetName(project, track, std::wstring(127, L'n').c_str());
  QZTRACK* second = nullptr;
  ASSERT_EQ(Project_DuplicateTrack(project, track, &second, -1), S_OK);
  EXPECT_EQ(lstrlenW(second->name), 127);
  QZTRACK* unnamed = AddTrack(QZTRACK_VIDEO);
  QZTRACK* third = nullptr;
  ASSERT_EQ(Project_DuplicateTrack(project, unnamed, &third, -1), S_OK);
  EXPECT_EQ(third->name, nullptr);
}

TEST_F(TrackTest, DetachedTracksGoToTheRemovedList) {
  QZTRACK* track = nullptr;
  // A detached track is in no list and has id 0, the value that numbering skips, so no lookup by
  // id can find it. Keeping it as removed sets its flag and puts it in the separate list.
  ASSERT_EQ(Track_CreateDetached(&track, project, QZTRACK_AUDIO, 0, L"trim"), S_OK);
  EXPECT_EQ(track->id, 0);
  EXPECT_EQ(track->envelopes.length, kEnvelopeEndless);
  EXPECT_EQ(project->tracks->count, 0);
  ASSERT_EQ(Project_KeepRemovedTrack(project, track), S_OK);
  EXPECT_NE(track->flags & QZTRACK_F_REMOVED, 0u);
  EXPECT_EQ(project->removedTracks->count, 1);
  EXPECT_NE(project->changeWord & QZCHANGE_TRACK_REMOVED, 0);
}

TEST_F(TrackTest, ClearEventMarks) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZEVENT* event = AddEvent(track, 0, kSecond);
  event->flags |= QZEVENT_F_MARK40 | QZEVENT_F_MARK80;
  event->fade.flags |= 0x280;
  // FALSE clears only the two fade bits, 0x200 and 0x80, and leaves the event's own marks; TRUE
  // clears those as well.
  Track_ClearEventMarks(track, FALSE);
  EXPECT_EQ(event->fade.flags & 0x280, 0u);
  EXPECT_NE(event->flags & QZEVENT_F_MARK40, 0u);
  Track_ClearEventMarks(track, TRUE);
  EXPECT_EQ(event->flags & (QZEVENT_F_MARK40 | QZEVENT_F_MARK80), 0u);
}

}  // namespace
