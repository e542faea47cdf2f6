// dBASE and FoxPro files in the table view's grid: every field type, memo
// files found ignoring case, code pages, deleted records, and sorting.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "host/core/text/codepage.h"
#include "host/core/text/unicode.h"
#include "tests/host/documents/table_document_support.h"
#include "tests/support/dbase_fixture.h"
#include "tests/support/in_child.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds small tables byte by byte in a temporary directory, opens them through the same calls as
// the table view and compares the cell texts that come back. A DbfLayout describes the table,
// dbfBytes turns it into a file, and openDocument or openGrid reads it from disk; allRows and
// columnOf then give the rows as strings. Memo files are built before the records that point into
// them, because the fixture reports the block of each text and the record has to store it. Cases
// that must not find each other's memo or .cpg file get a directory of their own.
std::vector<std::string> names(const Grid& grid) {
    std::vector<std::string> out;
    for (const GridColumn& c : grid.columns())
        out.push_back(c.name);
    return out;
}

TEST(Dbase, ReadsEveryDbaseIIIFieldTypeWithItsMemoFoundIgnoringCase) {
    TempDir dir;
    std::vector<std::uint32_t> blocks;
    // dbtBytes fills blocks with the block where each text begins, and the NOTES fields below
    // store those numbers as decimal text. The upper-case name beside people.dbf is found only if
    // case is ignored.
    dir.write("PEOPLE.DBT", dbtBytes({"first note\r\nsecond line", "short"}, blocks));
    DbfLayout layout;
    // 0x83 marks a dBASE III table that has a memo file.
    layout.version = 0x83;
    layout.fields = {{"NAME", 'C', 12}, {"AGE", 'N', 3},    {"HEIGHT", 'F', 6, 2},
                     {"BORN", 'D', 8},  {"MEMBER", 'L', 1}, {"NOTES", 'M', 10}};
    layout.records = {
        {"Ann Lee", "42", "1.68", "19830412", "T", std::to_string(blocks[0])},
        {"  Bo", "7", "", "", "f", ""},
        {"Cy", "-3", "12.5", "20001231", "?", std::to_string(blocks[1])},
    };
    dir.write("people.dbf", dbfBytes(layout));
    auto doc = openDocument(dir / "people.dbf");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->kind(), "dBASE III");
    EXPECT_THAT(doc->tableNames(), ElementsAre("people"));
    auto grid = doc->open(0);
    ASSERT_TRUE(grid.ok());
    Grid& g = *grid.value();
    EXPECT_THAT(names(g), ElementsAre("NAME", "AGE", "HEIGHT", "BORN", "MEMBER", "NOTES"));
    std::vector<std::string> types;
    std::vector<CellKind> kinds;
    for (const GridColumn& c : g.columns()) {
        types.push_back(c.type);
        kinds.push_back(c.kind);
    }
    EXPECT_THAT(types, ElementsAre("C(12) character", "N(3) numeric", "F(6,2) float", "D date",
                                   "L logical", "M memo"));
    EXPECT_THAT(kinds, ElementsAre(CellKind::Text, CellKind::Number, CellKind::Number,
                                   CellKind::Date, CellKind::Logical, CellKind::Memo));
    const auto rows = allRows(g);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_THAT(rows[0], ElementsAre("Ann Lee", "42", "1.68", "1983-04-12", "T",
                                     "first note\r\nsecond line"));
    // Leading blanks of a character field are kept, empty number and date fields stay empty, and a
    // stored "f" is shown as "F".
    EXPECT_THAT(rows[1], ElementsAre("  Bo", "7", "", "", "F", ""));
    // A "?" in a logical field means that it was never set, so the cell is empty and not "F".
    EXPECT_THAT(rows[2], ElementsAre("Cy", "-3", "12.5", "2000-12-31", "", "short"));
    EXPECT_THAT(g.notes(), ElementsAre("dBASE III, CP437"));
}

TEST(Dbase, ReadsMemosOfEachLayout) {
    struct Case {
        const char* what;
        unsigned char version;
        const char* memoName;
        int memoWidth;
    };
    for (const Case& c :
         {Case{"dBASE IV", 0x8B, "notes.dbt", 10}, Case{"FoxPro", 0xF5, "Notes.Fpt", 10},
          Case{"Visual FoxPro", 0x30, "NOTES.FPT", 4}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<std::uint32_t> blocks;
        // The first memo is 703 bytes, more than ten of the 64-byte blocks that the FPT fixture
        // uses. Its "end" comes back only if the reader goes by the whole memo and not by one
        // block.
        const std::vector<std::string> texts = {std::string(700, 'x') + "end", "zweite Notiz"};
        const bool fox = c.version != 0x8B;
        dir.write(c.memoName, fox ? fptBytes(texts, blocks) : dbt4Bytes(texts, blocks));
        // A memo field four wide holds the block number in binary, low byte first; one ten wide
        // holds it as digits. Block 8 is the byte 8 and three zero bytes in the first, and "8" in
        // the second.
        auto ref = [&](std::uint32_t block) {
            return c.memoWidth == 4 ? le32(block) : std::to_string(block);
        };
        DbfLayout layout;
        layout.version = c.version;
        layout.fields = {{"ID", 'N', 4}, {"MEMO", 'M', c.memoWidth}};
        // Block 0 stands for no memo, so the third row must be empty and must not show the memo
        // file's header.
        layout.records = {{"1", ref(blocks[0])}, {"2", ref(blocks[1])}, {"3", ref(0)}};
        dir.write("NOTES.DBF", dbfBytes(layout));
        auto doc = openDocument(dir / "NOTES.DBF");
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->kind(), c.what);
        auto grid = doc->open(0);
        ASSERT_TRUE(grid.ok());
        EXPECT_THAT(columnOf(allRows(*grid.value()), 1), ElementsAre(texts[0], texts[1], ""));
    }
}

TEST(Dbase, ReadsVisualFoxProBinaryFieldsAndHidesItsSystemColumns) {
    TempDir dir;
    DbfLayout layout;
    layout.version = 0x30;
    // The last field carries flag 0x01, which marks a system column. It still takes up a byte in
    // each record but must not appear among the grid's columns.
    layout.fields = {{"N", 'I', 4},
                     {"PRICE", 'Y', 8},
                     {"WHEN", 'T', 8},
                     {"RATIO", 'B', 8, 2},
                     {"_NullFlags", '0', 1, 0, 0x01}};
    double ratio = 0.25;
    std::string ratioBytes(8, '\0');
    // The eight bytes are copied as they lie in memory, which agrees with the file's
    // low-byte-first order only on a little-endian machine.
    std::memcpy(ratioBytes.data(), &ratio, 8);
    // 2451545 is 2000-01-01; 45296789 ms is 12:34:56.789.
    layout.records = {
        {le32(static_cast<std::uint32_t>(-17)), le64(123456), le32(2451545) + le32(45296789),
         ratioBytes, std::string(1, '\0')},
        {le32(5), le64(static_cast<std::uint64_t>(-25000)), le64(0), std::string(8, '\0'), ""}};
    dir.write("vfp.dbf", dbfBytes(layout));
    auto grid = openGrid(dir / "vfp.dbf");
    ASSERT_TRUE(grid);
    EXPECT_THAT(names(*grid), ElementsAre("N", "PRICE", "WHEN", "RATIO"));
    const auto rows = allRows(*grid);
    ASSERT_EQ(rows.size(), 2u);
    // A currency field counts ten-thousandths, so 123456 is 12.3456. The 789 milliseconds are
    // dropped, not rounded up to the next second.
    EXPECT_THAT(rows[0], ElementsAre("-17", "12.3456", "2000-01-01 12:34:56", "0.25"));
    // Eight zero bytes mean different things by type: no value in a date-time, but the number 0 in
    // a double. Currency keeps its four decimals, so -25000 is shown as -2.5000.
    EXPECT_THAT(rows[1], ElementsAre("5", "-2.5000", "", "0"));
}

TEST(Dbase, ConvertsTextFromItsCodePage) {
    struct Case {
        const char* what;
        unsigned char driver;
        const char* cpg;  // nullptr: no .CPG file
        std::string stored, shown;
    };
    // A .CPG file with a known page wins over the driver byte, an unknown one leaves the choice to
    // the byte, and with neither the page is CP437. Byte 0x9B tells two of them apart: ø in CP850,
    // ¢ in CP437. In malformed UTF-8 each byte gets a replacement mark of its own, so the three
    // bytes of a surrogate give three marks.
    const std::vector<Case> cases = {
        {"CP850 by driver byte", 0x02, nullptr,
         "M\x81ller Gr\x94\xE1"
         "e \x9B",
         "Müller Größe ø"},
        {"CP437 when nothing says", 0x00, nullptr, "M\x81ller \x9B", "Müller ¢"},
        {"CP1252 by driver byte", 0x03, nullptr, "M\xFCller \x80", "Müller €"},
        {".CPG over the driver byte", 0x02, "ANSI 1252\r\n", "M\xFCller", "Müller"},
        {".CPG saying UTF-8", 0x00, "UTF-8",
         "Stra\xC3\x9F"
         "e \xFF",
         "Straße \xEF\xBF\xBD"},
        {"UTF-8 of old six-byte forms, overlong and surrogate", 0x00, "UTF-8",
         "\xFD\xBF\xBF|\xC0\xAF|\xED\xA0\x80|\xF4\x90\x80\x80|\xE2\x82",
         "\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD\uFFFD|"
         "\uFFFD\uFFFD"},
        {"unknown .CPG falls back to the byte", 0x02, "no such page", "\x81", "ü"},
        {"CP866 by driver byte", 0x26, nullptr, "\x8C\xAE\xE1\xAA\xA2\xA0", "Москва"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory for each case, or a city.cpg left by an earlier one would decide the
        // page of the next.
        TempDir dir;
        DbfLayout layout;
        layout.driver = c.driver;
        // The longest stored text is 18 bytes, so a width of 20 cuts none of them in the middle of
        // a character.
        layout.fields = {{"CITY", 'C', 20}};
        layout.records = {{c.stored}};
        dir.write("CITY.DBF", dbfBytes(layout));
        // The lower-case name beside CITY.DBF also checks that the .cpg file is found ignoring
        // case.
        if (c.cpg)
            dir.write("city.cpg", c.cpg);
        auto grid = openGrid(dir / "CITY.DBF");
        ASSERT_TRUE(grid);
        EXPECT_THAT(columnOf(allRows(*grid), 0), ElementsAre(c.shown));
    }
}

TEST(Dbase, CodePagesNamedByCpgText) {
    EXPECT_EQ(codePageOfCpg("1252"), "CP1252");
    // Blanks, the line end and the word ANSI are passed over; only the number decides.
    EXPECT_EQ(codePageOfCpg(" ANSI 1251 \n"), "CP1251");
    EXPECT_EQ(codePageOfCpg("utf8"), "UTF-8");
    EXPECT_EQ(codePageOfCpg("8859_1"), "ISO-8859-1");
    // The part number may follow 8859 directly: 88592 is read as 8859 and part 2.
    EXPECT_EQ(codePageOfCpg("88592"), "ISO-8859-2");
    EXPECT_EQ(codePageOfCpg("65001"), "UTF-8");
    // An empty answer means that no page is known by that text, or by that driver byte below.
    EXPECT_EQ(codePageOfCpg(""), "");
    EXPECT_EQ(codePageOfCpg("klingon"), "");
    EXPECT_EQ(codePageOfDriver(0x57), "CP1252");
    EXPECT_EQ(codePageOfDriver(0x64), "CP852");
    EXPECT_EQ(codePageOfDriver(0x00), "");
}

// A character field longer than 255 keeps its length's second byte where
// decimals go; a writer that put something else there is read by one byte.
TEST(Dbase, ReadsLongCharacterFieldsAndOneByteLengths) {
    TempDir dir;
    DbfLayout layout;
    // 300 is 1 * 256 + 44, so the length byte holds 44 and the decimals byte 1. The "y" at the
    // very end and the "7" after it show that the whole width is read and the next field starts at
    // the right place.
    layout.fields = {{"LONG", 'C', 300}, {"N", 'N', 2}};
    layout.records = {{std::string(299, 'x') + "y", "7"}};
    dir.write("LONG.DBF", dbfBytes(layout));
    auto grid = openGrid(dir / "LONG.DBF");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->columns()[0].type, "C(300) character");
    EXPECT_THAT(allRows(*grid), ElementsAre(ElementsAre(std::string(299, 'x') + "y", "7")));

    layout.fields = {{"NAME", 'C', 5}, {"N", 'N', 2}};
    layout.records = {{"abc", "7"}};
    std::string bytes = dbfBytes(layout);
    // The file header is 32 bytes and the decimals are byte 17 of the first field's descriptor.
    // Taken as a high byte, the 3 would make the field 5 + 3 * 256 = 773 bytes wide in a record of
    // only 8: the deletion flag, 5 and 2. The width must therefore be read as 5.
    bytes[32 + 17] = 3;  // "decimals" of a character field, as some writers leave them
    dir.write("ODD.DBF", bytes);
    grid = openGrid(dir / "ODD.DBF");
    ASSERT_TRUE(grid);
    EXPECT_THAT(allRows(*grid), ElementsAre(ElementsAre("abc", "7")));
}

TEST(Dbase, HidesDeletedRecordsAndCountsThem) {
    TempDir dir;
    DbfLayout layout;
    layout.fields = {{"N", 'N', 3}};
    layout.records = {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}};
    // One flag for each record, in the same order: the second and the fifth are deleted.
    layout.deleted = {false, true, false, false, true};
    dir.write("D.DBF", dbfBytes(layout));
    auto grid = openGrid(dir / "D.DBF");
    ASSERT_TRUE(grid);
    EXPECT_THAT(columnOf(allRows(*grid), 0), ElementsAre("1", "3", "4"));
    // The counts are checked after the rows are fetched, since a grid may count deleted records
    // until it has read their flags. Shown and hidden add up to the five stored.
    EXPECT_EQ(grid->rowCount(), 3u);
    EXPECT_EQ(grid->hiddenCount(), 2u);
    EXPECT_THAT(grid->notes(), ElementsAre("dBASE III, CP437"));
    // Sorting must work on the shown rows alone and not bring deleted records back.
    ASSERT_TRUE(grid->sortBy(0, true).ok());
    EXPECT_THAT(columnOf(allRows(*grid), 0), ElementsAre("4", "3", "1"));
}

// The first rows come before the deletion flags of the rest are read; the
// count settles afterwards and only ever shrinks at the end.
TEST(Dbase, ShowsTheFirstRowsBeforeReadingTheRest) {
    TempDir dir;
    DbfLayout layout;
    layout.fields = {{"N", 'N', 7}, {"PAD", 'C', 40}};
    const int records = 60000;  // about 2.9 MB, beyond one read of the flags
    for (int i = 0; i < records; ++i)
        layout.records.push_back({std::to_string(i), ""});
    layout.deleted.assign(records, false);
    // One deletion falls within the first rows asked for, the other is the last record, far behind
    // them.
    layout.deleted[5] = true;
    layout.deleted[records - 1] = true;
    dir.write("BIG.DBF", dbfBytes(layout));
    auto grid = openGrid(dir / "BIG.DBF");
    ASSERT_TRUE(grid);
    // Before any row is read, each record counts as shown, the two deleted ones included.
    EXPECT_EQ(grid->rowCount(), static_cast<std::size_t>(records));
    auto first = grid->rows(0, 8);
    ASSERT_TRUE(first.ok());
    // Eight rows were asked for, and eight come: record 5 is skipped and the read goes on to
    // record 8 to make up for it.
    EXPECT_THAT(columnOf(first.value(), 0), ElementsAre("0", "1", "2", "3", "4", "6", "7", "8"));
    EXPECT_FALSE(grid->counted());
    const std::size_t early = grid->rowCount();
    // Only a lower bound is checked, because it is left open whether the skipped record has been
    // taken off yet. With two deletions the count can't fall below 59998.
    EXPECT_GE(early, static_cast<std::size_t>(records - 2));
    settle(*grid);
    EXPECT_EQ(grid->rowCount(), static_cast<std::size_t>(records - 2));
    // Asks for five rows where one is left. The answer is cut at the end and is no error, and its
    // value is 59998 because record 59999 is deleted.
    auto last = grid->rows(grid->rowCount() - 1, 5);
    ASSERT_TRUE(last.ok());
    EXPECT_THAT(columnOf(last.value(), 0), ElementsAre(std::to_string(records - 2)));
}

TEST(Dbase, SortsNumbersAsNumbersAndDatesAsDates) {
    TempDir dir;
    DbfLayout layout;
    // As text, 10 and 100 would come before 9, so QTY shows whether the numbers are compared by
    // value.
    layout.fields = {{"NAME", 'C', 8}, {"QTY", 'N', 5}, {"DAY", 'D', 8}};
    layout.records = {{"b", "10", "20240105"},
                      {"A", "9", "19991231"},
                      {"c", "", "20240104"},
                      {"a", "100", ""},
                      {"B", "9", "20240105"}};
    dir.write("S.DBF", dbfBytes(layout));
    auto grid = openGrid(dir / "S.DBF");
    ASSERT_TRUE(grid);
    struct Case {
        int column;
        bool descending;
        std::vector<std::string> names;
    };
    // Descending is not ascending turned round: A and B both have 9 and stay in table order either
    // way. Column -1 takes the sorting off and gives the table's own order again.
    const std::vector<Case> cases = {
        {1, false, {"c", "A", "B", "b", "a"}},  // empty first, 9 9 10 100, ties in table order
        {1, true, {"a", "b", "A", "B", "c"}},   {2, false, {"a", "A", "c", "b", "B"}},
        {0, false, {"a", "A", "b", "B", "c"}},  // letters first, then case
        {-1, false, {"b", "A", "c", "a", "B"}},
    };
    // One grid serves all cases, so each sort also has to be free of the order left by the one
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "column " << c.column << (c.descending ? " desc" : ""));
        ASSERT_TRUE(grid->sortBy(c.column, c.descending).ok());
        EXPECT_EQ(columnOf(allRows(*grid), 0), c.names);
    }
}

// Text sorts in the user's collation: accents after letters, and in
// Swedish Ä a letter of its own after Z.
TEST(Dbase, SortsTextInTheLocalesCollation) {
    TempDir dir;
    DbfLayout layout;
    layout.driver = 0x03;  // CP1252
    layout.fields = {{"NAME", 'C', 8}};
    layout.records = {{"Zebra"}, {"\xC4pfel"}, {"apfel"}, {"Apfel"}, {"10"}, {""}};
    dir.write("W.DBF", dbfBytes(layout));
    // Setting LC_ALL changes the whole process, so it is done inside inChild and only the sorted
    // names come back, joined by bars.
    auto orderIn = [&](const char* locale) {
        return inChild([&] {
            setenv("LC_ALL", locale, 1);
            // Has to follow setenv, since it is the call that makes the collation take up the new
            // locale.
            reloadCollation();
            auto grid = openGrid(dir / "W.DBF");
            // Failure is returned as text, so it shows up as a wrong order in the comparisons
            // below.
            if (!grid || !grid->sortBy(0, false).ok())
                return std::string("no grid");
            std::string out;
            for (const std::string& name : columnOf(allRows(*grid), 0))
                out += name + "|";
            return out;
        });
    };
    // The bar in front is the empty name, which sorts first. Even this locale does not sort by
    // bytes, which would put Apfel and Zebra before apfel.
    EXPECT_EQ(orderIn("C.UTF-8"), "|10|apfel|Apfel|Äpfel|Zebra|");
    EXPECT_EQ(orderIn("sv_SE.UTF-8"), "|10|apfel|Apfel|Zebra|Äpfel|");
}

TEST(Dbase, AMissingOrBrokenMemoFileLeavesMemosEmpty) {
    TempDir dir;
    DbfLayout layout;
    layout.version = 0xF5;
    layout.fields = {{"ID", 'N', 2}, {"M", 'M', 10}};
    // Three references that could go wrong: a plausible block, one far past the end of any file
    // made here, and one that is no number.
    layout.records = {
        {"1", "8"}, {"2", "99999999"}, {"3", "zz"}};  // block 8: the first after the header
    dir.write("A.DBF", dbfBytes(layout));
    auto grid = openGrid(dir / "A.DBF");
    ASSERT_TRUE(grid);
    EXPECT_THAT(columnOf(allRows(*grid), 1), ElementsAre("", "", ""));
    // A missing memo file does not stop the table from opening; the grid's notes tell of it.
    EXPECT_THAT(grid->notes(), ::testing::Contains(HasSubstr("memo file .FPT missing")));

    // A memo whose length runs past the end of its file is cut at the end.
    std::vector<std::uint32_t> blocks;
    std::string memo = fptBytes({"abc"}, blocks);
    ASSERT_EQ(blocks[0], 8u);
    // Block 8 starts at byte 512. Its first four bytes are the memo's type, the next four its
    // length with the high byte first, so byte 4 turns the length 3 into 0x7F000003.
    memo[blocks[0] * 64 + 4] = '\x7F';  // a length of about two gigabytes
    dir.write("A.FPT", memo);
    // Opened anew, since A.FPT did not exist when the first grid was made.
    grid = openGrid(dir / "A.DBF");
    ASSERT_TRUE(grid);
    const auto rows = allRows(*grid);
    ASSERT_EQ(rows.size(), 3u);
    // What follows "abc" up to the end of the file may come along, so only the start is compared
    // and the size is held to that of the file.
    EXPECT_EQ(rows[0][1].substr(0, 3), "abc");
    EXPECT_LE(rows[0][1].size(), memo.size());
    EXPECT_EQ(rows[1][1], "");
}

}  // namespace
}  // namespace trovix::testing
