// Recognising music files by their content and decoding them: our own
// RIFF WAVE reader, a MOD built here, and a short MP3 made from our own
// sine wave (tests/audio/data/make_sine_mp3.sh).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "audio/engine/music_loader.h"
#include "tests/audio/audio_test_support.h"

namespace {

using AudioTest::WriteFile;
using Sound::MusicError;
using Sound::MusicKind;

// Makes a buffer of `size` bytes filled with 0x11 and copies `text` over its start. Text longer
// than `size` is cut, and shorter text leaves the filler after it, so Bytes("song", 46) is "song"
// followed by 42 bytes of 0x11.
std::vector<uint8_t> Bytes(const std::string& text, size_t size = 64) {
  std::vector<uint8_t> bytes(size, 0x11);
  std::memcpy(bytes.data(), text.data(), std::min(text.size(), size));
  return bytes;
}

// Takes the buffer by value and returns a changed copy, so one base image can be reused for
// several cases. Nothing checks bounds: offset plus text length must fit. WithAt(riffWave, 44,
// "SCRM") writes bytes 44 to 47 of the 64.
std::vector<uint8_t> WithAt(std::vector<uint8_t> bytes, size_t offset, const std::string& text) {
  std::memcpy(bytes.data() + offset, text.data(), text.size());
  return bytes;
}

TEST(MusicLoader, RecognitionGoesByContentInItsOrder) {
  const std::vector<uint8_t> riffWave = WithAt(Bytes("RIFF\x24\0\0\0", 64), 8, "WAVE");
  // The length argument keeps the embedded zero bytes, which a plain const char* conversion would
  // stop at. The last four bytes are the tag size in 7-bit digits: 1 * 128 + 5 = 133.
  std::vector<uint8_t> id3 = Bytes(std::string("ID3\x04\0\0\0\0\x01\x05", 10), 64);
  // `head` is what the file begins with. `afterTag` is what follows an ID3 tag and is left empty
  // where `head` has no tag.
  struct Case {
    const char* what;
    std::vector<uint8_t> head;
    std::vector<uint8_t> afterTag;
    MusicKind kind;
  };
  // The table pins down the order of the checks. RIFF WAVE wins over an SCRM mark at 44, and RIFF
  // with another form falls through. 0xFF 0xE3 sets only the 11 sync bits and is refused, while
  // 0xFB and 0xFF as the second byte are taken as MPEG. "Extended Module" needs its colon, and
  // SCRM counts only at offset 44; a 46-byte file cannot hold four bytes there. Anything
  // unmatched, the empty head included, ends as Mod.
  const Case cases[] = {
      {"RIFF WAVE", riffWave, {}, MusicKind::Wav},
      {"RIFF of another form", WithAt(riffWave, 8, "AVI "), {}, MusicKind::Mod},
      {"RIFF WAVE before SCRM", WithAt(riffWave, 44, "SCRM"), {}, MusicKind::Wav},
      {"MPEG sync", Bytes("\xFF\xFB\x90\x64"), {}, MusicKind::Mpeg},
      {"MPEG sync, layer 1", Bytes("\xFF\xFF\x10\x00"), {}, MusicKind::Mpeg},
      {"11 sync bits only", Bytes("\xFF\xE3\x18\xC4"), {}, MusicKind::Mod},
      {"ID3 tag, then a frame", id3, Bytes("\xFF\xFB\x90\x64", 4), MusicKind::Mpeg},
      {"ID3 tag, then no frame", id3, Bytes("IMPM", 4), MusicKind::Mod},
      {"IMPM", Bytes("IMPM"), {}, MusicKind::It},
      {"Extended Module:", Bytes("Extended Module: song"), {}, MusicKind::Xm},
      {"Extended Module without colon", Bytes("Extended Module song"), {}, MusicKind::Mod},
      {"SCRM at 44", WithAt(Bytes("song"), 44, "SCRM"), {}, MusicKind::S3m},
      {"SCRM at 45", WithAt(Bytes("song"), 45, "SCRM"), {}, MusicKind::Mod},
      {"SCRM past a short file", Bytes("song", 46), {}, MusicKind::Mod},
      {"empty", {}, {}, MusicKind::Mod},
  };
  for (const Case& c : cases) {
    // Streaming the case name labels the failure, so a broken row is found without counting
    // entries.
    EXPECT_EQ(Sound::RecognizeMusic(c.head, c.afterTag), c.kind) << c.what;
  }
  // 10 header bytes + 0x85 (7-bit bytes 01 05) + nothing more.
  EXPECT_EQ(Sound::Id3TagLength(id3), 10u + 0x85u);
}

// Packs each value as two little-endian bytes, as WAVE data holds them: -9000 is 0xDCD8 and
// becomes D8 then DC.
std::vector<uint8_t> Pcm16(const std::vector<int16_t>& values) {
  std::vector<uint8_t> bytes;
  for (int16_t value : values) {
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
  }
  return bytes;
}

// Reads `chunk` frames at a time into a buffer of chunk * channels samples and appends only the
// samples of the frames actually returned. The first short read ends the loop. With 3001 frames
// and chunk 700, four full reads and one of 201 give all of them.
std::vector<int16_t> ReadAll(Sound::StreamSource& source, int chunk = 1000) {
  std::vector<int16_t> all;
  std::vector<int16_t> buffer(static_cast<size_t>(chunk) * source.Channels());
  for (;;) {
    const int got = source.Read(buffer.data(), chunk);
    all.insert(all.end(), buffer.begin(), buffer.begin() + got * source.Channels());
    if (got < chunk) return all;
  }
}

TEST(MusicLoader, WaveNamedMp3PlaysAsWaveWithItsSamples) {
  struct Case {
    int channels;
    int bits;
  };
  // Covers mono and stereo at both sample sizes, each with 3001 frames so that no read size used
  // below divides the length evenly.
  for (const Case& c : {Case{1, 16}, Case{2, 16}, Case{1, 8}, Case{2, 8}}) {
    std::vector<int16_t> expected;
    std::vector<uint8_t> data;
    for (int i = 0; i < 3001 * c.channels; ++i) {
      if (c.bits == 16) {
        // Stereo runs i up to 6001, past the int16_t range, so the cast wraps. Expected values and
        // file bytes come from the same numbers, so both sides agree.
        expected.push_back(static_cast<int16_t>(i * 7 - 9000));
      } else {
        const auto byte = static_cast<uint8_t>(i * 3);
        data.push_back(byte);
        // 8-bit WAVE data is unsigned with 128 as silence. The expected value centres it and
        // scales it to 16 bits: byte 3 gives (3 - 128) * 256 = -32000.
        expected.push_back(static_cast<int16_t>((byte - 128) * 256));
      }
    }
    // 16-bit file data is built from the expected samples, so reading must give back exactly what
    // was written.
    if (c.bits == 16) data = Pcm16(expected);
    // The .mp3 name does not decide the kind; the RIFF WAVE content does.
    const std::string path = WriteFile("riff.mp3", AudioTest::WaveImage(c.channels, 32000, c.bits, data));
    Sound::LoadedMusic music = Sound::LoadMusic(path, 44100, 0);
    ASSERT_EQ(music.error, MusicError::None);
    EXPECT_EQ(music.kind, MusicKind::Wav);
    EXPECT_EQ(music.source->Channels(), c.channels);
    // The 44100 passed to LoadMusic does not change this source's rate: it reports the file's own
    // 32000.
    EXPECT_EQ(music.source->Rate(), 32000);
    EXPECT_EQ(ReadAll(*music.source, 700), expected) << c.channels << " channels, " << c.bits << " bits";
    // From the start again.
    ASSERT_TRUE(music.source->Rewind());
    // After the rewind a single 4096-frame read covers the whole file and must match again.
    EXPECT_EQ(ReadAll(*music.source, 4096), expected);
  }
}

TEST(MusicLoader, DamagedOrOddWaveFilesSayWhy) {
  // 1000 samples of 500 make 2000 bytes of data.
  const std::vector<uint8_t> data = Pcm16(std::vector<int16_t>(1000, 500));
  std::vector<uint8_t> truncated = AudioTest::WaveImage(1, 22050, 16, data);
  // 301 bytes of data remain, which is 150 whole 16-bit samples plus a byte that is dropped.
  truncated.resize(44 + 301);  // the data chunk claims 2000 bytes
  std::vector<uint8_t> floating = AudioTest::WaveImage(1, 22050, 16, data);
  // Offset 20 holds the sample format code of the format chunk.
  floating[20] = 3;  // IEEE float
  std::vector<uint8_t> noData = AudioTest::WaveImage(1, 22050, 16, data);
  // Renaming the chunk at 36 leaves the file with no chunk called "data".
  std::memcpy(&noData[36], "junk", 4);
  std::vector<uint8_t> hugeChunk = AudioTest::WaveImage(1, 22050, 16, data);
  // The size field reads 0xFFFFFFF0 as little-endian, and the format chunk that stood at 12 is
  // overwritten.
  std::memcpy(&hugeChunk[12], "LIST\xF0\xFF\xFF\xFF", 8);  // a chunk running past the end
  std::vector<uint8_t> zeroRate = AudioTest::WaveImage(2, 0, 16, data);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    MusicError error;
    size_t values;  // decoded when it opens
  };
  const Case cases[] = {
      {"truncated", truncated, MusicError::None, 150},
      {"float samples", floating, MusicError::UnknownType, 0},
      {"no data chunk", noData, MusicError::Damaged, 0},
      {"format chunk hidden behind a huge chunk", hugeChunk, MusicError::Damaged, 0},
      {"rate of 0", zeroRate, MusicError::Damaged, 0},
      {"header only", std::vector<uint8_t>(truncated.begin(), truncated.begin() + 12), MusicError::Damaged, 0},
  };
  for (const Case& c : cases) {
    Sound::LoadedMusic music = Sound::LoadMusic(WriteFile("odd.wav", c.bytes), 44100, 0);
    // Every case is still recognised as WAVE, because the failure comes from decoding, not from
    // the signature.
    EXPECT_EQ(music.kind, MusicKind::Wav) << c.what;
    EXPECT_EQ(music.error, c.error) << c.what;
    // A source exists exactly when there is no error.
    EXPECT_EQ(music.source != nullptr, c.error == MusicError::None) << c.what;
    if (music.source) {
      EXPECT_EQ(ReadAll(*music.source).size(), c.values) << c.what;
    }
  }
}

TEST(MusicLoader, FilesThatAreNotMusicGetAnError) {
  EXPECT_EQ(Sound::LoadMusic(AudioTest::TempDir() + "/missing.mod", 44100, 0).error,
            MusicError::FileNotFound);
  // A directory gives the same error as a missing file.
  EXPECT_EQ(Sound::LoadMusic(AudioTest::TempDir(), 44100, 0).error, MusicError::FileNotFound);

  // Random bytes with no signature are taken as a MOD, which they are not.
  std::mt19937 random(1234);
  std::vector<uint8_t> noise(20000);
  // Masking to 7 bits means no byte can be the 0xFF that starts an MPEG sync. The fixed seed gives
  // the same bytes every run.
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random() & 0x7F);
  Sound::LoadedMusic music = Sound::LoadMusic(WriteFile("noise.xm", noise), 44100, 0);
  EXPECT_EQ(music.kind, MusicKind::Mod);
  EXPECT_EQ(music.error, MusicError::UnknownType);

  // Recognised by signature, but cut short.
  std::vector<uint8_t> it = Bytes("IMPM", 200);
  music = Sound::LoadMusic(WriteFile("short.it", it), 44100, 0);
  EXPECT_EQ(music.kind, MusicKind::It);
  EXPECT_EQ(music.error, MusicError::Damaged);
  // Two sync bytes and then zeros: taken as MPEG by its head, then refused when decoding.
  std::vector<uint8_t> mpeg(5000);
  mpeg[0] = 0xFF;
  mpeg[1] = 0xFB;
  music = Sound::LoadMusic(WriteFile("garbage.mp3", mpeg), 44100, 0);
  EXPECT_EQ(music.kind, MusicKind::Mpeg);
  EXPECT_EQ(music.error, MusicError::Damaged);
}

TEST(MusicLoader, HugeModuleIsRefusedAsTooBigToHold) {
  const std::string path = AudioTest::TempDir() + "/huge.mod";
  const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // Sparse: it costs no disk.
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(Sound::kMaxModuleBytes + 1)), 0);
  close(fd);
  Sound::LoadedMusic music = Sound::LoadMusic(path, 44100, 0);
  EXPECT_EQ(music.error, MusicError::OutOfMemory);
  EXPECT_STREQ(Sound::MusicErrorText(music.error), "Insufficient memory!");
  // The file is removed by hand, since it lies outside what WriteFile writes.
  unlink(path.c_str());
}

TEST(MusicLoader, ModuleBuiltHereRendersForItsWholeLengthAndIsHeard) {
  const int rows = 16;
  // Each compatibility setting must load and render the same module.
  for (int compatibility : {0, Sound::kCubicPlayerEmulation, Sound::kXtcPlayEmulation}) {
    Sound::LoadedMusic music = Sound::LoadMusic(WriteFile("square.mod", AudioTest::ModImage(rows)),
                                                44100, compatibility);
    ASSERT_EQ(music.error, MusicError::None) << compatibility;
    EXPECT_EQ(music.kind, MusicKind::Mod);
    // For a module the requested 44100 becomes the source rate, unlike the WAVE above.
    EXPECT_EQ(music.source->Rate(), 44100);
    const std::vector<int16_t> all = ReadAll(*music.source, 1024);
    // Speed 6 at tempo 125: a row is 6 ticks of 2.5 / 125 s. libopenmpt
    // adds a short tail after the last row, never a whole row.
    const size_t row = 6 * 44100 / 50;
    // Halving the sample count gives frames, as the output here has two channels.
    EXPECT_GE(all.size() / 2, rows * row) << compatibility;
    EXPECT_LT(all.size() / 2, (rows + 1) * row) << compatibility;
    // An RMS above 500 shows the module is heard, not rendered as silence.
    EXPECT_GT(AudioTest::Rms(all.data(), all.size()), 500.0) << compatibility;
  }
}

TEST(MusicLoader, Mp3MadeFromOurSineDecodesToItsLength) {
  // MORVANE_AUDIO_TEST_DATA names the directory holding the encoded file.
  Sound::LoadedMusic music = Sound::LoadMusic(MORVANE_AUDIO_TEST_DATA "/sine_440hz.mp3", 44100, 0);
  ASSERT_EQ(music.error, MusicError::None);
  EXPECT_EQ(music.kind, MusicKind::Mpeg);
  // The source keeps the file's 22050 rather than the 44100 asked for.
  EXPECT_EQ(music.source->Rate(), 22050);
  EXPECT_EQ(music.source->Channels(), 2);
  const std::vector<int16_t> all = ReadAll(*music.source, 1000);
  // make_sine_mp3.sh: 11025 frames; the encoder's delay and padding are
  // taken off again.
  EXPECT_EQ(all.size() / 2, 11025u);
  // A sine of amplitude 12000 has an RMS of 12000 / sqrt(2).
  EXPECT_NEAR(AudioTest::Rms(all.data(), all.size()), 12000 / 1.41421356, 1000.0);
  ASSERT_TRUE(music.source->Rewind());
  EXPECT_EQ(ReadAll(*music.source, 4000).size(), all.size());
}

}  // namespace
