/*
 * Turns the raw cells of a table file into typed records, guided by a compile-time list of columns
 * for each record type. A build maps the header to those columns, reads each row, trims its key,
 * brings its numbers into range and stores the record together with its line number. A missing
 * column rejects the whole file, while a bad cell rejects just its row, and both go to the
 * caller's report. The class list at the end ties each class name to its instantiated build and
 * clear functions, so a new table class needs a schema and an entry there.
 */
#include "data/TableClasses.h"

#include "data/Balance.h"
#include "data/LocalPush.h"
#include "data/Medal.h"
#include "data/PlayerCharacter.h"
#include "data/Setting.h"
#include "data/StringForUI.h"
#include "data/ValueRanges.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <variant>

namespace Dovr {
namespace {
// Ties a header name to the member it fills. The type held by the variant decides how the cell is
// parsed, so changing a member's type changes the accepted text as well.
template <class Owner> struct Field {
    std::string_view name;
    std::variant<std::string Owner::*, std::int32_t Owner::*, float Owner::*> member;
};

// The columns of each record, in declaration order.
template <class Record> struct Schema;
// The array size must equal the number of entries. A larger size would leave a field with an empty
// name, which no header can supply, and each file of the class would be rejected.
template <> struct Schema<Setting> {
    static constexpr std::array<Field<Setting>, 2> Fields{{
        {"uid", &Setting::uid},
        {"value", &Setting::value},
    }};
};
// Names are matched exactly against the header, including case and underscores. The order here
// sets the order in which cells are read and problems reported, not the order of columns in the
// file.
template <> struct Schema<BalanceRow> {
    static constexpr std::array<Field<BalanceRow>, 12> Fields{{
        {"uid", &BalanceRow::uid},
        {"score_min", &BalanceRow::score_min},
        {"score_max", &BalanceRow::score_max},
        {"prob_s", &BalanceRow::prob_s},
        {"prob_m", &BalanceRow::prob_m},
        {"prob_l", &BalanceRow::prob_l},
        {"rotation_speed", &BalanceRow::rotation_speed},
        {"prob_twice", &BalanceRow::prob_twice},
        {"prob_2layer", &BalanceRow::prob_2layer},
        {"thorn_prob", &BalanceRow::thorn_prob},
        {"rotation_dir1", &BalanceRow::rotation_dir1},
        {"rotation_dir2", &BalanceRow::rotation_dir2},
    }};
};
// The derived records reuse the base's columns. A pointer to a base member works on a derived
// object, which is why ReadCell takes the field's owner and the record as separate types.
template <> struct Schema<Balance> : Schema<BalanceRow> {};
template <> struct Schema<BalanceForHard> : Schema<BalanceRow> {};
template <> struct Schema<MedalRow> {
    static constexpr std::array<Field<MedalRow>, 6> Fields{{
        {"uid", &MedalRow::uid},
        {"minScore", &MedalRow::minScore},
        {"maxScore", &MedalRow::maxScore},
        {"grade", &MedalRow::grade},
        {"speech", &MedalRow::speech},
        {"path", &MedalRow::path},
    }};
};
template <> struct Schema<Medal> : Schema<MedalRow> {};
template <> struct Schema<MedalForHard> : Schema<MedalRow> {};
template <> struct Schema<PlayerCharacter> {
    static constexpr std::array<Field<PlayerCharacter>, 8> Fields{{
        {"uid", &PlayerCharacter::uid},
        {"path", &PlayerCharacter::path},
        {"userdata", &PlayerCharacter::userdata},
        {"aniprefix", &PlayerCharacter::aniprefix},
        {"unlockcondition", &PlayerCharacter::unlockcondition},
        {"count", &PlayerCharacter::count},
        {"iconpath", &PlayerCharacter::iconpath},
        {"name", &PlayerCharacter::name},
    }};
};
template <> struct Schema<StringForUI> {
    static constexpr std::array<Field<StringForUI>, 3> Fields{{
        {"uid", &StringForUI::uid},
        {"korean", &StringForUI::korean},
        {"english", &StringForUI::english},
    }};
};
template <> struct Schema<LocalPush> {
    static constexpr std::array<Field<LocalPush>, 4> Fields{{
        {"uid", &LocalPush::uid},
        {"fireDay", &LocalPush::fireDay},
        {"fireTime", &LocalPush::fireTime},
        {"message", &LocalPush::message},
    }};
};

template <class Record, class Owner>
bool ReadCell(std::string_view cell, const Field<Owner>& field, Record& record,
              std::string& problem) {
    // The visit picks the parser from the member's type. Text cannot fail; a number that does not
    // parse sets the problem and stores 0, which is never kept because the caller drops the row.
    return std::visit(
        [&](auto member) {
            using Value = std::remove_reference_t<decltype(record.*member)>;
            if constexpr (std::is_same_v<Value, std::string>) {
                record.*member = ParseTextCell(cell);
            } else if constexpr (std::is_same_v<Value, float>) {
                auto value = ParseFloatCell(cell);
                if (!value) problem = "is not a number";
                record.*member = value.value_or(0);
            } else {
                auto value = ParseIntCell(cell);
                if (!value) problem = "is not a whole number (32-bit)";
                record.*member = value.value_or(0);
            }
            // Success is judged by the problem text, so the caller must pass in an empty string
            // for each cell.
            return problem.empty();
        },
        field.member);
}

// Maps each field to its column; every field needs one.
template <class Record>
bool MapColumns(const RawTable& raw, const TableReport& report,
                std::array<std::size_t, Schema<Record>::Fields.size()>& cellOf) {
    // Goes through all fields even after a miss, so one run names each missing column.
    bool ok = true;
    const auto& fields = Schema<Record>::Fields;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        auto column = std::find_if(raw.columns.begin(), raw.columns.end(),
                                   [&](const auto& c) { return c.name == fields[f].name; });
        if (column == raw.columns.end()) {
            report(raw.At(raw.headerLine) + "column \"" + std::string(fields[f].name) +
                   "\" is missing; nothing in this file is loaded");
            ok = false;
        } else {
            // This is the position in the row, not among the named columns: for a header of "uid",
            // "#note" and "value", the last one maps to cell 2 although the note column is
            // skipped.
            cellOf[f] = column->cell;
        }
    }
    // Extra columns are reported but do not fail the file; their cells are simply never read.
    for (const auto& column : raw.columns) {
        const bool known = std::any_of(fields.begin(), fields.end(),
                                       [&](const auto& f) { return f.name == column.name; });
        if (!known)
            report(raw.At(raw.headerLine) + "unknown column \"" + column.name + "\" for " +
                   raw.className + "; its cells are ignored");
    }
    return ok;
}

// Without a precision, std::to_chars writes the shortest text that reads back as the same value,
// so 0.5 appears as "0.5". The buffer has room for the longest such double.
std::string Number(double value) {
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return std::string(text.data(), end);
}

// A setting's range depends on its key, a column's on the column.
template <class Record>
const ValueRange* RangeOf(const Record& record, std::string_view tableClass,
                          std::string_view column) {
    // For settings the record's uid must already be read and trimmed, or the range lookup would
    // use the wrong key.
    if constexpr (std::is_same_v<Record, Setting>)
        return SettingRange(record.uid);
    else
        return ColumnRange(tableClass, column);
}

// A number outside what the game can play is read as the nearer end of its range.
template <class Record>
void BringIntoRange(const RawTable& raw, const RawTable::Row& row, std::size_t f,
                    std::string_view cell, Record& record, const TableReport& adjusted) {
    const auto& field = Schema<Record>::Fields[f];
    std::visit(
        [&](auto member) {
            using Value = std::remove_reference_t<decltype(record.*member)>;
            // Text members have no range, and the branch is compiled out for them.
            if constexpr (!std::is_same_v<Value, std::string>) {
                const ValueRange* range = RangeOf(record, raw.className, field.name);
                // A double holds each 32-bit integer and each float exactly, so the comparison
                // below does not mistake rounding for an out-of-range value.
                const double read = record.*member;
                // A null range means the value is not limited. A value that clamping leaves
                // unchanged needs no message.
                if (!range || range->Clamp(read) == read) return;
                const double used = range->Clamp(read);
                record.*member = static_cast<Value>(used);
                const std::string subject = std::is_same_v<Record, Setting>
                                                ? "setting \"" + record.uid + "\""
                                                : "field \"" + std::string(field.name) + "\"";
                // Quotes the cell as written, not the parsed number. With a range of 0 to 1, a
                // cell of "1.5" is stored as 1 and reported as read as 1. It goes to the separate
                // callback because the row is kept.
                adjusted(raw.At(row.line) + subject + " is " + std::string(TrimSpaces(cell)) +
                         ", outside " + Number(range->lowest) + " to " + Number(range->highest) +
                         " (" + std::string(range->use) + "); read as " + Number(used));
            }
        },
        field.member);
}

template <class Record>
std::optional<Record> ReadRow(const RawTable& raw, const RawTable::Row& row,
                              const std::array<std::size_t, Schema<Record>::Fields.size()>& cellOf,
                              const TableReport& report, const TableReport& adjusted) {
    // Looks just at cells beyond the header's width. Empty ones are harmless, but text there
    // suggests a stray tab has shifted the row, and its values could land in the wrong fields.
    for (std::size_t i = raw.headerCells; i < row.cells.size(); ++i) {
        if (!row.cells[i].empty()) {
            report(raw.At(row.line) + "the row has " + std::to_string(row.cells.size()) +
                   " cells but the header has " + std::to_string(raw.headerCells) +
                   "; the row is skipped");
            return std::nullopt;
        }
    }
    Record record{};
    // Reading goes on after a bad cell, so the problems of a row are reported together before it
    // is skipped.
    bool ok = true;
    const auto& fields = Schema<Record>::Fields;
    // Editors that trim trailing tabs drop empty last cells: read them as empty.
    auto cellAt = [&](std::size_t f) {
        // A row shorter than the header gives an empty view for the absent cells. A text field
        // then becomes empty, while a number field fails to parse and the row is skipped.
        return cellOf[f] < row.cells.size() ? std::string_view(row.cells[cellOf[f]])
                                            : std::string_view();
    };
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const std::string_view cell = cellAt(f);
        // Declared inside the loop so that one field's failure does not make the next one look
        // bad.
        std::string problem;
        if (!ReadCell(cell, fields[f], record, problem)) {
            report(raw.At(row.line) + "field \"" + std::string(fields[f].name) + "\": \"" +
                   std::string(cell) + "\" " + problem + "; the row is skipped");
            ok = false;
        }
    }
    if (!ok) return std::nullopt;
    // A space the editor leaves after a key is invisible in a spreadsheet, and every lookup of
    // the key would miss: the key is read without it, and said so.
    if (const std::string_view key = TrimSpaces(record.uid); key.size() != record.uid.size()) {
        report(raw.At(row.line) + "field \"uid\": \"" + record.uid +
               "\" has spaces around the key; read as \"" + std::string(key) + "\"");
        // The key is a view into this same string, so a copy is made first and then assigned.
        record.uid = std::string(key);
    }
    // A second pass, because a setting's range is found by its uid, which is final just now. It
    // also spares a row that was skipped from range messages.
    for (std::size_t f = 0; f < fields.size(); ++f)
        BringIntoRange(raw, row, f, cellAt(f), record, adjusted);
    return record;
}

// The record list is a template argument, so each instantiation has the same plain signature and
// fits the function pointer in TableClass.
template <class Table, class Record, std::vector<Record> Table::*List>
std::unique_ptr<ScriptableObjInit> Build(const RawTable& raw, const TableReport& report,
                                         const TableReport& adjusted) {
    std::array<std::size_t, Schema<Record>::Fields.size()> cellOf{};
    // Null tells the caller that the file gave no table; an empty table, in contrast, means the
    // header was fine but no row was kept.
    if (!MapColumns<Record>(raw, report, cellOf)) return nullptr;
    auto table = std::make_unique<Table>();
    table->source = raw.source;
    for (const auto& row : raw.rows) {
        if (auto record = ReadRow<Record>(raw, row, cellOf, report, adjusted)) {
            ((*table).*List).push_back(std::move(*record));
            table->lines.push_back(row.line);
        }
    }
    return table;
}

// Wraps the class's index accessor in a function without arguments, as the class list needs.
template <class Record, SpreadDictinaryTemplete<Record>& (*Index)()> void Clear() {
    Index().ClearForTests();
}

// The name is what a file's "#table" line must give. Each entry repeats its class several times,
// and a build paired with the wrong name would still compile, so check them together when adding
// one.
const std::array<TableClass, 8> Classes{{
    {"SettingData", &Build<SettingData, Setting, &SettingData::settings>,
     &SettingData::ClearForTests},
    {"BalanceData", &Build<BalanceData, Balance, &BalanceData::balances>,
     &Clear<Balance, &BalanceData::_balances>},
    {"BalanceForHardData",
     &Build<BalanceForHardData, BalanceForHard, &BalanceForHardData::balanceForHards>,
     &Clear<BalanceForHard, &BalanceForHardData::_balanceForHards>},
    {"MedalData", &Build<MedalData, Medal, &MedalData::medals>, &Clear<Medal, &MedalData::_medals>},
    {"MedalForHardData", &Build<MedalForHardData, MedalForHard, &MedalForHardData::medalForHards>,
     &Clear<MedalForHard, &MedalForHardData::_medalForHards>},
    {"PlayerCharacterData",
     &Build<PlayerCharacterData, PlayerCharacter, &PlayerCharacterData::playerCharacters>,
     &Clear<PlayerCharacter, &PlayerCharacterData::_playerCharacters>},
    {"StringForUIData", &Build<StringForUIData, StringForUI, &StringForUIData::stringForUIs>,
     &Clear<StringForUI, &StringForUIData::_stringForUIs>},
    {"LocalPushData", &Build<LocalPushData, LocalPush, &LocalPushData::localPushs>,
     &Clear<LocalPush, &LocalPushData::_localPushs>},
}};
} // namespace

std::span<const TableClass> TableClasses() {
    return Classes;
}

// The match is exact and case-sensitive; an unknown name gives null. The pointer refers to the
// constant list, so it stays valid and the caller does not own it.
const TableClass* FindTableClass(std::string_view name) {
    auto it = std::find_if(Classes.begin(), Classes.end(),
                           [&](const TableClass& c) { return c.name == name; });
    return it == Classes.end() ? nullptr : &*it;
}

} // namespace Dovr
