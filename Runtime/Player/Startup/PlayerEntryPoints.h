#pragma once

// The entry points the application shell calls (start-up, the frame, pause,
// the target frame rate, the player settings). They are weak definitions: a
// shell build that still links its own interim versions of these entry
// points keeps those, and every other build uses these.
#define KORVA_PLAYER_ENTRY_POINT __attribute__((weak))
