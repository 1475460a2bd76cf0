#pragma once
// The writer's frames in flight between their fetch and their write: fetched
// in order on one thread into places taken in turn, encoded by any thread of
// the writer's team as soon as each is there (the fetching thread too, while
// it waits for the oldest frame to be written), and written in order.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

class FramesInFlight {
 public:
  // `places` frames may be fetched and not yet written; false when their
  // records cannot be had.
  bool Init(int places);
  int Places() const { return int(encoded_.size()); }
  int Place(int64_t frame) const { return int(frame % Places()); }
  // The fetching thread: `frame` (the next in order) is in its place.
  void Fetched(int64_t frame);
  // No more frames will come: the encoding threads leave once the frames
  // fetched are encoded.
  void Finish();
  // An encoding thread: encodes the frames as they come until Finish.
  void EncodeUntilFinished(const std::function<void(int64_t)>& encode);
  // Whether `frame`'s encode has ended (its place not yet taken again).
  bool IsEncoded(int64_t frame);
  // The fetching thread: returns once `frame` is encoded, encoding any
  // fetched frame no thread has taken up meanwhile.
  void WaitEncoded(int64_t frame, const std::function<void(int64_t)>& encode);

 private:
  // Under the lock: the next fetched frame no thread has taken up, encoded
  // with the lock let go; false when there is none.
  bool EncodeNextLocked(const std::function<void(int64_t)>& encode);

  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
  std::vector<int64_t> encoded_;  // by place: the frame whose encode ended there, -1 before
  int64_t fetched_ = 0;           // frames fetched
  int64_t taken_ = 0;             // frames an encoding thread took up
  bool finished_ = false;
};
