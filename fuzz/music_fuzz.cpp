// The music-file recognizer and loaders on any file: recognised by its
// first bytes (after an ID3 tag), opened, and a little of it played,
// rewound and played again.
#include <cstdint>
#include <vector>

#include "audio/engine/music_loader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> head(
      data, data + (size < Sound::kMusicHeadBytes ? size : Sound::kMusicHeadBytes));
  std::vector<uint8_t> afterTag;
  const uint64_t tag = Sound::Id3TagLength(head);
  if (tag != 0 && tag < size) afterTag.assign(data + tag, data + (tag + 4 < size ? tag + 4 : size));
  Sound::RecognizeMusic(head, afterTag);

  Fuzz::MemoryFile file(data, size);
  const int compatibility = size > 0 ? data[0] & 3 : 0;
  Sound::LoadedMusic music = Sound::LoadMusic(file.Path(), 22050, compatibility);
  if (music.source) {
    std::vector<int16_t> frames(2 * 1024);
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < 8; ++i) {
        if (music.source->Read(frames.data(), 1024) <= 0) break;
      }
      if (!music.source->Rewind()) break;
    }
  }
  return 0;
}
