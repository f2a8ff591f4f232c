#include "audio/wav_file.h"

#include <cerrno>
#include <cstdio>

namespace {

void PutLittle(std::FILE* file, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), file);
}

}  // namespace

bool WavFile::Create(const std::string& path) {
  if (!file_.Open(path)) return false;
  frames_ = 0;
  // Room for the header, written when the length is known.
  static const uint8_t placeholder[44] = {};
  error_ = file_.Write(placeholder, sizeof placeholder) ? 0 : errno;
  return true;
}

void WavFile::Append(const uint8_t* frames, uint32_t frameCount) {
  if (!file_.IsOpen() || frameCount == 0) return;
  if (std::fwrite(frames, 4, frameCount, file_.Stream()) != frameCount && error_ == 0) {
    error_ = errno != 0 ? errno : EIO;
  }
  frames_ += frameCount;
}

bool WavFile::Finish(int rate) {
  if (!file_.IsOpen()) return false;
  const uint32_t dataBytes = static_cast<uint32_t>(frames_ * 4);
  const uint32_t hz = static_cast<uint32_t>(rate);
  std::FILE* f = file_.Stream();
  // The header goes in front of the samples; a file that cannot go back
  // there (a pipe) cannot hold a valid one.
  if (std::fseek(f, 0, SEEK_SET) != 0 && error_ == 0) error_ = errno;
  if (error_ != 0) {
    file_.Abandon(error_);
    return false;
  }
  std::fwrite("RIFF", 1, 4, f);
  PutLittle(f, 36 + dataBytes, 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  PutLittle(f, 16, 4);      // format chunk size
  PutLittle(f, 1, 2);       // PCM
  PutLittle(f, 2, 2);       // stereo
  PutLittle(f, hz, 4);
  PutLittle(f, hz * 4, 4);  // bytes per second
  PutLittle(f, 4, 2);       // bytes per frame
  PutLittle(f, 16, 2);      // bits per sample
  std::fwrite("data", 1, 4, f);
  PutLittle(f, dataBytes, 4);
  return file_.Commit();
}
