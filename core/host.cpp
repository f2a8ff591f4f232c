/*
 * Supplies the bare host that GetHost falls back on until SetHost installs one: its audio sink,
 * controllers and display do nothing and answer no, and its user interface is the headless one.
 * The installed host is kept as one atomic pointer, stored with release and read with acquire, so
 * a host fully built before SetHost is seen whole by any thread that then gets it;
 * SetHost(nullptr) makes GetHost answer with the bare host again.
 */
#include "core/host.h"

#include <atomic>
#include <cstdio>

namespace {

class NoAudio : public ConsoleAudioSink {
 public:
  void PlayConsoleBuffer(const uint8_t*, uint32_t) override {}
  void SetConsoleAudioRate(int) override {}
  void SetConsoleSampleBits(int) override {}
};

class NoControllers : public ControllerInput {
 public:
  void SelectController(int) override {}
  bool IsPressed(int) override { return false; }
  int8_t StickX() override { return 0; }
  int8_t StickY() override { return 0; }
  bool IsEnabled(int) override { return false; }
};

class NoDisplay : public DisplayOutput {
 public:
  void SetFramePixelSize(int) override {}
  void SetFrameOrigin(uint32_t) override {}
  void SetFrameWidth(uint32_t) override {}
  void SetBlank(bool) override {}
  void PresentFrame() override {}
  void ResetPicture() override {}
};

class BareHost : public Host {
 public:
  UserInterface& Ui() override { return ui_; }
  ConsoleAudioSink& Audio() override { return audio_; }
  ControllerInput& Controllers() override { return controllers_; }
  DisplayOutput& Display() override { return display_; }

 private:
  HeadlessUserInterface ui_;
  NoAudio audio_;
  NoControllers controllers_;
  NoDisplay display_;
};

// A function-local static, so the bare host is built only the first time GetHost finds no host
// installed.
BareHost& Bare() {
  static BareHost host;
  return host;
}

std::atomic<Host*> current{nullptr};

}  // namespace

void Host::ProgramOutput(const char* text, std::size_t length) {
  std::fwrite(text, 1, length, stderr);
  std::fflush(stderr);
}

Host& GetHost() {
  Host* host = current.load(std::memory_order_acquire);
  return host != nullptr ? *host : Bare();
}

void SetHost(Host* host) { current.store(host, std::memory_order_release); }

bool HostInstalled() { return current.load(std::memory_order_acquire) != nullptr; }
