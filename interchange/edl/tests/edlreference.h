// A plain writer of CMX and edit-controller lists for the tests, made from
// the format's rules: edit lines of number, reel, channel, transition and four
// time codes, with the keyword and comment lines of each dialect.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace edlref {

// Non-drop time code text of a frame number (30 frames a second).
inline std::string NonDrop(int64_t frames, char separator = ':') {
  char text[32];
  snprintf(text, sizeof text, "%02lld:%02lld:%02lld%c%02lld", static_cast<long long>(frames / 108000),
           static_cast<long long>(frames / 1800 % 60), static_cast<long long>(frames / 30 % 60), separator,
           static_cast<long long>(frames % 30));
  return text;
}

struct Edit {
  std::string reel;
  std::string channel;
  std::string transition = "C";
  int duration = 0;           // frames of a dissolve or wipe
  int64_t sourceIn = 0, sourceOut = 0, recordIn = 0, recordOut = 0;  // frames
};

// An edit line of the CMX grammar (dialects 14 and 15).
inline std::string CmxLine(int number, const Edit& e) {
  char head[96];
  snprintf(head, sizeof head, "%03d  %-8s %-5s %-4s", number, e.reel.c_str(), e.channel.c_str(), e.transition.c_str());
  std::string line = head;
  if (e.transition != "C") {
    char d[16];
    snprintf(d, sizeof d, "%03d ", e.duration);
    line += d;
  }
  line += " " + NonDrop(e.sourceIn) + " " + NonDrop(e.sourceOut) + " " + NonDrop(e.recordIn) + " " + NonDrop(e.recordOut);
  return line + "\r\n";
}

// An edit line of the edit-controller grammar: a dissolve's duration is seconds:frames.
inline std::string ControllerLine(int number, const Edit& e) {
  char head[96];
  snprintf(head, sizeof head, "%d %s %s %s", number, e.reel.c_str(), e.channel.c_str(), e.transition.c_str());
  std::string line = head;
  if (e.transition != "C") {
    char d[16];
    snprintf(d, sizeof d, " %02d:%02d", e.duration / 30, e.duration % 30);
    line += d;
  }
  line += " " + NonDrop(e.sourceIn) + " " + NonDrop(e.sourceOut) + " " + NonDrop(e.recordIn) + " " + NonDrop(e.recordOut);
  return line + "\r\n";
}

// Frames of a time code in seconds.
constexpr int64_t kFps = 30;
inline int64_t Units(int64_t frames) { return frames * 10000000 / kFps; }

}  // namespace edlref
