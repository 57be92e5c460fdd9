#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Dovr {

// Receives one problem of a table file, already prefixed with "<file>:<line>: ".
using TableReport = std::function<void(const std::string&)>;

// A table file split into its parts, before any value is typed (format: the README beside the
// shipped tables).
struct RawTable {
    struct Column {
        std::string name;
        std::size_t cell; // position in each row
    };
    struct Row {
        int line = 0;
        std::vector<std::string> cells;
    };
    std::string source;
    std::string className;
    int classLine = 0;
    int headerLine = 0;
    std::vector<Column> columns; // named data columns; comment columns are left out
    std::size_t headerCells = 0;
    std::vector<Row> rows;

    std::string At(int line) const { return source + ":" + std::to_string(line) + ": "; }
};

// Splits `text`; nullopt (reported) when there is no "#table" line or no header row.
std::optional<RawTable> ReadRawTable(std::string_view text, std::string source,
                                     const TableReport& report);

// The cell without the spaces around it.
std::string_view TrimSpaces(std::string_view cell);
// Typed cell readers; nullopt when the cell does not hold a value of the type.
std::optional<std::int32_t> ParseIntCell(std::string_view cell);
std::optional<float> ParseFloatCell(std::string_view cell);
std::string ParseTextCell(std::string_view cell);

} // namespace Dovr
