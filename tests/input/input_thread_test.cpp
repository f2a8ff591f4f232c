/*
 * Tests the input thread that watches the shared input devices for Alt+Enter and runs a toggle
 * callback while a picture is up. The thread is built from the devices and two callbacks: one
 * saying whether a picture is up, one run on each toggle. PollOnce makes a single look and returns
 * whether it toggled; Start and Stop run those looks on a thread of its own. Each test acquires
 * the devices on a fake window before it sets keys. The last test drives every entry point from
 * several threads at once.
 */
#include "input/input_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "input/controllers.h"
#include "input/key_table.h"
#include "input/mapping.h"
#include "tests/input/fakes.h"

namespace {

using namespace Input;
using InputTest::FakeWindow;

// One row of the poll table: whether a picture is up, which keys are held, and whether a single
// PollOnce should toggle.
struct PollCase {
  const char* description;
  bool pictureUp;
  std::vector<uint8_t> keys;
  bool toggles;
};

TEST(InputThread, PollLooksForAltEnterWhileAPictureIsUp) {
  // Only the main Enter with either Alt toggles; the number pad's Enter, Enter alone and Alt alone
  // do not, and nothing toggles before a picture is up.
  const PollCase cases[] = {
      {"no picture yet", false, {Key::LeftAlt, Key::Enter}, false},
      {"Left Alt+Enter", true, {Key::LeftAlt, Key::Enter}, true},
      {"Right Alt+Enter", true, {Key::RightAlt, Key::Enter}, true},
      {"Enter alone", true, {Key::Enter}, false},
      {"Alt alone", true, {Key::LeftAlt}, false},
      {"Alt and the number pad's Enter", true, {Key::LeftAlt, Key::NumpadEnter}, false},
  };
  for (const PollCase& c : cases) {
    // Fresh window and devices for each row, so keys held by one row never reach the next.
    FakeWindow window;
    InputDevices devices;
    devices.Acquire(&window);
    for (uint8_t key : c.keys) devices.SetKey(key, true);
    int toggles = 0;
    // The toggle callback only counts, so each row checks that a true result comes with exactly
    // one toggle and a false one with none.
    InputThread thread(devices, [&] { return c.pictureUp; }, [&] { ++toggles; });
    EXPECT_EQ(thread.PollOnce(), c.toggles) << c.description;
    EXPECT_EQ(toggles, c.toggles ? 1 : 0) << c.description;
  }
}

// A quick Alt+Enter, let go before the thread looked, still switches once;
// one noted before a picture was up does not switch later.
TEST(InputThread, AnAltEnterBetweenTwoLooksIsKept) {
  FakeWindow window;
  InputDevices devices;
  devices.Acquire(&window);
  bool pictureUp = false;
  int toggles = 0;
  InputThread thread(devices, [&] { return pictureUp; }, [&] { ++toggles; });
  // No keys are held here, so only the noted Alt+Enter can cause a toggle.
  devices.NoteAltEnter();
  EXPECT_FALSE(thread.PollOnce());
  pictureUp = true;
  // The first look took the note even though no picture was up, so this look has nothing left to
  // switch on.
  EXPECT_FALSE(thread.PollOnce()) << "taken by the look before the picture";
  devices.NoteAltEnter();
  EXPECT_TRUE(thread.PollOnce());
  EXPECT_FALSE(thread.PollOnce()) << "kept for one look only";
  EXPECT_EQ(toggles, 1);
}

TEST(InputThread, RunsUntilStoppedAndStartsAgain) {
  FakeWindow window;
  InputDevices devices;
  devices.Acquire(&window);
  // Alt and Enter stay held over both rounds, so every started thread keeps finding Alt+Enter; the
  // wait asks for at least one toggle per round, not an exact count.
  devices.SetKey(Key::LeftAlt, true);
  devices.SetKey(Key::Enter, true);
  std::mutex mutex;
  std::condition_variable toggled;
  int toggles = 0;
  // This callback runs on the input thread, so the count changes under the mutex and the waiting
  // test thread is woken.
  InputThread thread(devices, [] { return true; }, [&] {
    std::lock_guard<std::mutex> lock(mutex);
    ++toggles;
    toggled.notify_all();
  });
  for (int round = 1; round <= 2; ++round) {
    ASSERT_TRUE(thread.Start());
    EXPECT_FALSE(thread.Start()) << "one thread at a time";
    {
      std::unique_lock<std::mutex> lock(mutex);
      // The 30-second bound keeps a thread that never toggles from hanging the test; ASSERT ends
      // the test if the toggle does not come.
      ASSERT_TRUE(toggled.wait_for(lock, std::chrono::seconds(30), [&] { return toggles >= round; }));
    }
    thread.Stop();
    EXPECT_FALSE(thread.Running());
  }
}

// The emulation thread reads controllers, the input thread reads the
// keyboard and the window thread feeds events, acquires, loses the window
// and edits the mapping, all at once: ThreadSanitizer watches this.
TEST(InputThread, SharesTheDevicesWithTheOtherThreads) {
  InputTest::SettingsGuard guard;
  FakeWindow window;
  InputDevices devices;
  devices.Acquire(&window);
  std::atomic<int> toggles{0};
  InputThread thread(devices, [] { return true; }, [&] { ++toggles; });
  ASSERT_TRUE(thread.Start());
  std::atomic<bool> done{false};
  std::thread emulation([&] {
    while (!done.load()) {
      devices.SelectController(0);
      for (int i = 0; i < Control::kCount; ++i) devices.IsPressed(i);
      devices.StickX();
      devices.StickY();
      devices.IsEnabled(1);
    }
  });
  std::thread poller([&] {
    while (!done.load()) thread.PollOnce();
  });
  // The loop steps vary by the remainders of i: at i = 0, for example, key 0 goes down, the mouse
  // moves by (-3, -2), button 0 goes down, and the window is lost, unacquired, acquired again and
  // cleared, all in the same step.
  for (int i = 0; i < 2000; ++i) {
    devices.SetKey(static_cast<uint8_t>(i), i % 3 == 0);
    devices.AddMouseMotion(i % 7 - 3, i % 5 - 2);
    devices.SetMouseButton(i % 4, i % 2 == 0);
    // Writes one byte of controller 1's code table, indexes 0 to 13 in turn, while the emulation
    // thread reads the mapping.
    StoreRecordByte(Settings::settings.controllers[0].code[i % 14], static_cast<uint8_t>(i));
    if (i % 50 == 0) devices.WindowLost(&window);
    if (i % 70 == 0) devices.Unacquire();
    if (i % 90 == 0) devices.Acquire(&window);
    if (i % 400 == 0) devices.ClearDeviceState();
  }
  // Both helper threads are joined before Stop, so the poller's PollOnce is not running when the
  // thread is stopped.
  done = true;
  emulation.join();
  poller.join();
  thread.Stop();

  // Whatever happened meanwhile, the devices still work.
  InputTest::Map(0, Control::A, Keyboard, Key::RightControl);
  // The loop leaves the devices in whatever state its last steps made; clearing and acquiring
  // again gives a known start for the final check.
  devices.ClearDeviceState();
  devices.Acquire(&window);
  devices.SetKey(Key::RightControl, true);
  devices.SelectController(0);
  EXPECT_TRUE(devices.IsPressed(Control::A));
}

}  // namespace
