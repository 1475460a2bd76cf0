/*
 * Pairs each use taken in a project's media list with one entry in a global list, so a media held
 * by two analyses is reported as held until both holds end.
 */
#include "model/edit/analysishold.h"

#include <algorithm>

#include "media/medialist.h"
#include "model/core/project.h"

namespace {

// Every media held by a running analysis, once for each hold.
std::vector<const QZMEDIA*> g_analysisHeld;

}  // namespace

MediaAnalysisHold::MediaAnalysisHold(QZPROJECT* project, std::initializer_list<QZMEDIA*> media) : project_(project) {
  for (QZMEDIA* m : media)
    if (m && project_->mediaList.AddUse(m, FALSE) >= 0) {
      held_.push_back(m);
      g_analysisHeld.push_back(m);
    }
}

MediaAnalysisHold::~MediaAnalysisHold() {
  for (QZMEDIA* m : held_) {
    project_->mediaList.Release(m);
    // Erases one entry only; another hold's entry for the same media stays.
    g_analysisHeld.erase(std::find(g_analysisHeld.begin(), g_analysisHeld.end(), m));
  }
}

bool Media_IsHeldForAnalysis(const QZMEDIA* media) {
  return media && std::find(g_analysisHeld.begin(), g_analysisHeld.end(), media) != g_analysisHeld.end();
}
