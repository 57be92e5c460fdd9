#pragma once

#include "tools/sfx/Clip.h"

// One-shot sound effects, mono, each well under two seconds and sounding from its first
// milliseconds on.
namespace sfx {

Clip Dingling();       // a tap: a bright two-note ding
Clip Whale();          // the bounce off an arc: a soft low "bwoomp"
Clip Spike();          // a thorn: a sharp metallic clang
Clip Warning();        // hurry up: three pulsing beeps
Clip GameOver();       // a gentle falling jingle
Clip GetFamily();      // a family pickup: a sparkly rising arpeggio
Clip CircleBroken();   // a ring smashed in a fever: glass shards
Clip GetFever();       // the fever gauge charging: a rising whoosh
Clip Combo(int level); // 1 to 5, higher and brighter with each level
Clip GetMedal();       // a short brass fanfare
Clip Button();         // a soft click

} // namespace sfx
