/*
 * Turns tab-separated table files into assets that fill the class-wide indexes. LoadAssetDatas
 * first reports files that look like tables but will be passed over, then sends the text of each
 * accepted asset through Parse. Parse splits the text, finds the table class by the name written
 * in the file and hands the raw rows to that class's build function. A null result at any of these
 * steps makes the loader skip that file and go on with the next.
 */
#include "data/TableLoader.h"

#include "data/TableClasses.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

#include <algorithm>
#include <cctype>

namespace Dovr {

bool TableLoader::IsTableFile(std::string_view name, std::string_view extension) {
    // The match is case-sensitive and looks anywhere in the name, so "Foo_meta" and "metals" are
    // both turned away.
    return extension == ".tsv" && name.find("meta") == std::string_view::npos;
}

void TableLoader::ReportIgnoredFiles(const std::filesystem::path& dir, const std::string& prefix,
                                     const TableReport& report) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> ignored;
    // With the error code passed in, a missing folder or a failed step ends the walk without an
    // exception; what was gathered so far is still reported.
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Lower-cased for the first comparison only. IsTableFile is then asked twice, as if the
        // extension were ".tsv" and with it as written: "Foo.TSV" passes the first and fails the
        // second, so it is listed, while "Foo.tsv" passes both.
        std::string extension = it->path().extension().string();
        const std::string name = it->path().stem().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // A spreadsheet's default export is ".csv"; a file system that ignores case lets
        // ".TSV" pass on one machine and vanish on the next.
        if (it->is_regular_file() && (extension == ".csv" || extension == ".tsv") &&
            IsTableFile(name, ".tsv") && !IsTableFile(name, it->path().extension().string()))
            ignored.push_back(it->path());
    }
    // Directory iteration has no fixed order; sorting keeps the reports the same from run to run.
    std::sort(ignored.begin(), ignored.end());
    for (const fs::path& file : ignored) {
        const fs::path sibling = fs::path(file).replace_extension(".tsv");
        report(prefix + fs::relative(file, dir, ec).generic_string() +
               ": only \".tsv\" files are read as tables; this file is ignored" +
               (fs::is_regular_file(sibling, ec)
                    ? " (" + sibling.filename().string() + " beside it is read)"
                    : " (save it tab-separated as \"" + file.stem().string() + ".tsv\")"));
    }
}

std::unique_ptr<ScriptableObjInit>
TableLoader::Parse(std::string_view text, const std::string& source, const TableReport& report) {
    return Parse(text, source, report, report);
}

std::unique_ptr<ScriptableObjInit> TableLoader::Parse(std::string_view text,
                                                      const std::string& source,
                                                      const TableReport& report,
                                                      const TableReport& adjusted) {
    auto raw = ReadRawTable(text, source, report);
    if (!raw) return nullptr;
    const TableClass* tableClass = FindTableClass(raw->className);
    if (!tableClass) {
        report(raw->At(raw->classLine) + "unknown table class \"" + raw->className +
               "\"; nothing in this file is loaded");
        return nullptr;
    }
    return tableClass->build(*raw, report, adjusted);
}

void TableLoader::LoadAssetDatas() {
    const TableReport logError = [](const std::string& problem) { eng::Log::Error(problem); };
    const TableReport logWarning = [](const std::string& problem) { eng::Log::Warning(problem); };
    ReportIgnoredFiles(eng::Resources::Root() / Folder, std::string(Folder) + "/", logError);
    for (const auto& asset : eng::Resources::LoadAll<eng::TextAsset>(Folder)) {
        const std::string extension = asset->file().extension().string();
        if (!IsTableFile(asset->name(), extension)) continue;
        // The asset is destroyed at the end of this statement, so Init must have handed over
        // whatever lookups need later.
        if (auto table = Parse(asset->text, asset->path() + extension, logError, logWarning))
            table->Init();
    }
}

void TableLoader::ClearForTests() {
    for (const TableClass& tableClass : TableClasses())
        tableClass.clearForTests();
}

} // namespace Dovr
