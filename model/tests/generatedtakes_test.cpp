// The takes that play a generated medium follow its new length: a take of
// it gets the medium's span past its offset, takes of other media stay, and
// the fit works with no undo step open (a new medium's properties asked
// before its add records anything).
#include "model/edit/generatedtakes.h"

#include <string>

#include "model/core/take.h"
#include "model/tests/model_fixture.h"

namespace {

int64_t Seconds(double seconds) { return static_cast<int64_t>(seconds * kSecond); }

class GeneratedTakesTest : public ModelTest {};

TEST_F(GeneratedTakesTest, TakesOfTheMediumTakeItsSpanPastTheirOffset) {
  struct Case {
    const char* name;
    double medium, offset, take, newMedium, fitted;
    HRESULT result;
  };
  const Case cases[] = {
      {"made longer", 1, 0, 1, 3, 3, S_OK},
      {"made shorter", 3, 0, 3, 0.5, 0.5, S_OK},
      {"shorter past an offset", 3, 1, 2, 2, 1, S_OK},
      {"the span it has", 2, 0, 2, 2, 2, S_FALSE},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring name = std::to_wstring(++index);
    QZMEDIA* generated = Media((L"C:\\generated " + name).c_str(), 3, Seconds(c.medium));
    QZMEDIA* other = Media((L"C:\\other " + name + L".avi").c_str(), 3, Seconds(c.medium));
    QZTRACK* track = AddTrack(QZTRACK_VIDEO);
    QZEVENT* event = AddEvent(track, 0, Seconds(c.take), generated, Seconds(c.offset));
    QZEVENT* beside = AddEvent(track, Seconds(10), Seconds(c.take), other, Seconds(c.offset));
    generated->streams[0].length = Seconds(c.newMedium);
    EXPECT_EQ(Project_FitTakesToGeneratedLength(project, generated), c.result);
    EXPECT_EQ(event->activeTake->length, Seconds(c.fitted));
    EXPECT_EQ(event->activeTake->offset, Seconds(c.offset));
    EXPECT_EQ(beside->activeTake->length, Seconds(c.take)) << "a take of other media";
    EXPECT_EQ(event->length, Seconds(c.take)) << "the event keeps its place on the timeline";
  }
}

TEST_F(GeneratedTakesTest, BadInputIsRefused) {
  EXPECT_EQ(Project_FitTakesToGeneratedLength(nullptr, Media(L"C:\\generated", 3, kSecond)), E_POINTER);
  EXPECT_EQ(Project_FitTakesToGeneratedLength(project, nullptr), E_POINTER);
}

}  // namespace
