#pragma once

#include "data/ScriptableObjInit.h"
#include "data/TableFile.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace Dovr {

// Reads the shipped tables into the class-wide indexes. The user-data manager runs
// LoadAssetDatas() once when it starts; every lookup comes after it.
class TableLoader {
public:
    static constexpr std::string_view Folder = "RemoteResources/SpreadResources";

    // Every table asset under Folder, in path order; assets whose name contains "meta" are
    // skipped and files that look like tables but are not read are reported. Problems are logged as
    // errors naming file, line and field, numbers brought into their range as warnings; what can
    // be read loads.
    static void LoadAssetDatas();

    // A table asset is a ".tsv" file whose name (without extension) has no "meta".
    static bool IsTableFile(std::string_view name, std::string_view extension);
    // Reports each file under `dir` that is never read though it was meant as a table: saved as
    // ".csv" (beside a ".tsv" or instead of one) or with the extension in capitals. Problems
    // name the file as `prefix` + its path below `dir`.
    static void ReportIgnoredFiles(const std::filesystem::path& dir, const std::string& prefix,
                                   const TableReport& report);
    // One table file as an asset of its class, rows that cannot be read left out; none when
    // nothing can be read. `source` names the file in the problems reported. A number outside
    // its range (ValueRanges.h) is read as the nearer end and sent to `adjusted`.
    static std::unique_ptr<ScriptableObjInit> Parse(std::string_view text,
                                                    const std::string& source,
                                                    const TableReport& report,
                                                    const TableReport& adjusted);
    // The same, with every problem sent to `report`.
    static std::unique_ptr<ScriptableObjInit>
    Parse(std::string_view text, const std::string& source, const TableReport& report);

    // Empties every class-wide index (and the missing-setting memory), for tests only: at run
    // time indexes are filled once and never emptied.
    static void ClearForTests();
};

} // namespace Dovr
