// The dealing plug-in's names for the terminal's sound player.
#pragma once

#include "modkit/ui/sound/soundplayer.h"

namespace dealing {
using fxsound::SoundPlayer;
using fxsound::playSoundFile;
using fxsound::setSoundPlayer;
} // namespace dealing
