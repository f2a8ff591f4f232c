/*
 * Writes and reads PNG files, using zlib for deflate and CRC. Encode lays out each row as a filter
 * byte 0 followed by RGB bytes, compresses the rows and wraps them in IHDR, IDAT and IEND chunks.
 * Read walks the chunks, joins the IDAT data and inflates it into a buffer sized from IHDR. It
 * then undoes the row filters with Unfilter and folds each pixel's channels into 0xRRGGBB.
 */
#include "video/png.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace Png {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Writes the most significant byte first, as PNG stores all its numbers.
void PutBigEndian(std::string* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(value >> shift));
}

uint32_t BigEndian(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// A chunk is its length, type, data and a CRC; the CRC covers the type and data but not the
// length.
void PutChunk(std::string* out, const char type[4], const std::string& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  std::string body(type, 4);
  body += data;
  out->append(body);
  PutBigEndian(out, static_cast<uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Returns whichever of a, b and c is nearest to a + b - c, preferring a and then b on ties. For
// a=10, b=20, c=15, p is 15, so pa and pb are 5 and pc is 0, which gives c.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes the per-row filters in place; false for an unknown filter.
bool Unfilter(std::vector<uint8_t>& data, int width, int height, int channels) {
  // Bytes of pixel data per row; in `data`, each row is stride + 1 bytes because its filter byte
  // comes first.
  const size_t stride = static_cast<size_t>(width) * channels;
  // Starts as zeros, so the first row's "up" neighbours count as 0.
  std::vector<uint8_t> previous(stride, 0);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = data.data() + y * (stride + 1);
    const uint8_t filter = row[0];
    uint8_t* pixels = row + 1;
    for (size_t i = 0; i < stride; ++i) {
      // Bytes within the first pixel have no left neighbour and use 0; otherwise `channels` bytes
      // back is the same channel of the pixel to the left.
      const int left = i >= static_cast<size_t>(channels) ? pixels[i - channels] : 0;
      const int up = previous[i];
      const int upLeft = i >= static_cast<size_t>(channels) ? previous[i - channels] : 0;
      int add;
      switch (filter) {
        case 0: add = 0; break;
        case 1: add = left; break;
        case 2: add = up; break;
        // Integer division rounds the average down.
        case 3: add = (left + up) / 2; break;
        case 4: add = Paeth(left, up, upLeft); break;
        default: return false;
      }
      // The sum wraps modulo 256, as the filters are defined.
      pixels[i] = static_cast<uint8_t>(pixels[i] + add);
    }
    // The decoded row becomes the "up" row for the next one.
    std::memcpy(previous.data(), pixels, stride);
  }
  return true;
}

}  // namespace

std::string Encode(const Image& image) {
  // The pixel count must match width x height exactly, since At() indexes without checks.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
    return {};
  }
  std::string raw;
  // Each row is a filter byte plus three bytes per pixel.
  raw.reserve(static_cast<size_t>(image.height) * (1 + 3 * image.width));
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < image.width; ++x) {
      // Only the low 24 bits of a pixel are written, so any top byte is dropped.
      const uint32_t p = image.At(x, y);
      raw.push_back(static_cast<char>(p >> 16));
      raw.push_back(static_cast<char>(p >> 8));
      raw.push_back(static_cast<char>(p));
    }
  }
  // compressBound gives the worst-case size; compress2 then replaces packedSize with the real
  // length.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_BEST_SPEED) != Z_OK) {
    return {};
  }
  packed.resize(packedSize);

  std::string file(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
  std::string header;
  PutBigEndian(&header, static_cast<uint32_t>(image.width));
  PutBigEndian(&header, static_cast<uint32_t>(image.height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, filters, no interlace
  PutChunk(&file, "IHDR", header);
  PutChunk(&file, "IDAT", packed);
  PutChunk(&file, "IEND", "");
  return file;
}

bool Write(const std::string& path, const Image& image) {
  const std::string file = Encode(image);
  if (file.empty()) return false;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // The file is closed even after a short write, and either failure gives false.
  return std::fclose(out) == 0 && written;
}

bool Read(const std::string& path, Image* image) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Reads the whole file into memory.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
    return false;
  }
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> packed;
  // Each chunk needs 12 bytes around its data: 4 for the length, 4 for the type and 4 for the CRC.
  for (size_t at = sizeof kSignature; at + 12 <= bytes.size();) {
    const uint32_t length = BigEndian(&bytes[at]);
    // Written as a subtraction so that a huge length cannot wrap at + 12 + length; the loop
    // condition keeps the subtraction from going below zero.
    if (length > bytes.size() - at - 12) return false;
    const char* type = reinterpret_cast<const char*>(&bytes[at + 4]);
    const uint8_t* data = &bytes[at + 8];
    if (std::memcmp(type, "IHDR", 4) == 0) {
      // IHDR holds 13 bytes: width, height, depth, colour type, compression, filter and interlace.
      if (length < 13) return false;
      width = static_cast<int>(BigEndian(data));
      height = static_cast<int>(BigEndian(data + 4));
      const uint8_t depth = data[8], colour = data[9], interlace = data[12];
      if (depth != 8 || interlace != 0) return false;
      // Colour types 0, 2, 4 and 6 are grey, RGB, grey-alpha and RGBA.
      switch (colour) {
        case 0: channels = 1; break;
        case 2: channels = 3; break;
        case 4: channels = 2; break;
        case 6: channels = 4; break;
        default: return false;
      }
      // The 16384 limit bounds the raw buffer below.
      if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // IDAT data is joined because one zlib stream may span several chunks.
      packed.insert(packed.end(), data, data + length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      // Chunks after IEND are ignored, and chunks of other types are stepped over unread.
      break;
    }
    at += 12 + length;
  }
  // A file without a valid IHDR stops here.
  if (channels == 0) return false;
  std::vector<uint8_t> raw(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * channels));
  uLongf rawSize = static_cast<uLongf>(raw.size());
  // The inflated size must match the size IHDR implies, so a stream that is too short is rejected.
  if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      rawSize != raw.size() || !Unfilter(raw, width, height, channels)) {
    return false;
  }
  image->width = width;
  image->height = height;
  image->pixels.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    // The + 1 skips the row's filter byte.
    const uint8_t* row = raw.data() + y * (1 + static_cast<size_t>(width) * channels) + 1;
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + x * channels;
      const uint32_t r = p[0];
      // A grey value is copied into all three colours, and any alpha byte is never read.
      const uint32_t g = channels >= 3 ? p[1] : p[0];
      const uint32_t b = channels >= 3 ? p[2] : p[0];
      image->pixels[static_cast<size_t>(y) * width + x] = r << 16 | g << 8 | b;
    }
  }
  return true;
}

}  // namespace Png
