#include "machine/rom_image.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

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

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Opens an image and classifies it by its first bytes, which are read into
// `first` (at least 4 of them); the message of the refusal otherwise.
const char* OpenImage(const std::string& path, File* file, uint8_t* first, size_t count,
                      ByteOrder* order) {
  file->reset(std::fopen(path.c_str(), "rb"));
  if (!*file) return "Unable to open ROM!";
  if (std::fread(first, 1, count, file->get()) < 4) return "Not a valid ROM image!";
  *order = ClassifyImage(first);
  return *order == ByteOrder::Invalid ? "Not a valid ROM image!" : nullptr;
}

}  // namespace

bool TooLarge(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > Memory::kRomSize;
}

void ClearRomSpace() {
  const uint32_t length = loadedLength != 0 ? loadedLength : Memory::kRomSize;
  std::memset(Memory::base + Memory::kRomBase, 0, length);
  CodeCache::WrittenRange(Memory::kRomBase, length);
  loadedLength = 0;
}

ImageReader::ImageReader() : block_(kBlockSize) {}
ImageReader::~ImageReader() = default;

const char* ImageReader::Open(const std::string& path) {
  path_ = path;
  File file(nullptr, std::fclose);
  uint8_t magic[4] = {};
  ByteOrder order;
  if (const char* refusal = OpenImage(path, &file, magic, sizeof magic, &order)) return refusal;
  pairSwapped_ = order == ByteOrder::DoctorV64;
  std::fseek(file.get(), 0, SEEK_END);
  const long fileLength = std::ftell(file.get());
  // A file that grew past 16 MB since it was checked is still cut at the
  // end of the ROM space.
  length_ = fileLength < 0 ? 0
            : static_cast<unsigned long>(fileLength) > Memory::kRomSize
                ? Memory::kRomSize
                : static_cast<uint32_t>(fileLength);
  std::rewind(file.get());
  file_.reset(file.release());
  return nullptr;
}

void ImageReader::ReadBlock(uint32_t n) {
  const uint32_t want = n < WholeBlocks() ? kBlockSize : length_ % kBlockSize;
  // Every block starts from zeros, so a short read (or the partial last
  // block) never carries bytes of an earlier block into the ROM space.
  std::fill(block_.begin(), block_.end(), 0);
  const size_t got = std::fread(block_.data(), 1, want, file_.get());
  (void)got;
  if (pairSwapped_) SwapPairs(block_.data());
  if (n == 0) std::memcpy(header_, block_.data(), sizeof header_);
  StoreBlock(n * kBlockSize, block_.data());
  // Track how much of the ROM space holds this image, so an abandoned load
  // is still cleared by the next one.
  loadedLength = n * kBlockSize + kBlockSize;
}

void ImageReader::Finish() {
  loadedLength = length_;
  file_.reset();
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
  File file(nullptr, std::fclose);
  uint8_t header[64] = {};
  ByteOrder order;
  if (const char* refusal = OpenImage(path, &file, header, sizeof header, &order)) {
    *message = refusal;
    return false;
  }
  if (order == ByteOrder::DoctorV64) {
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
