// MPEG audio layers 1-3 through libmpg123, decoded from the file as the
// mixer asks for more, always as 16-bit stereo at the stream's first rate.
#include <mpg123.h>

#include <mutex>

#include "audio/engine/stream_sources.h"

namespace Sound {

namespace {

class MpegSource : public StreamSource {
 public:
  MpegSource(mpg123_handle* handle, int rate) : handle_(handle), rate_(rate) {}
  ~MpegSource() override {
    mpg123_close(handle_);
    mpg123_delete(handle_);
  }

  int Channels() const override { return 2; }
  int Rate() const override { return rate_; }

  int Read(int16_t* out, int frames) override {
    if (ended_) return 0;
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    const size_t wanted = static_cast<size_t>(frames) * 4;
    size_t have = 0;
    // A damaged stream may give nothing several times while it looks for the
    // next frame; after a few fruitless calls it counts as ended.
    int fruitless = 0;
    while (have < wanted) {
      size_t done = 0;
      const int result = mpg123_read(handle_, bytes + have, wanted - have, &done);
      have += done;
      if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
        ended_ = true;  // the end, or an error it cannot get past
        break;
      }
      fruitless = done == 0 ? fruitless + 1 : 0;
      if (fruitless >= 8) {
        ended_ = true;
        break;
      }
    }
    return static_cast<int>(have / 4);
  }

  bool Rewind() override {
    ended_ = false;
    return mpg123_seek(handle_, 0, SEEK_SET) >= 0;
  }

 private:
  mpg123_handle* handle_;
  int rate_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<StreamSource> OpenMpegSource(const std::string& path, MusicError* error) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { mpg123_init(); });
  int status = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &status);
  if (handle == nullptr) {
    *error = MusicError::OutOfMemory;
    return nullptr;
  }
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0.0);
  // Every rate, but only 16-bit stereo.
  mpg123_format_none(handle);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) mpg123_format(handle, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);

  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_open(handle, path.c_str()) != MPG123_OK ||
      mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0) {
    mpg123_delete(handle);
    *error = MusicError::Damaged;
    return nullptr;
  }
  // Frames at another rate later in the stream are converted to this one.
  mpg123_format_none(handle);
  mpg123_format(handle, rate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  try {
    return std::make_unique<MpegSource>(handle, static_cast<int>(rate));
  } catch (const std::bad_alloc&) {
    mpg123_close(handle);
    mpg123_delete(handle);
    *error = MusicError::OutOfMemory;
    return nullptr;
  }
}

}  // namespace Sound
