// The input thread: while a game runs it looks at the keyboard four times a
// second for Alt+Enter, the switch between window and full screen, and
// posts the switch to the emulation thread. The keys come from the game's
// window (in a window or full screen), so a dialog in front of it keeps
// them.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "input/devices.h"

namespace Input {

class InputThread {
 public:
  // pictureUp: the game has set a picture size (nothing to switch before).
  // toggleFullScreen: hands the switch to the emulation thread; it must not
  // wait for that thread.
  InputThread(InputDevices& devices, std::function<bool()> pictureUp,
              std::function<void()> toggleFullScreen);
  ~InputThread();
  InputThread(const InputThread&) = delete;
  InputThread& operator=(const InputThread&) = delete;

  // Starts the thread; false when it could not be created (or already runs).
  bool Start();
  // Ends the thread and waits for it; at once, not after its current wait.
  void Stop();
  bool Running() const { return thread_.joinable(); }

  // One look at the keyboard: calls toggleFullScreen and returns true when
  // Alt+Enter is held while a picture is up.
  bool PollOnce();

  static constexpr int kPollMilliseconds = 250;
  // After a switch, so that one press does not switch back and forth.
  static constexpr int kAfterToggleMilliseconds = 1000;

 private:
  void Run();
  // False when asked to stop meanwhile.
  bool Wait(int milliseconds);

  InputDevices& devices_;
  std::function<bool()> pictureUp_;
  std::function<void()> toggleFullScreen_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;  // under mutex_
  std::thread thread_;
};

}  // namespace Input
