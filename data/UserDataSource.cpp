/*
 * Passes reads and writes of named user-data entries on to two functions installed at run time.
 * Read and Write both check the name first, so an installed function is only called with names
 * listed in UserDataEntries.
 */
#include "data/UserDataSource.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <string>

namespace Dovr {
namespace {
struct Hooks {
    UserDataSource::Reader read;
    UserDataSource::Writer write;
};

Hooks& Installed() {
    // Built on first use, so the order in which files set up their static objects does not matter.
    static Hooks hooks;
    return hooks;
}
} // namespace

void UserDataSource::Install(Reader read, Writer write) {
    Installed() = {std::move(read), std::move(write)};
}

void UserDataSource::Uninstall() {
    Installed() = {};
}

bool UserDataSource::IsEntryName(std::string_view name) {
    return std::any_of(UserDataEntries.begin(), UserDataEntries.end(),
                       [&](const UserDataEntry& entry) { return entry.name == name; });
}

bool UserDataSource::CheckEntryName(std::string_view name) {
    if (IsEntryName(name)) return true;
    eng::Log::Error("####> Unknown user data entry: \"" + std::string(name) + "\"");
    return false;
}

double UserDataSource::Read(std::string_view name) {
    // The name is checked first, so an unknown one is logged even while no reader is installed.
    if (!CheckEntryName(name) || !Installed().read) return 0;
    return Installed().read(name);
}

void UserDataSource::Write(std::string_view name, double value) {
    if (CheckEntryName(name) && Installed().write) Installed().write(name, value);
}

} // namespace Dovr
