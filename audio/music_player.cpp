/*
 * Keeps one music file's player state in a function-local static, created on first use.
 * OpenMusicFile frees whatever was held, loads the file at the driver's rate, gives it a stream
 * and calls Play. Play, TogglePause and Stop then drive that stream and set the four menu items. A
 * stopped or finished stream is freed and made again over the rewound source, so playing again
 * starts from the beginning. ApplyMixMode fixes the menu after a mix-mode change, freeing
 * everything when the player is silenced.
 */
#include "audio/music_player.h"

#include <memory>

#include "audio/audio_output.h"
#include "audio/engine/sound_driver.h"
#include "core/commands.h"
#include "core/host.h"
#include "core/settings.h"

namespace MusicPlayer {

namespace {

// The stream is built over the raw pointer of source, so FreePlayer frees the stream before it
// resets the source.
struct PlayerState {
  Sound::MusicKind kind = Sound::MusicKind::None;
  std::unique_ptr<Sound::StreamSource> source;
  int stream = -1;
  bool playing = false;  // started and not stopped (a pause keeps it)
  bool stopped = false;  // the next Play starts from the beginning
  bool paused = false;   // Pause is checked
};

PlayerState& State() {
  static PlayerState state;
  return state;
}

void SetMenu(bool open, bool play, bool pause, bool stop) {
  UI().EnableMenuItem(Command::CirroluxOpen, open);
  UI().EnableMenuItem(Command::CirroluxPlay, play);
  UI().EnableMenuItem(Command::CirroluxPause, pause);
  UI().EnableMenuItem(Command::CirroluxStop, stop);
}

void ClearPause() {
  State().paused = false;
  UI().CheckMenuItem(Command::CirroluxPause, false);
}

// A stream index means nothing without a driver, so both must be present.
bool Loaded() { return State().stream >= 0 && AudioOutput::Driver() != nullptr; }

}  // namespace

bool CommandsEnabled() { return AudioOutput::AudioWorking() && AudioOutput::PlayerAudioOn(); }

// The state is reset even when there is no driver or no stream, so this can be called with nothing
// loaded.
void FreePlayer() {
  PlayerState& state = State();
  if (state.stream >= 0 && AudioOutput::Driver() != nullptr) {
    AudioOutput::Driver()->FreeStream(state.stream);
  }
  state.stream = -1;
  state.source.reset();
  state.kind = Sound::MusicKind::None;
  state.playing = false;
  state.stopped = false;
  State().paused = false;
}

bool OpenMusicFile(const std::string& path) {
  if (!CommandsEnabled()) return false;
  FreePlayer();
  Sound::SoundDriver& driver = *AudioOutput::Driver();
  // Each setting adds its own flag: both on give the two flags ORed together, neither gives 0.
  const int compatibility =
      (Settings::settings.cubicPlayerEmulation ? Sound::kCubicPlayerEmulation : 0) |
      (Settings::settings.xtcPlayEmulation ? Sound::kXtcPlayEmulation : 0);
  Sound::LoadedMusic music = Sound::LoadMusic(path, driver.Rate(), compatibility);
  Sound::MusicError error = music.error;
  int stream = -1;
  if (error == Sound::MusicError::None) {
    stream = driver.CreateStream(music.source.get());
    // A file that loaded but got no stream is reported as out of memory; its source is dropped
    // with `music` on return.
    if (stream < 0) error = Sound::MusicError::OutOfMemory;
  }
  if (error != Sound::MusicError::None) {
    UI().ShowMessage(Sound::MusicErrorText(error), "Cirrolux Error", MessageOwner::MainWindow);
    return false;
  }
  PlayerState& state = State();
  state.kind = music.kind;
  state.source = std::move(music.source);
  state.stream = stream;
  driver.SetStreamVolume(stream, 255);
  Play();
  return true;
}

void Play() {
  if (!CommandsEnabled() || !Loaded()) return;
  PlayerState& state = State();
  Sound::SoundDriver& driver = *AudioOutput::Driver();
  // Without a Stop and before the end, the existing stream simply starts again from where it was.
  if (state.stopped || driver.StreamFinished(state.stream)) {
    // From the beginning: a fresh stream over the rewound source.
    driver.FreeStream(state.stream);
    // A failed rewind leaves no stream; the player is then freed and only Open stays enabled.
    state.stream = state.source->Rewind() ? driver.CreateStream(state.source.get()) : -1;
    if (state.stream < 0) {
      FreePlayer();
      SetMenu(true, false, false, false);
      return;
    }
    driver.SetStreamVolume(state.stream, 255);
  }
  driver.StartStream(state.stream);
  state.playing = true;
  state.stopped = false;
  ClearPause();
  SetMenu(true, false, true, true);
}

void TogglePause() {
  // After a Stop, playing is false, so Pause does nothing until Play.
  if (!CommandsEnabled() || !Loaded() || !State().playing) return;
  Sound::SoundDriver& driver = *AudioOutput::Driver();
  if (!State().paused) {
    State().paused = true;
    driver.StopStream(State().stream);
    UI().CheckMenuItem(Command::CirroluxPause, true);
  } else {
    State().paused = false;
    driver.StartStream(State().stream);
    UI().CheckMenuItem(Command::CirroluxPause, false);
  }
}

void Stop() {
  if (!CommandsEnabled() || !Loaded()) return;
  PlayerState& state = State();
  AudioOutput::Driver()->StopStream(state.stream);
  state.playing = false;
  state.stopped = true;
  ClearPause();
  // Play is the way back; Pause and Stop have nothing to act on.
  SetMenu(true, true, false, false);
}

void ApplyMixMode(bool playerAudioOn) {
  PlayerState& state = State();
  if (!Loaded()) {
    SetMenu(true, false, false, false);
    return;
  }
  if (!playerAudioOn) {
    FreePlayer();
    SetMenu(false, false, false, false);
    return;
  }
  // These two menus match the ones set by Stop and by Play.
  if (state.stopped) {
    SetMenu(true, true, false, false);
  } else {
    SetMenu(true, false, true, true);
  }
}

Sound::MusicKind LoadedKind() { return State().kind; }

bool Paused() { return State().paused; }

// A pause keeps state.playing true, so this also checks paused.
bool Playing() { return State().playing && !State().paused; }

bool Finished() {
  return Loaded() && AudioOutput::Driver()->StreamFinished(State().stream);
}

}  // namespace MusicPlayer
