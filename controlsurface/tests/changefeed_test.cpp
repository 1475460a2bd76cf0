// The change feed: what the pending list keeps and in which order, and what
// reaches the drivers of each host in the refresh pass.
#include <gtest/gtest.h>

#include "controlsurface/tests/surfacefixture.h"

namespace {

// Feeds model changes to the control-surface manager and checks what comes out at the recording
// drivers of its device host (devices) and view host (views). Each test opens both hosts, then
// hands in changes through Notify, QueueChange or a direct broadcast. Queued records wait in one
// pending list until Refresh delivers them and leaves it empty, so checks on PendingCount belong
// before that call and checks on delivered objects after it. MIDI port changes and direct
// broadcasts do not wait for the pass.
class ChangeFeedTest : public SurfaceTest {};

TEST_F(ChangeFeedTest, ValueBurstsCollapseInTheFirstOnesPlace) {
  OpenBoth();
  QZTRACK* a = AddTrack(QZTRACK_AUDIO);
  QZTRACK* b = AddTrack(QZTRACK_AUDIO);
  Notify(kChangeKindObject, kChangeScopeValues, kChangeMaskPan, a);
  Notify(kChangeKindObject, kChangeScopeValues, kChangeMaskVolume, b);
  Notify(kChangeKindObject, kChangeScopeValues, kChangeMaskPan, a);  // absorbed
  // Two, not three: the second pan record of a matches the one still waiting. AddTrack itself
  // leaves nothing pending, or this count would be higher.
  EXPECT_EQ(surface->PendingCount(), 2u);
  // The automation bit and the name field never join a pending record.
  Notify(kChangeKindObject, kChangeScopeValues, kChangeMaskPan | kChangeMaskAutomationValues, a);
  Notify(kChangeKindObject, kChangeScopeValues, kChangeMaskName, a);
  Notify(kChangeKindObject, kChangeScopeValues, kChangeMaskName, a);
  // Two records from before plus three new ones: pan with the automation bit differs from the
  // plain pan record, and two identical name changes stay separate.
  EXPECT_EQ(surface->PendingCount(), 5u);
  Refresh();
  EXPECT_EQ(surface->PendingCount(), 0u);
  const auto seen = views.Objects();
  ASSERT_EQ(seen.size(), 5u);
  // Front insertion: newest first; the absorbed pan stays where the first one was (last).
  EXPECT_EQ(seen[0].param1, kChangeMaskName);
  EXPECT_EQ(seen[1].param1, kChangeMaskName);
  EXPECT_EQ(seen[2].param1, kChangeMaskPan | kChangeMaskAutomationValues);
  EXPECT_EQ(seen[3].param1, kChangeMaskVolume);
  EXPECT_EQ(seen[3].even[0], ChannelList_HandleOf(b));
  EXPECT_EQ(seen[4].param1, kChangeMaskPan);
  EXPECT_EQ(seen[4].even[0], ChannelList_HandleOf(a));
  EXPECT_EQ(devices.Objects().size(), 5u);
}

TEST_F(ChangeFeedTest, CreationsGoFirstNewestFirstAheadOfAppendedChanges) {
  OpenBoth();
  QZTRACK* tracks[3] = {AddTrack(QZTRACK_AUDIO), AddTrack(QZTRACK_AUDIO), AddTrack(QZTRACK_VIDEO)};
  // Queued before any creation, yet its message has to come out last, which shows that creations
  // are put in front of what already waits.
  Notify(kChangeKindRefreshPass, 0, 0, nullptr);
  for (QZTRACK* t : tracks) {
    ControlSurfaceChangeEvent added{kChangeKindObject, kChangeScopeAdded, kChangeObjectAudioTrack,
                                    {0, ChannelList_HandleOf(t)}};
    surface->QueueChange(added, nullptr);
    surface->QueueChange(added, nullptr);  // never coalesced
  }
  Refresh();
  const auto seen = views.Objects();
  ASSERT_EQ(seen.size(), 6u);
  // The creation above carries its handle in words[1], which a driver reads as odd[0]; Notify puts
  // the handle in words[0], read as even[0]. The six records arrive as tracks 2, 2, 1, 1, 0, 0.
  EXPECT_EQ(seen[0].odd[0], ChannelList_HandleOf(tracks[2]));
  EXPECT_EQ(seen[5].odd[0], ChannelList_HandleOf(tracks[0]));
  ASSERT_FALSE(views.messages.empty());
  EXPECT_TRUE(IsEqualGUID(views.messages.back().id, kSurfaceMsgRefreshPass));
}

TEST_F(ChangeFeedTest, ObjectsTheChannelListDoesNotKnowReachNoDriverExceptRemovals) {
  OpenBoth();
  // Only the address matters: it stands for a model object that has no entry in the channel list.
  int clip = 0;  // not a channel
  Notify(kChangeKindObject, kChangeScopeValues, kChangeMaskVolume, &clip);
  Notify(kChangeKindObject, kChangeScopeRemoved, kChangeObjectAudioTrack, &clip);
  Refresh();
  const auto seen = views.Objects();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].param0, kChangeScopeRemoved);
}

TEST_F(ChangeFeedTest, HostsClosedOrSuspendedRecordNothing) {
  OpenBoth();
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  surface->Suspend(true);   // the device host suspended
  surface->CloseViewHost();  // and the view host closed
  // S_FALSE tells the caller that no host could take the change, so nothing was queued.
  EXPECT_EQ(Notify(kChangeKindObject, kChangeScopeValues, kChangeMaskVolume, track), S_FALSE);
  EXPECT_EQ(surface->PendingCount(), 0u);
  surface->Suspend(false);
  // One host able to receive is enough: the view host is still closed here.
  EXPECT_EQ(Notify(kChangeKindObject, kChangeScopeValues, kChangeMaskVolume, track), S_OK);
  EXPECT_EQ(surface->PendingCount(), 1u);
}

TEST_F(ChangeFeedTest, EachTypeReachesItsHostsAsItsMessage) {
  OpenBoth();
  surface->ActivateDevices(false);
  // Drops what opening and switching the devices sent, so that the counts below start from zero.
  devices.messages.clear();
  views.messages.clear();
  // MIDI ports: at once, to every open host even when its devices are off.
  Notify(kChangeKindMidi, 0, 0, nullptr);
  EXPECT_EQ(devices.Count(kSurfaceMsgMidiPortsChanged), 1);
  EXPECT_EQ(views.Count(kSurfaceMsgMidiPortsChanged), 1);
  EXPECT_EQ(surface->PendingCount(), 0u);
  surface->ActivateDevices(true);
  Notify(kChangeKindPreferences, 0, 0x44, nullptr);
  const int64_t none = -1;
  // The 64-bit position travels as two 32-bit words, low half first. For -1 both are 0xFFFFFFFF,
  // and the drivers must get the joined, signed value back.
  Notify(kChangeKindPosition, 0, 0, nullptr, static_cast<uint32_t>(none), static_cast<uint32_t>(none >> 32));
  Notify(kChangeKindProject, 0, 0, nullptr);
  Refresh();
  EXPECT_EQ(devices.Count(kSurfaceMsgPreferencesChanged), 0);
  ASSERT_EQ(views.Count(kSurfaceMsgPreferencesChanged), 2);  // activation's, then the change's
  EXPECT_EQ(views.messages[views.messages.size() - 2].param1, 0x44u);
  EXPECT_EQ(devices.times, std::vector<int64_t>{-1});
  EXPECT_EQ(views.times, std::vector<int64_t>{-1});
  EXPECT_EQ(devices.Count(kSurfaceMsgProjectChanged), 1);
}

TEST_F(ChangeFeedTest, MessagesAreByteForByteTheRecord) {
  OpenBoth();
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  ControlSurfaceChangeEvent change{kChangeKindFxChain, kChangeScopeValues, 0x20002,
                                   {ChannelList_HandleOf(track), 11, 22, 33, 44, 55, 66, 77}};
  surface->QueueChange(change, track);
  Refresh();
  ASSERT_EQ(views.messages.size(), 1u);
  uint8_t expected[80] = {};
  memcpy(expected, &kSurfaceMsgObjectChanged, 16);
  // After scope, mask and a 2 come the event's words with even indexes (handle, 22, 44, 66), then
  // the odd ones (11, 33, 55, 77).
  const uint32_t words[] = {kChangeScopeValues, 0x20002, 2, ChannelList_HandleOf(track), 22, 44, 66, 11, 33, 55, 77};
  // The 16-byte message id and 20 zero bytes put the words at offset 36; eleven words of 4 bytes
  // fill the record to exactly 80.
  memcpy(expected + 36, words, sizeof words);
  EXPECT_EQ(memcmp(&views.messages[0], expected, 80), 0);
}

TEST_F(ChangeFeedTest, ADriversFailureStopsTheBroadcastForThatMessage) {
  OpenBoth();
  views.answer = E_FAIL;
  EXPECT_EQ(surface->BroadcastToViews(SurfaceMessage_Make(kSurfaceMsgDisplayRefresh)), E_FAIL);
  views.answer = S_FALSE;
  // The driver's own answer comes back even when it is a success code, not flattened to S_OK.
  EXPECT_EQ(surface->BroadcastToViews(SurfaceMessage_Make(kSurfaceMsgDisplayRefresh)), S_FALSE);
}

}  // namespace
