/*
 * Keeps data tests apart from each other. Table texts are written to a scratch folder, the
 * resource root is pointed there, and the loader fills its class-wide indexes from it. Indexes and
 * root outlive a test, so the fixture clears the first and restores the second at the end. User
 * data works alike, with map-backed callbacks installed for one object's lifetime.
 */
#pragma once

#include "data/TableLoader.h"
#include "data/UserDataSource.h"
#include "engine/resources/Resources.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace data_tests {

// A scratch folder removed with the object.
class TempDir {
public:
    TempDir() {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // The object's address keeps apart two folders that live in the same test; "x" serves when
        // no test is running.
        _path = std::filesystem::temp_directory_path() /
                ("reefdash-data-" + std::string(test ? test->name() : "x") + "-" +
                 std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~TempDir() { std::filesystem::remove_all(_path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return _path; }
    void Write(const std::filesystem::path& relative, const std::string& text) const {
        std::filesystem::create_directories((_path / relative).parent_path());
        // Binary mode keeps "\n" and "\r\n" as given, and the temporary stream closes with the
        // statement, so the text can be read back at once.
        std::ofstream(_path / relative, std::ios::binary) << text;
    }

private:
    std::filesystem::path _path;
};

// User data as a plain map, counting reads, installed while the object lives.
class FakeUserData {
public:
    FakeUserData() {
        // Both callbacks hold this object's address, so it must not be copied.
        Dovr::UserDataSource::Install(
            [this](std::string_view name) {
                ++reads;
                auto it = values.find(name);
                return it == values.end() ? 0.0 : it->second;
            },
            [this](std::string_view name, double value) { values[std::string(name)] = value; });
    }
    ~FakeUserData() { Dovr::UserDataSource::Uninstall(); }
    FakeUserData(const FakeUserData&) = delete;
    FakeUserData& operator=(const FakeUserData&) = delete;

    std::map<std::string, double, std::less<>> values;
    int reads = 0;
};

// Every test starts and ends with empty class-wide indexes and the real asset folder.
class TableTest : public testing::Test {
protected:
    TableTest() : _root(eng::Resources::Root()) { Dovr::TableLoader::ClearForTests(); }
    ~TableTest() override {
        Dovr::TableLoader::ClearForTests();
        // Runs before _assets is destroyed, so the root has left the scratch folder by the time
        // that is removed.
        eng::Resources::SetRoot(_root);
    }

    // Loads `files` (name under the tables folder -> text) as the only tables.
    void LoadTables(const std::map<std::string, std::string>& files) {
        for (const auto& [name, text] : files)
            _assets.Write(std::filesystem::path(Dovr::TableLoader::Folder) / name, text);
        // The root has to move before the load. Nothing is cleared here, so a second call in one
        // test adds to the same folder and indexes.
        eng::Resources::SetRoot(_assets.path());
        Dovr::TableLoader::LoadAssetDatas();
    }

    const std::filesystem::path& root() const { return _root; }

private:
    std::filesystem::path _root;
    TempDir _assets;
};

} // namespace data_tests
