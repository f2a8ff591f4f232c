/*
 * Recognises a music file by its first bytes and opens the stream source that plays it. LoadMusic
 * checks the path, reads the first kMusicHeadBytes and, when an ID3v2 tag is there, the four bytes
 * after it, and RecognizeMusic turns them into a kind. WAV and MPEG files are closed again and
 * reopened by path by their own sources, while modules are read whole into memory and handed to
 * the module source. Every failure comes back as a MusicError in the result, and MusicErrorText
 * gives its message.
 */
#include "audio/engine/music_loader.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace Sound {

namespace {

// False when the text would run past the end, so a short file never matches.
bool At(const std::vector<uint8_t>& bytes, size_t offset, const char* text) {
  const size_t length = std::strlen(text);
  return bytes.size() >= offset + length && std::memcmp(bytes.data() + offset, text, length) == 0;
}

// The upper 12 bits of the first four bytes, read most significant first.
bool FrameSync(const std::vector<uint8_t>& bytes) {
  // Needs four bytes, though only the first two are tested.
  return bytes.size() >= 4 && bytes[0] == 0xFF && (bytes[1] & 0xF0) == 0xF0;
}

std::vector<uint8_t> ReadAt(FILE* file, uint64_t offset, size_t count) {
  std::vector<uint8_t> bytes(count);
  // Empty when the seek fails, and shorter than count at the end of the file. The allocation can
  // throw bad_alloc, which LoadMusic catches for the whole-module read.
  if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return {};
  bytes.resize(std::fread(bytes.data(), 1, count, file));
  return bytes;
}

}  // namespace

// Bytes 6-9 of 00 00 02 01 give 2 << 7 | 1 = 257, so the tag is 267 bytes, or 277 with the footer
// flag in byte 5. A size byte with its top bit set means no tag.
uint64_t Id3TagLength(const std::vector<uint8_t>& head) {
  if (!At(head, 0, "ID3") || head.size() < 10) return 0;
  // The size is stored in four 7-bit bytes; a footer adds 10 more.
  for (int i = 6; i < 10; ++i) {
    if (head[i] & 0x80) return 0;
  }
  const uint64_t size = (uint64_t{head[6]} << 21) | (uint64_t{head[7]} << 14) |
                        (uint64_t{head[8]} << 7) | head[9];
  return 10 + size + ((head[5] & 0x10) ? 10 : 0);
}

// The order decides: WAV before MPEG, and MOD last as the catch-all, so an empty head is a MOD
// too. SCRM is looked for at 44, within the 48 head bytes.
MusicKind RecognizeMusic(const std::vector<uint8_t>& head, const std::vector<uint8_t>& afterTag) {
  if (At(head, 0, "RIFF") && At(head, 8, "WAVE")) return MusicKind::Wav;
  if (FrameSync(head) || (Id3TagLength(head) != 0 && FrameSync(afterTag))) return MusicKind::Mpeg;
  if (At(head, 0, "IMPM")) return MusicKind::It;
  if (At(head, 0, "Extended Module:")) return MusicKind::Xm;
  if (At(head, 44, "SCRM")) return MusicKind::S3m;
  return MusicKind::Mod;
}

bool IsModule(MusicKind kind) {
  return kind == MusicKind::It || kind == MusicKind::Xm || kind == MusicKind::S3m ||
         kind == MusicKind::Mod;
}

LoadedMusic LoadMusic(const std::string& path, int outputRate, int compatibility) {
  LoadedMusic result;
  struct stat info {};
  // A directory or a device is no file to play.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    result.error = MusicError::FileNotFound;
    return result;
  }
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    result.error = MusicError::FileNotFound;
    return result;
  }
  const std::vector<uint8_t> head = ReadAt(file, 0, kMusicHeadBytes);
  std::vector<uint8_t> afterTag;
  if (const uint64_t tag = Id3TagLength(head); tag != 0) afterTag = ReadAt(file, tag, 4);
  result.kind = RecognizeMusic(head, afterTag);

  // The WAV and MPEG sources open the file themselves by path.
  if (result.kind == MusicKind::Wav || result.kind == MusicKind::Mpeg) {
    std::fclose(file);
    result.source = result.kind == MusicKind::Wav ? OpenWavSource(path, &result.error)
                                                  : OpenMpegSource(path, &result.error);
    return result;
  }

  const auto size = static_cast<uint64_t>(info.st_size);
  // Modules over 128 MiB are refused as out of memory.
  if (size > kMaxModuleBytes) {
    std::fclose(file);
    result.error = MusicError::OutOfMemory;
    return result;
  }
  std::vector<uint8_t> data;
  try {
    data = ReadAt(file, 0, static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    result.error = MusicError::OutOfMemory;
    return result;
  }
  std::fclose(file);
  // A short read counts as a file that cannot be read.
  if (data.size() != size) {
    result.error = MusicError::FileNotFound;  // it could not be read
    return result;
  }
  result.source = OpenModuleSource(data, outputRate, compatibility, &result.error);
  // A MOD chosen only because nothing else matched means an unknown type when libopenmpt refuses
  // it.
  if (!result.source && result.error == MusicError::Damaged && result.kind == MusicKind::Mod) {
    result.error = MusicError::UnknownType;
  }
  return result;
}

const char* MusicErrorText(MusicError error) {
  switch (error) {
    case MusicError::None:
      return "";
    case MusicError::FileNotFound:
      return "File not found!";
    case MusicError::UnknownType:
      return "Unknown file type!";
    case MusicError::OutOfMemory:
      return "Insufficient memory!";
    case MusicError::Damaged:
      return "File is damaged or incomplete!";
  }
  // Reached only for a value outside the enum.
  return "";
}

}  // namespace Sound
