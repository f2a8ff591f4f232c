// Hands out the caller's voices of a driver (those below its voice count):
// the lowest free one, or -1 when all are taken.
#pragma once

#include <cstdint>
#include <mutex>

namespace Sound {

class VoicePool {
 public:
  explicit VoicePool(int count = 0) { Reset(count); }
  // Everything free again, `count` voices (at most 64).
  void Reset(int count);
  int Allocate();
  void Free(int voice);

 private:
  std::mutex mutex_;
  int count_ = 0;
  uint64_t used_ = 0;
};

}  // namespace Sound
