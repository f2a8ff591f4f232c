#include "machine/rom_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/code_cache.h"
#include "core/memory.h"
#include "core/symbols.h"
#include "hw/cart_save.h"
#include "machine/lifecycle.h"

namespace Rom {

LoadedImage loadedImage;
uint32_t loadedLength = 0;

namespace {

void SwapPairs(uint8_t* block) {
  for (uint32_t i = 0; i < kBlockSize; i += 2) std::swap(block[i], block[i + 1]);
}

uint32_t BigEndianWord(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Fills the record from the path and the image's first 64 bytes, in the
// image's big-endian order.
void FillRecord(LoadedImage* image, const std::string& path, const uint8_t* header) {
  *image = LoadedImage{};
  std::snprintf(image->path, sizeof image->path, "%s", path.c_str());
  std::memcpy(image->name, header + 0x20, 20);
  image->cartId[0] = static_cast<char>(header[0x3C]);
  image->cartId[1] = static_cast<char>(header[0x3D]);
  image->country = static_cast<char>(header[0x3E]);
  image->manufacturer = static_cast<char>(header[0x3B]);
  image->entryPoint = BigEndianWord(header + 0x08);
  image->crc1 = BigEndianWord(header + 0x10);
  image->crc2 = BigEndianWord(header + 0x14);
}

// Stores one 16 KB block at a ROM-space offset, turning each big-endian
// word of the image into the flat space's host word order.
void StoreBlock(uint32_t offset, const uint8_t* block) {
  uint8_t* rom = Memory::base + Memory::kRomBase + offset;
  for (uint32_t i = 0; i < kBlockSize; i += 4) {
    const uint32_t word = BigEndianWord(block + i);
    std::memcpy(rom + i, &word, 4);
  }
  CodeCache::WrittenRange(Memory::kRomBase + offset, kBlockSize);
}

// The refusal for an image whose first bytes are in no order we load.
const char* Refusal(ByteOrder order) {
  return order == ByteOrder::WordSwapped ? kWordSwapped : kNotValid;
}

}  // namespace

bool TooLarge(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > Memory::kRomSize;
}

void ClearRomSpace() {
  Memory::ClearRomSpace();
  loadedLength = 0;
}

ImageReader::ImageReader() : block_(kBlockSize) {}

ImageReader::~ImageReader() {
  if (fd_ >= 0) close(fd_);
}

bool ImageReader::ReadFully(uint8_t* into, size_t count, size_t* got) {
  *got = 0;
  if (isStream_) {
    *got = std::min(count, stream_.size() - streamAt_);
    if (*got != 0) std::memcpy(into, stream_.data() + streamAt_, *got);
    streamAt_ += *got;
    return true;
  }
  // A read may return less than asked before the end (a pipe, a signal):
  // only a read of nothing is the end.
  while (*got < count) {
    const ssize_t n = read(fd_, into + *got, count - *got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  return true;
}

const char* ImageReader::Open(const std::string& path) {
  path_ = path;
  if (fd_ >= 0) close(fd_);
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return "Unable to open ROM!";
  struct stat info;
  if (fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) return "Unable to open ROM!";
  isStream_ = false;
  uint64_t fileLength = static_cast<uint64_t>(info.st_size);
  if (!S_ISREG(info.st_mode)) {
    // Read whole to learn its length, a piece at a time: a byte more than
    // the ROM space holds is enough to refuse it.
    constexpr size_t kPiece = 1 << 20;
    stream_.clear();
    for (;;) {
      const size_t at = stream_.size();
      stream_.resize(at + kPiece);
      size_t got = 0;
      const bool read = ReadFully(stream_.data() + at, kPiece, &got);
      stream_.resize(at + got);
      if (!read) return kReadFailed;
      if (got < kPiece || stream_.size() > Memory::kRomSize) break;
    }
    streamAt_ = 0;
    isStream_ = true;
    fileLength = stream_.size();
  }
  if (fileLength > Memory::kRomSize) return kTooLarge;
  size_t got = 0;
  if (!ReadFully(header_, sizeof header_, &got)) return kReadFailed;
  if (got < 4) return kNotValid;
  const ByteOrder order = ClassifyImage(header_);
  if (order != ByteOrder::BigEndian && order != ByteOrder::DoctorV64) return Refusal(order);
  if (fileLength < kMinimumLength) return kNotValid;
  pairSwapped_ = order == ByteOrder::DoctorV64;
  length_ = static_cast<uint32_t>(fileLength);
  // Back to the start: the header is read again as part of the first block.
  if (isStream_) {
    streamAt_ = 0;
  } else if (lseek(fd_, 0, SEEK_SET) != 0) {
    return kReadFailed;
  }
  return nullptr;
}

bool ImageReader::ReadBlock(uint32_t n) {
  const uint32_t want = n < WholeBlocks() ? kBlockSize : length_ % kBlockSize;
  // Every block starts from zeros, so the partial last block never carries
  // bytes of an earlier block into the ROM space.
  std::fill(block_.begin(), block_.end(), 0);
  size_t got = 0;
  const bool read = ReadFully(block_.data(), want, &got);
  if (pairSwapped_) SwapPairs(block_.data());
  if (n == 0) std::memcpy(header_, block_.data(), sizeof header_);
  StoreBlock(n * kBlockSize, block_.data());
  // Track how much of the ROM space holds this image, so an abandoned load
  // is still cleared by the next one.
  loadedLength = n * kBlockSize + kBlockSize;
  return read && got == want;
}

void ImageReader::Finish() {
  loadedLength = length_;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  stream_ = {};
  FillRecord(&loadedImage, path_, header_);
}

void BootLoadedImage(const std::string& path) {
  Symbols::LoadSymbolFiles(path);
  uint8_t header[64];
  for (uint32_t i = 0; i < sizeof header; ++i) header[i] = Memory::PeekByte(Memory::kRomBase + i);
  CartSave::Attach(path, CartSave::MediaFor(header));
  Machine::ResetMachine();
}

ByteOrder ClassifyImage(const uint8_t first[4]) {
  if (first[0] == 0x80 && first[1] == 0x37 && first[2] == 0x12 && first[3] == 0x40) {
    return ByteOrder::BigEndian;
  }
  if (first[0] == 0x37 && first[1] == 0x80 && first[2] == 0x40 && first[3] == 0x12) {
    return ByteOrder::DoctorV64;
  }
  if (first[0] == 0x40 && first[1] == 0x12 && first[2] == 0x37 && first[3] == 0x80) {
    return ByteOrder::WordSwapped;
  }
  return ByteOrder::Invalid;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* ManufacturerName(char code) { return code == 'N' ? "Nintendo" : "Unknown"; }

const char* CountryName(char code) {
  switch (code) {
    case 'E':
      return "America";
    case 'P':
      return "Europe";
    case 'J':
      return "Japan";
    default:
      return "Unknown";
  }
}

bool InspectImage(const std::string& path, LoadedImage* image, std::string* message) {
  if (TooLarge(path)) {
    *message = kTooLarge;
    return false;
  }
  ImageReader reader;
  if (const char* refusal = reader.Open(path)) {
    *message = refusal;
    return false;
  }
  uint8_t header[64];
  std::memcpy(header, reader.Header(), sizeof header);
  if (ClassifyImage(header) == ByteOrder::DoctorV64) {
    for (size_t i = 0; i < sizeof header; i += 2) std::swap(header[i], header[i + 1]);
  }
  FillRecord(image, path, header);
  return true;
}

std::vector<std::pair<std::string, std::string>> RomInfoFields(const LoadedImage& image) {
  auto coded = [](char code, const char* name) {
    char text[64];
    std::snprintf(text, sizeof text, "%c [%s]", code != 0 ? code : ' ', name);
    return std::string(text);
  };
  auto hex = [](uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08Xh", value);
    return std::string(text);
  };
  return {
      {"Filename:", image.path},
      {"ROM Name:", image.name},
      {"Cart ID:", image.cartId},
      {"Manufacturer:", coded(image.manufacturer, ManufacturerName(image.manufacturer))},
      {"Country:", coded(image.country, CountryName(image.country))},
      {"Entry Point:", hex(image.entryPoint)},
      {"CRC 1:", hex(image.crc1)},
      {"CRC 2:", hex(image.crc2)},
  };
}

}  // namespace Rom
