// A disc takes whole sectors (588 samples at 44.1 kHz): a project file whose
// CD track entry starts off a sector (its stored position changed in place)
// opens in tavro.exe with the warning box naming the file and the moved
// entry, and is saved again; the saved file holds the entry on the nearest
// sector boundary (the samples of its time counted plainly) and its length
// on its own boundary, and opens with nothing to move.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "model/core/cdlayout.h"  // kCdSampleRate
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "shell/tests/journeys/skins/skinfiles.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

constexpr int64_t kSector = 588;
constexpr int64_t kUnits = 10000000;

// A time `samples` samples in, to the nearest unit, and the samples of a time.
int64_t AtSamples(int64_t samples) { return (samples * kUnits + kCdSampleRate / 2) / kCdSampleRate; }
int64_t SamplesAt(int64_t time) { return (time * kCdSampleRate + kUnits / 2) / kUnits; }

struct EntrySeen {
  HRESULT opened = E_FAIL;
  int count = 0;
  int64_t position = -1, length = -1;
};

EntrySeen ReadEntry(const std::wstring& path) {
  EntrySeen seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  seen.count = project->cdTracks ? project->cdTracks->count : 0;
  if (seen.count > 0) {
    const _qzmarker* entry = *QzList_Item<_qzmarker*>(project->cdTracks, 0);
    seen.position = entry->position;
    seen.length = entry->length;
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

TEST(CdSectorJourney, AnEntryOffItsSectorIsSavedOnTheNearestBoundary) {
  const std::wstring work = WorkFolder(L"cd sectors");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", off = work + L"off sector.tav";
  const std::wstring again = work + L"again.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 3, 440, made));
  // The tone as one CD track, on its sectors.
  const int64_t start = AtSamples(kSector * 75), length = AtSamples(kSector * 75 * 2);
  {
    QZPROJECT* project = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
    _qzmarker* entry = nullptr;
    ASSERT_EQ(Marker_Create(&entry, start, length, QZMARKER_F_REGION, L"Tone", nullptr), S_OK);
    ASSERT_EQ(QzList_InsertList(project->cdTracks, -1, &entry, 1), S_OK);
    const int64_t stored = entry->position;
    ASSERT_EQ(Project_SaveToPath(project, off.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    Project_Destroy(project, TRUE, FALSE);
    // The stored position moved 400 samples past its sector.
    bool found = false;
    std::string bytes = ReadBytes(off, &found);
    ASSERT_TRUE(found);
    const int64_t moved = AtSamples(kSector * 75 + 400);
    size_t place = std::string::npos;
    int hits = 0;
    for (size_t i = 0; i + sizeof stored <= bytes.size(); ++i)
      if (std::memcmp(bytes.data() + i, &stored, sizeof stored) == 0) ++hits, place = i;
    ASSERT_EQ(hits, 1) << "the stored position";
    std::memcpy(&bytes[place], &moved, sizeof moved);
    ASSERT_TRUE(WriteBytes(off, bytes));
  }
  ASSERT_EQ(ReadEntry(off).count, 1);
  {
    // The user opens the file, hears of the moved entry and saves it under another name.
    RunningProgram program;
    std::wstring warning;
    program.AnswerBoxes([&](const std::wstring& text) {
      if (text.find(off) == std::wstring::npos) return 0;
      warning = text;
      return IDOK;
    });
    ASSERT_TRUE(program.Start(Quoted(off) + L" -SAVEAS:" + Quoted(again) + L" -EXIT"))
        << program.Failure();
    ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << program.Failure();
    ASSERT_EQ(program.WaitForExit(), 0u);
    // The start only: the length was on its sectors.
    EXPECT_NE(warning.find(L"moved onto the nearest sectors"), std::wstring::npos) << Narrow(warning);
    EXPECT_NE(warning.find(L"Track Marker 1, start cCellMod = 400"), std::wstring::npos) << Narrow(warning);
    EXPECT_EQ(warning.find(L"length cCellMod"), std::wstring::npos) << Narrow(warning);
  }
  const EntrySeen saved = ReadEntry(again);
  ASSERT_TRUE(SUCCEEDED(saved.opened));
  ASSERT_EQ(saved.count, 1);
  // 400 of 588 samples past the sector: the next sector boundary.
  EXPECT_EQ(SamplesAt(saved.position), kSector * 76);
  EXPECT_EQ(SamplesAt(saved.length), kSector * 150);
  {
    // The saved file opens with no box to answer.
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(again) + L" -EXIT")) << program.Failure();
    ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << program.Failure();
    ASSERT_EQ(program.WaitForExit(), 0u);
  }
}

}  // namespace
}  // namespace journey
