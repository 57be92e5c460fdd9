// reefdash-webprefs: the desktop's preferences store next to the page's.
//   reefdash-webprefs export STORE JSON   the store's entries as the page keeps them
//   reefdash-webprefs import JSON STORE   the page's entries into a new desktop store
//   reefdash-webprefs get STORE NAME      a protected number, as the game reads it
//   reefdash-webprefs set STORE NAME N    a protected number, as the game writes it
// The page's item (web/host/storage.js) is {"version": 1, "entries": {name: [kind, value]}},
// kinds as PrefsDatabase's: 0 text, 1 integer, 2 float (non-finite floats as text).

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/PrefsDatabase.h"
#include "storage/SecurityPlayerPrefs.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {
using Entries = eng::PrefsDatabase::Entries;
using nlohmann::json;

int Export(const std::string& store, const std::string& out) {
    Entries entries;
    if (!eng::PrefsDatabase::Open(store, entries)) return 1;
    json items = json::object();
    for (const auto& [name, value] : entries) {
        const int kind = static_cast<int>(value.index());
        if (kind == 0) items[name] = {kind, std::get<std::string>(value)};
        if (kind == 1) items[name] = {kind, std::get<int>(value)};
        if (kind == 2) {
            const float f = std::get<float>(value);
            items[name] = std::isfinite(f) ? json{kind, f} : json{kind, std::to_string(f)};
        }
    }
    std::ofstream(out) << json{{"version", 1}, {"entries", items}}.dump();
    return 0;
}

int Import(const std::string& in, const std::string& store) {
    const json page = json::parse(std::ifstream(in), nullptr, false);
    if (!page.is_object() || page.value("version", 0) != 1 || !page.contains("entries")) {
        std::fprintf(stderr, "reefdash-webprefs: %s is not the page's store\n", in.c_str());
        return 1;
    }
    Entries entries, none;
    eng::PrefsDatabase::Keys keys;
    for (const auto& [name, item] : page["entries"].items()) {
        const int kind = item.at(0).get<int>();
        if (kind == 0) entries[name] = item.at(1).get<std::string>();
        if (kind == 1) entries[name] = item.at(1).get<int>();
        if (kind == 2)
            entries[name] = item.at(1).is_string() ? std::stof(item.at(1).get<std::string>())
                                                   : item.at(1).get<float>();
        keys.insert(name);
    }
    const auto database = eng::PrefsDatabase::Open(store, none);
    return database && database->Write(true, keys, entries) ? 0 : 1;
}
} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "export" && argc == 4) return Export(argv[2], argv[3]);
    if (command == "import" && argc == 4) return Import(argv[2], argv[3]);
    if ((command == "get" && argc == 4) || (command == "set" && argc == 5)) {
        eng::PlayerPrefs::Open(argv[2]);
        if (command == "set")
            SecurityPlayerPrefs::SetFloat(argv[3], std::stof(argv[4]));
        else
            std::printf("%g\n", SecurityPlayerPrefs::GetFloat(argv[3], -1));
        eng::PlayerPrefs::Close();
        return 0;
    }
    std::fprintf(stderr, "usage: reefdash-webprefs export STORE JSON | import JSON STORE | "
                         "get STORE NAME | set STORE NAME VALUE\n");
    return 2;
}
