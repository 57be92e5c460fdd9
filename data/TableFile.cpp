#include "data/TableFile.h"

#include <charconv>
#include <cmath>
#include <set>

namespace Dovr {
namespace {
constexpr std::string_view DirectiveWord = "#table";

std::string_view Trim(std::string_view s, std::string_view chars = " \t") {
    const auto first = s.find_first_not_of(chars);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(chars) - first + 1);
}

std::vector<std::string> SplitCells(std::string_view line) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
        cells.emplace_back(line.substr(start, tab - start));
    cells.emplace_back(line.substr(start));
    return cells;
}

struct Line {
    int number;
    std::string_view text;
};

std::vector<Line> SplitLines(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3); // spreadsheet exports add a BOM
    std::vector<Line> lines;
    int number = 1;
    for (std::size_t start = 0; start <= text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back({number, line});
        start = end + 1;
    }
    return lines;
}

// The class named by a "#table" line: "#table Name", or "#table" and the name in two cells.
std::optional<std::string> DirectiveClass(std::string_view line) {
    std::string_view t = Trim(line);
    if (!t.starts_with(DirectiveWord)) return std::nullopt;
    std::string_view rest = t.substr(DirectiveWord.size());
    if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') return std::nullopt;
    rest = Trim(rest);
    return std::string(rest.substr(0, rest.find_first_of(" \t")));
}

bool ReadHeader(const Line& line, RawTable& table, const TableReport& report) {
    std::vector<std::string> cells = SplitCells(line.text);
    while (!cells.empty() && Trim(cells.back()).empty())
        cells.pop_back();
    table.headerLine = line.number;
    table.headerCells = cells.size();
    std::set<std::string, std::less<>> seen;
    bool ok = true;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::string name(Trim(cells[i]));
        if (name.starts_with('#')) continue;
        if (name.empty()) {
            report(table.At(line.number) + "column " + std::to_string(i + 1) +
                   " has no name; its cells are ignored");
            continue;
        }
        if (!seen.insert(name).second) {
            report(table.At(line.number) + "column \"" + name + "\" appears twice");
            ok = false;
        }
        table.columns.push_back({std::move(name), i});
    }
    return ok;
}
} // namespace

std::optional<RawTable> ReadRawTable(std::string_view text, std::string source,
                                     const TableReport& report) {
    RawTable table;
    table.source = std::move(source);
    enum class Expect { Directive, Header, Rows } expect = Expect::Directive;
    for (const Line& line : SplitLines(text)) {
        const std::string_view trimmed = Trim(line.text);
        if (trimmed.empty()) continue;
        if (expect == Expect::Directive) {
            if (auto name = DirectiveClass(line.text)) {
                if (name->empty()) {
                    report(table.At(line.number) + "the \"#table\" line names no class");
                    return std::nullopt;
                }
                table.className = *name;
                table.classLine = line.number;
                expect = Expect::Header;
                continue;
            }
        }
        if (trimmed.front() == '#') continue;
        switch (expect) {
        case Expect::Directive:
            report(table.At(line.number) + "expected \"#table <class>\" before the header row");
            return std::nullopt;
        case Expect::Header:
            if (!ReadHeader(line, table, report)) return std::nullopt;
            expect = Expect::Rows;
            continue;
        case Expect::Rows:
            table.rows.push_back({line.number, SplitCells(line.text)});
            continue;
        }
    }
    if (expect == Expect::Directive) {
        report(table.source + ": no \"#table <class>\" line");
        return std::nullopt;
    }
    if (expect == Expect::Header) {
        report(table.At(table.classLine) + "no header row after the \"#table\" line");
        return std::nullopt;
    }
    return table;
}

std::string_view TrimSpaces(std::string_view cell) {
    return Trim(cell, " ");
}

std::optional<std::int32_t> ParseIntCell(std::string_view cell) {
    cell = TrimSpaces(cell);
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (cell.empty() || ec != std::errc() || end != cell.data() + cell.size()) return std::nullopt;
    return value;
}

std::optional<float> ParseFloatCell(std::string_view cell) {
    cell = TrimSpaces(cell);
    float value = 0;
    auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (cell.empty() || ec != std::errc() || end != cell.data() + cell.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string ParseTextCell(std::string_view cell) {
    std::string text;
    text.reserve(cell.size());
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] == '\\' && i + 1 < cell.size()) {
            const char next = cell[i + 1];
            if (next == 'n' || next == 't' || next == '\\') {
                text += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
                ++i;
                continue;
            }
        }
        text += cell[i];
    }
    return text;
}

} // namespace Dovr
