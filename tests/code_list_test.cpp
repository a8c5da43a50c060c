// Tests of the code list block: its exact text, its width, and that the codes
// it shows are the codes of the food table under the right headings.
#include "food/code_list.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "food/food_table.h"
#include "support/build_paths.h"

namespace dt {
namespace {

// Rows of tests/data/code_list.md: "| row | "text" |", texts unquoted; a row
// whose text is not quoted (the rule, described in words) is left out.
std::map<int, std::string> referenceRows() {
    // Opens the reference relative to test::source_dir(), so the build directory does not matter.
    // A failed open only records a failure: the loop then reads nothing, the map stays empty, and
    // the size assertion in the caller stops the test.
    std::ifstream in(test::source_dir() + "/tests/data/code_list.md");
    EXPECT_TRUE(in) << "cannot open the code list reference";
    std::map<int, std::string> rows;
    for (std::string line; std::getline(in, line);) {
        // Keeps only table rows: a line starting with "|" whose third character is a digit, as in
        // "| 8 | ...". Header and separator lines have no digit there and are skipped.
        if (line.size() < 3 || line[0] != '|' || !std::isdigit(static_cast<unsigned char>(line[2]))) continue;
        // The search starts at 1 so the leading "| " is passed over. The result is the index just
        // past the second "| ", which is where the quoted text should begin.
        const auto cell = line.find("| ", 1) + 2;
        const auto end = line.rfind(" |");
        // A row is kept only when its cell opens and closes with a double quote. Rows whose text
        // is described in words rather than quoted drop out here.
        if (cell >= end || line[cell] != '"' || line[end - 1] != '"') continue;
        // std::stoi reads the leading row number and stops at the space after it. The text starts
        // one past the opening quote, and its length end - cell - 2 drops both quotes. A repeated
        // row number keeps the later text.
        rows[std::stoi(line.substr(2))] = line.substr(cell + 1, end - cell - 2);
    }
    return rows;
}

TEST(CodeListText, MatchesTheReferenceRows) {
    const auto rows = referenceRows();
    // Seventeen rows: row 6 plus the sixteen rows 8 to 23. Row 7 has no quoted text, so it is
    // never read.
    ASSERT_EQ(rows.size(), 17u);  // rows 6 and 8 to 23
    EXPECT_EQ(kCodeListHeading, rows.at(kCodeListHeadingRow));
    // Lines are matched by position: line i must equal reference row kCodeListFirstRow + i.
    // rows.at throws for a missing row, which fails the test.
    const auto lines = codeListLines();
    ASSERT_EQ(lines.size(), 16u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int row = kCodeListFirstRow + static_cast<int>(i);
        EXPECT_EQ(lines[i], rows.at(row)) << "row " << row;
    }
}

// The rule is 77 characters: one blank, then 76 dashes.
TEST(CodeListText, RuleIsOneBlankAndSeventySixDashes) { EXPECT_EQ(kCodeListRule, " " + std::string(76, '-')); }

TEST(CodeListText, NothingWrapsInTheEntryWindow) {
    // 78 columns is the widest line the test accepts. The heading, the rule and each list line are
    // checked against it separately.
    EXPECT_LE(kCodeListHeading.size(), 78u);
    EXPECT_LE(kCodeListRule.size(), 78u);
    for (std::string_view line : codeListLines()) EXPECT_LE(line.size(), 78u) << line;
}

// ---------------------------------------------------------------------------
// Reading the codes off the list

bool isCapitalOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The codes an entry shows: its capitals and digits, lower-cased; or, where
// everything after the first underscore is capitals and commas (the poultry
// entries), the comma-separated codes there.
std::vector<std::string> codesOfEntry(std::string_view entry) {
    std::vector<std::string> codes;
    // The comma form is chosen only when everything after the first underscore is capitals or
    // commas. "Turkey_TNL,TSL,TSD" qualifies. "RiCOtta_cheese" does not, because its tail has
    // lower-case letters, so it falls through to the capital-letter form.
    const auto underscore = entry.find('_');
    if (underscore != std::string_view::npos) {
        const std::string_view tail = entry.substr(underscore + 1);
        if (std::ranges::all_of(tail, [](char c) { return (c >= 'A' && c <= 'Z') || c == ','; })) {
            std::string code;
            for (char c : tail) {
                if (c == ',') {
                    // Each comma closes one code. Two commas in a row, or a trailing comma, would
                    // push an empty code.
                    codes.push_back(code);
                    code.clear();
                } else {
                    code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
            }
            // The last code has no comma after it, so it is pushed once the loop ends.
            codes.push_back(code);
            return codes;
        }
    }
    // In the other form, every capital and digit anywhere in the entry is kept, lower-cased, as a
    // single code. For example, "MIlk_low_fat_1%" gives m, i, 1, so "mi1". An entry with none of
    // these gives one empty code.
    std::string code;
    for (char c : entry)
        if (isCapitalOrDigit(c)) code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    codes.push_back(code);
    return codes;
}

// Codes by heading, in list order. A line with a colon starts a heading;
// indented lines continue the one before.
std::vector<std::pair<std::string, std::vector<std::string>>> codesByHeading() {
    std::vector<std::pair<std::string, std::vector<std::string>>> sections;
    for (std::string_view line : codeListLines()) {
        std::string_view rest = line;
        // A colon opens a new section. The text before the colon, less its leading blanks, is the
        // heading, and only the text after the colon is scanned for entries.
        if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            const std::string_view heading = line.substr(0, colon);
            sections.emplace_back(std::string(heading.substr(heading.find_first_not_of(' '))),
                                  std::vector<std::string>{});
            rest = line.substr(colon + 1);
        }
        // A line without a colon, coming before any heading, is recorded as a failure and skipped.
        // This means sections.back() is never taken on an empty vector.
        EXPECT_FALSE(sections.empty()) << "a line before the first heading: " << line;
        if (sections.empty()) continue;
        // Entries are runs of non-blanks separated by spaces. Each run is split into codes and
        // appended to the newest section, so an indented line with no colon continues the heading
        // above it.
        while (!rest.empty()) {
            const auto start = rest.find_first_not_of(' ');
            if (start == std::string_view::npos) break;
            rest.remove_prefix(start);
            // find returns npos for the last entry on a line; the min turns that into the end of
            // the remaining text.
            const auto end = std::min(rest.find(' '), rest.size());
            for (auto& code : codesOfEntry(rest.substr(0, end))) sections.back().second.push_back(code);
            rest.remove_prefix(end);
        }
    }
    return sections;
}

// Concatenates all sections in list order and keeps duplicates, so the count test below can see a
// code listed twice.
std::vector<std::string> allListedCodes() {
    std::vector<std::string> codes;
    for (const auto& [heading, sectionCodes] : codesByHeading())
        codes.insert(codes.end(), sectionCodes.begin(), sectionCodes.end());
    return codes;
}

TEST(CodeListCodes, EntriesSpellTheirCodes) {
    const struct {
        std::string_view entry;
        std::vector<std::string> codes;
    } cases[] = {
        {"CLAms", {"cla"}},
        {"RiCOtta_cheese", {"rco"}},
        {"BRoaD_beans", {"brd"}},
        {"TUrniP_greens", {"tup"}},
        {"PiSTachio_nuts", {"pst"}},
        {"MIlk_low_fat_1%", {"mi1"}},
        {"COttage_cheese_U", {"cou"}},
        {"EGG", {"egg"}},
        {"Chicken_CNL,CSL,CND,CSD,CFR", {"cnl", "csl", "cnd", "csd", "cfr"}},
        {"Turkey_TNL,TSL,TSD", {"tnl", "tsl", "tsd"}},
    };
    for (const auto& c : cases) EXPECT_EQ(codesOfEntry(c.entry), c.codes) << c.entry;
}

TEST(CodeListCodes, EveryListedCodeIsAFoodCode) {
    for (const auto& code : allListedCodes()) EXPECT_TRUE(findByCode(code)) << code;
}

// 91 entries but 90 distinct codes. The one repeat must be "cra", which appears exactly twice.
TEST(CodeListCodes, NinetyOneEntriesForNinetyCodes) {
    const auto codes = allListedCodes();
    EXPECT_EQ(codes.size(), 91u);
    EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), 90u);
    EXPECT_EQ(std::ranges::count(codes, "cra"), 2);
}

// Compares every food in the table against the listed set. The foods left over must be exactly
// "lam" and "mib", no more and no fewer.
TEST(CodeListCodes, OnlyButterMilkAndLambAreMissing) {
    const auto codes = allListedCodes();
    const std::set<std::string> listed(codes.begin(), codes.end());
    std::set<std::string> missing;
    for (const FoodRecord& food : allFoods())
        if (!listed.contains(std::string(food.code))) missing.insert(std::string(food.code));
    EXPECT_EQ(missing, (std::set<std::string>{"lam", "mib"}));
}

// Each heading shows exactly the listed foods of one listing group, so the
// egg stands under MEAT and egg white and wheat germ under ADDITIVES.
TEST(CodeListCodes, HeadingsFollowTheListingGroups) {
    // Maps each heading text to the listing-group letter that foodsInListGroup takes.
    const std::map<std::string, std::string_view> letterOf{
        {"FISH", "f"},
        {"DAIRY", "d"},
        {"LEGUMES", "l"},
        {"GRAINS", "g"},
        {"MEAT", "m"},
        {"VEGETABLES", "v"},
        {"STARCHY VEGETABLES", "s"},
        {"ADDITIVES", "a"},
        {"NUTS & SEEDS", "n"},
    };
    const auto sections = codesByHeading();
    std::vector<std::string> headings;
    for (const auto& [heading, codes] : sections) {
        headings.push_back(heading);
        // An ASSERT here stops the test at an unknown heading, before letterOf.at would throw.
        ASSERT_TRUE(letterOf.contains(heading)) << heading;
        std::multiset<std::string> expected;
        for (const FoodRecord& food : foodsInListGroup(letterOf.at(heading)))
            if (food.code != "mib" && food.code != "lam") expected.insert(std::string(food.code));
        // A multiset comparison, so a code shown twice under one heading must also appear twice
        // among the group's foods.
        EXPECT_EQ(std::multiset<std::string>(codes.begin(), codes.end()), expected) << heading;
    }
    // The order of the headings is checked here, because the loop above compares each section's
    // contents without regard to order.
    EXPECT_EQ(headings, (std::vector<std::string>{"FISH", "DAIRY", "LEGUMES", "GRAINS", "MEAT", "VEGETABLES",
                                                  "STARCHY VEGETABLES", "ADDITIVES", "NUTS & SEEDS"}));
}

}  // namespace
}  // namespace dt
