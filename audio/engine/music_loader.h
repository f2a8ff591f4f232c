// Opens a music file and recognises what it holds by its content, never by
// its name: stream files first (RIFF WAVE, then an MPEG frame sync), then
// modules by their signatures ("IMPM", "Extended Module:", "SCRM" at 44),
// and anything else is taken as a MOD.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/engine/stream_sources.h"

namespace Sound {

enum class MusicKind { None, Wav, Mpeg, It, Xm, S3m, Mod };

// Bytes the recognition looks at.
inline constexpr size_t kMusicHeadBytes = 48;

// `head` is the start of the file (fewer bytes for a short file);
// `afterTag` the four bytes after an ID3v2 tag when the file starts with
// one (files from MP3 tools usually do).
MusicKind RecognizeMusic(const std::vector<uint8_t>& head,
                         const std::vector<uint8_t>& afterTag = {});
// Length of the ID3v2 tag at the start of `head`, 0 when there is none.
uint64_t Id3TagLength(const std::vector<uint8_t>& head);

bool IsModule(MusicKind kind);

struct LoadedMusic {
  MusicError error = MusicError::None;
  MusicKind kind = MusicKind::None;
  std::unique_ptr<StreamSource> source;
};

// Modules are read whole; larger files than this are refused as too big
// to hold.
inline constexpr uint64_t kMaxModuleBytes = 128ull << 20;

// Recognises and opens `path`. Modules render at `outputRate` with the
// compatibility bits given. A file taken as a MOD only because nothing
// else matched, which no module loader accepts either, is an unknown type;
// a recognised file that cannot be read is damaged.
LoadedMusic LoadMusic(const std::string& path, int outputRate, int compatibility);

// The message for an error, as the player shows it under "Cirrolux Error".
const char* MusicErrorText(MusicError error);

}  // namespace Sound
