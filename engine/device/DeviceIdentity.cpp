/*
 * Makes and keeps the device identifier. A stored, well-formed identifier is returned straight
 * away; otherwise a secret is loaded or made, and an HMAC over namespace, machine id and user
 * becomes the new identifier, which is then stored. An empty string stands for failure throughout,
 * and each step passes it on. Failing to store a value is logged but does not stop it from being
 * used for this run.
 */
#include "engine/device/DeviceIdentity.h"

#include "engine/core/Log.h"
#include "engine/device/SafeFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace eng::device_identity {
namespace fs = std::filesystem;
namespace {

// Written as hex, this makes a secret of 64 characters.
constexpr size_t kSecretBytes = 32;
// Machine ids, secrets and stored identifiers are short; a longer file is not one of them.
constexpr size_t kMaxRead = 256;

std::string Hex(const unsigned char* bytes, size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // High half first: the byte 0xaf becomes "af".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    return text;
}

// Nothing when the file cannot be opened.
std::optional<std::string> ReadTrimmed(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(kMaxRead, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer leaves zero bytes at the end, which are not white space and
    // would survive the trimming.
    text.resize(static_cast<size_t>(in.gcount()));
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    // base() turns the reverse position into one past the last character kept. For blank text
    // first is the end and last the beginning, so the test below gives an empty string.
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string User() {
    return "uid:" + std::to_string(getuid());
}

std::string MachineId(const std::vector<fs::path>& machineIdFiles) {
    for (const auto& file : machineIdFiles) {
        // The first file with any text wins; a missing or blank one is passed over.
        if (std::string id = ReadTrimmed(file).value_or(""); !id.empty()) return id;
    }
    Log::Debug("Device: no machine id; the device identifier rests on the secret alone");
    return {};
}

void Store(const fs::path& file, const std::string& text, std::string_view what) {
    // The message names the file and the kind of value but leaves out the text, which may be the
    // secret.
    if (std::string error; !WriteFileAtomically(file, text + "\n", error)) {
        Log::Error("Device: cannot store the " + std::string(what) + " in " + file.string() + " (" +
                   error + ")");
    }
}

} // namespace

std::string Derive(std::string_view secret, std::string_view nameSpace, std::string_view machineId,
                   std::string_view user) {
    std::string text(nameSpace);
    // The line breaks keep the fields apart: without them "ab" + "c" and "a" + "bc" would hash
    // alike. Changing this layout changes every identifier derived afterwards.
    text.append("\n").append(machineId).append("\n").append(user);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // SHA-256 gives 32 bytes, so the identifier has 64 hex digits.
    if (!HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
              reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &size)) {
        return {};
    }
    return Hex(digest, size);
}

std::string LoadOrCreateSecret(const fs::path& file) {
    std::error_code ec;
    // A file that does not exist skips the warning and goes straight to making a secret, the
    // normal case on a first run.
    if (const fs::file_status status = fs::status(file, ec); fs::exists(status)) {
        // One that others could read is no secret any more.
        const bool exposed = (status.permissions() &
                              (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none;
        const std::optional<std::string> stored = ReadTrimmed(file);
        const bool wellFormed = stored && IsWellFormed(*stored);
        // The hex text itself is the HMAC key, so its case matters: lower-casing gives a secret
        // saved in capitals the same key as the form made below.
        if (wellFormed && !exposed) return Lower(*stored);
        Log::Warning("Device: " + file.string() +
                     (!stored       ? " cannot be read"
                      : !wellFormed ? " holds no identity secret"
                                    : " was readable by other users") +
                     "; making a new secret");
    }
    unsigned char random[kSecretBytes];
    // RAND_bytes returns 1 on success; with anything else the buffer must not be used as a secret.
    if (RAND_bytes(random, sizeof random) != 1) {
        Log::Error("Device: no random source; the device has no identifier");
        return {};
    }
    const std::string secret = Hex(random, sizeof random);
    CreateOwnerOnlyFolder(file.parent_path(), ec); // a failure shows in the store's log line
    Log::Debug("Device: a new identity secret goes in " + file.string());
    Store(file, secret, "identity secret");
    return secret;
}

std::string LoadOrCreate(const fs::path& file, const fs::path& secretFile,
                         const std::vector<fs::path>& machineIdFiles, std::string_view nameSpace) {
    std::error_code ec;
    // A usable stored identifier ends the work here, so the secret is neither read nor made, and a
    // changed machine id or namespace has no effect.
    if (fs::exists(file, ec)) {
        const std::string stored = ReadTrimmed(file).value_or("");
        if (IsWellFormed(stored)) return Lower(stored);
        Log::Warning("Device: " + file.string() + " holds no device identifier; making it again");
    }
    const std::string secret = LoadOrCreateSecret(secretFile);
    // Stops before anything is stored, so a later run can try again.
    if (secret.empty()) return {};
    const std::string id = Derive(secret, nameSpace, MachineId(machineIdFiles), User());
    if (!id.empty()) Store(file, id, "device identifier");
    return id;
}

} // namespace eng::device_identity
