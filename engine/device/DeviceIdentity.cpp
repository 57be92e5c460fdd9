#include "engine/device/DeviceIdentity.h"

#include "engine/core/Log.h"
#include "engine/device/SafeFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <system_error>
#include <unistd.h>

namespace eng::device_identity {
namespace fs = std::filesystem;
namespace {

constexpr size_t kIdLength = 64;
constexpr size_t kRandomBytes = 32;
// Machine ids and stored identifiers are short; a longer file is not one of them.
constexpr size_t kMaxRead = 256;

std::string Hex(const unsigned char* bytes, size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    return text;
}

std::string ReadTrimmed(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text(kMaxRead, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string User() {
    return "uid:" + std::to_string(getuid());
}

std::string NewIdentifier(const std::vector<fs::path>& machineIdFiles, std::string_view nameSpace) {
    for (const auto& file : machineIdFiles) {
        if (const std::string machineId = ReadTrimmed(file); !machineId.empty()) {
            return Derive(nameSpace, machineId, User());
        }
    }
    unsigned char random[kRandomBytes];
    if (RAND_bytes(random, sizeof random) != 1) {
        Log::Error("Device: no machine id and no random source; the device has no identifier");
        return {};
    }
    Log::Debug("Device: no machine id; the device identifier is random");
    return Derive(nameSpace, Hex(random, sizeof random), User());
}

} // namespace

bool IsWellFormed(std::string_view id) {
    return id.size() == kIdLength &&
           std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string Derive(std::string_view nameSpace, std::string_view machineId, std::string_view user) {
    std::string text(nameSpace);
    text.append("\n").append(machineId).append("\n").append(user);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
        return {};
    }
    return Hex(digest, size);
}

std::string LoadOrCreate(const fs::path& file, const std::vector<fs::path>& machineIdFiles,
                         std::string_view nameSpace) {
    std::error_code ec;
    if (fs::exists(file, ec)) {
        std::string stored = ReadTrimmed(file);
        if (IsWellFormed(stored)) {
            std::transform(stored.begin(), stored.end(), stored.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return stored;
        }
        Log::Warning("Device: " + file.string() + " holds no device identifier; making it again");
    }
    const std::string id = NewIdentifier(machineIdFiles, nameSpace);
    if (id.empty()) return id;
    if (std::string error; !WriteFileAtomically(file, id + "\n", error)) {
        Log::Error("Device: cannot store the device identifier in " + file.string() + " (" + error +
                   ")");
    }
    return id;
}

} // namespace eng::device_identity
