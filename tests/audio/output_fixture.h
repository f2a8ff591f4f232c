// A fixture for the settings-driven output: settings stored in a directory
// of the test's own, the headless user interface, and a console sink that
// counts its completions.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "audio/audio_output.h"
#include "audio/console_output.h"
#include "audio/engine/wave_out_driver.h"
#include "core/host.h"
#include "core/settings.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/test_support.h"

class OutputFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("MORVAN_CONFIG_HOME", (AudioTest::TempDir() + "/config").c_str(), 1);
    TestSupport::SetUi(&ui);
    Settings::settings = Settings::DefaultSettings();
    // Timer mode: no speed test at every open.
    Settings::settings.mixViaThread = 0;
    AudioOutput::AttachConsole(&console);
    console.SetConsoleAudioRate(44100);
  }
  void TearDown() override {
    AudioOutput::ShutdownAudioOutput();
    AudioOutput::AttachConsole(nullptr);
    TestSupport::SetUi(nullptr);
  }

  // The open driver, its own passes stopped, for mixing by hand.
  Sound::WaveOutDriver& HandDriven() {
    auto* driver = dynamic_cast<Sound::WaveOutDriver*>(AudioOutput::Driver());
    EXPECT_NE(driver, nullptr);
    AudioTest::PauseAndDrain(*driver);
    return *driver;
  }

  void Play(const std::vector<uint8_t>& buffer) {
    console.PlayConsoleBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
  }

  HeadlessUserInterface ui{false};
  std::atomic<int> completions{0};
  ConsoleAudioOutput console{[this] { ++completions; }};
};
