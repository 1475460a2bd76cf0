// What a saved project file holds, as the journeys check it: the events of
// every track with the file each plays, the tracks' levels and envelopes,
// the markers and the time format.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct QZEVENT;
struct QZPROJECT;
struct QZTRACK;

namespace journey {

struct EventSeen {
  int trackType;  // QZTRACK_AUDIO or QZTRACK_VIDEO
  int64_t start;
  int64_t length;
  std::wstring mediaPath;
  int64_t fadeIn = 0, fadeOut = 0;  // the edges' fade (or crossfade) lengths
  int32_t fadeInCurve = 0, fadeOutCurve = 0;  // their curve types (1 linear, 2 fast, -2 slow, 4 smooth, -4 sharp)
  int64_t mediaOffset = 0;          // where the active take starts in its media
  int trackIndex = -1;              // the track's place in the project
  double rate = 1.0;                // the event's playback rate
  int takeChannels = 0;             // the active take's channel count
  float gain = 1.0f;                // the event's own gain (linear)
  int64_t snapOffset = 0;           // the snap offset, from the event's start (0: none)
  bool loop = false;                // the event loops its take
  bool stabilized = false;          // the active take's media carries stabilization data
};

struct PointSeen {
  int64_t time;
  float value;
  int32_t curve;
};

struct EnvelopeSeen {
  int trackIndex;  // the owning track's place in the project
  int32_t key;     // the envelope's type key
  std::vector<PointSeen> points;
};

struct TrackSeen {
  int type;
  std::wstring name;
  float volume = 1.0f, pan = 0.0f;  // audio tracks
  std::vector<PointSeen> volumePoints, panPoints;  // empty without the envelope
  float topFade[4] = {}, bottomFade[4] = {};       // video tracks: red, green, blue, alpha
  int32_t compositeLevel = -1;                     // video tracks: the level slider's value, 0..1000
  int32_t height = 0;                              // the row's height in the timeline, pixels
  bool minimized = false;                          // the row shown minimised
  bool collapsed = false;                          // its track group collapsed
  int groupHeader = -1;                            // its track group's header's place, -1 in none
  std::wstring groupName;                          // the header's group name
};

struct ProjectSeen {
  HRESULT opened = E_FAIL;
  int trackCount = 0;
  std::vector<EventSeen> events;
  std::vector<EnvelopeSeen> trackEnvelopes;  // every track's, in track then list order
  std::vector<TrackSeen> tracks;             // in track order
  std::vector<int64_t> markers;  // positions, in list order
  std::vector<std::wstring> markerNames;
  std::vector<int64_t> markerLengths;  // a region's length, 0 for a marker, in list order
  std::vector<std::wstring> prerenderedFiles;  // the valid prerendered segments' files, in list order
  int timeFormat = -1;            // the format its rulers and time display show time in
  std::wstring title;             // the summary's title
  std::wstring recordFolder;      // the folder of its recorded files (empty: the project's own)
  std::wstring prerenderFolder;   // the folder of its prerendered files (empty: the project's own)
  // The events of the given kind that play the file.
  int CountEvents(int trackType, const std::wstring& mediaPath) const;
};

// Reads the project file as the program would (in this process).
ProjectSeen ReadProject(const std::wstring& path);

// Opens the project file here and shows `visit` every event in track then
// time order with its track's place, the project still open; false when the
// file does not open.
bool VisitSavedEvents(const std::wstring& path,
                      const std::function<void(QZPROJECT* project, int track, const QZEVENT* event)>& visit);

// The first video track of an open project (null when it has none).
QZTRACK* FirstVideoTrack(QZPROJECT* project);

constexpr int64_t kSecond = 10000000;

}  // namespace journey
