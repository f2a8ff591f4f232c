#!/usr/bin/env bash
# Makes sine_440hz.mp3, the MPEG layer 3 file of the music-player tests:
# half a second (11025 frames) of a 440 Hz sine at 22050 Hz, mono, written
# by python3's wave module and encoded with LAME 3.100 (VBR: only then
# does a frame have room for the info tag at this rate). The info tag
# carries the encoder delay and padding, so a gapless decoder gives back
# exactly 11025 frames.
set -euo pipefail
cd "$(dirname "$0")"
python3 - <<'PY'
import math, struct, wave
rate, frames = 22050, 11025
with wave.open('sine_440hz.wav', 'wb') as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(rate)
    out.writeframes(b''.join(struct.pack('<h', int(12000 * math.sin(2 * math.pi * 440 * i / rate)))
                             for i in range(frames)))
PY
lame --quiet -m m -V 9 sine_440hz.wav sine_440hz.mp3
rm sine_440hz.wav
