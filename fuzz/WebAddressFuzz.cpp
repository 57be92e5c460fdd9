// The address checks every configured URL goes through, under each scheme rule.
#include "FuzzSetup.h"
#include "engine/net/WebAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url = fuzzing::Text(data, size);
    for (auto scheme : {eng::WebScheme::HttpOrHttps, eng::WebScheme::HttpsOnly,
                        eng::WebScheme::HttpsOrLoopbackHttp})
        eng::IsWebAddress(url, scheme);
    return 0;
}
