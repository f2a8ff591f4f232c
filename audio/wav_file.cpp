#include "audio/wav_file.h"

namespace {

void PutLittle(std::FILE* file, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), file);
}

}  // namespace

WavFile::~WavFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool WavFile::Create(const std::string& path) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) return false;
  frames_ = 0;
  failed_ = false;
  // Room for the header, written when the length is known.
  static const uint8_t placeholder[44] = {};
  failed_ = std::fwrite(placeholder, 1, sizeof placeholder, file_) != sizeof placeholder;
  return true;
}

void WavFile::Append(const uint8_t* frames, uint32_t frameCount) {
  if (file_ == nullptr || frameCount == 0) return;
  if (std::fwrite(frames, 4, frameCount, file_) != frameCount) failed_ = true;
  frames_ += frameCount;
}

bool WavFile::Finish(int rate) {
  if (file_ == nullptr) return false;
  const uint32_t dataBytes = static_cast<uint32_t>(frames_ * 4);
  const uint32_t hz = static_cast<uint32_t>(rate);
  std::FILE* f = file_;
  file_ = nullptr;
  std::fseek(f, 0, SEEK_SET);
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
  const bool written = !failed_ && std::ferror(f) == 0;
  return std::fclose(f) == 0 && written;
}
