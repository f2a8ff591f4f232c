// Tracker modules (MOD, S3M, XM, IT and what else libopenmpt knows),
// rendered at the output rate as the mixer asks for more.
#include <libopenmpt/libopenmpt.hpp>

#include <ostream>
#include <streambuf>

#include "audio/engine/stream_sources.h"

namespace Sound {

namespace {

// libopenmpt reports every oddity of a file on its log stream; the user
// gets one clear message instead.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

std::ostream& NullLog() {
  static NullBuffer buffer;
  static std::ostream stream(&buffer);
  return stream;
}

class ModuleSource : public StreamSource {
 public:
  ModuleSource(std::unique_ptr<openmpt::module> module, int rate)
      : module_(std::move(module)), rate_(rate) {}

  int Channels() const override { return 2; }
  int Rate() const override { return rate_; }

  int Read(int16_t* out, int frames) override {
    try {
      return static_cast<int>(module_->read_interleaved_stereo(rate_, static_cast<size_t>(frames), out));
    } catch (const std::exception&) {
      return 0;
    }
  }

  bool Rewind() override {
    try {
      module_->set_position_seconds(0.0);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

 private:
  std::unique_ptr<openmpt::module> module_;
  int rate_;
};

// libopenmpt has no emulation of other players' quirks; what it has are
// rendering settings, and these are the nearest to how those players
// sounded: Cubic Player mixed without interpolation or volume ramps, and
// XTC-Play played modules the Amiga way.
void ApplyCompatibility(openmpt::module& module, int compatibility) {
  if (compatibility & kCubicPlayerEmulation) {
    module.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    module.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, 0);
  }
  if (compatibility & kXtcPlayEmulation) {
    module.ctl_set_boolean("render.resampler.emulate_amiga", true);
  }
}

}  // namespace

std::unique_ptr<StreamSource> OpenModuleSource(const std::vector<uint8_t>& data, int rate,
                                               int compatibility, MusicError* error) {
  try {
    auto module = std::make_unique<openmpt::module>(data, NullLog());
    module->set_repeat_count(0);
    ApplyCompatibility(*module, compatibility);
    return std::make_unique<ModuleSource>(std::move(module), rate);
  } catch (const std::bad_alloc&) {
    *error = MusicError::OutOfMemory;
  } catch (const std::exception&) {
    *error = MusicError::Damaged;
  }
  return nullptr;
}

}  // namespace Sound
