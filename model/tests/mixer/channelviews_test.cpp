/*
 * Tests the contexts that views attach to mixer channels, and the placement of channels as bus
 * tracks in the timeline. The fixture owns a mixer and a plain list of its channels, which the
 * tests fill through Add before they call the placement functions. Contexts reach a channel by
 * being added, created on a find, or loaded from a stream; a channel holds at most one of a kind,
 * and TearDown destroys them channel by channel before the mixer goes. The current view, the mixer
 * window flag, the automation maker and the destruction count are globals, so each has to be reset
 * between tests.
 */
#include "timeline/busrows.h"
#include "model/tests/model_fixture.h"

#include <vector>

#include "audio/buscontext.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/automation/automation.h"
#include "model/mixer/channelviews.h"
#include "timeline/timelineservices.h"

namespace {

// Shared by all CountedContext objects, so the count can still be read after the objects are gone.
// SetUp sets it to 0 for each test.
int g_destroyed = 0;

// A context that counts its destruction.
class CountedContext : public SNotifiedBusContext {
 public:
  explicit CountedContext(int32_t kind) : SNotifiedBusContext(kind) {}
  // The count goes up on each call, whatever deleteSelf says, so it stands for calls of Destroy
  // and not for freed memory.
  void Destroy(BOOL deleteSelf) override {
    ++g_destroyed;
    SNotifiedBusContext::Destroy(deleteSelf);
  }
};

// An automation interface that has nothing to automate.
class MadeAutomation : public CAutomationInterface {
 public:
  // Answers null like the project and envelope list getters below: the maker test compares only
  // the address of this object and never asks it for data.
  Envelope* GetOrCreateEnvelope(int32_t, int32_t) override { return nullptr; }
  void* GetOwner() override { return this; }
  QZPROJECT* GetProject() override { return nullptr; }
  EnvelopeList* GetEnvelopeList() override { return nullptr; }
};

// Puts the words into a memory stream and rewinds it, so that the next read starts at the first
// word. An empty list gives an empty stream, which the tests use as a target for writing. The
// caller releases the stream, and the TRUE makes that release free the memory too.
IStream* StreamOf(std::initializer_list<int32_t> words) {
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  for (int32_t word : words) stream->Write(&word, sizeof word, nullptr);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return stream;
}

class ChannelViewTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    g_destroyed = 0;
    ASSERT_EQ(QzMixer::Create(&mixer, 2, 0), S_OK);
    // The elements are bare channel pointers without a reference of their own; the mixer keeps the
    // channels alive, so the list must not be used after the mixer is destroyed.
    ASSERT_EQ(QzList_CreateEx(&channels, sizeof(void*), 8, 8, QZLIST_F_ZEROED), S_OK);
  }
  void TearDown() override {
    // Contexts go first, while the list can still name the channels and the mixer still holds
    // them. Turning this order round would leave Channel(i) reading a destroyed list or a released
    // channel.
    for (int32_t i = 0; i < channels->count; ++i) Channel_DestroyComponents(Channel(i));
    QzList_Destroy(channels);
    TrackView_SetBusRows(&view, nullptr, 0, -1);
    // Tests point this at the fixture's view or at a local variable; left set, it would dangle in
    // the next test.
    TrackView_Current = nullptr;
    MixerWindow_SetOpen(FALSE);
    QzMixer::Destroy(mixer);
    ModelTest::TearDown();
  }
  // Appends a channel of the mixer (video bus and master are there from the start).
  MixerChannel* Add(int32_t kind, int32_t index, int32_t position = -1) {
    // The two kinds that exist from the start are looked up and not added a second time. Any other
    // kind gives null here and so takes the path through AddChannel.
    MixerChannel* channel = kind == kMixerVideoBus || kind == kMixerMaster ? mixer->FindChannel(kind, index) : nullptr;
    if (!channel) {
      EXPECT_EQ(mixer->AddChannel(kind, index, &channel), S_OK);
      channel->Release();  // the mixer keeps it
    }
    // The default of -1 means the channel has no place in the timeline yet, which is what makes
    // the placement functions give it one. It is set for channels that were found as well as for
    // new ones.
    channel->SetTimelinePosition(position);
    QzList_InsertList(channels, -1, &channel, 1);
    return channel;
  }
  MixerChannel* Channel(int32_t i) { return *QzList_Item<MixerChannel*>(channels, i); }
  std::vector<int32_t> Positions() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < channels->count; ++i) out.push_back(Channel(i)->GetTimelinePosition());
    return out;
  }
  // With create FALSE this only looks, so a null result shows that the channel has no such
  // context. With TRUE a missing one is made where its kind allows that.
  SProjBusContext* Find(MixerChannel* channel, int32_t kind, BOOL create = FALSE) {
    ChannelComponentFindArgs args{project, channel, kind, create};
    return Channel_FindComponent(&args);
  }
  HRESULT AddContext(MixerChannel* channel, SProjBusContext* context) {
    ChannelComponentAddArgs args{channel, context};
    return Channel_AddComponent(&args);
  }

  QzMixer* mixer = nullptr;
  tQZLIST* channels = nullptr;
  int view = 0;
};

TEST_F(ChannelViewTest, AddingReplacesTheContextOfTheSameKind) {
  MixerChannel* bus = Add(kMixerBus, 1);
  // Both come from the heap because the channel owns a context once the add succeeds and destroys
  // it itself.
  auto* first = new CountedContext(kContextMixerStrip);
  auto* second = new CountedContext(kContextMixerStrip);
  ASSERT_EQ(AddContext(bus, first), S_OK);
  EXPECT_EQ(first->owner, bus);
  ASSERT_EQ(AddContext(bus, second), S_OK);
  EXPECT_EQ(g_destroyed, 1);  // the first one
  EXPECT_EQ(Find(bus, kContextMixerStrip), second);
  tQZLIST* list = nullptr;
  bus->GetContextList(&list);
  EXPECT_EQ(list->count, 1);

  // A refused context stays with the caller. The test therefore destroys it by hand, which also
  // adds one to the count.
  auto* never = new CountedContext(kContextNever);
  EXPECT_EQ(AddContext(bus, never), E_UNEXPECTED);
  never->Destroy(TRUE);
  EXPECT_EQ(Find(bus, kContextNone), nullptr);

  ChannelComponentRemoveArgs remove{bus, kContextMixerStrip};
  EXPECT_EQ(Channel_RemoveComponent(&remove), S_OK);
  // The first removal destroyed the strip, so the second finds nothing and says S_FALSE. That
  // differs from a kind that is not valid at all, which is E_UNEXPECTED.
  EXPECT_EQ(Channel_RemoveComponent(&remove), S_FALSE);
  remove.kind = kContextNever;
  EXPECT_EQ(Channel_RemoveComponent(&remove), E_UNEXPECTED);
  // One for the replaced strip, one for the refused context destroyed by hand, one for the removed
  // strip: 1 + 1 + 1 = 3.
  EXPECT_EQ(g_destroyed, 3);
}

TEST_F(ChannelViewTest, NotificationsSkipTheCaller) {
  MixerChannel* bus = Add(kMixerBus, 1);
  auto* strip = new CountedContext(kContextMixerStrip);
  auto* popup = new CountedContext(kContextPanPopup);
  ASSERT_EQ(AddContext(bus, strip), S_OK);
  ASSERT_EQ(AddContext(bus, popup), S_OK);
  auto* track = static_cast<STrackViewBusContext*>(Find(bus, kContextBusTrack, TRUE));
  ASSERT_NE(track, nullptr);

  // The kind passed is the one to leave out, not the one to reach: the strip acts as the sender
  // and stays at 0 changes, while the popup and the bus track both get code 12.
  ASSERT_EQ(Channel_NotifyOtherComponents(project, bus, kContextMixerStrip, 12), S_OK);
  EXPECT_EQ(strip->changes, 0);
  EXPECT_EQ(popup->changes, 1);
  EXPECT_EQ(popup->lastProject, project);
  EXPECT_EQ(track->lastChange, 12);
  // kContextAll leaves nobody out, so the strip now gets its first change and the others their
  // second.
  ASSERT_EQ(Channel_NotifyOtherComponents(project, bus, kContextAll, 13), S_OK);
  EXPECT_EQ(strip->changes, 1);
  EXPECT_EQ(popup->lastCode, 13);
  EXPECT_EQ(track->lastChange, 13);
  // With these two kinds nothing is delivered, and S_FALSE tells that apart from a delivery. The
  // strip's count stays at 1.
  EXPECT_EQ(Channel_NotifyOtherComponents(project, bus, kContextNone, 14), S_FALSE);
  EXPECT_EQ(Channel_NotifyOtherComponents(project, bus, kContextNever, 14), S_FALSE);
  EXPECT_EQ(strip->changes, 1);
  EXPECT_EQ(Channel_NotifyOtherComponents(project, Add(kMixerBus, 2), kContextAll, 1), S_OK);  // no list
  EXPECT_EQ(Channel_NotifyOtherComponents(project, nullptr, kContextAll, 1), E_POINTER);
}

TEST_F(ChannelViewTest, CreatingContexts) {
  MixerChannel* bus = Add(kMixerBus, 1);
  // A mixer strip is made on demand only while the mixer window is open. The same call succeeds as
  // soon as the flag is set.
  EXPECT_EQ(Find(bus, kContextMixerStrip, TRUE), nullptr);  // no mixer window
  MixerWindow_SetOpen(TRUE);
  SProjBusContext* strip = Find(bus, kContextMixerStrip, TRUE);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->owner, bus);
  // A pan popup cannot be made this way, it can only be added ready-made as in the notification
  // test. A null channel gives null as well.
  EXPECT_EQ(Channel_CreateComponent(project, bus, kContextPanPopup), nullptr);
  EXPECT_EQ(Channel_CreateComponent(project, nullptr, kContextBusTrack), nullptr);

  int viewToken = 0;
  // The view is used only as an address here, so a plain int can stand in for it. It has to be set
  // before the creation, which takes the current view into the context.
  TrackView_Current = &viewToken;
  auto* track = static_cast<STrackViewBusContext*>(Channel_CreateComponent(project, bus, kContextBusTrack));
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->view, &viewToken);
  EXPECT_EQ(track->project, project);
  EXPECT_EQ(track->channel, bus);
  ASSERT_NE(track->automation, nullptr);
  // The automation interface hands out the list inside the context, not a copy, so both sides work
  // on the same envelopes.
  EXPECT_EQ(track->automation->GetEnvelopeList(), &track->envelopes);
  EXPECT_EQ(*static_cast<int32_t*>(track->envelopes.ownerRecord), kEnvelopeOwnerBus);
  // Each bus mode has its own envelope list. An index of -1 selects the list of the project's
  // current master bus mode.
  EXPECT_NE(track->GetEnvelopeList(1), track->GetEnvelopeList(2));
  EXPECT_EQ(track->GetEnvelopeList(-1), track->GetEnvelopeList(Project_GetMasterBusMode(project)));

  IStream* stream = StreamOf({});
  ASSERT_EQ(track->SaveKind(stream), S_OK);
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  // A bus-track context stores its kind and nothing else: one word of 4 bytes. Other state, such
  // as the selection, is therefore lost in a stream.
  EXPECT_EQ(stat.cbSize.QuadPart, 4u);
  stream->Release();
  EXPECT_EQ(track->SaveKind(nullptr), E_POINTER);
  SProjMIDIBusContext midi(9);
  stream = StreamOf({});
  ASSERT_EQ(midi.SaveKind(stream), S_OK);
  stream->Release();
}

// A maker that counts what it makes and frees, or fails as told.
class CountingMaker final : public IBusAutomationMaker {
 public:
  // The result is cleared before the failure check, so a caller never sees an old pointer after an
  // error. The last object made also stays in handed for comparison.
  HRESULT Create(QZPROJECT*, STrackViewBusContext*, CAutomationInterface** made) override {
    *made = nullptr;
    if (failWith != S_OK) return failWith;
    ++madeCount;
    *made = handed = new MadeAutomation();
    return S_OK;
  }
  // Frees the object for real, so handed dangles afterwards and may only be compared before this
  // call.
  void Destroy(CAutomationInterface* automation) override {
    ++freedCount;
    delete automation;
  }
  HRESULT failWith = S_OK;
  int madeCount = 0, freedCount = 0;
  CAutomationInterface* handed = nullptr;
};

// The bus-track context's automation interface comes from the installed maker
// and goes back to the maker that made it, even when another is installed by
// then; a maker out of memory makes no context, and without a maker the
// context has no interface.
TEST_F(ChannelViewTest, BusTrackContextsTakeTheirAutomationFromTheInstalledMaker) {
  CountingMaker counting, later;
  // Puts the former maker back when the test ends, also when an ASSERT returns early. Without it
  // the global would keep pointing at the local makers. They are declared before this object and
  // so are destroyed after it.
  struct Restore {
    IBusAutomationMaker* maker;
    ~Restore() { BusContext_InstallAutomationMaker(maker); }
  } const installed{BusContext_InstallAutomationMaker(&counting)};
  ASSERT_NE(installed.maker, nullptr);  // the project's creation installed the automation folder's
  // A maker is already in place, so the offer is turned down and counting stays installed.
  EXPECT_FALSE(BusContext_InstallAutomationMakerIfNone(&later));
  MixerChannel* bus = Add(kMixerBus, 1);

  auto* context = static_cast<STrackViewBusContext*>(Channel_CreateComponent(project, bus, kContextBusTrack));
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(counting.madeCount, 1);
  EXPECT_EQ(context->automation, counting.handed);
  // The change comes while the context is alive, which shows that the context remembers its own
  // maker: counting frees 1 object and later frees 0.
  BusContext_InstallAutomationMaker(&later);
  Channel_DestroyComponents(bus);
  EXPECT_EQ(counting.freedCount, 1);
  EXPECT_EQ(later.freedCount, 0);

  // When the maker fails, the whole context is given up. There is no interface to hand back, so
  // the freed count stays 0.
  later.failWith = E_OUTOFMEMORY;
  EXPECT_EQ(Channel_CreateComponent(project, bus, kContextBusTrack), nullptr);
  EXPECT_EQ(later.freedCount, 0);

  BusContext_InstallAutomationMaker(nullptr);
  context = static_cast<STrackViewBusContext*>(Channel_CreateComponent(project, bus, kContextBusTrack));
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->automation, nullptr);
  Channel_DestroyComponents(bus);
  // With no maker installed the same offer is now accepted. The guard above then replaces it with
  // the project's maker.
  EXPECT_TRUE(BusContext_InstallAutomationMakerIfNone(&later));
}

TEST_F(ChannelViewTest, LoadingKeepsTheSelectedWord) {
  MixerChannel* bus = Add(kMixerBus, 1);
  auto* present = static_cast<STrackViewBusContext*>(Find(bus, kContextBusTrack, TRUE));
  // The stream below holds only the kind word, so a value of 1 in the loaded context can come only
  // from the context it replaces.
  present->selected = 1;
  IStream* stream = StreamOf({kContextBusTrack});
  ChannelComponentLoadArgs load{project, stream, bus, 12, FALSE};
  ASSERT_EQ(Channel_LoadComponent(&load), S_OK);
  stream->Release();
  auto* loaded = static_cast<STrackViewBusContext*>(Find(bus, kContextBusTrack));
  ASSERT_NE(loaded, nullptr);
  // The load has replaced the earlier context, so present may only be compared as an address from
  // here on.
  EXPECT_NE(loaded, present);
  EXPECT_EQ(loaded->selected, 1);

  // Kinds without a builder, a mixer strip without the window, do-not-add and short records.
  const struct {
    std::vector<int32_t> words;
    BOOL doNotAdd;
    HRESULT result;
  } rows[] = {{{9}, FALSE, S_OK}, {{kContextMixerStrip}, FALSE, S_OK}, {{kContextBusTrack}, TRUE, S_OK}, {{}, FALSE, QZ_E_SHORTRECORD}};
  for (const auto& row : rows) {
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    for (int32_t word : row.words) s->Write(&word, 4, nullptr);
    LARGE_INTEGER zero{};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    ChannelComponentLoadArgs args{project, s, bus, 0, row.doNotAdd};
    // Three of the four rows give S_OK although no context is added. The result alone does not
    // tell whether one was loaded, hence the two lookups that follow.
    EXPECT_EQ(Channel_LoadComponent(&args), row.result);
    s->Release();
    EXPECT_EQ(Find(bus, kContextBusTrack), loaded);  // unchanged
    EXPECT_EQ(Find(bus, kContextMixerStrip), nullptr);
  }
  ChannelComponentLoadArgs none{project, nullptr, bus, 0, FALSE};
  EXPECT_EQ(Channel_LoadComponent(&none), E_POINTER);
}

// A stored mixer strip (the kind word and its five state words) comes back
// on the channel whether or not a mixer window is open, and writes the same
// bytes again; a kind word alone keeps the defaults, a state cut short fails
// and leaves the channel as it was.
TEST_F(ChannelViewTest, AStoredMixerStripComesBackWithItsState) {
  MixerChannel* bus = Add(kMixerBus, 1);
  // The kind word and five state words, 24 bytes in all. The values are mixed zeros and nonzeros
  // so that a swapped or dropped word shows up in the comparison.
  const std::vector<int32_t> stored = {kContextMixerStrip, 7, 0, 0, 0x21, 9};
  const struct {
    BOOL windowOpen;
    std::vector<int32_t> words;
    HRESULT result;
    bool kept;
  } rows[] = {
      {FALSE, stored, S_OK, true},
      {TRUE, stored, S_OK, true},
      {FALSE, {kContextMixerStrip}, S_OK, false},
      {TRUE, {kContextMixerStrip}, S_OK, true},  // the window's strip, with the defaults
      {FALSE, {kContextMixerStrip, 7, 0}, QZ_E_SHORTRECORD, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "window " << row.windowOpen << ", " << row.words.size() << " words");
    MixerWindow_SetOpen(row.windowOpen);
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    for (int32_t word : row.words) s->Write(&word, 4, nullptr);
    LARGE_INTEGER zero{};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    ChannelComponentLoadArgs args{project, s, bus, 0, FALSE};
    EXPECT_EQ(Channel_LoadComponent(&args), row.result);
    s->Release();
    auto* strip = static_cast<SMixViewBusContext*>(Find(bus, kContextMixerStrip));
    ASSERT_EQ(strip != nullptr, row.kept);
    if (!strip) continue;
    EXPECT_EQ(strip->owner, bus);
    // More than one word in a row that kept its strip means a full record, which must come back
    // unchanged. A kind word alone must be written out as that word and five zeros.
    const std::vector<int32_t> expected = row.words.size() > 1 ? row.words : std::vector<int32_t>{kContextMixerStrip, 0, 0, 0, 0, 0};
    IStream* again = StreamOf({});
    ASSERT_EQ(strip->SaveKind(again), S_OK);
    // Filled with -1, which is in none of the expected records, so words that were not read cannot
    // pass as stored zeros.
    std::vector<int32_t> written(6, -1);
    again->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    again->Read(written.data(), 24, &read);
    again->Release();
    EXPECT_EQ(read, 24u);
    EXPECT_EQ(written, expected);
    // Each row has to start without a strip. Otherwise the third row, which expects none, would
    // find the one left by the second.
    ChannelComponentRemoveArgs remove{bus, kContextMixerStrip};
    Channel_RemoveComponent(&remove);
  }
}

TEST_F(ChannelViewTest, FreshProjectGetsEveryPosition) {
  Add(kMixerVideoBus, -1);
  Add(kMixerMaster, 0);
  Add(kMixerBus, 1);
  Add(kMixerBus, 2);
  Add(kMixerFxSend, 0);
  // Given in list order, the result reads: the video bus stays at -1, the FX send takes 0, the
  // buses 1 and 2, and the master 3. Positions follow the kind of channel and not its place in the
  // list.
  EXPECT_EQ(Project_PlaceBusTracks(project, channels, kPlaceMasterLast), S_FALSE);
  EXPECT_EQ(Positions(), (std::vector<int32_t>{-1, 3, 1, 2, 0}));
  // Positions that are already set are given out afresh in this mode: master 0, FX send 1, buses 2
  // and 3.
  EXPECT_EQ(Project_PlaceBusTracks(project, channels, kPlaceAssignAll), S_FALSE);
  EXPECT_EQ(Positions(), (std::vector<int32_t>{-1, 0, 2, 3, 1}));  // master first
}

TEST_F(ChannelViewTest, ClosingGapsAndRenumbering) {
  Add(kMixerVideoBus, -1);
  Add(kMixerMaster, 0, 0);
  Add(kMixerBus, 1, 1);
  Add(kMixerBus, 2, 3);
  // Positions 0, 1, 3 become 0, 1, 2. The order is kept and the video bus at -1 is not counted.
  EXPECT_EQ(Project_PlaceBusTracks(project, channels, kPlaceCloseGaps), S_OK);
  EXPECT_EQ(Positions(), (std::vector<int32_t>{-1, 0, 1, 2}));
  Channel(1)->SetTimelinePosition(7);
  Channel(2)->SetTimelinePosition(0);
  Channel(3)->SetTimelinePosition(5);
  // Each position is replaced by its rank: of 7, 0 and 5, the 0 stays 0, the 5 becomes 1 and the 7
  // becomes 2.
  EXPECT_EQ(Project_RenumberBusTracks(project, channels), S_OK);
  EXPECT_EQ(Positions(), (std::vector<int32_t>{-1, 2, 0, 1}));
  EXPECT_EQ(Project_RenumberBusTracks(project, nullptr), S_OK);
}

TEST_F(ChannelViewTest, NewChannelsGetABusTrackRow) {
  TrackView_Current = &view;
  Add(kMixerVideoBus, -1);
  Add(kMixerMaster, 0, 2);
  Add(kMixerBus, 1, 1);
  MixerChannel* added = Add(kMixerBus, 2);
  Add(kMixerFxSend, 0, 0);
  MixerChannel* synth = Add(kMixerSoftSynth, 0);
  // Positions 0, 1 and 2 are taken, so the two channels at -1 are placed behind them: the synth at
  // 3 and the new bus at 4, although the bus comes first in the list.
  EXPECT_EQ(Project_PlaceBusTracks(project, channels, kPlaceMasterLast), S_FALSE);
  EXPECT_EQ(synth->GetTimelinePosition(), 3);
  EXPECT_EQ(added->GetTimelinePosition(), 4);
  // Only the two channels placed by this call get a row. Those that had a position before are left
  // without one, as are channels that stay at -1.
  ASSERT_EQ(TrackView_GetBusRowCount(&view, TRUE), 2);
  EXPECT_EQ(TrackView_GetBusContextForRow(&view, 0, TRUE), Find(synth, kContextBusTrack));  // soft synths first
  EXPECT_EQ(TrackView_GetBusContextForRow(&view, 1, TRUE), Find(added, kContextBusTrack));
  EXPECT_EQ(Timeline_InsertBusTrackRow(&view, nullptr, 0), E_UNEXPECTED);
}

// Uses no fixture, so there is neither a project nor a mixer: the functions have to refuse null
// before they touch either.
TEST(ChannelViewNulls, NullArgumentsAreRefused) {
  EXPECT_EQ(Channel_FindComponent(nullptr), nullptr);
  EXPECT_EQ(Channel_AddComponent(nullptr), E_POINTER);
  EXPECT_EQ(Channel_RemoveComponent(nullptr), E_POINTER);
  EXPECT_EQ(Channel_LoadComponent(nullptr), E_POINTER);
  ChannelComponentFindArgs find{nullptr, nullptr, kContextBusTrack, TRUE};
  EXPECT_EQ(Channel_FindComponent(&find), nullptr);
  Channel_DestroyComponents(nullptr);
  EXPECT_EQ(Project_PlaceBusTracks(nullptr, nullptr, 0), S_FALSE);
}

}  // namespace
