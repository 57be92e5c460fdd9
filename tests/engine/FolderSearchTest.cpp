/*
 * Checks the search for the first candidate folder that holds every sample file, against small
 * folder trees built on disk for each test. A successful search returns the folder with an empty
 * error; a failed one returns an empty path and a text saying what each candidate lacked.
 */
#include "engine/resources/FolderSearch.h"

#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;
using eng::FindFolderHolding;

// An installed copy beside a program, a build tree, and a copy that lost a file on the way.
class FolderSearchTest : public ::testing::Test {
protected:
    FolderSearchTest() {
        // All three folders start out complete; the partial one then loses its table, so that file
        // is its only difference.
        for (const fs::path& folder : {_installed, _built, _partial}) {
            fs::create_directories(folder / "UI");
            std::ofstream(folder / "UI" / "panel.svg") << "<svg/>";
            std::ofstream(folder / "table.tsv") << "key\tvalue\n";
        }
        fs::remove(_partial / "table.tsv");
        // The program folders must exist, because the system walks through them to resolve the
        // ".." in the candidate paths.
        fs::create_directories(_program);
        fs::create_directories(_elsewhere);
    }

    // Declared first because the paths below are built from it during initialisation.
    testing_support::TempDir _temp{"reefdash-folders"};
    const fs::path _program = _temp / "usr/games";
    const fs::path _elsewhere = _temp / "opt/bin"; // a copied program, with nothing installed
    const fs::path _installed = _temp / "usr/share/reefdash";
    const fs::path _built = _temp / "src/assets";
    const fs::path _partial = _temp / "copy";
    const std::vector<fs::path> _samples = {"UI/panel.svg", "table.tsv"};
};

TEST_F(FolderSearchTest, TheFirstCompleteFolderIsTaken) {
    struct Case {
        const char* name;
        std::vector<fs::path> candidates;
        fs::path found;
    };
    // The found path is expected exactly as the candidate was written, with its ".." left in. From
    // opt/bin the same relative path leads to opt/share/reefdash, which doesn't exist, so the
    // build tree is taken.
    const Case cases[] = {
        {"installed layout, found from the program's folder",
         {_program / "../share/reefdash", _built},
         _program / "../share/reefdash"},
        {"no installation: the build tree", {_elsewhere / "../share/reefdash", _built}, _built},
        {"a copy missing a file is passed over", {_partial, _built}, _built},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const eng::FolderSearch search = FindFolderHolding(c.candidates, _samples);
        EXPECT_EQ(search.found, c.found);
        EXPECT_EQ(search.error, "");
    }
}

TEST_F(FolderSearchTest, NoCompleteFolderNamesEachSearchedAndWhatItLacked) {
    const fs::path missing = _temp / "gone";
    // Now the build tree lacks the first sample and the partial copy the second, so the message
    // must name a different file for each.
    fs::remove(_built / "UI" / "panel.svg");
    const eng::FolderSearch search = FindFolderHolding({missing, _partial, _built}, _samples);
    EXPECT_EQ(search.found, fs::path());
    EXPECT_EQ(search.error, "searched " + missing.string() + " (no such folder); " +
                                _partial.string() + " (no table.tsv); " + _built.string() +
                                " (no UI/panel.svg)");
    // An empty candidate list is also a failure with a readable text.
    EXPECT_EQ(FindFolderHolding({}, _samples).error, "searched no folder was given");
}

} // namespace
