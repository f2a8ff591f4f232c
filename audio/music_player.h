// The music player ("Cirrolux"): one music file at a time, played through
// a stream object of the output driver beside the console's audio, and
// the states of its menu items. Called on the window thread. Every command
// does nothing unless audio works and the mix mode lets the player sound.
#pragma once

#include <string>

#include "audio/engine/music_loader.h"

namespace MusicPlayer {

bool CommandsEnabled();

// Open (40035), once the user has chosen `path`: frees what the player
// holds, recognises and loads the file and plays it. A file that cannot be
// played gets its message under the caption "Cirrolux Error" and nothing
// plays. True when it plays.
bool OpenMusicFile(const std::string& path);
// Play (40036): from the start after a Stop or the end.
void Play();
// Pause (40037): pauses or goes on; the check mark follows. (The player
// keeps this state itself, so that it needs nothing of the machine.)
void TogglePause();
// Stop (40038).
void Stop();

// Stops and frees whatever the player holds.
void FreePlayer();
// The menu after a mix-mode change; with the player silenced
// (playerAudioOn false) whatever it holds is freed.
void ApplyMixMode(bool playerAudioOn);

// For tests.
Sound::MusicKind LoadedKind();
bool Paused();
bool Playing();
bool Finished();

}  // namespace MusicPlayer
