// What the journeys' recording surface driver logs of the volumes it reads
// back from the program: a line "volume <handle> <position> <text>" each.
#pragma once

#include <sstream>
#include <string>

namespace journey {

// The position of the log's last volume line; -1 when it holds none.
inline double LastVolumeRead(const std::string& log) {
  double position = -1;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string word;
    unsigned handle = 0;
    double read = 0;
    if (fields >> word && word == "volume" && fields >> handle >> read) position = read;
  }
  return position;
}

}  // namespace journey
