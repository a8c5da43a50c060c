// The built-in food composition table (a blank record and 93 foods) and the
// lookups and walks through which every food feature reads it.
#pragma once

#include <array>
#include <optional>
#include <ranges>
#include <span>
#include <string_view>

namespace dt {

// One food; all amounts are for the serving that `serving` describes.
struct FoodRecord {
    // findByCode matches this byte for byte. "cra" is here twice, and the earlier record, crab, is
    // the one returned.
    std::string_view code;  // what the user types: three lower-case letters or digits
    // At most 16 characters with no capitals. Only the blank record has "", so findByName("")
    // returns it.
    std::string_view name;  // unique; the key of the name lookups
    // The blank record has 0 in all four slots, which is outside the allowed scores; that is why
    // the build checks skip record 0.
    double amino1;          // scores of four key amino acids: 1, 2, 3, 4 or 4.5
    double amino2;
    double amino3;
    double amino4;
    // One of m, d, l, g, v, s, n or a for every food. The blank record has " ", a value no food
    // carries.
    std::string_view group;      // analysis group letter, what exclusions compare
    // Fractional amounts occur, such as 0.9 for wheat bran and 2.5 for broccoli, so this is not a
    // whole count.
    double protein;              // g
    // Above zero for every food and 1 for the blank record. A division by calories, such as a fat
    // share, never divides by zero.
    double calories;             // kcal
    // Only 0, 1, 1.5 or 2. Every meat, fish and dairy record has 0, and every legume has 2.
    double complementProtein;    // g credited when the food complements another
    double sodium;               // mg
    double cholesterol;          // mg
    // Kept as text because some entries show a part as "-", as in "0/-/.3". It is 1 to 11
    // characters for foods.
    std::string_view pms;        // poly/mono/saturated fat in g, for display only
    // Zero for every meat, fish and dairy record in the table; legumes run up to 12 for dry lima
    // beans.
    double fiber;                // g
    double fat;                  // g
    // Fish have listGroup "f" and group "m". Exclusions, which compare `group`, treat fish as
    // meat, while the listing walks show them as their own group.
    std::string_view listGroup;  // as `group`, but "f" for fish
    // 1 to 54 characters for each food; empty only on the blank record.
    std::string_view serving;

    // The defaulted comparison checks all 17 fields memberwise, comparing the text fields by
    // content. The build checks use it to confirm that a lookup of "" returns the blank record
    // itself.
    friend constexpr bool operator==(const FoodRecord&, const FoodRecord&) = default;
};

using FoodTable = std::array<FoodRecord, 94>;

// Record 0 stands for "no food entered". Its single kilocalorie keeps every
// fat share a plain division. The order of the foods is the order of every
// walk and decides which record a lookup finds first.
// One food a record, its columns aligned.
// clang-format off
inline constexpr FoodTable kFoodTable{{
    // code, name, amino1..amino4, group, protein, calories, complementProtein,
    // sodium, cholesterol, pms, fiber, fat, listGroup; then the serving
    {"",    "",                 0,   0,   0,   0,   " ", 0,   1,   0,   0,   0,   " ",           0,  0,  "",
     ""},
    {"tun", "tuna",             3,   3,   4.5, 3,   "m", 19,  171, 0,   354, 17,  "2.9/2.9/1.7", 0,  8,  "f",
     "canned in oil, drained, 5/8 cup, 3 1/2 oz"},
    {"mac", "mackerel",         3,   3,   4.5, 3,   "m", 18,  162, 0,   85,  47,  "2.4/2.1/2.2", 0,  8,  "f",
     "pacific, 3 1/2 oz (100 g)"},
    {"hal", "halibut",          3,   3,   4.5, 2,   "m", 17,  102, 0,   54,  31,  ".8/.7/.4",    0,  2,  "f",
     "3 1/2 oz (100 g)"},
    {"sal", "salmon",           3,   3,   4.5, 3,   "m", 16,  115, 0,   67,  51,  "1.4/1.0/.6",  0,  3,  "f",
     "pink, humpback, 3 1/2 oz (100 g)"},
    {"shr", "shrimp",           3,   3,   4.5, 3,   "m", 15,  90,  0,   160, 147, ".7/.2/.4",    0,  2,  "f",
     "3 1/2 oz (100 g),raw"},
    {"sar", "sardines",         3,   4,   4.5, 3,   "m", 14,  308, 0,   644, 100, "4.8/3.6/1.6", 0,  11, "f",
     "atlantic, 8 med, canned in oil"},
    {"cod", "cod",              3,   3,   4.5, 4,   "m", 14,  70,  0,   45,  65,  ".2/.1/.1",    0,  1,  "f",
     "3 1/2 oz (100 g)"},
    {"her", "herring",          3,   4,   4.5, 3,   "m", 14,  196, 0,   73,  75,  "2.4/6.7/3.3", 0,  14, "f",
     "3 1/2 oz (100 g), raw, pacific"},
    {"had", "haddock",          3,   3,   4.5, 4,   "m", 14,  70,  0,   52,  49,  ".2/.1/.1",    0,  1,  "f",
     "3 1/2 oz (100 g)"},
    {"cra", "crab",             3,   3,   4.5, 3,   "m", 14,  83,  0,   290, 77,  ".4/.2/.2",    0,  1,  "f",
     "3 1/2 oz (100 g)"},
    {"lob", "lobster",          3,   3,   4.5, 3,   "m", 14,  84,  0,   248, 83,  ".2/.2/.2",    0,  1,  "f",
     "northern, 3 1/2 oz (100 g)"},
    {"sca", "scallops",         4,   3,   4.5, 3,   "m", 12,  88,  0,   160, 33,  ".2/0/.1",     0,  1,  "f",
     "7 or 8, large"},
    {"flo", "flounder",         3,   3,   4.5, 2,   "m", 12,  91,  0,   65,  69,  ".4/.2/.2",    0,  1,  "f",
     "3 1/2 oz (100g) or sole"},
    {"cla", "clams",            4,   3,   4.5, 3,   "m", 11,  88,  0,   55,  34,  ".2/.1/.1",    0,  1,  "f",
     "4 large, 8 small, raw, soft"},
    {"oys", "oysters",          4,   3,   4.5, 3,   "m", 9,   99,  0,   112, 49,  "1.1/.4/.5",   0,  2,  "f",
     "2-4, raw, 3/1/2 oz"},
    {"cou", "cottage cheese u", 3,   4,   4.5, 3,   "d", 13,  91,  0,   15,  10,  "0/.1/.2",     0,  1,  "d",
     "uncreamed,low salt,6 tbsp,3 1/2 oz 100g)"},
    {"cot", "cottage cheese",   3,   4,   4.5, 3,   "d", 11,  110, 0,   420, 15,  ".2/1.3/2.8",  0,  4,  "d",
     "creamed,6 tbsp,3 1/2 oz 100g)"},
    {"egw", "egg white",        4.5, 3,   4.5, 4.5, "a", 9,   54,  0,   21,  0,   "0/0/0",       0,  0,  "a",
     "dried, powdered, 1/2 oz (14g)"},
    {"mis", "milk skim",        4,   4,   4.5, 3,   "d", 7,   84,  0,   122, 4,   "0/-/.3",      0,  1,  "d",
     "skim, 1 c, (244g)"},
    {"mi1", "milk low fat 1%",  4,   4,   4.5, 3,   "d", 7,   102, 0,   122, 10,  ".1/.8/1.6",   0,  3,  "d",
     "lowfat 1%, 1 c, (244g)"},
    {"mi2", "milk low fat 2%",  4,   4,   4.5, 3,   "d", 7,   121, 0,   122, 18,  ".2/1.4/2.9",  0,  5,  "d",
     "lowfat 2%, 1 c, (244g)"},
    {"mil", "milk whole",       4,   4,   4.5, 3,   "d", 7,   161, 0,   122, 34,  ".3/-/5.6",    0,  9,  "d",
     "whole, 1 c, (244g)"},
    {"mib", "butter milk",      4,   4,   4.5, 3,   "d", 7,   99,  0,   250, 9,   "0/.6/1.3",    0,  2,  "d",
     "cultured, 1 c, (244g)"},
    {"yog", "yogurt",           4,   4,   4.5, 3,   "d", 7,   215, 0,   136, 7,   "0/0/0",       0,  0,  "d",
     "from skim milk, 1 c (244 g)"},
    {"par", "parmesan cheese",  3,   4,   4.5, 3,   "d", 7,   112, 0,   454, 25,  ".2/2.1/4.7",  0,  7,  "d",
     "1 inch sq, 1 oz, (28g),hard"},
    {"swi", "swiss cheese",     3,   4,   4.5, 3,   "d", 6,   114, 0,   74,  28,  ".3/2.1/5.0",  0,  8,  "d",
     "1 inch sq,1oz (28g)"},
    {"egg", "egg",              4,   4,   4.5, 4,   "m", 6,   73,  0,   57,  204, ".7/2.0/1.6",  0,  5,  "m",
     "1 medium (48g)"},
    {"rco", "ricotta cheese",   3,   4,   4.5, 3,   "d", 5,   70,  0,   77,  20,  ".1/2.9/6.1",  0,  5,  "d",
     "1/4 c (60g), from skim"},
    {"che", "cheddar cheese",   3,   4,   4.5, 3,   "d", 5,   115, 0,   176, 30,  "0.3/2.7/6.0", 0,  9,  "d",
     "1 inch sq, 1oz (28g)"},
    {"roq", "roquefort cheese", 3,   4,   4.5, 3,   "d", 4,   104, 0,   513, 24,  ".4/2.4/5.5",  0,  9,  "d",
     "1 inch sq, 1oz, 28g"},
    {"cam", "camembert cheese", 3,   4,   4.5, 3,   "d", 4,   91,  0,   240, 20,  ".2/2.0/4.3",  0,  7,  "d",
     "1 inch sq, 1oz, 28g"},
    {"ice", "ice cream",        4,   4,   4.5, 3,   "d", 4,   240, 0,   80,  57,  ".5/3.2/6.8",  0,  11, "d",
     "about 1/5 pint (100g)"},
    {"soy", "soybeans",         4,   3,   4,   2,   "l", 17,  270, 2,   1,   0,   "8.7/3.4/2.2", 0,  15, "l",
     "or soy grits, 1/4-1/2 c dry (aprx 50g)"},
    {"mun", "mung beans",       2,   2,   4.5, 1,   "l", 7,   147, 2,   4,   0,   ".3/.1/.2",    5,  1,  "l",
     "1/4 - 1/2 c dry, (approx. 50g), 1 cup boiled"},
    {"brd", "broad beans",      2,   3,   4,   1,   "l", 6,   169, 2,   8,   0,   ".3/.1/.1",    9,  1,  "l",
     "1/4 - 1/2 c dry, (approx. 50g)"},
    {"spp", "split peas",       2,   3,   4.5, 1,   "l", 8,   231, 2,   4,   0,   ".3/.2/.1",    4,  1,  "l",
     "1/4 - 1/2 c dry, (approx. 50g)"},
    {"blb", "black beans",      3,   4.5, 4,   2,   "l", 6,   227, 2,   1,   0,   ".4/.1/.2",    7,  1,  "l",
     "1/4 - 1/2 c dry, (approx. 50g), 1 cup boiled"},
    {"cow", "cowpeas",          3,   2,   4.5, 2,   "l", 5,   165, 2,   6,   0,   ".6/.1/.3",    4,  1,  "l",
     "black-eyed, 1/4 - 1/2 c dry,(approx. 50g),1 cup boiled"},
    {"drk", "dry kidney beans", 2,   3,   4.5, 1,   "l", 5,   170, 2,   3,   0,   ".5/.1/.1",    6,  1,  "l",
     "1/4-1/2 c dry,(approx. 50g)"},
    {"chp", "chick peas",       2,   3,   4.5, 2,   "l", 5,   180, 2,   9,   0,   "1.9/1.0/.4",  5,  2,  "l",
     "garbanzos,1/4-1/2 c dry, (approx. 50g)"},
    {"tof", "tofu",             4,   3,   4,   2,   "l", 5,   75,  2,   7,   0,   "2.6/1.0/.7",  1,  5,  "l",
     "(soybean curd),wet wght 3.5 oz,2x2x2.5inch"},
    {"drl", "dry lima beans",   2,   3,   4.5, 2,   "l", 5,   165, 2,   3,   0,   ".3/.1/.2",    12, 1,  "l",
     "1/4-1/2 c dry,(approx. 50g)"},
    {"len", "lentils",          2,   3,   4.5, 1,   "l", 4,   172, 2,   3,   0,   ".3/.1/.1",    6,  1,  "l",
     "1/4 - 1/2 c dry, (approx. 50g)"},
    {"whi", "whte,navy,pea bn", 2,   3,   4.5, 1,   "l", 4,   175, 2,   1,   0,   ".4/.1/.3",    5,  1,  "l",
     "1/4 - 1/2 c dry, (approx. 50g)"},
    {"sun", "sunflower seeds",  4,   3,   2,   3,   "n", 4,   162, 1,   1,   0,   "9.7/3.0/1.4", 4,  14, "n",
     "3 tbsp, or sunflower meal,4 tbsp,unsalted)"},
    {"peb", "peanut butter",    3,   2,   2,   2,   "n", 3,   188, 1,   150, 0,   "4.6/7.5/3.1", 2,  16, "n",
     "2 tbsp"},
    {"pen", "peanuts",          3,   2,   2,   2,   "n", 3,   161, 1,   5,   0,   "4.4/6.9/1.9", 2,  14, "n",
     "2 tbsp, unsalted"},
    {"cas", "cashews",          4.5, 3,   3,   3,   "n", 3,   165, 1,   4,   0,   "2.2/7.8/2.6", 1,  13, "n",
     "12-16 nuts ,unsalted"},
    {"ses", "sesame seeds",     4,   2,   2,   2,   "n", 3,   161, 1,   11,  0,   "6.0/5.1/1.9", 1,  14, "n",
     "3 tbsp, or 4 tbsp meal, 1 oz, unsalted"},
    {"pst", "pistachio nuts",   3,   2,   3,   3,   "n", 3,   180, 1,   2,   0,   "2.1/9.3/1.7", 3,  14, "n",
     "3 tbsp, unsalted, 1 oz"},
    {"blw", "black walnuts",    3,   2,   1,   3,   "n", 3,   180, 1,   0,   0,   "11/3.6/1.0",  1,  16, "n",
     "4 tbsp, 16-20 halves, 1 oz"},
    {"bra", "brazil nuts",      4.5, 2,   2,   4.5, "n", 2,   188, 1,   1,   0,   "4.9/9.1/3.8", 1,  19, "n",
     "8 medium, 1 oz, shelled"},
    {"who", "whole wheat",      3,   2,   2,   3,   "g", 5,   201, 1,   3,   0,   ".4/.1/.2",    7,  1,  "g",
     "hard grain, red spring, 1/3 c"},
    {"rye", "rye",              2,   2,   2,   3,   "g", 4,   192, 1,   1,   0,   ".5/.2/.2",    3,  1,  "g",
     "whole grain, 1/3 c (55-60g)"},
    {"egn", "egg noodles",      3,   3,   2,   2,   "g", 4,   210, 1,   11,  53,  ".7/.7/.5",    3,  2,  "g",
     "cooked tender,1 c (160g)"},
    {"bul", "bulgar",           3,   2,   2,   3,   "g", 4,   201, 1,   2,   0,   ".2/.1/.1",    5,  1,  "g",
     "parboiled wheat, 1/3 c (50-55g)"},
    {"cra", "cracked wheat",    3,   2,   2,   3,   "g", 4,   208, 1,   2,   0,   ".2/.1/.1",    5,  1,  "g",
     "cereal, 1/3 c (35-40g),unsalted"},
    {"bar", "barley",           4,   2,   2,   3,   "g", 4,   240, 1,   5,   0,   ".5/.1/.2",    9,  1,  "g",
     "pot or scotch, 1/3 c (60-65g)"},
    {"spa", "spaghetti",        3,   3,   2,   2,   "g", 3,   190, 1,   1,   0,   ".4/.1/.1",    2,  1,  "g",
     "or macaroni,cooked tender,1 c(140-150g)"},
    {"oat", "oatmeal",          3,   2,   2,   3,   "g", 3,   109, 1,   1,   0,   ".4/.3/.2",    3,  1,  "g",
     "1/3 c (30-35g)"},
    {"rim", "rice milled",      4,   3,   2,   3,   "g", 2,   224, 1,   3,   0,   ".2/.2/.2",    0,  1,  "g",
     "polished, 1/3 c(60-65g)"},
    {"ric", "rice converted",   3,   3,   2,   4,   "g", 3,   225, 1,   6,   0,   ".2/.2/.2",    1,  1,  "g",
     "parboiled, 1/3 c (60-65g)"},
    {"rib", "rice brown",       3,   2,   2,   3,   "g", 3,   230, 1,   5,   0,   ".2/.1/.1",    1,  1,  "g",
     "1/3 c (60-65g)"},
    {"whg", "wheat germ",       2,   3,   4.5, 3,   "a", 2,   43,  1,   2,   0,   "1.0/.2/.2",   2,  1,  "a",
     "commercial,2 level tbsp (11-12g)"},
    {"whb", "wheat bran",       4,   2,   3,   4,   "g", 0.9, 22,  1,   0,   0,   ".2/.1/.1",    4,  1,  "g",
     "crude, 2 round tbsp (10g)"},
    {"lim", "lima beans",       4,   4,   4,   1,   "s", 4,   76,  1.5, 1,   0,   ".4/0/.1",     4,  1,  "s",
     "green, 4 round tbsp, 3 1/2 oz 100g"},
    {"pea", "peas",             3,   3,   4.5, 1,   "s", 3,   75,  1.5, 4,   0,   ".1/0/.1",     3,  0,  "s",
     "green, 3/4 c, shelled"},
    {"bru", "brussel sprouts",  3,   3,   4,   1,   "v", 3,   67,  1.5, 38,  0,   ".5/0/.2",     8,  1,  "v",
     "9 medium 3 1/2 oz 100g"},
    {"cor", "corn",             1,   2,   2,   3,   "s", 3,   111, 1.5, 3,   0,   ".5/0/.1",     2,  1,  "s",
     "one medium ear"},
    {"bro", "broccoli",         3,   3,   3,   2,   "v", 2.5, 28,  1,   27,  0,   ".2/0/0",      3,  0,  "v",
     "1 stalk, 5 1/2 inches"},
    {"kal", "kale",             3,   2,   2,   1,   "v", 2,   32,  1,   20,  0,   ".1/0/0",      3,  1,  "v",
     "3/4 c cooked, 3 1/2 oz 100g fresh"},
    {"col", "collards",         4,   2,   4,   2,   "v", 2,   34,  1,   45,  0,   ".2/0/0",      2,  1,  "v",
     "1/2 c when cooked, 3 1/2 oz 100g fresh"},
    {"mus", "mushrooms",        3,   1,   3,   4,   "v", 2,   28,  1,   3,   0,   ".3/0/0",      1,  1,  "v",
     "10 small, 4 large"},
    {"asp", "asparagus",        3,   2,   3,   2,   "v", 1.8, 32,  1,   8,   0,   ".1/0/.1",     1,  0,  "v",
     "5-6 spears, 3 1/2 oz 100g"},
    {"cau", "cauliflower",      4,   3,   4,   1,   "v", 1.8, 32,  1,   15,  0,   "0/0/0",       2,  0,  "v",
     "1 c flower pieces, 3 1/2 oz 100g raw"},
    {"spi", "spinach",          4,   3,   4.5, 3,   "v", 1.5, 27,  1,   78,  0,   ".2/0/.1",     3,  0,  "v",
     "1/2 c when cooked, 3 1/2 oz 100g raw"},
    {"tup", "turnip greens",    4,   2,   3,   1,   "v", 1.4, 15,  1,   1,   0,   ".1/0/0",      2,  0,  "v",
     "1/2 c cooked, 3 1/2 oz 100g raw"},
    {"mug", "mustard greens",   4.5, 2,   3,   2,   "v", 1.4, 25,  1,   18,  0,   "0/.1/0",      2,  0,  "v",
     "1/2 c cooked, 3 1/2 oz 100g raw"},
    {"pot", "potato",           4,   2,   3,   1,   "s", 1.2, 72,  1,   5,   0,   "0/0/0",       2,  0,  "s",
     "white, 1/2 medium baking potato"},
    {"okr", "okra",             3,   3,   3,   2,   "v", 1.2, 32,  1,   2,   0,   ".1/0/.1",     2,  0,  "v",
     "8-9 pods, 3 inch long, 3 1/2 oz 100g"},
    {"bre", "brewers yeast",    3,   4,   4.5, 2,   "a", 2,   24,  0,   10,  0,   "0/0/0",       0,  0,  "a",
     "1 level tbsp (9-10g)"},
    {"tnl", "turkey no skin l", 3,   3,   4.5, 3,   "m", 21,  157, 0,   63,  69,  ".9/.6/1.0",   0,  3,  "m",
     "light meat,3 slices,(3.5 oz),w/o skin"},
    {"tsl", "turkey w. skin l", 3,   3,   4.5, 3,   "m", 22,  197, 0,   63,  77,  "2.0/2.8/2.3", 0,  8,  "m",
     "light meat,3 slices,(3.5 oz),w skin"},
    {"tsd", "turkey w. skin d", 3,   3,   4.5, 3,   "m", 23,  221, 0,   76,  89,  "3.1/3.7/3.5", 0,  12, "m",
     "dark meat,3 slices,(3.5 oz),w skin"},
    {"por", "pork",             4,   4,   4.5, 3,   "m", 19,  319, 0,   68,  90,  "2.8/11/8.8",  0,  24, "m",
     "loin chop,lean and fat - 3 1/2oz roasted"},
    {"ste", "steak",            3,   3,   4.5, 3,   "m", 19,  238, 0,   63,  83,  ".4/4.2/4.2",  0,  11, "m",
     "porterhouse,lean,1/2 lb raw,1/4 lb fat broiled"},
    {"ham", "hamburger",        3,   3,   4.5, 3,   "m", 17,  272, 0,   75,  85,  "0.7/8.1/7.3", 0,  19, "m",
     "broiled medium, 1/4 lb raw,lean"},
    {"cnl", "chicken no skn l", 3,   4,   4.5, 3,   "m", 20,  173, 0,   78,  85,  "1.0/1.5/1.3", 0,  5,  "m",
     "fryer, light meat- 3 1/2 oz roasted, no skin"},
    {"csl", "chicken w. skn l", 3,   4,   4.5, 3,   "m", 20,  222, 0,   75,  84,  "2.3/4.3/3.1", 0,  11, "m",
     "fryer, light meat- 3 1/2 oz roasted, w/o skin"},
    {"cnd", "chicken no skn d", 3,   4,   4.5, 3,   "m", 18,  205, 0,   93,  93,  "2.3/3.6/2.7", 0,  10, "m",
     "fryer, dark meat- 3 1/2 oz roasted, no skin"},
    {"csd", "chicken w. skn d", 3,   4,   4.5, 3,   "m", 17,  253, 0,   87,  91,  "3.5/6.2/4.4", 0,  16, "m",
     "fryer, dark meat- 3 1/2 oz roasted, w/o skin"},
    {"cfr", "chicken w. skn f", 3,   4,   4.5, 3,   "m", 14,  290, 0,   292, 87,  "4.1/7.1/4.6", 0,  17, "m",
     "batter fried, dark & light meat-3 1/2oz,w skin"},
    {"lam", "lamb",             3,   3,   4.5, 3,   "m", 14,  361, 0,   68,  73,  "2.4/12/12",   0,  30, "m",
     "rib chop, lean and fat, 3 1/2 oz (100g)"},
}};
// clang-format on

namespace detail {

// Works for any text field through the pointer to member. It returns a copy of the first match, so
// the caller holds a value rather than a reference into the table. An empty span gives nullopt.
constexpr std::optional<FoodRecord> firstWith(std::span<const FoodRecord> records, std::string_view FoodRecord::*key,
                                              std::string_view value) {
    for (const FoodRecord& record : records) {
        // Stops at the first equal record. For "cra", crab at index 10 is returned before cracked
        // wheat at index 57 is reached.
        if (record.*key == value) return record;
    }
    // Reached only when no record matches: an unknown text, different case or stray blanks, since
    // nothing is folded or trimmed.
    return std::nullopt;
}

}  // namespace detail

// The 93 foods in table order, without the blank record.
constexpr std::span<const FoodRecord> allFoods() { return std::span<const FoodRecord>(kFoodTable).subspan(1); }

// Lookups compare bytes exactly (no case folding, no trimming) and return the
// first match in table order. Codes and names of the blank record are "", so
// the empty text finds it wherever record 0 is searched.

// Searches records 0..93: "" gives the blank record, "cra" always crab.
constexpr std::optional<FoodRecord> findByCode(std::string_view code) {
    // Record 0 is searched too, so an empty code gives the blank record instead of nullopt. A
    // caller treats that record as "no food entered" rather than as a missing food.
    return detail::firstWith(kFoodTable, &FoodRecord::code, code);
}

// Searches records 0..93, the blank one too: "" gives the blank record.
// The entry's first food is looked up so (see firstFoodOf).
constexpr std::optional<FoodRecord> findByName(std::string_view name) {
    // Same span as findByCode, so an empty name gives the blank record, whose zero amounts and
    // single kilocalorie leave any sum unchanged except for that one kilocalorie.
    return detail::firstWith(kFoodTable, &FoodRecord::name, name);
}

// Searches the 93 foods only: "" finds nothing.
constexpr std::optional<FoodRecord> findFoodByName(std::string_view name) {
    // The search starts at record 1, so "" cannot match. It returns nullopt both for the empty
    // text and for any name not in the table.
    return detail::firstWith(allFoods(), &FoodRecord::name, name);
}

// Filter of a listing-group walk. It keeps the typed letter by value, so a
// walk outlives the string it was made from. Every food's listing group is a
// single character, so an empty or longer text matches nothing.
class ListGroupIs {
public:
    // For example, "f" gives letter_ 'f' and single_ true. Both "" and "fi" give single_ false, so
    // the filter rejects every record.
    constexpr explicit ListGroupIs(std::string_view typed)
        : letter_(typed.size() == 1 ? typed.front() : '\0'), single_(typed.size() == 1) {}

    constexpr bool operator()(const FoodRecord& record) const {
        // The size test keeps front() off an empty listGroup, and single_ makes sure the '\0'
        // stored for bad input never counts as a match.
        return single_ && record.listGroup.size() == 1 && record.listGroup.front() == letter_;
    }

private:
    // The one character to match, copied from the typed text, so the filter keeps no view into the
    // caller's string.
    char letter_;
    // False when the typed text was not exactly one character. operator() then returns false for
    // every record.
    bool single_;
};

using ListGroupFoods = std::ranges::filter_view<std::span<const FoodRecord>, ListGroupIs>;

// The foods whose `listGroup` equals `letter`, in table order, found as the
// walk goes. Like every filtering view it is iterated as a non-const object.
constexpr ListGroupFoods foodsInListGroup(std::string_view letter) {
    // The filter is applied lazily while walking in table order. "f" yields the 15 fish, tuna
    // through oysters, and "m" yields the 13 records of egg and the meats.
    return ListGroupFoods(allFoods(), ListGroupIs(letter));
}

}  // namespace dt
