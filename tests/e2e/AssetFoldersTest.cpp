#include "app/GameConfig.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;
using testing_support::ScopedEnv;

// A program installed under a prefix of its own, its assets and generated assets merged in the
// installed folder as an installation puts them (links to the build's files), and no
// environment override.
class AssetFoldersTest : public ::testing::Test {
protected:
    AssetFoldersTest() {
        fs::create_directories(_program);
        const fs::path installed = app::InstalledAssetFolder(_program);
        for (const fs::path& from : {_build.assetFolder, _build.generatedAssetFolder})
            LinkFiles(from, installed);
    }

    // Every file under `from` linked at the same place under `to` (both may hold a folder).
    static void LinkFiles(const fs::path& from, const fs::path& to) {
        for (const auto& entry : fs::recursive_directory_iterator(from)) {
            const fs::path target = to / fs::relative(entry.path(), from);
            if (entry.is_directory())
                fs::create_directories(target);
            else
                fs::create_symlink(fs::absolute(entry.path()), target);
        }
    }

    // The build's folders, as the tests' start-up configured them (support/TestMain.cpp).
    const eng::EngineConfig _build = eng::Configuration();
    testing_support::TempDir _temp{"reefdash-install"};
    const fs::path _program = _temp / "prefix/bin";
    ScopedEnv _assets{"REEFDASH_ASSETS", nullptr};
    ScopedEnv _generated{"REEFDASH_GENERATED_ASSETS", nullptr};
};

TEST_F(AssetFoldersTest, TheInstalledLayoutComesBeforeTheBuildTree) {
    const app::AssetFolders installed = app::FindAssetFolders(_program);
    EXPECT_EQ(installed.error, "");
    EXPECT_EQ(installed.assets, app::InstalledAssetFolder(_program));
    EXPECT_EQ(installed.generated, app::InstalledAssetFolder(_program));

    // A program anywhere else, a copied binary say, has only the build tree to go by.
    const app::AssetFolders built = app::FindAssetFolders(_temp / "elsewhere");
    EXPECT_EQ(built.error, "");
    EXPECT_EQ(built.assets, _build.assetFolder);
    EXPECT_EQ(built.generated, _build.generatedAssetFolder);
}

TEST_F(AssetFoldersTest, AnIncompleteInstallationIsPassedOver) {
    fs::remove(app::InstalledAssetFolder(_program) / "Intro/720x1280.webm");
    const app::AssetFolders found = app::FindAssetFolders(_program);
    EXPECT_EQ(found.assets, app::InstalledAssetFolder(_program));
    EXPECT_EQ(found.generated, _build.generatedAssetFolder);
}

TEST_F(AssetFoldersTest, AFolderNamedInTheEnvironmentIsTheOnlyOneSearched) {
    const fs::path empty = _temp / "empty";
    fs::create_directories(empty);
    ScopedEnv assets{"REEFDASH_ASSETS", empty.c_str()};
    const app::AssetFolders found = app::FindAssetFolders(_program);
    EXPECT_EQ(found.assets, fs::path());
    EXPECT_EQ(found.generated, app::InstalledAssetFolder(_program));
    EXPECT_EQ(found.error.rfind("no asset folder: $REEFDASH_ASSETS searched " + empty.string() +
                                    " (no RemoteResources/SpreadResources/StringForUI.tsv, ",
                                0),
              0u)
        << found.error;
}

} // namespace
