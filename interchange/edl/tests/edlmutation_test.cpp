// Seeded mutations of good lists of every grammar: deleted lines, swapped
// tokens, flipped bytes, zero bytes, CR-only line ends, a 100 KB line. Every
// read ends with one of the readers' own results, a failed line is named in
// the details, the narrow controller dialect never stops, and the undo step
// takes the project back to what it was. A failure names its seed.
#include <gtest/gtest.h>

#include <random>

#include "interchange/edl/tests/edlfixture.h"
#include "interchange/edl/tests/edlreference.h"
#include "kernel/vocabulary/opentypes.h"
#include "persistence/undocommands.h"

namespace {

using edlref::Edit;

constexpr uint32_t kSeeds = 500;
// With 500 seeds the undo round trip is tried on 50, 100 and so on up to 500, so at most ten times
// a run.
constexpr uint32_t kUndoCheckEvery = 50;
constexpr size_t kLongLine = 100 * 1024;

// Splits at CR LF only, so a lone CR or LF stays inside its line. A last line without an ending is
// kept whole: end becomes the text's size, and end + 2 then stops the loop.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The generator is seeded anew on each call, so a seed named by a failure gives the same text
// again. One to three operations are applied, possibly to the same line.
std::string Mutate(const std::string& good, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::string> lines = Lines(good);
  const int operations = 1 + static_cast<int>(random() % 3);
  for (int op = 0; op < operations && !lines.empty(); ++op) {
    std::string& line = lines[random() % lines.size()];
    switch (random() % 7) {
      case 0:
        // Draws a new index, so the erased line need not be the one picked above. The erase can
        // invalidate the reference line, so nothing may use it after this in the same round.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(random() % lines.size()));
        break;
      case 1: {  // two tokens swap places
        std::vector<std::string> tokens;
        size_t at = 0;
        while (at < line.size()) {
          // After the last space find gives npos, which min turns into the line's size. A run of
          // spaces gives empty tokens, so joining with single spaces restores it, except that one
          // space at the line's end is lost.
          const size_t end = std::min(line.find(' ', at), line.size());
          tokens.push_back(line.substr(at, end - at));
          at = end + 1;
        }
        if (tokens.size() > 1) std::swap(tokens[random() % tokens.size()], tokens[random() % tokens.size()]);
        line.clear();
        for (size_t i = 0; i < tokens.size(); ++i) line += (i ? " " : "") + tokens[i];
        break;
      }
      case 2:
        if (!line.empty()) line[random() % line.size()] ^= static_cast<char>(1 << (random() % 8));
        break;
      case 3:
        // The empty line is handled apart because a modulo by its size would divide by zero.
        line.insert(line.begin() + static_cast<std::ptrdiff_t>(line.empty() ? 0 : random() % line.size()), '\0');
        break;
      case 4:
        line += "\r";  // the next line end becomes CR CR LF, and a CR alone ends a line
        // The size already counts the CR just added, and the + 1 allows the very end as a place
        // too.
        line.insert(random() % (line.size() + 1), "\r");
        break;
      case 5:
        // One time in four the line grows by 102,400 copies of one digit; otherwise it is cut to a
        // random prefix, which may be empty or the whole line.
        if (random() % 4 == 0) line += std::string(kLongLine, static_cast<char>('0' + random() % 10));
        else line.resize(random() % (line.size() + 1));
        break;
      default:
        line = std::string(1, static_cast<char>(random() % 256)) + line;
        break;
    }
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

class EdlMutationTest : public EdlTest {
 protected:
  // All seeds read into one project, so apart from the undone ones each read meets what earlier
  // seeds imported. A failed ASSERT leaves this function only, so a test with two runs still
  // starts its second.
  void Run(const std::string& good, int dialect) {
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      const std::string text = Mutate(good, seed);
      const bool checkUndo = seed % kUndoCheckEvery == 0;
      const std::string before = checkUndo ? Stored() : std::string();
      const HRESULT hr = dialect == OPENTYPE_EDL_CSV ? ReadTable(text) : ReadText(text, dialect);
      ASSERT_TRUE(hr == S_OK || hr == 1 || hr == EDL_S_PARSEERROR) << std::hex << hr;
      // Taken on every seed, so that the count of one below can't include a detail from an earlier
      // read.
      const auto details = TakeDetails();
      if (hr == EDL_S_PARSEERROR) {
        ASSERT_EQ(details.size(), 1u);
        // rfind with position 0 matches only at the start, which makes this a prefix test.
        ASSERT_EQ(details[0].rfind(L"Line #", 0), 0u) << "the detail names the line";
      } else {
        ASSERT_TRUE(details.empty());
      }
      if (dialect == OPENTYPE_EDL_KQX_NARROW) {
        ASSERT_NE(hr, EDL_S_PARSEERROR) << "the narrow dialect skips bad lines";
      }
      // The single undo below relies on the read having made one undo step; a result of 1 is left
      // out of the check.
      if (checkUndo && hr != 1) {
        ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
        ASSERT_EQ(Stored(), before);
      }
    }
  }

  // Twelve edits of 90 frames laid end to end in the record: 108000 (01:00:00:00), 108090, 108180
  // and so on. Edits 4, 8 and 12 are dissolves; the writers print the duration of 30 only for
  // those, as they leave it out for "C".
  std::vector<Edit> Edits() {
    std::vector<Edit> edits;
    const char* channels[] = {"V", "A", "AA/V", "B", "A2"};
    for (int i = 0; i < 12; ++i) {
      const int64_t at = 108000 + i * 90;
      edits.push_back(Edit{"R" + std::to_string(i % 4), channels[i % 5], i % 4 == 3 ? "D" : "C", 30, i * 10,
                           i * 10 + 90, at, at + 90});
    }
    return edits;
  }
};

TEST_F(EdlMutationTest, TheTableSurvivesEveryMutation) {
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  for (int i = 0; i < 10; ++i) {
    // The audio name holds quotes, a space and the separator ';', so the mutations also hit the
    // table's quoting.
    AddEvent(i % 2 ? audio : video, i * kSecond, kSecond, i % 2 ? L"C:\\m\\a \"x\"; y.wav" : L"C:\\m\\v.avi", i * 1000);
  }
  const std::string good = Export(project);
  ASSERT_FALSE(good.empty());
  Run(good, OPENTYPE_EDL_CSV);
}

TEST_F(EdlMutationTest, TheCmxGrammarSurvivesEveryMutation) {
  std::string good = "TITLE: MUTATIONS\r\nFCM: NON-DROP FRAME\r\n";
  const auto edits = Edits();
  for (size_t i = 0; i < edits.size(); ++i) {
    // The index counts from 0: the SPLIT line stands before edit 5, and the effect, reel and M2
    // lines follow edit 7.
    if (i == 4) good += "SPLIT:    AUDIO DELAY=  00:00:00:10\r\n";
    good += edlref::CmxLine(static_cast<int>(i + 1), edits[i]);
    if (i == 6) good += "EFFECTS NAME IS CROSS DISSOLVE\r\nREEL R1 IS CLIP C:\\M\\ONE.MOV\r\nM2   R2  050.0  01:00:00:00\r\n";
  }
  Run(good, OPENTYPE_EDL_REEL);
  std::string titled = "TITLE: COMMENTS\r\n";
  for (size_t i = 0; i < edits.size(); ++i) {
    titled += edlref::CmxLine(static_cast<int>(i + 1), edits[i]);
    titled += i % 2 ? "* FROM CLIP NAME:  SHOT.MOV\r\n" : "* TO CLIP NAME:  OTHER.MOV\r\n* EFFECT NAME: WIPE\r\n";
  }
  Run(titled, OPENTYPE_EDL_TITLE);
}

TEST_F(EdlMutationTest, TheControllerGrammarSurvivesEveryMutation) {
  std::string good = "TITLE: CONTROLLER\r\n@CREATED 2026\r\nEFFECTS NAME IS DISSOLVE\r\nREEL R1 IS CLIP ONE.MOV\r\n";
  const auto edits = Edits();
  for (size_t i = 0; i < edits.size(); ++i) good += edlref::ControllerLine(static_cast<int>(i + 1), edits[i]);
  Run(good, OPENTYPE_EDL_KQX);
  std::string narrow = "TITLE: NARROW\r\n";
  for (size_t i = 0; i < edits.size(); ++i) {
    narrow += "FROM CLIP NAME: A.MOV\r\nTO CLIP NAME: B.MOV\r\n";
    narrow += edlref::ControllerLine(static_cast<int>(i + 1), edits[i]);
  }
  Run(narrow, OPENTYPE_EDL_KQX_NARROW);
}

}  // namespace
