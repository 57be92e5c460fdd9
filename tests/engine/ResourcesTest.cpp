/*
 * Checks resource lookup by writing a small folder tree to a temporary directory and loading text
 * assets from it by path without extension. The lookup root is static state, so the fixture points
 * it at that tree before a test and puts the old root back afterwards. Other tests move the root
 * or add a second, generated one, and the last checks the layer name table.
 */
#include "engine/resources/Resources.h"

#include "engine/core/Log.h"
#include "engine/scene/Layers.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace eng;
namespace fs = std::filesystem;

namespace {
class ResourcesTest : public ::testing::Test {
protected:
    testing_support::TempDir temp{"reefdash-res"};
    // Initialised from temp, so it has to stay declared after it.
    fs::path dir = temp.path();
    // Member initialisers run before the constructor body, so this saves the old root before
    // SetRoot replaces it.
    fs::path previous = Resources::Root();

    ResourcesTest() {
        fs::create_directories(dir / "Tables" / "Sub");
        Write("Tables/b.tsv", "b");
        Write("Tables/Sub/a.tsv", "a");
        Write("Tables/ignored.png", "x");
        Write("secret.txt", "s");
        // The root is Tables, not dir, so secret.txt lies one level above it and "../secret" names
        // a file that exists.
        Resources::SetRoot(dir / "Tables");
    }
    ~ResourcesTest() override { Resources::SetRoot(previous); }
    void Write(const std::string& rel, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // anything loads it. The folder must already exist.
        std::ofstream(dir / rel) << text;
    }
};
} // namespace

TEST_F(ResourcesTest, LoadsByPathWithoutExtensionAndCaches) {
    auto a = Resources::Load<TextAsset>("Sub/a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text, "a");
    EXPECT_EQ(a->name(), "a");
    EXPECT_EQ(a->path(), "Sub/a");
    EXPECT_EQ(Resources::Load<TextAsset>("Sub/a"), a);
}

TEST_F(ResourcesTest, LoadAllWalksTheFolderInPathOrderAndKnownExtensionsOnly) {
    auto all = Resources::LoadAll<TextAsset>("");
    EXPECT_TRUE(all.empty()) << "an empty folder path is not a resource path";
    Resources::SetRoot(dir);
    all = Resources::LoadAll<TextAsset>("Tables");
    // Three files lie under Tables, but the .png is not counted. "Sub/a" precedes "b" because a
    // capital S sorts before a small b.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->path(), "Tables/Sub/a");
    EXPECT_EQ(all[1]->path(), "Tables/b");
}

TEST_F(ResourcesTest, MissingOrEscapingPathsLogAndYieldNone) {
    LogCapture log;
    EXPECT_FALSE(Resources::Load<TextAsset>("nope"));
    EXPECT_FALSE(Resources::Load<TextAsset>("../secret"));
    EXPECT_FALSE(Resources::Load<TextAsset>("/etc/hostname"));
    EXPECT_FALSE(Resources::TryLoad<TextAsset>("quiet"));
    // The three Load calls log one error apiece; TryLoad misses without logging.
    EXPECT_EQ(log.Count("missing resource", Log::Level::Error), 3);
    EXPECT_FALSE(Resources::Exists("../secret"));
    EXPECT_TRUE(Resources::Exists("b"));
}

TEST_F(ResourcesTest, GeneratedAssetsAreFoundAfterTheAssetFolder) {
    fs::path previousGenerated = Resources::GeneratedRoot();
    fs::create_directories(dir / "gen" / "Sub");
    Write("gen/Sub/a.tsv", "generated");
    Write("gen/made.tsv", "made");
    Resources::SetGeneratedRoot(dir / "gen");
    EXPECT_EQ(Resources::Load<TextAsset>("Sub/a")->text, "a") << "the asset folder wins";
    EXPECT_EQ(Resources::Load<TextAsset>("made")->text, "made");
    // Sub/a exists under both roots but is listed once.
    EXPECT_EQ(Resources::LoadAll<TextAsset>("Sub").size(), 1u);
    Resources::SetGeneratedRoot(previousGenerated);
}

TEST(Layers, NamesAndNumbers) {
    EXPECT_EQ(Layers::NameToLayer("UI"), 5);
    EXPECT_EQ(Layers::NameToLayer("Nope"), -1);
    Layers::Define(8, "Effect");
    EXPECT_EQ(Layers::NameToLayer("Effect"), 8);
    EXPECT_EQ(Layers::LayerToName(8), "Effect");
    EXPECT_EQ(Layers::LayerToName(40), "");
}
