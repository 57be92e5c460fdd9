#pragma once

#include <string>
#include <string_view>

namespace player_service {

// Lower-case hex of `bytes` bytes from OpenSSL's generator; throws when it cannot deliver.
std::string RandomHex(size_t bytes);

// SHA-256 digest (raw bytes): secrets are looked up by this, never by their clear text.
std::string Sha256(std::string_view data);

// Constant-time comparison of two secrets; only their lengths may leak.
bool SecretsEqual(std::string_view a, std::string_view b);

} // namespace player_service
