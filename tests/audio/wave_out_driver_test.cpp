// The wave-output driver on SDL's dummy device: opening, the loop buffer,
// device lists, ticks, mixing ahead round the loop, thread mode and a
// device that goes away.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/engine/direct_sound_driver.h"
#include "audio/engine/wave_out_driver.h"
#include "audio/sdl/audio_devices.h"
#include "tests/audio/audio_test_support.h"

namespace {

using AudioTest::Frames16;
using AudioTest::PauseAndDrain;
using AudioTest::Render;

// Collects the driver's device callbacks as (id, name) pairs in the order they come.
std::vector<std::pair<int, std::string>> Devices(Sound::SoundDriver& driver) {
  std::vector<std::pair<int, std::string>> list;
  driver.EnumerateDevices([&list](int id, const std::string& name) { list.emplace_back(id, name); });
  return list;
}

std::vector<std::string> SystemDevices() {
  std::string error;
  // The SDL audio subsystem is taken only around the listing and released again. The error text
  // names the cause if taking it fails.
  EXPECT_TRUE(SdlAudio::Acquire(&error)) << error;
  std::vector<std::string> names = SdlAudio::OutputDevices();
  SdlAudio::Release();
  return names;
}

TEST(WaveOutDriver, LoopBufferIs8192FramesOfTheOutputFormat) {
  struct Case {
    int bits;
    int channels;
    uint32_t bytes;
  };
  // Each case is 8192 frames times the bytes in a frame: 16-bit stereo is 4 bytes, so 32768; 8-bit
  // mono is 1 byte, so 8192.
  const Case cases[] = {{16, 2, 32768}, {8, 1, 8192}, {16, 1, 16384}, {8, 2, 16384}};
  for (const Case& c : cases) {
    Sound::WaveOutDriver driver;
    ASSERT_TRUE(driver.Open(0, c.bits, 44100, c.channels));
    EXPECT_EQ(driver.LoopBufferBytes(), c.bytes) << c.bits << " bits, " << c.channels << " channels";
    EXPECT_EQ(driver.Bits(), c.bits);
    EXPECT_EQ(driver.Channels(), c.channels);
  }
}

TEST(WaveOutDriver, OpenTakesWhatIsUnsetFromTheFormatTable) {
  Sound::WaveOutDriver driver;
  // Zero bits, rate and channels each come from the first entry of kDeviceFormats.
  ASSERT_TRUE(driver.Open(0, 0, 0, 0));
  EXPECT_EQ(driver.Bits(), Sound::kDeviceFormats[0].bits);
  EXPECT_EQ(driver.Rate(), Sound::kDeviceFormats[0].rate);
  EXPECT_EQ(driver.Channels(), Sound::kDeviceFormats[0].channels);
  // Only the rate is left unset here. The given 8 bits and mono stay, and the rate becomes 44100.
  ASSERT_TRUE(driver.Open(0, 8, 0, 1));
  EXPECT_EQ(driver.Bits(), 8);
  EXPECT_EQ(driver.Rate(), 44100);
  EXPECT_EQ(driver.Channels(), 1);
  // A format no device takes is refused, not bent.
  EXPECT_FALSE(driver.Open(0, 12, 44100, 2));
  // A failed Open leaves the driver with a rate of 0.
  EXPECT_EQ(driver.Rate(), 0);
}

TEST(WaveOutDriver, DeviceListsNameTheDefaultFirstThenTheSystemsDevices) {
  const std::vector<std::string> system = SystemDevices();
  Sound::WaveOutDriver wave;
  Sound::DirectSoundDriver direct;
  EXPECT_EQ(wave.DriverName(), "Windows Multimedia");
  EXPECT_EQ(direct.DriverName(), "DirectSound");
  const auto waveList = Devices(wave);
  const auto directList = Devices(direct);
  // Each list is the default entry plus one entry per system device.
  ASSERT_EQ(waveList.size(), system.size() + 1);
  ASSERT_EQ(directList.size(), system.size() + 1);
  EXPECT_EQ(waveList[0], std::make_pair(0, std::string("Wave Mapper")));
  EXPECT_EQ(directList[0], std::make_pair(0, std::string("Primary Sound Driver")));
  for (size_t i = 0; i < system.size(); ++i) {
    // Entry i + 1 carries id i + 1 and the system's i-th name.
    EXPECT_EQ(waveList[i + 1], std::make_pair(static_cast<int>(i) + 1, system[i]));
    EXPECT_EQ(directList[i + 1], std::make_pair(static_cast<int>(i) + 1, system[i]));
  }

  // Device n opens the system's device n - 1; the default device and an
  // index past the list open the default one.
  ASSERT_FALSE(system.empty());
  ASSERT_TRUE(wave.Open(1, 16, 44100, 2));
  EXPECT_EQ(wave.DeviceName(), system[0]);
  ASSERT_TRUE(wave.Open(0, 16, 44100, 2));
  EXPECT_EQ(wave.DeviceName(), "Wave Mapper");
  wave.Close();  // SDL's dummy driver opens one device at a time
  // 99 is past the list, so the default device opens under the DirectSound default name.
  ASSERT_TRUE(direct.Open(99, 16, 44100, 2));
  EXPECT_EQ(direct.DeviceName(), "Primary Sound Driver");
}

TEST(WaveOutDriver, AutomaticKindTakesDirectSoundWhenItsProbeOpens) {
  // Automatic must yield DirectSound here, while asking for WaveOut gives the other name.
  auto driver = Sound::CreateSoundDriver(Sound::DriverKind::Automatic, 0);
  EXPECT_EQ(driver->DriverName(), "DirectSound");
  EXPECT_EQ(Sound::CreateSoundDriver(Sound::DriverKind::WaveOut, 0)->DriverName(), "Windows Multimedia");
}

// Where voice 0 (started with the first mixed frame, at the output rate)
// stood at each tick: the frame each tick began on.
struct TickLog {
  // The driver whose voice 0 is read at each tick.
  Sound::WaveOutDriver* driver;
  // Voice 0's position at each tick, in call order.
  std::vector<uint32_t> frames;
};
// Turns the context back into the TickLog it came from and records where voice 0 stands.
void LogTick(uintptr_t context) {
  auto* log = reinterpret_cast<TickLog*>(context);
  log->frames.push_back(log->driver->VoicePosition(0));
}

TEST(WaveOutDriver, TickCallbackComesEveryTickOfMixedFrames) {
  struct Case {
    float tempo;
    uint32_t framesPerTick;
  };
  // Frames per tick are 44100 * 2.5 / tempo: 882 at 125, 441 at 250, 2205 at 50.
  for (const Case& c : {Case{125.0f, 882}, Case{250.0f, 441}, Case{50.0f, 2205}}) {
    Sound::WaveOutDriver driver;
    ASSERT_TRUE(driver.Open(0, 16, 44100, 2));
    PauseAndDrain(driver);
    driver.SetTimerRate(50.0f, c.tempo);
    std::vector<int16_t> silence(100000, 0);
    // 200000 bytes are the 100000 silent 16-bit samples, more than the renders below use.
    const int sample = driver.CreateSample(silence.data(), 200000, 0, 0, 0);
    // At the output rate the voice moves one sample per mixed frame, so its position counts
    // frames.
    driver.SetVoiceRate(0, 44100.0f);
    driver.StartVoice(0, sample, 0, 0, nullptr, 0, 0, 0);
    TickLog log{&driver, {}};
    driver.SetTickCallback(LogTick, reinterpret_cast<uintptr_t>(&log));
    // 30000 frames give about 13 ticks at tempo 50, enough for the ten required.
    Render(driver, 30000);
    ASSERT_GE(log.frames.size(), 10u);
    // Starting at 2 leaves out the first gap between ticks.
    for (size_t i = 2; i < log.frames.size(); ++i) {
      EXPECT_EQ(log.frames[i] - log.frames[i - 1], c.framesPerTick) << "tempo " << c.tempo;
    }
    // Paused mixing goes on without the callback.
    driver.PauseMixing();
    const size_t before = log.frames.size();
    Render(driver, 10000);
    EXPECT_EQ(log.frames.size(), before);
    driver.ResumeMixing();
    Render(driver, 10000);
    EXPECT_GT(log.frames.size(), before);
  }
}

TEST(WaveOutDriver, MixingAheadGoesRoundTheLoopWithoutLosingAFrame) {
  Sound::WaveOutDriver driver;
  // With interpolation off each output frame carries one ramp sample unchanged, so exact values
  // can be compared.
  driver.SetInterpolation(false);
  ASSERT_TRUE(driver.Open(0, 16, 44100, 2));
  PauseAndDrain(driver);
  // A ramp longer than four loop buffers, hard left.
  std::vector<int16_t> ramp(40000);
  // 40000 frames exceed four loop buffers of 8192, and values wrap at 30000 to stay in range.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i % 30000);
  const int sample = driver.CreateSample(ramp.data(), static_cast<uint32_t>(ramp.size() * 2), 0, 0, 0);
  driver.SetVoiceRate(0, 44100.0f);
  driver.SetVoiceVolume(0, 255);
  driver.SetVoicePan(0, -127);
  // Volume 255 with pan -127 puts everything on the left.
  driver.StartVoice(0, sample, 0, 0, nullptr, 0, 0, 0);
  // Pulls of odd sizes cross the end of the loop buffer at every offset.
  std::vector<AudioTest::Frame> frames;
  // The pulls add up to exactly 40000 frames, the length of the ramp.
  for (int pull : {1000, 3333, 8191, 1, 7777, 12345, 7353}) {
    const auto part = Frames16(Render(driver, pull), 2);
    frames.insert(frames.end(), part.begin(), part.end());
  }
  ASSERT_EQ(frames.size(), ramp.size());
  const int shift = driver.OutputShift();
  for (size_t i = 0; i < ramp.size(); ++i) {
    // The left value follows from the ramp through OutputShift, and the right must stay 0.
    ASSERT_EQ(frames[i].left, (ramp[i] * 254) >> shift) << "frame " << i;
    ASSERT_EQ(frames[i].right, 0) << "frame " << i;
  }
}

TEST(WaveOutDriver, DeviceCaughtUpPlaysSilenceAndMixingGoesOnFromThere) {
  Sound::WaveOutDriver driver;
  ASSERT_TRUE(driver.Open(0, 16, 44100, 2));
  PauseAndDrain(driver);
  std::vector<int16_t> level(20000, 4000);
  const int sample = driver.CreateSample(level.data(), 40000, 0, 0, 0);
  driver.SetVoiceRate(0, 44100.0f);
  driver.SetVoiceVolume(0, 255);
  driver.StartVoice(0, sample, 0, 0, nullptr, 0, 0, 0);
  // The device takes more than was ever mixed: the rest is silence.
  std::vector<uint8_t> starved(4 * 100);
  driver.Device().Pull(starved.data(), static_cast<int>(starved.size()));
  for (const auto& frame : Frames16(starved, 2)) EXPECT_EQ(frame.left, 0);
  const auto after = Frames16(Render(driver, 100), 2);
  // The voice is heard once mixing resumes, so the starved pull cost it nothing.
  for (const auto& frame : after) EXPECT_NE(frame.left, 0);
}

TEST(WaveOutDriver, ThreadModeSleepsLessThanAQuarterOfTheLoopPlays) {
  struct Case {
    int bits;
    int channels;
  };
  for (const Case& c : {Case{16, 2}, Case{8, 1}}) {
    Sound::WaveOutDriver driver;
    driver.SetMixViaThread(true);
    ASSERT_TRUE(driver.Open(0, c.bits, 44100, c.channels));
    // A quarter of the 8192-frame loop at 44.1 frames per millisecond is about 46.4 ms.
    const double quarterMilliseconds = 8192.0 / 4 / 44.1;
    EXPECT_GE(driver.SleepInterval(), 1);
    EXPECT_LT(driver.SleepInterval(), quarterMilliseconds) << c.bits << " bits";
  }
}

// Shared with NoteEnd, which can run on the driver's own thread, so count is only touched under
// the mutex.
struct Ended {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
};

// Counts the end and wakes the waiting test while the lock is held.
void NoteEnd(uintptr_t context, uintptr_t, uintptr_t) {
  auto* ended = reinterpret_cast<Ended*>(context);
  std::lock_guard lock(ended->mutex);
  ++ended->count;
  ended->changed.notify_all();
}

TEST(WaveOutDriver, ThreadAndTimerModesPlayOnTheirOwn) {
  for (bool viaThread : {true, false}) {
    Sound::WaveOutDriver driver;
    driver.SetMixViaThread(viaThread);
    ASSERT_TRUE(driver.Open(0, 16, 44100, 2));
    Ended ended;
    // 441 samples last 10 ms at 44100.
    std::vector<int16_t> blip(441, 1000);  // 10 ms
    const int sample = driver.CreateSample(blip.data(), static_cast<uint32_t>(blip.size() * 2), 0, 0, 0);
    driver.SetVoiceRate(0, 44100.0f);
    driver.SetVoiceVolume(0, 255);
    driver.StartVoice(0, sample, 0, 0, NoteEnd, reinterpret_cast<uintptr_t>(&ended), 0, 0);
    std::unique_lock lock(ended.mutex);
    // Generous: this only guards against a hang.
    ASSERT_TRUE(ended.changed.wait_for(lock, std::chrono::seconds(20), [&] { return ended.count > 0; }))
        << (viaThread ? "thread mode" : "timer mode");
    // The voice must end exactly once.
    EXPECT_EQ(ended.count, 1);
    // Released before Close, since NoteEnd needs the same mutex.
    lock.unlock();
    driver.Close();
  }
}

// Kept at namespace level so the callbacks reach it without capturing. Each test resets it.
std::atomic<int> lostCalls{0};

TEST(WaveOutDriver, DeviceThatGoesAwayStopsEverythingAndSaysSoOnce) {
  Sound::WaveOutDriver driver;
  ASSERT_TRUE(driver.Open(0, 16, 44100, 2));
  PauseAndDrain(driver);
  lostCalls = 0;
  driver.SetDeviceLostCallback([] { ++lostCalls; });
  std::vector<int16_t> level(20000, 4000);
  const int sample = driver.CreateSample(level.data(), 40000, 0, 0, 0);
  driver.SetVoiceRate(0, 44100.0f);
  driver.StartVoice(0, sample, 0, 0, nullptr, 0, 0, 0);
  Render(driver, 100);

  // A removal event for the open device's id stands in for the device going away.
  SDL_Event removed{};
  removed.type = SDL_AUDIODEVICEREMOVED;
  removed.adevice.which = driver.Device().DeviceId();
  removed.adevice.iscapture = 0;
  ASSERT_GE(SDL_PushEvent(&removed), 0) << SDL_GetError();
  // Mixing ahead notices the removal: the callback runs once and the voice stops.
  driver.MixAhead();
  EXPECT_EQ(lostCalls.load(), 1);
  EXPECT_TRUE(driver.VoiceStopped(0));
  // A second pass must not report the loss again.
  driver.MixAhead();
  EXPECT_EQ(lostCalls.load(), 1);
}

TEST(WaveOutDriver, RemovalOfAnotherDeviceChangesNothing) {
  Sound::WaveOutDriver driver;
  ASSERT_TRUE(driver.Open(0, 16, 44100, 2));
  PauseAndDrain(driver);
  lostCalls = 0;
  driver.SetDeviceLostCallback([] { ++lostCalls; });
  SDL_Event removed{};
  removed.type = SDL_AUDIODEVICEREMOVED;
  // An id that is not the driver's own device must be ignored.
  removed.adevice.which = driver.Device().DeviceId() + 100;
  ASSERT_GE(SDL_PushEvent(&removed), 0);
  driver.MixAhead();
  EXPECT_EQ(lostCalls.load(), 0);
}

}  // namespace
