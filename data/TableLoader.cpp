#include "data/TableLoader.h"

#include "data/TableClasses.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace Dovr {

bool TableLoader::IsTableFile(std::string_view name, std::string_view extension) {
    return extension == ".tsv" && name.find("meta") == std::string_view::npos;
}

std::unique_ptr<ScriptableObjInit>
TableLoader::Parse(std::string_view text, const std::string& source, const TableReport& report) {
    auto raw = ReadRawTable(text, source, report);
    if (!raw) return nullptr;
    const TableClass* tableClass = FindTableClass(raw->className);
    if (!tableClass) {
        report(raw->At(raw->classLine) + "unknown table class \"" + raw->className +
               "\"; nothing in this file is loaded");
        return nullptr;
    }
    return tableClass->build(*raw, report);
}

void TableLoader::LoadAssetDatas() {
    const TableReport logError = [](const std::string& problem) { eng::Log::Error(problem); };
    for (const auto& asset : eng::Resources::LoadAll<eng::TextAsset>(Folder)) {
        const std::string extension = asset->file().extension().string();
        if (!IsTableFile(asset->name(), extension)) continue;
        if (auto table = Parse(asset->text, asset->path() + extension, logError)) table->Init();
    }
}

void TableLoader::ClearForTests() {
    for (const TableClass& tableClass : TableClasses())
        tableClass.clearForTests();
}

} // namespace Dovr
