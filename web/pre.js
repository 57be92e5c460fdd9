// Joined to the compiled game's script (emcc --pre-js), inside its scope: helpers for the
// EM_JS calls of engine/*/web.

// `text` as UTF-8 in a buffer of malloc's, which the C++ side frees.
function rdNewString(text) {
  const size = lengthBytesUTF8(text) + 1;
  const buffer = _malloc(size);
  stringToUTF8(text, buffer, size);
  return buffer;
}
