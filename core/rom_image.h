// Cartridge images: recognising the two byte orders, copying the image into
// the ROM space of the flat memory, the header fields the "ROM Info" dialog
// shows, and starting the machine on the new image.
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

// Loads the image at path (or asks for one with the open-file dialog when
// path is null), resets the machine on it and, unless the debugger is open,
// starts it. False, after a message where there is one, when nothing was
// loaded.
bool LoadRomImage(const char* path);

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
