// Tests of the food table: every cell against the reference tables in
// tests/data, the lookups, and the walks.
#include "food/food_table.h"

#include <charconv>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "support/build_paths.h"

namespace dt {

// Found by gtest through argument-dependent lookup, so a failing comparison of FoodRecord values
// prints the record as a brace list. The fields come in the same order as the initializers in
// SpotChecks, so a printed record can be pasted in as a case.
void PrintTo(const FoodRecord& f, std::ostream* os) {
    *os << "{\"" << f.code << "\", \"" << f.name << "\", " << f.amino1 << ", " << f.amino2 << ", " << f.amino3 << ", "
        << f.amino4 << ", \"" << f.group << "\", " << f.protein << ", " << f.calories << ", " << f.complementProtein
        << ", " << f.sodium << ", " << f.cholesterol << ", \"" << f.pms << "\", " << f.fiber << ", " << f.fat << ", \""
        << f.listGroup << "\", \"" << f.serving << "\"}";
}

namespace {

// ---------------------------------------------------------------------------
// The reference tables: two markdown tables, one row per food, cells either
// numbers or quoted texts. Each row becomes a map from column name to cell.

using Row = std::map<std::string, std::string>;

// Strips only spaces, not tabs. An empty or all-space input gives an empty string. For example, "
// ab " has first 2 and last 3, which keeps a length of 2, so the result is "ab".
std::string trim(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(' ');
    return std::string(s.substr(first, last - first + 1));
}

// Splits a table row on every bar. A bar inside a quoted text cell would therefore split that cell
// too. For example, "| a | b |" yields "a", "b" and a final empty cell, which is dropped, giving
// {"a", "b"}. A row with no closing bar keeps its last cell.
std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells;
    std::string_view rest(line);
    // Drops the first character unchecked; readTables only passes lines whose front is '|'.
    rest.remove_prefix(1);  // the opening "|"
    while (!rest.empty()) {
        const auto bar = rest.find('|');
        cells.push_back(trim(rest.substr(0, bar)));
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    // Only the single empty cell after the closing bar is dropped. An empty cell earlier in the
    // row is kept, so the columns stay aligned with the header.
    if (!cells.empty() && cells.back().empty()) cells.pop_back();  // after the closing "|"
    return cells;
}

// The tables of the file, each a list of rows keyed by the header cells.
std::vector<std::vector<Row>> readTables(const std::string& path) {
    // This is EXPECT, not ASSERT, because the function returns a value. A file that fails to open
    // yields no tables, and the caller's size assertion then stops the test.
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot open " << path;
    std::vector<std::vector<Row>> tables;
    std::vector<std::string> header;
    // Works as a small state machine. The first '|' line after any other line is a header. The
    // line after it is the rule, skipped without checking. Every later '|' line is a data row
    // until a line that is blank or does not start with '|' ends the table.
    bool inTable = false;
    bool pastRule = false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() != '|') {
            inTable = false;
            continue;
        }
        auto cells = cellsOf(line);
        if (!inTable) {
            header = cells;
            tables.emplace_back();
            inTable = true;
            pastRule = false;
        } else if (!pastRule) {
            pastRule = true;  // the |---| line under the header
        } else {
            // A row with the wrong cell count is reported but still stored. Only the columns that
            // both the row and the header have are filled, so a missing cell leaves its key absent
            // from the Row.
            EXPECT_EQ(cells.size(), header.size()) << line;
            Row row;
            for (std::size_t i = 0; i < header.size() && i < cells.size(); ++i) row[header[i]] = cells[i];
            tables.back().push_back(row);
        }
    }
    return tables;
}

// Removes exactly one character at each end and does no unescaping. A cell shorter than two
// characters is recorded as a failure and returned unchanged.
std::string unquote(const std::string& cell) {
    EXPECT_TRUE(cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') << cell;
    return cell.size() >= 2 ? cell.substr(1, cell.size() - 2) : cell;
}

// The whole cell must be consumed, so "3x" fails. On a parse failure from_chars leaves value
// untouched, so the caller gets -1 together with a recorded failure.
double number(const std::string& cell) {
    double value = -1;
    const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    EXPECT_TRUE(ec == std::errc() && end == cell.data() + cell.size()) << "not a number: " << cell;
    return value;
}

// Which field of the record each column of the reference tables holds.
const std::map<std::string, std::string_view FoodRecord::*> kTextColumns{
    {"code", &FoodRecord::code}, {"name", &FoodRecord::name},           {"group", &FoodRecord::group},
    {"pms", &FoodRecord::pms},   {"listGroup", &FoodRecord::listGroup}, {"serving", &FoodRecord::serving},
};
// Maps column names to pointers-to-member, which the comparison reads through food.*ptr. With the
// six text columns, this makes 17 fields, the count that EveryCellMatchesTheReferenceTables
// expects to see named.
const std::map<std::string, double FoodRecord::*> kNumberColumns{
    {"amino1", &FoodRecord::amino1},
    {"amino2", &FoodRecord::amino2},
    {"amino3", &FoodRecord::amino3},
    {"amino4", &FoodRecord::amino4},
    {"protein", &FoodRecord::protein},
    {"calories", &FoodRecord::calories},
    {"complementProtein", &FoodRecord::complementProtein},
    {"sodium", &FoodRecord::sodium},
    {"cholesterol", &FoodRecord::cholesterol},
    {"fiber", &FoodRecord::fiber},
    {"fat", &FoodRecord::fat},
};

// Row i of each reference table describes kFoodTable[i + 1], because index 0 holds the blank
// record. Both tables list the same 93 foods, and each one supplies some of the columns. A column
// that appears in both tables is checked twice but counted once.
TEST(FoodTableData, EveryCellMatchesTheReferenceTables) {
    const auto tables = readTables(test::source_dir() + "/tests/data/food_tables.md");
    ASSERT_EQ(tables.size(), 2u);

    std::set<std::string> columnsSeen;
    for (const auto& table : tables) {
        // These ASSERTs stop the whole test at the first wrong row count or misnumbered row.
        // Otherwise a shifted table would report every cell after it.
        ASSERT_EQ(table.size(), 93u);
        for (std::size_t i = 0; i < table.size(); ++i) {
            const Row& row = table[i];
            // row.at throws if the "#" column is missing, and gtest reports that as an unexpected
            // exception.
            ASSERT_EQ(number(row.at("#")), static_cast<double>(i + 1)) << "rows out of order";
            const FoodRecord& food = kFoodTable[i + 1];
            for (const auto& [column, cell] : row) {
                if (column == "#") continue;
                columnsSeen.insert(column);
                if (auto t = kTextColumns.find(column); t != kTextColumns.end()) {
                    EXPECT_EQ(food.*(t->second), unquote(cell)) << "record " << i + 1 << " " << column;
                } else if (auto n = kNumberColumns.find(column); n != kNumberColumns.end()) {
                    EXPECT_EQ(food.*(n->second), number(cell)) << "record " << i + 1 << " " << column;
                } else {
                    // Any header cell that is neither "#" nor a known field fails here, so a
                    // misspelt column cannot pass unchecked.
                    ADD_FAILURE() << "unknown column " << column;
                }
            }
        }
    }
    // Every field of the record is covered by some column.
    EXPECT_EQ(columnsSeen.size(), kTextColumns.size() + kNumberColumns.size());
}

// Typed by hand, independently of the reference file, for the columns most
// read by the analysis.
TEST(FoodTableData, SpotChecks) {
    // Each case builds a whole FoodRecord by aggregate initialization in field order. EXPECT_EQ
    // then compares the full record through its equality operator.
    const struct {
        std::size_t index;
        FoodRecord record;
    } cases[] = {
        {1,
         {"tun", "tuna", 3, 3, 4.5, 3, "m", 19, 171, 0, 354, 17, "2.9/2.9/1.7", 0, 8, "f",
          "canned in oil, drained, 5/8 cup, 3 1/2 oz"}},
        {16,
         {"cou", "cottage cheese u", 3, 4, 4.5, 3, "d", 13, 91, 0, 15, 10, "0/.1/.2", 0, 1, "d",
          "uncreamed,low salt,6 tbsp,3 1/2 oz 100g)"}},
        {33,
         {"soy", "soybeans", 4, 3, 4, 2, "l", 17, 270, 2, 1, 0, "8.7/3.4/2.2", 0, 15, "l",
          "or soy grits, 1/4-1/2 c dry (aprx 50g)"}},
        {57,
         {"cra", "cracked wheat", 3, 2, 2, 3, "g", 4, 208, 1, 2, 0, ".2/.1/.1", 5, 1, "g",
          "cereal, 1/3 c (35-40g),unsalted"}},
        {65,
         {"whb", "wheat bran", 4, 2, 3, 4, "g", 0.9, 22, 1, 0, 0, ".2/.1/.1", 4, 1, "g", "crude, 2 round tbsp (10g)"}},
        {66,
         {"lim", "lima beans", 4, 4, 4, 1, "s", 4, 76, 1.5, 1, 0, ".4/0/.1", 4, 1, "s",
          "green, 4 round tbsp, 3 1/2 oz 100g"}},
        {70, {"bro", "broccoli", 3, 3, 3, 2, "v", 2.5, 28, 1, 27, 0, ".2/0/0", 3, 0, "v", "1 stalk, 5 1/2 inches"}},
        {93,
         {"lam", "lamb", 3, 3, 4.5, 3, "m", 14, 361, 0, 68, 73, "2.4/12/12", 0, 30, "m",
          "rib chop, lean and fat, 3 1/2 oz (100g)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(kFoodTable[c.index], c.record) << "record " << c.index;
}

// Index 0 is the blank record. Its code, name, listGroup and serving are empty, while group and
// pms are a single space.
TEST(FoodTableData, BlankRecord) {
    const FoodRecord& blank = kFoodTable[0];
    EXPECT_EQ(blank.code, "");
    EXPECT_EQ(blank.name, "");
    EXPECT_EQ(blank.amino1, 0);
    EXPECT_EQ(blank.amino2, 0);
    EXPECT_EQ(blank.amino3, 0);
    EXPECT_EQ(blank.amino4, 0);
    EXPECT_EQ(blank.group, " ");
    EXPECT_EQ(blank.protein, 0);
    // Calories of 1 keep any division by calories defined: fat * 9 / calories gives 0 * 9 / 1 = 0.
    EXPECT_EQ(blank.calories, 1);
    EXPECT_EQ(blank.complementProtein, 0);
    EXPECT_EQ(blank.sodium, 0);
    EXPECT_EQ(blank.cholesterol, 0);
    EXPECT_EQ(blank.pms, " ");
    EXPECT_EQ(blank.fiber, 0);
    EXPECT_EQ(blank.fat, 0);
    EXPECT_EQ(blank.listGroup, "");
    EXPECT_EQ(blank.serving, "");
    // Its fat share is a plain 0, not a division by zero.
    EXPECT_EQ(blank.fat * 9 / blank.calories, 0.0);
}

// ---------------------------------------------------------------------------
// Lookups

enum class Lookup { byCode, byName, foodByName };

// Routes one case to one of the three lookups. The final return covers a value outside the three
// enumerators.
std::optional<FoodRecord> lookUp(Lookup how, std::string_view key) {
    switch (how) {
    case Lookup::byCode:
        return findByCode(key);
    case Lookup::byName:
        return findByName(key);
    case Lookup::foodByName:
        return findFoodByName(key);
    }
    return std::nullopt;
}

const char* nameOf(Lookup how) {
    switch (how) {
    case Lookup::byCode:
        return "findByCode";
    case Lookup::byName:
        return "findByName";
    case Lookup::foodByName:
        return "findFoodByName";
    }
    return "?";
}

// Codes and names match only exactly: case, spaces and length all count. The key "tun\0"sv is four
// characters long and finds nothing, so the key is compared by its length rather than read as a C
// string. The empty key finds the blank record through findByCode and findByName, but
// findFoodByName finds nothing for it.
TEST(FoodLookup, TableOfCases) {
    constexpr int kNone = -1;
    using namespace std::string_view_literals;
    const struct {
        Lookup how;
        std::string_view key;
        int expected;  // record index, or kNone
    } cases[] = {
        // Codes are lower case and used whole; lower-casing is the caller's job.
        {Lookup::byCode, "tun", 1},
        {Lookup::byCode, "TUN", kNone},
        {Lookup::byCode, "Tun", kNone},
        {Lookup::byCode, "tun ", kNone},
        {Lookup::byCode, " tun", kNone},
        {Lookup::byCode, "tuna", kNone},
        {Lookup::byCode, "tu", kNone},
        {Lookup::byCode, "tun\0"sv, kNone},
        {Lookup::byCode, "mi1", 20},
        {Lookup::byCode, "cfr", 92},
        // The shared code always gives the first of its records.
        {Lookup::byCode, "cra", 10},
        {Lookup::byCode, "CRA", kNone},
        // Not on the code list, but accepted.
        {Lookup::byCode, "mib", 23},
        {Lookup::byCode, "lam", 93},
        {Lookup::byCode, "", 0},
        {Lookup::byCode, " ", kNone},
        {Lookup::byCode, "xyz", kNone},

        {Lookup::byName, "tuna", 1},
        {Lookup::byName, "lamb", 93},
        {Lookup::byName, "cracked wheat", 57},
        {Lookup::byName, "whte,navy,pea bn", 44},
        {Lookup::byName, "", 0},
        {Lookup::byName, "Tuna", kNone},
        {Lookup::byName, "tuna ", kNone},
        {Lookup::byName, "tun", kNone},
        {Lookup::byName, " ", kNone},

        {Lookup::foodByName, "tuna", 1},
        {Lookup::foodByName, "crab", 10},
        {Lookup::foodByName, "cracked wheat", 57},
        {Lookup::foodByName, "lamb", 93},
        {Lookup::foodByName, "", kNone},
        {Lookup::foodByName, "LAMB", kNone},
        {Lookup::foodByName, "lamb ", kNone},
    };
    for (const auto& c : cases) {
        const auto found = lookUp(c.how, c.key);
        if (c.expected == kNone) {
            // gtest evaluates the streamed message only when the assertion fails. found->name is
            // therefore read only when found holds a record.
            EXPECT_FALSE(found) << nameOf(c.how) << "(\"" << c.key << "\") found " << found->name;
        } else {
            // ASSERT ends the test here, so *found on the next line is never read from an empty
            // optional.
            ASSERT_TRUE(found) << nameOf(c.how) << "(\"" << c.key << "\") found nothing";
            EXPECT_EQ(*found, kFoodTable[static_cast<std::size_t>(c.expected)])
                << nameOf(c.how) << "(\"" << c.key << "\")";
        }
    }
}

// Each food is found by its own code and name; only cracked wheat's code
// leads elsewhere.
TEST(FoodLookup, EveryFoodByItsKeys) {
    for (std::size_t i = 1; i < kFoodTable.size(); ++i) {
        const FoodRecord& food = kFoodTable[i];
        // Cracked wheat (57) shares the code "cra" with crab (10), and findByCode returns the
        // first, so this record's code leads to record 10.
        const FoodRecord& byCode = i == 57 ? kFoodTable[10] : food;
        EXPECT_EQ(findByCode(food.code), byCode) << food.name;
        EXPECT_EQ(findByName(food.name), food);
        EXPECT_EQ(findFoodByName(food.name), food);
        // The key must match whole, not as a prefix.
        EXPECT_FALSE(findByName(std::string(food.name) + " "));
        // The two-letter prefix of a three-letter code must find nothing. This also requires that
        // no record has that prefix as its own code.
        EXPECT_FALSE(findByCode(food.code.substr(0, 2)));
    }
}

// ---------------------------------------------------------------------------
// Walks

TEST(FoodWalk, AllFoodsIsTheTableWithoutTheBlank) {
    // The size of 93 excludes the blank record.
    const auto foods = allFoods();
    ASSERT_EQ(foods.size(), 93u);
    EXPECT_EQ(foods.front().name, "tuna");
    EXPECT_EQ(foods.back().name, "lamb");
    // The data pointer matching &kFoodTable[1] shows the walk views the table in place and holds
    // no copies.
    EXPECT_EQ(foods.data(), &kFoodTable[1]);
    for (const FoodRecord& food : foods) EXPECT_FALSE(food.code.empty());
}

// The names are string_views into the records, so they stay valid after the walk ends.
std::vector<std::string_view> namesIn(std::string_view letter) {
    std::vector<std::string_view> names;
    for (const FoodRecord& food : foodsInListGroup(letter)) names.push_back(food.name);
    return names;
}

// The fish and meat lists pin the exact order. The other letters are checked only by count.
TEST(FoodWalk, ListGroupsInTableOrder) {
    const std::vector<std::string_view> fish{"tuna",     "mackerel", "halibut",  "salmon",  "shrimp",
                                             "sardines", "cod",      "herring",  "haddock", "crab",
                                             "lobster",  "scallops", "flounder", "clams",   "oysters"};
    const std::vector<std::string_view> meat{"egg",
                                             "turkey no skin l",
                                             "turkey w. skin l",
                                             "turkey w. skin d",
                                             "pork",
                                             "steak",
                                             "hamburger",
                                             "chicken no skn l",
                                             "chicken w. skn l",
                                             "chicken no skn d",
                                             "chicken w. skn d",
                                             "chicken w. skn f",
                                             "lamb"};
    EXPECT_EQ(namesIn("f"), fish);
    EXPECT_EQ(namesIn("m"), meat);

    const struct {
        std::string_view letter;
        std::size_t count;
    } sizes[] = {
        {"f", 15},
        {"m", 13},
        {"d", 15},
        {"l", 12},
        {"g", 12},
        {"v", 11},
        {"n", 8},
        {"s", 4},
        {"a", 3},
        // The letter is compared whole and exactly.
        {"x", 0},
        {"", 0},
        {"F", 0},
        {"f ", 0},
        {" f", 0},
        {"ff", 0},
        {" ", 0},
    };
    for (const auto& s : sizes) EXPECT_EQ(namesIn(s.letter).size(), s.count) << "\"" << s.letter << "\"";
}

// The listing groups split the 93 foods: each food turns up in exactly one
// walk, and each walk keeps table order.
TEST(FoodWalk, ListGroupsPartitionTheFoods) {
    // Keyed by address, so two records with equal fields would still count separately.
    std::map<const FoodRecord*, int> seen;
    // The counts for these nine letters sum to 15 + 13 + 15 + 12 + 12 + 11 + 8 + 4 + 3 = 93. This
    // test checks that the same 93 records are reached, with no record reached twice.
    for (std::string_view letter : {"f", "m", "d", "l", "g", "v", "s", "a", "n"}) {
        const FoodRecord* previous = nullptr;
        for (const FoodRecord& food : foodsInListGroup(letter)) {
            EXPECT_EQ(food.listGroup, letter);
            // Every record lives in kFoodTable, so rising addresses prove each walk keeps table
            // order.
            EXPECT_TRUE(previous == nullptr || previous < &food) << food.name;
            previous = &food;
            ++seen[&food];
        }
    }
    EXPECT_EQ(seen.size(), 93u);
    for (const auto& [food, times] : seen) EXPECT_EQ(times, 1) << food->name;
}

// A walk made from a typed line stays valid after the line is gone.
TEST(FoodWalk, WalkOutlivesTheTypedText) {
    // The typed letter is overwritten and then freed before the walk is iterated. The walk must
    // therefore hold its own copy of the letter, or compare against it before this point. It still
    // yields the four "s" foods.
    auto typed = std::make_unique<std::string>("s");
    auto walk = foodsInListGroup(*typed);
    typed->assign("xxxxxxxx");
    typed.reset();
    std::vector<std::string_view> names;
    for (const FoodRecord& food : walk) names.push_back(food.name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"lima beans", "peas", "corn", "potato"}));
}

// What the lookups and walks hand out cannot own memory: a type that did
// would need a destructor of its own.
static_assert(std::is_trivially_destructible_v<std::optional<FoodRecord>>);
// A walk must be trivially destructible, like the optional that the lookups return.
static_assert(std::is_trivially_destructible_v<ListGroupFoods>);
// As a view and a forward range, a walk can be passed around by value and iterated more than once.
static_assert(std::ranges::view<ListGroupFoods> && std::ranges::forward_range<ListGroupFoods>);

}  // namespace
}  // namespace dt
