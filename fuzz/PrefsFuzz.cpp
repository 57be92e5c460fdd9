// The protected preferences' content. The input is read twice: as a stored entry (Base64, then
// AES, then the digest), and as the plain text of an entry that decodes, which the getters
// then read as a number or a text.
#include "FuzzSetup.h"
#include "storage/SecurityPlayerPrefs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Setup();
    const std::string_view text = fuzzing::Text(data, size);
    SecurityPlayerPrefs::Decrypt(text);
    SecurityPlayerPrefs::Decrypt(SecurityCrypto::ByteView(data, size));
    SecurityPlayerPrefs::SetString("fuzzed", text);
    SecurityPlayerPrefs::GetInt("fuzzed", 0);
    SecurityPlayerPrefs::GetFloat("fuzzed", 0.0f);
    SecurityPlayerPrefs::GetString("fuzzed", "");
    return 0;
}
