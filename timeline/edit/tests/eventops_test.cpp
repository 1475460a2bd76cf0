// Per-event operations sent as WM_COMMAND to the strip.
#include <gtest/gtest.h>

#include "timeline/edit/eventops.h"
#include "timeline/edit/tests/maintimelinefixture.h"

namespace edit_test {
namespace {
TEST(EventOpsBuilt, Placeholder) { EXPECT_TRUE(TrackView_EventOperationIsBuilt(kCmdReverse)); }
}  // namespace
}  // namespace edit_test
