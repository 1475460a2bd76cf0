// The in-memory model an interchange file is read into before the project
// is built from it: sources (one per media file the master mobs lead to),
// compositions with picture and sound tracks, clips and transitions, and the
// effects the program takes over with their parameters. Positions and
// lengths are in edit units of the rate that goes with them (frames of the
// composition's edit rate, samples of its sound rate).
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace AAF {

using MobId = std::array<uint8_t, 32>;

struct Rational {
  int32_t num = 0, den = 1;
  double Value() const { return den ? static_cast<double>(num) / den : 0.0; }
};

struct ControlPoint {
  std::vector<uint8_t> value;
  Rational time;  // the point's place as a fraction of the operation's length
};

struct Param {
  GUID parameterDefId{};
  GUID typeDefId{};  // the export's: the value's type
  std::wstring name;  // the export's: the definition's name
  bool isVarying = false;
  std::vector<uint8_t> value;  // constant parameters
  std::vector<ControlPoint> points;  // varying parameters
};

struct Effect {
  GUID operationDefId{};
  std::wstring name;
  std::vector<Param> params;
  int numberOfInputs = 1;  // the export's: what the definition says
  bool isTimeWarp = false;
};

struct TimingGroup {
  int64_t length = 0, origin = 0, tcStart = 0, tcLength = 0;
};

struct Source {
  std::wstring path, name, tapeName;
  std::vector<MobId> mobIds;
  TimingGroup cur;
  TimingGroup video, audio;  // the export's: in frames and in samples
  bool hasVideo = false, hasAudio = false;
  int channels = 0;
  int width = 720, height = 480;
  Rational frameRate{30000, 1001}, audioRate{44100, 1};
};

// A clip or a transition on a track.
struct TrackItem {
  int64_t start = 0, length = 0;
  bool isTransition = false;
  // Clips.
  std::wstring path;  // the media the clip plays
  int64_t sourceStart = 0, sourceLength = 0;
  Rational speed{1, 1};
  int channels = 0;
  bool timecodeSource = false;
  std::vector<Effect> effects;
  // Transitions.
  Effect operation;
  int64_t cutPoint = 0;
};

struct Track {
  std::vector<TrackItem> items;
  int64_t length = 0;
  int channels = 0;
  bool channelsSet = false;
  std::vector<Effect> effects;
  int number = 0;
  bool isVideo = false;

  // Appends; a transition moves the length back to its start (the next clip overlaps it).
  void AddItem(const TrackItem& item);
};

struct Composition {
  std::wstring name;
  MobId mobId{};
  std::vector<std::unique_ptr<Track>> videoTracks, audioTracks;
  Rational editRate{30000, 1001}, audioRate{44100, 1};
  int64_t videoLength = 0, audioLength = 0;
  bool dropFrame = true;

  // Picture tracks go in front (so they stand in the reverse order of reading), sound tracks at the end.
  Track* AddVideoTrack();
  Track* AddAudioTrack();
};

}  // namespace AAF
