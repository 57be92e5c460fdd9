#pragma once

#include "data/ScriptableObjInit.h"
#include "data/TableFile.h"

#include <memory>
#include <span>
#include <string_view>

namespace Dovr {

// One of the eight table classes: how a file of that class becomes a table asset, and how its
// class-wide index is emptied for tests. `build` sends the numbers it brings into their range to
// `adjusted`, every other problem to `report`.
struct TableClass {
    std::string_view name;
    std::unique_ptr<ScriptableObjInit> (*build)(const RawTable& raw, const TableReport& report,
                                                const TableReport& adjusted);
    void (*clearForTests)();
};

std::span<const TableClass> TableClasses();
const TableClass* FindTableClass(std::string_view name);

} // namespace Dovr
