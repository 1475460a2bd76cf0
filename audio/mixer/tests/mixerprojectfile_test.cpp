// The mixer strips' state in project files: strips selected, unlocked and
// in automation mode by the user come back so from the saved file, also when
// the mixer was closed before the save or is opened only after the load, and
// the file saved again holds the same bytes.
#include "audio/mixer/tests/mixerfixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio/mixer/outputrouting.h"
#include "kernel/vocabulary/commandids.h"
#include "model/mixersync/channellistrestore.h"
#include "persistence/projectsave.h"

namespace mixer_test {
namespace {

struct StripState {
  int32_t selected;
  int32_t unlocked, automation;
  bool operator==(const StripState&) const = default;
};

std::vector<char> FileBytes(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

class MixerProjectFileTest : public MixerWindowTest {
 protected:
  void SetUp() override {
    MixerWindowTest::SetUp();
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    path = std::wstring(dir) + L"tavro-mixerfile-" + std::to_wstring(GetCurrentProcessId()) + L".tav";
  }
  void TearDown() override {
    if (opened) Project_Destroy(opened, TRUE, TRUE);
    DeleteFileW(path.c_str());
    MixerWindowTest::TearDown();
  }
  // The master and the four buses' strips, in that order.
  std::vector<StripState> States() {
    std::vector<StripState> out;
    for (int n = 0; n <= 4; ++n) {
      MixerStrip* s = n ? BusStrip(n) : Master();
      if (!s) {
        ADD_FAILURE() << "no strip for bus " << n;
        continue;
      }
      out.push_back({s->Selected() ? 1 : 0, s->channelsUnlocked, s->automationMode});
    }
    return out;
  }
  // What a user does: bus 1 and 3 selected, the master's channels unlocked, bus 4 showing automation.
  void DressStrips() {
    Click(window, Centre(BusStrip(1)->nameRect));
    Click(window, Centre(BusStrip(3)->nameRect), MK_CONTROL);
    ASSERT_FALSE(IsRectEmpty(&Master()->lock));
    Click(window, Centre(Master()->lock));
    pane->SetStripAutomationMode(BusStrip(4), TRUE);
    Pump();
  }
  // Undoes the dressing through the same gestures.
  void PlainStrips() {
    Click(window, Centre(Master()->nameRect));
    Click(window, Centre(Master()->lock));
    pane->SetStripAutomationMode(BusStrip(4), FALSE);
    Pump();
  }
  // Opens the saved file and gives its mixer to the host mixer's buses.
  void OpenSaved() {
    if (opened) Project_Destroy(opened, TRUE, TRUE);
    opened = nullptr;
    ASSERT_EQ(S_OK, Project_OpenFromPath(path.c_str(), &opened, FALSE));
    ASSERT_EQ(S_OK, Project_ApplyLoadedMixerState(opened));
    Pump();
  }
  void Save() { ASSERT_EQ(S_OK, Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE)); }

  const std::vector<StripState> dressed = {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  const std::vector<StripState> plain = {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  std::wstring path;
  QZPROJECT* opened = nullptr;
};

TEST_F(MixerProjectFileTest, StripsComeBackFromTheFileAsTheyWereSavedAndSaveTheSameBytes) {
  DressStrips();
  ASSERT_EQ(dressed, States());
  Save();
  const std::vector<char> first = FileBytes(path);
  ASSERT_FALSE(first.empty());
  PlainStrips();
  ASSERT_EQ(plain, States());

  OpenSaved();
  EXPECT_EQ(dressed, States());
  for (int n = 0; n <= 4; ++n) {
    MixerStrip* s = n ? BusStrip(n) : Master();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pane, pane) << n;
    EXPECT_TRUE(s->fader.thumbs[0] || s->stripKind == kStripMaster) << "the loaded strip has its controls, " << n;
  }
  Save();
  EXPECT_EQ(first, FileBytes(path)) << "saved again, the same bytes";
}

// A bus's name the user gave comes back from the file as the user's (it
// stays when a bus is added later), and the other buses keep their own
// names, which follow their places.
TEST_F(MixerProjectFileTest, ABusNameTheUserGaveComesBackAsTheUsers) {
  const std::wstring own = Bus(2)->GetName();
  ASSERT_EQ(S_OK, Bus_Rename(project, Bus(2), nullptr, nullptr, L"Strings", nullptr, 0, FALSE));
  Save();
  ASSERT_EQ(S_OK, Bus_Rename(project, Bus(2), nullptr, nullptr, own.c_str(), nullptr, 0, FALSE));
  ASSERT_FALSE(Bus(2)->HasUserName());

  OpenSaved();
  EXPECT_EQ(std::wstring(L"Strings"), std::wstring(Bus(2)->GetName()));
  EXPECT_TRUE(Bus(2)->HasUserName());
  EXPECT_FALSE(Bus(1)->HasUserName());
  EXPECT_FALSE(Bus(3)->HasUserName());
  ASSERT_EQ(S_OK, MixerWindow_RunFrameCommand(CMD_INSERT_AUDIO_BUS));
  Pump();
  EXPECT_EQ(std::wstring(L"Strings"), std::wstring(Bus(2)->GetName())) << "a bus added keeps it";
  EXPECT_EQ(std::wstring(L"Strings"), std::wstring(BusStrip(2)->name)) << "and its strip shows it";
}

TEST_F(MixerProjectFileTest, AClosedMixerKeepsTheStripsStateForTheFileAndTheNextMixer) {
  DressStrips();
  MixerWindow_Destroy();
  window = nullptr;
  pane = nullptr;
  Save();
  const std::vector<char> first = FileBytes(path);
  // The buses forget what they kept (as in a new session); the file opened
  // while no mixer shows it, the mixer opened after.
  for (int n = 0; n <= 4; ++n) Channel_DestroyComponents(n ? Bus(n) : Project_GetMasterBus(project));
  OpenSaved();
  window = MixerWindow_Create(owner, RECT{0, 0, kWidth, kHeight});
  ASSERT_NE(nullptr, window);
  pane = MixerWindow_Pane();
  Pump();
  EXPECT_EQ(dressed, States());
  Save();
  EXPECT_EQ(first, FileBytes(path));
}

}  // namespace
}  // namespace mixer_test
