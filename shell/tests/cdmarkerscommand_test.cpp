// Help > Validate Disc-At-Once Markers on the frame: the CD track entries off
// their sectors are listed in the error box by entry and remainder and stay
// where they are; with Shift held they are moved onto their sectors first and
// no box shows.
#include <gtest/gtest.h>

#include <string>

#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "model/core/cdlayout.h"
#include "model/core/markers.h"
#include "shell/tests/framefixture.h"

namespace {

class CdMarkersCommandTest : public framefixture::FrameTest {
 protected:
  // An entry `samples` 44.1 kHz samples into the disc.
  _qzmarker* AddCdEntry(int64_t samples) {
    _qzmarker* entry = nullptr;
    EXPECT_EQ(Marker_Create(&entry, (samples * 10000000 + kCdSampleRate / 2) / kCdSampleRate, 0, QZMARKER_F_REGION,
                            L"01", nullptr),
              S_OK);
    QZPROJECT* project = App_CurrentProject;
    EXPECT_EQ(QzList_InsertList(project->cdTracks, project->cdTracks->count, &entry, 1), S_OK);
    return entry;
  }
  static void HoldShift(bool down) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  }
};

TEST_F(CdMarkersCommandTest, EntriesOffTheirSectorsAreListedAndWithShiftMovedOntoThem) {
  AddCdEntry(588 * 100);
  _qzmarker* off = AddCdEntry(588 * 200 + 7);
  const int64_t was = off->position;
  const CommandOutcome listed = Send(CMD_HELP_VALIDATE_DISC_AT_ONCE_MARKERS);
  EXPECT_EQ(listed.result, QZ_E_CDNOTALIGNED);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(L"Track Marker 2, start cCellMod = 7"), std::wstring::npos) << boxes[0];
  EXPECT_EQ(boxes[0].find(L"Track Marker 1"), std::wstring::npos) << "the entry on its sector is not listed";
  EXPECT_EQ(off->position, was) << "only listed";

  boxes.clear();
  HoldShift(true);
  const CommandOutcome fixed = Send(CMD_HELP_VALIDATE_DISC_AT_ONCE_MARKERS);
  HoldShift(false);
  EXPECT_EQ(fixed.result, S_OK);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(CdLayout_TimeToSamples(off->position), 588 * 200);
}

}  // namespace
