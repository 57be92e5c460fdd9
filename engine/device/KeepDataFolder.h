#pragma once

namespace eng {

// Called by whoever has just made a write in the data folder durable (synced, or renamed into
// place). On the desktop that write is on the disk already. A page's data folder is in memory,
// copied to and from the browser's IndexedDB around the game's back (web/pre.js): this starts
// the copy, which ends a moment later; a page closed before it ends loses that last write.
#ifdef __EMSCRIPTEN__
void KeepDataFolder();
#else
inline void KeepDataFolder() {}
#endif

} // namespace eng
