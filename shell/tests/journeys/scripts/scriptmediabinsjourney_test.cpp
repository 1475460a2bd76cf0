// A script sorts the media pool into bins through Tavro.Bins, as a user
// runs it from the command line on the project tavro.exe made of two tone
// files: it makes "Interviews" with "Day 1" under it and a scratch bin,
// puts both files' references into "Day 1" (the second before the first),
// renames the bin, takes one reference out again and deletes the scratch
// bin with what it held. The refusals a script meets come back as errors
// (a second bin of the same name, a reference the bin does not hold, a
// deleted bin) and a search for a kind that is neither finds nothing. The
// project the script saved holds the tree as it left it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "media/mediarecord.h"
#include "mediapool/mediabinsmodelservice.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/services/mediabins.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace script_media_bins {

constexpr const char* kScriptMediaBinsScript =
    "var B = Tavro.Bins, M = Tavro.Media, a = Tavro.Arguments.split('|'), E_FAIL = 0x80004005;\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "function fails(f, code, what) {\r\n"
    "  try { f(); } catch (e) { if ((e.number >>> 0) == code) return; throw new Error(what + ': ' + (e.number >>> 0)); }\r\n"
    "  throw new Error(what + ': no failure');\r\n"
    "}\r\n"
    "var root = B.Root, first = M.FindByPath(a[0]), second = M.FindByPath(a[1]);\r\n"
    "check(first > 0 && second > 0 && first != second, 'the two files');\r\n"
    "var interviews = B.Create(root, 'Interviews'), day = B.Create(interviews, 'Day 1'), scratch = B.Create(root, 'Scratch');\r\n"
    "fails(function () { B.Create(root, 'Interviews'); }, E_FAIL, 'a second Interviews');\r\n"
    "check(B.Parent(day) == interviews && B.Parent(interviews) == root && B.Parent(root) == 0, 'the parents');\r\n"
    "check(B.Find(interviews, day, 1) == 0 && B.ChildKind(interviews, 0) == 1 && B.ChildId(interviews, 0) == day,\r\n"
    "      'the sub-bin');\r\n"
    "check(B.AddMedia(day, first) == 0, 'appended');\r\n"
    "check(B.AddMedia(day, second, 0) == 0, 'put first');\r\n"
    "check(B.Find(day, second, 2) == 0 && B.Find(day, first, 2) == 1, 'found in order');\r\n"
    "check(B.Find(day, first, 3) == -1, 'no kind 3');\r\n"
    "check(B.ChildKind(day, 1) == 2 && B.ChildId(day, 1) == first, 'a reference');\r\n"
    "fails(function () { B.ChildId(day, B.ChildCount(day)); }, E_FAIL, 'past the last child');\r\n"
    "fails(function () { B.RemoveMedia(interviews, first); }, E_FAIL, 'not held there');\r\n"
    "B.Name(day) = 'Day One';\r\n"
    "check(B.Name(day) == 'Day One', 'renamed');\r\n"
    "B.RemoveMedia(day, second);\r\n"
    "check(B.Find(day, second, 2) == -1, 'taken out');\r\n"
    "B.AddMedia(scratch, second);\r\n"
    "B.Delete(scratch);\r\n"
    "fails(function () { B.ChildCount(scratch); }, E_FAIL, 'deleted');\r\n"
    "fails(function () { B.Delete(root); }, E_FAIL, 'the root stays');\r\n"
    "check(Tavro.SaveProjectAs(a[2]), 'saved');\r\n";

struct SavedBin {
  std::wstring name;
  std::vector<std::wstring> bins;   // the names of its sub-bins
  std::vector<std::wstring> media;  // the paths its references name
};

// The root's bins of the saved project, one level down, as the program reads them.
std::vector<SavedBin> ScriptMediaBinsRead(const std::wstring& path, HRESULT* opened) {
  std::vector<SavedBin> seen;
  QZPROJECT* project = nullptr;
  *opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(*opened) || !project) return seen;
  const auto pathOf = [&](uint32_t id) {
    QZMEDIA* media = nullptr;
    return SUCCEEDED(project->mediaList.FindById(id, &media)) && media ? std::wstring(media->path) : L"?";
  };
  for (int i = 0; i < MediaBins_ChildCount(project->mediaBins); ++i) {
    const MediaBinEntry* bin = MediaBins_ChildAt(project->mediaBins, i);
    if (bin->kind != kMediaBinKindBin) continue;
    SavedBin b{bin->name ? bin->name : L"", {}, {}};
    for (int j = 0; j < MediaBins_ChildCount(bin); ++j) {
      const MediaBinEntry* child = MediaBins_ChildAt(bin, j);
      if (child->kind == kMediaBinKindBin) {
        b.bins.push_back(child->name ? child->name : L"");
        // The sub-bin's references go in as "name/path".
        for (int k = 0; k < MediaBins_ChildCount(child); ++k) {
          const MediaBinEntry* ref = MediaBins_ChildAt(child, k);
          if (ref->kind == kMediaBinKindRef) b.media.push_back(b.bins.back() + L"/" + pathOf(ref->mediaId));
        }
      }
    }
    seen.push_back(b);
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

TEST(ScriptMediaBinsJourney, AScriptSortsThePoolIntoBinsAndTheSavedProjectHoldsTheTree) {
  const std::wstring work = WorkFolder(L"script media bins");
  const std::wstring first = work + L"first.wav", second = work + L"second.wav";
  WriteToneWav(first, 44100, 2, 440.0);
  WriteToneWav(second, 44100, 2, 660.0);
  const std::wstring made = work + L"tones.tav", sorted = work + L"sorted.tav", script = work + L"bins.js";
  DeleteFileW(sorted.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(first) + L" " + Quoted(second), made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kScriptMediaBinsScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, script, first + L"|" + second + L"|" + sorted, sorted));

  ModelServices_SetMediaBins(MediaBins_ModelService());
  HRESULT opened = E_FAIL;
  const std::vector<SavedBin> bins = ScriptMediaBinsRead(sorted, &opened);
  ModelServices_SetMediaBins(nullptr);
  ASSERT_TRUE(SUCCEEDED(opened)) << "the saved project does not open: 0x" << std::hex << opened;
  ASSERT_EQ(bins.size(), 1u) << "only Interviews: the scratch bin was deleted";
  EXPECT_EQ(bins[0].name, L"Interviews");
  ASSERT_EQ(bins[0].bins, std::vector<std::wstring>{L"Day One"});
  // The second file's reference was taken out; the first's stays.
  EXPECT_EQ(bins[0].media, std::vector<std::wstring>{L"Day One/" + first});
}

}  // namespace script_media_bins
}  // namespace journey
