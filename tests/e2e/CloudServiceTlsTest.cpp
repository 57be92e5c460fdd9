// The game and the reference service over https: the service serves TLS itself, and the game
// trusts its certificate through the deployment setting `service_ca_file`, as a test lab or a
// service with a private authority would set it up.
#include "ReferenceService.h"
#include "app/Deployment.h"
#include "engine/app/Engine.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/net/HttpClient.h"
#include "engine/prefs/PlayerPrefs.h"
#include "services/CloudSave.h"
#include "services/LoginManager.h"
#include "support/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using testing_support::ReferenceService;
using testing_support::TempDir;
using testing_support::TlsFiles;

namespace {

// A self-signed certificate for 127.0.0.1, made by the openssl command (tools/setup.sh).
TlsFiles MakeCertificate(const std::filesystem::path& dir) {
    TlsFiles files{dir / "cert.pem", dir / "key.pem"};
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        files.key.string() + "' -out '" + files.cert.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("cannot make a certificate: is openssl installed "
                                 "(tools/setup.sh)?");
    return files;
}

class CloudServiceTlsTest : public ::testing::Test {
protected:
    CloudServiceTlsTest() {
        eng::Device::SetDataDirectory(root.path());
        eng::Device::SetUniqueIdentifierOverride("tls-device-5e1f");
        eng::PlayerPrefs::Open(root / "prefs.db");
    }
    ~CloudServiceTlsTest() override {
        engine.reset();
        eng::Http::Shutdown();
        eng::Http::SetCaFile("");
        eng::PlayerPrefs::Close();
        LoginManager::Configure(LoginManager::Settings{});
        eng::Device::Reset();
    }

    // Applies a deployment file naming the service and, when given, the authority to trust.
    void Deploy(const std::string& url, const std::filesystem::path& ca) {
        const auto file = root / "deployment.conf";
        std::ofstream(file) << "PLAYER_API_URL = " << url << "\n"
                            << (ca.empty() ? "" : "service_ca_file = " + ca.string() + "\n");
        ASSERT_TRUE(app::ApplyDeploymentSettings(file).allTaken);
    }
    // Registers as the game does at start-up; nothing when no answer came in time.
    std::optional<bool> Register() {
        std::optional<bool> ok;
        auto& login = *LoginManager::instance();
        login.OnLoginCompleted = [&ok](bool result) { ok = result; };
        login.Login();
        for (auto end = std::chrono::steady_clock::now() + 10s;
             !ok && std::chrono::steady_clock::now() < end;) {
            backend->SetFrameTime(1.0f / 60.0f);
            engine->Frame();
            std::this_thread::sleep_for(1ms);
        }
        login.OnLoginCompleted = [](bool) {};
        return ok;
    }

    eng::LogCapture log;
    TempDir root{"reefdash-tls-e2e"};
    eng::HeadlessBackend* backend = new eng::HeadlessBackend;
    std::unique_ptr<eng::Engine> engine =
        std::make_unique<eng::Engine>(std::unique_ptr<eng::HeadlessBackend>(backend));
};

TEST_F(CloudServiceTlsTest, TheGameRegistersOverHttpsTrustingTheConfiguredAuthority) {
    const TlsFiles tls = MakeCertificate(root.path());
    ReferenceService service(root / "players.sqlite", tls);
    ASSERT_EQ(service.Url().rfind("https://", 0), 0u);
    Deploy(service.Url(), tls.cert);
    ASSERT_EQ(Register(), true);
    EXPECT_FALSE(CloudSave::instance()->PublicKey.empty());
    EXPECT_GE(service.answered(), 1);
}

TEST_F(CloudServiceTlsTest, WithoutTheAuthorityTheServiceIsNotTrusted) {
    const TlsFiles tls = MakeCertificate(root.path());
    ReferenceService service(root / "players.sqlite", tls);
    Deploy(service.Url(), {});
    EXPECT_NE(Register(), true); // the certificate is signed by no authority the system knows
    EXPECT_EQ(service.answered(), 0);
}

} // namespace
