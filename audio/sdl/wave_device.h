// One looping buffer and its play position on an SDL audio device: the
// device plays the buffer round and round, and whoever fills it (the
// wave-output driver's mixer) keeps ahead of the play position. Positions
// are byte counts since the device was opened; the buffer offset is the
// count modulo the buffer size.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class WaveDevice {
 public:
  WaveDevice() = default;
  ~WaveDevice();
  WaveDevice(const WaveDevice&) = delete;
  WaveDevice& operator=(const WaveDevice&) = delete;

  // An empty name opens the system's default device. The loop buffer
  // (loopBytes, a power of two) starts as silence and the device paused.
  // False with a reason when the device cannot be opened in that format.
  bool Open(const std::string& deviceName, int bits, int rate, int channels, uint32_t loopBytes,
            std::string* error);
  void Close();
  bool IsOpen() const { return device_.load() != 0; }
  // SDL's id of the open device (0 when closed).
  uint32_t DeviceId() const { return device_.load(); }

  uint8_t* LoopBuffer() { return loop_.data(); }
  uint32_t LoopBytes() const { return static_cast<uint32_t>(loop_.size()); }
  // Fills the whole loop buffer with silence (only while nothing is
  // published ahead of the play position).
  void ClearLoop();

  // Bytes the device has taken so far.
  uint64_t PlayedBytes() const { return played_.load(std::memory_order_acquire); }
  // Everything before `writtenBytes` holds sound to play; the device never
  // reads beyond it (it plays silence instead when it catches up).
  void Publish(uint64_t writtenBytes) { written_.store(writtenBytes, std::memory_order_release); }
  uint64_t PublishedBytes() const { return written_.load(std::memory_order_acquire); }

  void Start();
  void Pause();

  // The device went away: SDL reported its removal or stopped it.
  bool Lost() const;

  // What the device does each time it wants `length` more bytes: hands out
  // published sound from the play position and moves the position on.
  // Called on SDL's audio thread; tests call it by hand on a paused device.
  void Pull(uint8_t* out, int length);

  // SDL's event watch reports removals here.
  void MarkRemoved(uint32_t deviceId);

 private:
  // Read by SDL's event watch on other threads.
  std::atomic<uint32_t> device_{0};
  std::vector<uint8_t> loop_;
  uint8_t silence_ = 0;
  std::atomic<uint64_t> played_{0};
  std::atomic<uint64_t> written_{0};
  std::atomic<bool> removed_{false};
  bool watching_ = false;
};
