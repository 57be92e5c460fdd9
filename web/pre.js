// Joined to the compiled game's script (emcc --pre-js), inside its scope: helpers for the
// EM_JS calls of engine/*/web, and the data folder's lasting copy.

// `text` as UTF-8 in a buffer of malloc's, which the C++ side frees.
function rdNewString(text) {
  const size = lengthBytesUTF8(text) + 1;
  const buffer = _malloc(size);
  stringToUTF8(text, buffer, size);
  return buffer;
}

// The game's data folder ($HOME/.local/share/reefdash, HOME being emscripten's /home/web_user:
// the analytics event log and its sent offset) is in memory, a copy of IndexedDB's: read in
// before main starts, and written back after each durable write (engine/device/
// KeepDataFolder.h), one copy at a time, so a reload keeps what was logged. The preferences and
// the device identifier are in localStorage (web/host/storage.js), under keys that hold the
// folder's path: it stays where it was.
const RD_DATA_HOME = '/home/web_user/.local/share';
let rdCopying = false;
let rdCopyAgain = false;
Module.preRun = [].concat(Module.preRun || [], () => {
  FS.mkdirTree(RD_DATA_HOME);
  FS.mount(IDBFS, {}, RD_DATA_HOME);
  addRunDependency('rd-data-home');
  FS.syncfs(true, (error) => {
    // Without IndexedDB (a private window may refuse it) the folder stays in memory only.
    if (error) console.warn(`Reefdash: the saved data folder could not be read (${error})`);
    removeRunDependency('rd-data-home');
  });
});

function rdKeepDataFolder() {
  if (rdCopying) {
    rdCopyAgain = true;
    return;
  }
  rdCopying = true;
  FS.syncfs(false, (error) => {
    rdCopying = false;
    if (error) console.warn(`Reefdash: the data folder could not be saved (${error})`);
    if (rdCopyAgain) {
      rdCopyAgain = false;
      rdKeepDataFolder();
    }
  });
}
