/*
 * Keeps the taken voices as bits of one 64-bit mask under a mutex: Allocate sets the lowest clear
 * bit below the count, Free clears one bit, and Reset clears them all.
 */
#include "audio/engine/voice_pool.h"

#include <algorithm>

namespace Sound {

void VoicePool::Reset(int count) {
  std::lock_guard lock(mutex_);
  count_ = std::clamp(count, 0, 64);
  used_ = 0;
}

int VoicePool::Allocate() {
  std::lock_guard lock(mutex_);
  for (int voice = 0; voice < count_; ++voice) {
    if ((used_ & (uint64_t{1} << voice)) == 0) {
      used_ |= uint64_t{1} << voice;
      return voice;
    }
  }
  return -1;
}

void VoicePool::Free(int voice) {
  std::lock_guard lock(mutex_);
  if (voice >= 0 && voice < 64) used_ &= ~(uint64_t{1} << voice);
}

}  // namespace Sound
