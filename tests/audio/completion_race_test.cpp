// Buffer completions on the real mixing thread while other threads change
// the output under them, as a game's audio meets the menu and the audio
// dialog: every buffer must complete exactly once, never lost (the game's
// audio queue would stand still) and never twice. Run under
// ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "audio/audio_output.h"
#include "audio/console_output.h"
#include "audio/engine/voice_pool.h"
#include "audio/engine/wave_out_driver.h"
#include "core/host.h"
#include "core/settings.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/test_support.h"

namespace {

// What the machine does with a completion: it posts it to its own thread
// and goes on.
struct CompletionQueue {
  std::mutex mutex;
  std::condition_variable posted;
  int count = 0;
  // Where they came from: the machine's own thread (at once), the mixing
  // thread (a buffer's end) or another (a buffer given up).
  int atOnce = 0;
  int fromMixer = 0;
  std::thread::id machine;
  std::thread::id mixer;

  void Post() {
    std::lock_guard lock(mutex);
    ++count;
    const std::thread::id here = std::this_thread::get_id();
    atOnce += here == machine ? 1 : 0;
    fromMixer += here == mixer ? 1 : 0;
    posted.notify_all();
  }
  // True once `target` completions have come; false only if they never do
  // (a lost completion), after a wait long enough to mean a hang.
  bool WaitFor(int target) {
    std::unique_lock lock(mutex);
    return posted.wait_for(lock, std::chrono::seconds(60), [&] { return count >= target; });
  }
  int Count() {
    std::lock_guard lock(mutex);
    return count;
  }
};

// Waits for the next buffer to be handed over, then up to 12 ms more (the
// dummy device takes 512 frames every 11.6 ms, and the mixer reaches a
// buffer's end when it does), so that what the caller does next lands
// anywhere from the buffer's start to just after its completion. The
// pauses only shape the interleaving; nothing is judged by time.
void AfterNextBuffer(const std::atomic<int>& issued, const std::atomic<bool>& done, int& seen,
                     std::mt19937& random) {
  while (issued.load() == seen && !done.load()) std::this_thread::yield();
  seen = issued.load();
  std::this_thread::sleep_for(std::chrono::microseconds(random() % 12000));
}

std::vector<uint8_t> Buffer(int frames) {
  std::vector<uint8_t> bytes(static_cast<size_t>(frames) * 4);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13);
  return bytes;
}

// The emulation thread's part: a buffer, then wait for its completion.
// `issued` counts the buffers handed over.
void PlayBuffers(ConsoleAudioOutput& console, CompletionQueue& queue, int buffers,
                 std::atomic<bool>& lost, std::atomic<int>& issued) {
  const std::vector<uint8_t> buffer = Buffer(128);
  {
    std::lock_guard lock(queue.mutex);
    queue.machine = std::this_thread::get_id();
  }
  for (int i = 0; i < buffers && !lost.load(); ++i) {
    console.PlayConsoleBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
    issued.store(i + 1);
    if (!queue.WaitFor(i + 1)) lost.store(true);
  }
}

TEST(CompletionRace, EveryBufferCompletesOnceWhileTheMixModeAndOutputChange) {
  Sound::WaveOutDriver driver;
  ASSERT_TRUE(driver.Open(0, 16, 44100, 2));
  driver.SetVoiceCount(4);
  Sound::VoicePool voices(4);
  CompletionQueue queue;
  ConsoleAudioOutput console([&queue] { queue.Post(); });
  console.Attach(&driver, &voices);
  console.SetConsoleAudioRate(44100);
  // A device that plays as fast as it can, mixing after every pull: buffers
  // end on this thread all the time, right into the window thread's
  // changes.
  AudioTest::PauseAndDrain(driver);
  std::atomic<bool> done{false};
  std::thread device([&] {
    {
      std::lock_guard lock(queue.mutex);
      queue.mixer = std::this_thread::get_id();
    }
    std::vector<uint8_t> pulled(32 * 4);
    while (!done.load()) {
      driver.Device().Pull(pulled.data(), static_cast<int>(pulled.size()));
      driver.MixAhead();
      std::this_thread::yield();
    }
  });

  const int buffers = 2000;
  std::atomic<bool> lost{false};
  std::atomic<int> issued{0};
  std::thread machine([&] {
    PlayBuffers(console, queue, buffers, lost, issued);
    done.store(true);
  });
  // The window thread: at a random moment of each buffer's life, console
  // audio switched off and on again, the output shut down and started
  // again, or the device lost and a new one opened (or nothing).
  std::thread window([&] {
    std::mt19937 random(5);
    int seen = 0;
    while (!done.load()) {
      while (issued.load() == seen && !done.load()) std::this_thread::yield();
      seen = issued.load();
      for (int i = random() % 40; i > 0 && !done.load(); --i) std::this_thread::yield();
      switch (random() % 4) {
        case 0:
          console.SetConsoleAudioOn(false);
          console.SetConsoleAudioOn(true);
          break;
        case 1:
          console.Detach();
          console.Attach(&driver, &voices);
          break;
        case 2:
          console.DeviceLost();
          console.Attach(&driver, &voices);
          break;
        default:
          break;
      }
    }
  });
  machine.join();
  window.join();
  device.join();
  driver.Close();
  console.Detach();
  EXPECT_FALSE(lost.load()) << "a buffer never completed";
  EXPECT_EQ(queue.Count(), buffers);
  std::printf("%d completions at once, %d from the mixing thread, %d from the window thread\n",
              queue.atOnce, queue.fromMixer, buffers - queue.atOnce - queue.fromMixer);
}

// The end of a buffer on the mixing thread and console audio switched off
// on the window thread, started together round after round: whichever
// takes the buffer completes it, the other must not.
TEST(CompletionRace, BufferEndAndSwitchOffMeetHeadOn) {
  Sound::WaveOutDriver driver;
  ASSERT_TRUE(driver.Open(0, 16, 44100, 2));
  AudioTest::PauseAndDrain(driver);
  driver.SetVoiceCount(4);
  Sound::VoicePool voices(4);
  std::atomic<int> completions{0};
  std::atomic<int> byMixer{0};
  std::atomic<std::thread::id> mixerThread{};
  ConsoleAudioOutput console([&] {
    ++completions;
    if (std::this_thread::get_id() == mixerThread.load()) ++byMixer;
  });
  console.Attach(&driver, &voices);
  console.SetConsoleAudioRate(44100);
  const std::vector<uint8_t> buffer = Buffer(64);
  std::vector<uint8_t> pulled(8192 * 4);

  const int rounds = 500;
  std::mt19937 random(3);
  std::atomic<int> ready{0};
  std::atomic<int> go{-1};
  std::atomic<int> finished{0};
  std::thread mixer([&] {
    mixerThread.store(std::this_thread::get_id());
    for (int round = 0; round < rounds; ++round) {
      ready.fetch_add(1);
      while (go.load() != round) std::this_thread::yield();
      driver.MixAhead();
      finished.fetch_add(1);
    }
  });
  for (int round = 0; round < rounds; ++round) {
    // Room for the whole buffer, so the pass runs to its end.
    driver.Device().Pull(pulled.data(), static_cast<int>(pulled.size()));
    console.SetConsoleAudioOn(true);
    console.PlayConsoleBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
    while (ready.load() != round + 1) std::this_thread::yield();
    go.store(round);
    // Sometimes first, sometimes in the middle of the pass, sometimes
    // after: waits of every order of magnitude, with or without letting
    // the other thread have this core.
    if (random() % 2 == 0) std::this_thread::yield();
    for (int spin = 1 << (random() % 18); spin > 0; --spin) {
      if (finished.load(std::memory_order_relaxed) > round) break;
    }
    console.SetConsoleAudioOn(false);
    while (finished.load() != round + 1) std::this_thread::yield();
    ASSERT_EQ(completions.load(), round + 1) << "round " << round;
  }
  mixer.join();
  driver.Close();
  console.Detach();
  EXPECT_EQ(completions.load(), rounds);
  std::printf("the mixing thread took %d of %d buffers, the switch the rest\n", byMixer.load(), rounds);
}

TEST(CompletionRace, EveryBufferCompletesOnceWhileTheAudioDialogRestartsTheOutput) {
  setenv("MORVAN_CONFIG_HOME", (AudioTest::TempDir() + "/race-config").c_str(), 1);
  HeadlessUserInterface ui(false);
  TestSupport::SetUi(&ui);
  Settings::settings = Settings::DefaultSettings();
  Settings::settings.mixViaThread = 0;
  CompletionQueue queue;
  ConsoleAudioOutput console([&queue] { queue.Post(); });
  console.SetConsoleAudioRate(22050);
  AudioOutput::AttachConsole(&console);
  ASSERT_TRUE(AudioOutput::InitAudioOutput());

  const int buffers = 200;
  std::atomic<bool> lost{false};
  std::atomic<bool> done{false};
  std::atomic<int> issued{0};
  std::thread machine([&] {
    PlayBuffers(console, queue, buffers, lost, issued);
    done.store(true);
  });
  // Shut down and started again, as the audio dialog does while a game
  // runs, at random moments of the buffers' lives.
  std::mt19937 random(11);
  int seen = 0;
  bool reopened = true;
  while (!done.load()) {
    AfterNextBuffer(issued, done, seen, random);
    if (random() % 3 != 0) continue;
    AudioOutput::ShutdownAudioOutput();
    reopened = AudioOutput::InitAudioOutput() && reopened;
  }
  machine.join();
  EXPECT_TRUE(reopened);
  AudioOutput::ShutdownAudioOutput();
  AudioOutput::AttachConsole(nullptr);
  TestSupport::SetUi(nullptr);
  EXPECT_FALSE(lost.load()) << "a buffer never completed";
  EXPECT_EQ(queue.Count(), buffers);
  std::printf("%d completions at once, %d from other threads\n", queue.atOnce, buffers - queue.atOnce);
}

}  // namespace
