// The device identifier in the browser: 32 random bytes from the page's crypto.getRandomValues,
// kept in localStorage under the identifier file's name, never made again while it is there.
// A page has no machine id and no user to derive from, and its storage is the page's own, so
// the random value is the identifier itself; Derive keeps the desktop's HMAC for a caller that
// has a secret.

#include "engine/device/DeviceIdentity.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <emscripten.h>

// clang-format off
EM_JS(char*, rd_device_load, (const char* key), {
    const v = ReefdashHost.device.load(UTF8ToString(key));
    return v === null ? 0 : rdNewString(v);
});
EM_JS(void, rd_device_store, (const char* key, const char* value), {
    ReefdashHost.device.store(UTF8ToString(key), UTF8ToString(value));
});
// 32 random bytes in hex, in a buffer of malloc's.
EM_JS(char*, rd_device_random, (), { return rdNewString(ReefdashHost.device.randomHex(32)); });
EM_JS(char*, rd_device_hmac, (const char* key, int keyLength, const char* text, int textLength), {
    return rdNewString(ReefdashHost.crypto.hmacSha256Hex(HEAPU8.slice(key, key + keyLength),
                                                             HEAPU8.slice(text, text + textLength)));
});
// clang-format on

namespace eng::device_identity {
namespace fs = std::filesystem;
namespace {
std::string Taken(char* text) {
    std::string value = text ? text : "";
    std::free(text);
    return value;
}

std::string LoadOrMakeRandom(const fs::path& file, std::string_view what) {
    const std::string stored = Taken(rd_device_load(file.c_str()));
    if (IsWellFormed(stored)) return Lower(stored);
    if (!stored.empty())
        Log::Warning("Device: " + file.string() + " holds no " + std::string(what) +
                     "; making it again");
    const std::string made = Taken(rd_device_random());
    rd_device_store(file.c_str(), made.c_str());
    return made;
}
} // namespace

std::string Derive(std::string_view secret, std::string_view nameSpace, std::string_view machineId,
                   std::string_view user) {
    std::string text(nameSpace);
    text.append("\n").append(machineId).append("\n").append(user);
    return Taken(rd_device_hmac(secret.data(), static_cast<int>(secret.size()), text.data(),
                                static_cast<int>(text.size())));
}

std::string LoadOrCreateSecret(const fs::path& file) {
    return LoadOrMakeRandom(file, "identity secret");
}

std::string LoadOrCreate(const fs::path& file, const fs::path&, const std::vector<fs::path>&,
                         std::string_view) {
    return LoadOrMakeRandom(file, "device identifier");
}

} // namespace eng::device_identity
