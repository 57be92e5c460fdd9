// A deployment settings file, read and applied as at start-up: the settings reader, then every
// setting handed to its owner (addresses checked, prefs secrets derived). A file that refuses
// nothing changes the process's settings; the next input starts from them, as a second
// --settings file would.
#include "FuzzSetup.h"
#include "app/Deployment.h"
#include "services/AnalyticsSdkLayer.h"
#include "util/SettingsFile.h"

#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = fuzzing::Setup() / "deployment.conf";
    const std::string text(fuzzing::Text(data, size));
    util::SettingsFile::Parse(text, "deployment.conf");
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), text.size());
    app::ApplyDeploymentSettings(file);
    // An analytics address taken starts the background sender: stopped at once, so no input
    // sends anything over the network and each starts without one.
    AnalyticsSdkLayer::Shutdown();
    return 0;
}
