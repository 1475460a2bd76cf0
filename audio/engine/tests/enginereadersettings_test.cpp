// The readers the engine makes follow the user's reader preferences: block
// sizes, pool limits and slots as stored, and the factory values when
// nothing was changed.
#include "audio/engine/enginereadersettings.h"

#include <gtest/gtest.h>

#include "audio/engine/engine.h"
#include "framework/engineprefs.h"

namespace {

// Restores the process-wide preferences on every exit from the test body, including the early
// return of a failed ASSERT, so a case's values cannot leak into later tests that expect the
// factory ones.
struct PrefsKept {
  AppEnginePrefs before = g_enginePrefs;
  ~PrefsKept() { g_enginePrefs = before; }
};

// Owns one reader for a scope. The constructor checks with EXPECT because a fatal gtest assertion
// cannot be used in a constructor; a failed create is caught by the test's own null check on r.
struct MadeReader {
  DiskReader* r = nullptr;
  MadeReader(int32_t mode, const DiskReaderSettings& s) { EXPECT_EQ(S_OK, DiskReader_Create(mode, &s, &r)); }
  ~MadeReader() { DiskReader_Destroy(&r); }
};

TEST(EngineReaderSettings, TheEnginesReadersTakeTheStoredReaderPreferences) {
  PrefsKept kept;
  const struct {
    // The block count is the limit divided by the final block size, rounded down: 67108864 /
    // 196608 gives 341, and 1048576 / 8192 gives 128 once 5000 bytes have become 8192.
    const char* name;
    int32_t buffer, renderBuffer, limit, renderLimit;
    int32_t playBlock, playMax, renderBlock, renderMax;
  } cases[] = {
      {"the factory values", 196608, 196608, 67108864, 134217728, 196608, 341, 196608, 682},
      {"small blocks, rounded up to a page", 1000, 5000, 1048576, 1048576, 4096, 256, 8192, 128},
      {"large blocks, held to a mebibyte", 3000000, 2000000, 67108864, 134217728, 1048576, 64, 1048576, 128},
      {"a limit under 16 blocks gives 16", 65536, 65536, 100000, 100000, 65536, 16, 65536, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_enginePrefs.readerBufferBytes = c.buffer;
    g_enginePrefs.readerRenderBufferBytes = c.renderBuffer;
    g_enginePrefs.readerPoolLimitBytes = c.limit;
    g_enginePrefs.readerRenderPoolLimitBytes = c.renderLimit;
    // In the small-block case this minimum is above the 1048576-byte limit, yet the expected
    // counts still follow the limit.
    g_enginePrefs.readerPoolMinBytes = 8388608;
    // The engine's start takes them, as do the readers of a mixdown and a monitor run.
    const DiskReaderSettings started = AudioEngineSettings_Default().reader;
    MadeReader play(DISKREADER_MODE_PLAYBACK, started), render(DISKREADER_MODE_RENDER, EngineReader_Settings());
    ASSERT_TRUE(play.r && render.r);
    EXPECT_EQ(c.playBlock, DiskReader_GetBlockSize(play.r));
    EXPECT_EQ(c.playMax, DiskReader_GetMaxBlocks(play.r));
    EXPECT_EQ(c.renderBlock, DiskReader_GetBlockSize(render.r));
    EXPECT_EQ(c.renderMax, DiskReader_GetMaxBlocks(render.r));
  }
}

TEST(EngineReaderSettings, TheReadSwitchesAndSlotsAreTheStoredOnes) {
  PrefsKept kept;
  // These run before any field is changed, so they see the factory values.
  EXPECT_EQ(32, EngineReader_Settings().maxOutstanding) << "the factory value";
  EXPECT_EQ(0, EngineReader_Settings().disableOverlappedIO);
  EXPECT_EQ(0, EngineReader_Settings().allowMultipleReadsPerStream);
  g_enginePrefs.readerMaxOutstanding = 3;
  g_enginePrefs.readerDisableOverlappedIO = 1;
  g_enginePrefs.readerMultipleReadsPerStream = 1;
  // The buffer size is still the factory 196608 bytes here, so 1000 bytes is far below one block
  // and a plain division would give no growth.
  g_enginePrefs.readerPoolGrowBytes = 1000;
  const DiskReaderSettings s = EngineReader_Settings();
  EXPECT_EQ(3, s.maxOutstanding);
  EXPECT_EQ(1, s.disableOverlappedIO);
  EXPECT_EQ(1, s.allowMultipleReadsPerStream);
  EXPECT_EQ(1, DiskReader_DeriveSizes(s, DISKREADER_MODE_PLAYBACK).growBlocks) << "a growth under one block is one";
}

}  // namespace
