#pragma once
// Runs the whole game for a command line: creates the engine, the display and audio, loads the
// shipped data, registers the two scenes and runs the frame loop until quit.
#include "app/GameOptions.h"

int RunGame(const GameOptions& options);

