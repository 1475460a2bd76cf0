// The transport length, tempo and offset: stored as set, negative lengths as
// 0, a tempo of 0 refused.
#include <gtest/gtest.h>

#include "kernel/transport/qztransport.h"
#include "kernel/transport/qztransportclock.h"

TEST(QzTransport, LengthIsStoredAndNegativeLengthsAreZero) {
  const int64_t before = Transport_GetLength();
  EXPECT_EQ(Transport_SetLength(123456789), S_OK);
  EXPECT_EQ(Transport_GetLength(), 123456789);
  EXPECT_EQ(Transport_SetLength(-5), S_OK);
  EXPECT_EQ(Transport_GetLength(), 0);
  Transport_SetLength(before);
}

TEST(QzTransport, TempoAndOffsetAreStoredAndAZeroTempoIsRefused) {
  const uint32_t tempoBefore = Transport_GetTempo();
  const int64_t offsetBefore = Transport_GetOffset();
  const struct {
    uint32_t tempo;
    HRESULT result;
    uint32_t stored;
  } tempos[] = {{600000, S_OK, 600000}, {0, E_INVALIDARG, 600000}, {1, S_OK, 1}, {0xFFFFFFFFu, S_OK, 0xFFFFFFFFu}};
  for (const auto& t : tempos) {
    EXPECT_EQ(t.result, Transport_SetTempo(t.tempo)) << t.tempo;
    EXPECT_EQ(t.stored, Transport_GetTempo()) << t.tempo;
  }
  for (const int64_t offset : {int64_t(36000000000), int64_t(-12345), int64_t(0), INT64_MIN, INT64_MAX}) {
    EXPECT_EQ(S_OK, Transport_SetOffset(offset));
    EXPECT_EQ(offset, Transport_GetOffset());
  }
  Transport_SetTempo(tempoBefore);
  Transport_SetOffset(offsetBefore);
}

TEST(QzTransport, TheIncomingTimeCodeQueryChecksItsArguments) {
  QzSmpteRecord code = {};
  EXPECT_EQ(E_INVALIDARG, Transport_GetSMPTE_MTC(0, &code));
  EXPECT_EQ(E_INVALIDARG, Transport_GetSMPTE_MTC(2, &code));
  EXPECT_EQ(E_POINTER, Transport_GetSMPTE_MTC(QZT_SMPTE_INCOMING, nullptr));
  EXPECT_EQ(E_UNEXPECTED, Transport_GetSMPTE_MTC(QZT_SMPTE_INCOMING, &code)) << "no transport is running";
}

namespace {
HRESULT QuietTransportEvents(void*, uint32_t, uint32_t*, void*, int64_t*, LONG_PTR) { return S_OK; }
}  // namespace

TEST(QzTransport, ListeningForTheMasterResumesOnlyWhileExternalSyncIsOn) {
  EXPECT_EQ(E_UNEXPECTED, Transport_ResumeListenForSync()) << "no transport is running";
  Transport_SetSilentOutputOnly(TRUE);
  ASSERT_EQ(S_OK, Transport_Init(&QuietTransportEvents, nullptr, 0, 0, nullptr, nullptr));
  EXPECT_EQ(S_FALSE, Transport_ResumeListenForSync()) << "external sync is off";
  QzSyncSettings settings = {};
  ASSERT_EQ(S_OK, Transport_GetSyncSettings(&settings));
  const GUID port = {0x1234, 0x5678, 0x9abc, {1, 2, 3, 4, 5, 6, 7, 8}};
  ASSERT_EQ(S_OK, Transport_SetSyncSettings(&settings, &port));
  ASSERT_EQ(S_OK, Transport_EnableExternalSync(TRUE, QZT_SYNC_TIMECODE));
  EXPECT_EQ(S_OK, Transport_ResumeListenForSync());
  EXPECT_EQ(S_OK, Transport_ResumeListenForSync()) << "twice is the same";
  ASSERT_EQ(S_OK, Transport_EnableExternalSync(FALSE, QZT_SYNC_TIMECODE));
  EXPECT_EQ(S_FALSE, Transport_ResumeListenForSync());
  EXPECT_EQ(S_OK, Transport_Cleanup());
}
