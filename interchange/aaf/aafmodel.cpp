/*
 * Appends items and tracks to the composition model, keeping each track's length and number in
 * step with what was added.
 */
#include "interchange/aaf/aafmodel.h"

#include <algorithm>

namespace AAF {

void Track::AddItem(const TrackItem& item) {
  items.push_back(item);
  // A clip of 100 at 0 gives length 100; a transition at 90 then sets it back to 90.
  if (item.isTransition) length = item.start;
  else length = std::max(length, item.start + item.length);
}

Track* Composition::AddVideoTrack() {
  videoTracks.insert(videoTracks.begin(), std::make_unique<Track>());
  Track* track = videoTracks.front().get();
  track->number = static_cast<int>(videoTracks.size());
  track->isVideo = true;
  return track;
}

Track* Composition::AddAudioTrack() {
  audioTracks.push_back(std::make_unique<Track>());
  Track* track = audioTracks.back().get();
  track->number = static_cast<int>(audioTracks.size());
  return track;
}

}  // namespace AAF
