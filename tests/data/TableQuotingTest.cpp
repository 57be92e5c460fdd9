/*
 * Checks how a table's text is cut into cells, before any cell is turned into a number or matched
 * to a class's fields. Read flattens the raw table into plain lists, header first, so that a case
 * can state its cells and starting lines side by side. The last test looks at the "#table" line
 * itself when it comes quoted.
 */
#include "data/TableFile.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
struct Split {
    std::vector<std::vector<std::string>> rows; // the rows' cells, header first
    std::vector<int> lines;                     // the line each row starts on, header first
    std::vector<std::string> problems;
};

Split Read(const std::string& text) {
    Split split;
    auto raw = Dovr::ReadRawTable(
        text, "q.tsv", [&](const std::string& problem) { split.problems.push_back(problem); });
    // No table leaves the lists empty, which fails the comparison with a case's rows, since each
    // case expects at least a header.
    if (!raw) return split;
    std::vector<std::string> header;
    for (const auto& column : raw->columns)
        header.push_back(column.name);
    split.rows.push_back(header);
    split.lines.push_back(raw->headerLine);
    for (const auto& row : raw->rows) {
        split.rows.push_back(row.cells);
        split.lines.push_back(row.line);
    }
    return split;
}

struct QuotingCase {
    const char* name;
    const char* text; // after a "#table SettingData" line
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines;
    const char* problem = ""; // the one problem reported, as it starts; "" for none
};

const QuotingCase QuotingCases[] = {
    {"QuotedCells", "\"uid\"\t\"value\"\n\"a\"\t1\n", {{"uid", "value"}, {"a", "1"}}, {2, 3}},
    {"DoubledQuoteIsOneQuote",
     "uid\tvalue\n\"say \"\"hi\"\"\"\t1\n",
     {{"uid", "value"}, {"say \"hi\"", "1"}},
     {2, 3}},
    {"TabAndLineBreakInsideQuotes",
     "uid\tvalue\n\"a\tb\nc\"\t1\nd\t2\n",
     {{"uid", "value"}, {"a\tb\nc", "1"}, {"d", "2"}},
     {2, 3, 5}},
    {"WindowsLineBreakInsideQuotesReadsAsOne",
     "uid\tvalue\r\n\"a\r\nb\"\t1\r\n",
     {{"uid", "value"}, {"a\nb", "1"}},
     {2, 3}},
    {"QuoteInsideAnUnquotedCellIsPlain",
     "uid\tvalue\n5\" long\t1\n",
     {{"uid", "value"}, {"5\" long", "1"}},
     {2, 3}},
    {"QuotedCommentLineIsAComment",
     "\"# said \"\"so\"\"\"\t\t\nuid\tvalue\n\"# again\"\t\na\t1\n",
     {{"uid", "value"}, {"a", "1"}},
     {3, 5}},
    {"QuotedCommentColumnIsAComment",
     "uid\tvalue\t\"#why, \"\"this\"\"\"\na\t1\t\"because\"\n",
     {{"uid", "value"}, {"a", "1", "because"}},
     {2, 3}},
    {"TrailingEmptyColumnAndPaddedBlankLine",
     "uid\tvalue\t\n\t\t\na\t1\t\n",
     {{"uid", "value"}, {"a", "1", ""}},
     {2, 4}},
    {"EmptyQuotedCell", "uid\tvalue\n\"\"\t1\n", {{"uid", "value"}, {"", "1"}}, {2, 3}},
    {"UnclosedQuoteIsPlainAndReported",
     "uid\tvalue\na\t\"1\nb\t2\n",
     {{"uid", "value"}, {"a", "\"1"}, {"b", "2"}},
     {2, 3, 4},
     "q.tsv:3: cell 2: the quote that opens it is never closed"},
};

void PrintTo(const QuotingCase& c, std::ostream* os) {
    *os << c.name;
}

class TableQuoting : public testing::TestWithParam<QuotingCase> {};

TEST_P(TableQuoting, SplitsCellsAsASpreadsheetWritesThem) {
    const QuotingCase& c = GetParam();
    const Split split = Read(std::string("#table SettingData\n") + c.text);
    // Values are compared as text: the cell "\"1" of the unclosed case is no number, but that is
    // not for this step to report.
    EXPECT_EQ(split.rows, c.rows);
    EXPECT_EQ(split.lines, c.lines);
    if (*c.problem) {
        ASSERT_EQ(split.problems.size(), 1u);
        EXPECT_TRUE(split.problems[0].starts_with(c.problem)) << split.problems[0];
    } else {
        EXPECT_TRUE(split.problems.empty()) << split.problems[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TableQuoting, testing::ValuesIn(QuotingCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace

// Calc quotes a cell that holds a quote, and with "quote all text cells" every text cell,
// the "#table" line included; a byte-order mark may come first.
TEST(TableQuotingDirective, AQuotedTableLineNamesItsClass) {
    // The first text has the whole directive in one quoted cell followed by an empty one; the
    // second splits it over two cells behind a byte-order mark, which must be taken off before the
    // quote can open the cell.
    for (const char* text : {"\"#table SettingData\"\t\nuid\tvalue\n",
                             "\xEF\xBB\xBF\"#table\"\t\"SettingData\"\nuid\tvalue\n"}) {
        std::vector<std::string> problems;
        auto raw =
            Dovr::ReadRawTable(text, "q.tsv", [&](const std::string& p) { problems.push_back(p); });
        // Stops here if there is no table, since the lines below read through it.
        ASSERT_TRUE(raw) << text;
        EXPECT_EQ(raw->className, "SettingData");
        EXPECT_EQ(raw->headerLine, 2);
        EXPECT_TRUE(problems.empty());
    }
}
