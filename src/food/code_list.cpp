// The code list block: every food code, grouped under display headings, as
// it stands beneath the food entry prompts.
#include "food/code_list.h"

#include <algorithm>
#include <array>
#include <ranges>

namespace dt {
namespace {

// Capital letters and digits of an entry spell its code; the poultry entries
// list their codes after the underscore. Trailing blanks are part of the text.
constexpr std::array<std::string_view, 16> kLines{
    " FISH:  CLAms   COD   CRAb  FLOunder  HADdock   HALibut   HERring ",
    "    LOBster MACkerel  OYSters SALmon  SARdines SCAllops SHRimp  TUNa",
    " DAIRY: CAMembert_cheese   CHEddar_cheese   COTtage_cheese   COttage_cheese_U",
    "    ICE_cream   MILk   MIlk_Skim   MIlk_low_fat_1%  MIlk_low_fat_2%",
    "    PARmesan_cheese RiCOtta_cheese ROQuefort_cheese SWIss_cheese YOGurt",
    " LEGUMES: BLack_Beans  BRoaD_beans  CHick_Peas  COWpeas  DRy_Kidney_beans ",
    "    DRy_Lima_beans  SPlit_Peas  LENtils  MUNg_beans  SOYbeans TOFu WHIte_beans",
    " GRAINS: BARley   BULgar   CRAcked_wheat   EGg_Noodles  OATmeal  RIce_Milled",
    "    RIce_Brown  RICe_converted   RYE   SPAghetti   WHeat_Bran  WHOle_wheat",
    " MEAT: Chicken_CNL,CSL,CND,CSD,CFR EGG HAMburger PORk STEak Turkey_TNL,TSL,TSD",
    " VEGETABLES: ASParagus   BROccoli   BRUssel_sprouts   CAUliflower   COLlards",
    "    KALe   MUShrooms   MUstard_Greens   OKRa   SPInach   TUrniP_greens",
    " STARCHY VEGETABLES:  CORn   LIMa_beans   PEAs   POTato",
    " ADDITIVES:  BREwers_yeast   EGg_White   WHeat_Germ",
    " NUTS & SEEDS: BLack_Walnuts   BRAzil_nuts   CAShews   PEaNuts  PEanut_Butter",
    "    PiSTachio_nuts   SESame_seeds   SUNflower_seeds",
};

constexpr bool fitsRow(std::string_view line) { return line.size() <= kCodeListWidth; }

static_assert(std::ranges::all_of(kLines, fitsRow));
static_assert(fitsRow(kCodeListHeading) && fitsRow(kCodeListRule));
static_assert(kCodeListRule.size() == 77 && kCodeListRule.front() == ' ' &&
              kCodeListRule.find_first_not_of('-', 1) == std::string_view::npos);
static_assert(kCodeListFirstRow + static_cast<int>(kLines.size()) - 1 == 23);

}  // namespace

std::span<const std::string_view> codeListLines() { return kLines; }

}  // namespace dt
