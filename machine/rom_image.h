// Cartridge images as the machine sees them: recognising the two byte
// orders, copying the image into the ROM space of the flat memory block by
// block, the header fields the "ROM Info" dialog shows, and booting the
// machine on the new image. The menus, windows and title around a load are
// the shell's (shell/rom_loading.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Rom {

// The image being run: its path as given, then the header fields.
struct LoadedImage {
  char path[256];
  char name[21];    // 20 characters from the header and a terminating zero
  char cartId[3];
  char country;
  char manufacturer;
  uint32_t entryPoint;
  uint32_t crc1;
  uint32_t crc2;
};
static_assert(sizeof(LoadedImage) == 296);

extern LoadedImage loadedImage;
// Byte length of the last image loaded (0 before the first); that much of
// the ROM space is cleared before the next load.
extern uint32_t loadedLength;

// The cartridge space holds 16 MB.
inline constexpr uint32_t kBlockSize = 16384;
inline constexpr const char* kTooLarge = "ROM image is larger than 16 MB!  It was not loaded.";

// A file longer than the cartridge space (checked before anything else
// happens, so a wrong choice costs nothing).
bool TooLarge(const std::string& path);

// Clears the part of the ROM space the last image filled.
void ClearRomSpace();

// Reads an image into the ROM space, one 16 KB block at a time, so the
// caller can keep its windows live in between.
class ImageReader {
 public:
  ImageReader();
  ~ImageReader();
  // Opens and classifies the image; the loader's message when it is
  // refused ("Unable to open ROM!", "Not a valid ROM image!").
  const char* Open(const std::string& path);
  uint32_t Length() const { return length_; }
  uint32_t WholeBlocks() const { return length_ / kBlockSize; }
  // Blocks to read: the whole ones and a partial last one.
  uint32_t Blocks() const { return (length_ + kBlockSize - 1) / kBlockSize; }
  // Stores block n in the ROM space in the flat space's word order (the
  // rest of a short block is zero).
  void ReadBlock(uint32_t n);
  // The file is done with; loadedImage describes the image.
  void Finish();

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::string path_;
  std::unique_ptr<std::FILE, Closer> file_;
  bool pairSwapped_ = false;
  uint32_t length_ = 0;
  std::vector<uint8_t> block_;
  uint8_t header_[64] = {};
};

// Loads the symbols of the image at path and resets the machine on it (paused).
void BootLoadedImage(const std::string& path);

// How the first four bytes classify an image.
enum class ByteOrder { BigEndian, DoctorV64, Invalid };
ByteOrder ClassifyImage(const uint8_t first[4]);

const char* ManufacturerName(char code);
const char* CountryName(char code);

// Reads an image file's header into a record without loading it. False with
// the loader's message for a file it would refuse.
bool InspectImage(const std::string& path, LoadedImage* image, std::string* message);

// The eight fields of the "ROM Info" dialog, labels as the dialog shows them
// ("Filename:", "ROM Name:", ...).
std::vector<std::pair<std::string, std::string>> RomInfoFields(const LoadedImage& image);

// The file name after the last slash of a path.
std::string FileNameOf(const std::string& path);

}  // namespace Rom
