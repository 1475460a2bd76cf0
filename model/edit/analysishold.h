// Media that a running analysis reads (a stabilization's source and the
// sub-clip it analyses): while held, each keeps one use of its project's
// entry, so that nothing frees it, and the pool's removals refuse it.
// GUI thread only.
#pragma once

#include <initializer_list>
#include <vector>

struct QZMEDIA;
struct QZPROJECT;

class MediaAnalysisHold {
 public:
  // Takes a use of each media given (nulls are skipped); call it under the project's lock.
  MediaAnalysisHold(QZPROJECT* project, std::initializer_list<QZMEDIA*> media);
  // Gives the uses back; call it under the project's lock.
  ~MediaAnalysisHold();
  MediaAnalysisHold(const MediaAnalysisHold&) = delete;
  MediaAnalysisHold& operator=(const MediaAnalysisHold&) = delete;

 private:
  QZPROJECT* project_;
  std::vector<QZMEDIA*> held_;
};

// Whether a running analysis holds the media.
bool Media_IsHeldForAnalysis(const QZMEDIA* media);
