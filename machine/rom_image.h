// Cartridge images as the machine sees them: recognising the two byte
// orders, copying the image into the ROM space of the flat memory block by
// block, the header fields the "ROM Info" dialog shows, and booting the
// machine on the new image. The menus, windows and title around a load are
// the shell's (shell/rom_loading.h).
#pragma once

#include <cstdint>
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

inline constexpr uint32_t kBlockSize = 16384;
// The ROM space holds the largest cartridges made (64 MB); a longer file
// is refused.
inline constexpr const char* kTooLarge = "ROM image is larger than 64 MB!  It was not loaded.";
inline constexpr const char* kNotValid = "Not a valid ROM image!";
// The loader's refusal of an image in the word-swapped byte order, with a
// hint that names it: the usual mistake, easily mended.
inline constexpr const char* kWordSwapped =
    "Not a valid ROM image!\n\n"
    "The image is in the word-swapped (little-endian) byte order, which starts 40 12 37 80. "
    "Convert it to the big-endian order (80 37 12 40) or the Doctor V64 order (37 80 40 12) "
    "to load it.";
inline constexpr const char* kReadFailed = "Unable to read ROM!";
// The header and the boot code the console copies into DMEM at reset: a
// shorter file cannot start, so it is no image.
inline constexpr uint32_t kMinimumLength = 4096;

// A file longer than the cartridge space (checked before anything else
// happens, so a wrong choice costs nothing; a pipe is only measured when
// it is read).
bool TooLarge(const std::string& path);

// Clears the ROM space.
void ClearRomSpace();

// Reads an image into the ROM space, one 16 KB block at a time, so the
// caller can keep its windows live in between. A regular file is read in
// place; anything else (a pipe, a process substitution) only tells its
// length by being read, so it is read whole first.
class ImageReader {
 public:
  ImageReader();
  ~ImageReader();
  ImageReader(const ImageReader&) = delete;
  ImageReader& operator=(const ImageReader&) = delete;
  // Opens and classifies the image; the loader's message when it is
  // refused ("Unable to open ROM!", "Not a valid ROM image!", too large,
  // unreadable).
  const char* Open(const std::string& path);
  uint32_t Length() const { return length_; }
  uint32_t WholeBlocks() const { return length_ / kBlockSize; }
  // Blocks to read: the whole ones and a partial last one.
  uint32_t Blocks() const { return (length_ + kBlockSize - 1) / kBlockSize; }
  // Stores block n in the ROM space in the flat space's word order (the
  // rest of a short block is zero). False when the file could not be read
  // that far (a read error, a file that shrank meanwhile).
  bool ReadBlock(uint32_t n);
  // The file is done with; loadedImage describes the image.
  void Finish();
  // The image's first bytes (up to 64), as read by Open().
  const uint8_t* Header() const { return header_; }

 private:
  // Reads up to count bytes, as many as there are; false on a read error.
  bool ReadFully(uint8_t* into, size_t count, size_t* got);

  std::string path_;
  int fd_ = -1;
  // The whole of an image that is not a regular file, and how far it has
  // been taken.
  std::vector<uint8_t> stream_;
  size_t streamAt_ = 0;
  bool isStream_ = false;
  bool pairSwapped_ = false;
  uint32_t length_ = 0;
  std::vector<uint8_t> block_;
  uint8_t header_[64] = {};
};

// Loads the symbols of the image at path and resets the machine on it (paused).
void BootLoadedImage(const std::string& path);

// How the first four bytes classify an image. The word-swapped order is
// recognised only to name it in the refusal.
enum class ByteOrder { BigEndian, DoctorV64, WordSwapped, Invalid };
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
