#include "data/TableFile.h"

#include <algorithm>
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

// One record of the file: the line it starts on and its cells, quotes removed.
struct Record {
    int line;
    std::vector<std::string> cells;
};

// Splits `text` into records by the quoting rules spreadsheets write into tab-separated text
// (RFC 4180 with a tab): a cell that starts with a quote runs to the next lone quote, may hold
// tabs and line breaks, and writes a quote as two. A quote anywhere else is a plain character,
// as the spreadsheet reads it. A quote never closed is reported and read as a plain character,
// so one stray quote cannot swallow the rest of the file.
class RecordSplitter {
public:
    RecordSplitter(std::string_view text, const RawTable& table, const TableReport& report)
        : _text(text), _table(table), _report(report) {
        if (_text.starts_with("\xEF\xBB\xBF")) _pos = 3; // spreadsheet exports add a BOM
    }

    std::vector<Record> Split() {
        std::vector<Record> records;
        while (_pos < _text.size()) {
            Record record{_line, {}};
            bool more = true;
            while (more)
                more = ReadCell(record);
            records.push_back(std::move(record));
        }
        return records;
    }

private:
    // Reads one cell into `record`; false when it ended the record.
    bool ReadCell(Record& record) {
        std::string cell;
        if (At('"') && !ReadQuoted(record, cell)) cell.assign(1, '"');
        while (_pos < _text.size() && !At('\t') && !At('\n') && !At("\r\n"))
            cell += _text[_pos++];
        record.cells.push_back(std::move(cell));
        if (At('\t')) {
            ++_pos;
            return true;
        }
        _pos += At("\r\n") ? 2 : 1;
        ++_line;
        return false;
    }

    // The quoted part of a cell, _pos at its opening quote; false (reported, nothing read but
    // the quote) when it is never closed.
    bool ReadQuoted(const Record& record, std::string& cell) {
        std::size_t pos = _pos + 1;
        int line = _line;
        for (; pos < _text.size(); ++pos) {
            if (_text[pos] == '"') {
                if (pos + 1 >= _text.size() || _text[pos + 1] != '"') break;
                ++pos; // a doubled quote is one quote
            } else if (_text.substr(pos).starts_with("\r\n")) {
                continue; // a Windows line break inside a cell is read as "\n"
            } else if (_text[pos] == '\n') {
                ++line;
            }
            cell += _text[pos];
        }
        if (pos >= _text.size()) {
            _report(_table.At(_line) + "cell " + std::to_string(record.cells.size() + 1) +
                    ": the quote that opens it is never closed; it is read as a plain character");
            cell.clear();
            ++_pos;
            return false;
        }
        _pos = pos + 1;
        _line = line;
        return true;
    }

    bool At(char c) const { return _pos < _text.size() && _text[_pos] == c; }
    bool At(std::string_view s) const {
        return _text.substr(std::min(_pos, _text.size())).starts_with(s);
    }

    std::string_view _text;
    const RawTable& _table;
    const TableReport& _report;
    std::size_t _pos = 0;
    int _line = 1;
};

bool IsBlank(const Record& record) {
    return std::all_of(record.cells.begin(), record.cells.end(),
                       [](const std::string& cell) { return Trim(cell).empty(); });
}

// A comment is a record whose first cell, quotes removed, starts with '#'.
bool IsComment(const Record& record) {
    const std::string_view first = Trim(record.cells.front());
    return !first.empty() && first.front() == '#';
}

// The class named by a "#table" record: "#table Name", or "#table" and the name in the next
// cell that is not empty.
std::optional<std::string> DirectiveClass(const Record& record) {
    std::string_view t = Trim(record.cells.front());
    if (!t.starts_with(DirectiveWord)) return std::nullopt;
    std::string_view rest = t.substr(DirectiveWord.size());
    if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') return std::nullopt;
    rest = Trim(rest);
    for (std::size_t i = 1; rest.empty() && i < record.cells.size(); ++i)
        rest = Trim(record.cells[i]);
    return std::string(rest.substr(0, rest.find_first_of(" \t")));
}

bool ReadHeader(Record record, RawTable& table, const TableReport& report) {
    std::vector<std::string>& cells = record.cells;
    while (!cells.empty() && Trim(cells.back()).empty())
        cells.pop_back();
    table.headerLine = record.line;
    table.headerCells = cells.size();
    std::set<std::string, std::less<>> seen;
    bool ok = true;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::string name(Trim(cells[i]));
        if (name.starts_with('#')) continue;
        if (name.empty()) {
            report(table.At(record.line) + "column " + std::to_string(i + 1) +
                   " has no name; its cells are ignored");
            continue;
        }
        if (!seen.insert(name).second) {
            report(table.At(record.line) + "column \"" + name + "\" appears twice");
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
    for (Record& record : RecordSplitter(text, table, report).Split()) {
        if (IsBlank(record)) continue;
        if (expect == Expect::Directive) {
            if (auto name = DirectiveClass(record)) {
                if (name->empty()) {
                    report(table.At(record.line) + "the \"#table\" line names no class");
                    return std::nullopt;
                }
                table.className = *name;
                table.classLine = record.line;
                expect = Expect::Header;
                continue;
            }
        }
        if (IsComment(record)) continue;
        switch (expect) {
        case Expect::Directive:
            report(table.At(record.line) + "expected \"#table <class>\" before the header row");
            return std::nullopt;
        case Expect::Header:
            if (!ReadHeader(std::move(record), table, report)) return std::nullopt;
            expect = Expect::Rows;
            continue;
        case Expect::Rows:
            table.rows.push_back({record.line, std::move(record.cells)});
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
