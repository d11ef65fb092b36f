/*
 * Turns a page code into the text of its enumerator, with a fixed fallback for other values.
 */
#include "ads/AdTypes.h"

namespace Halvorn::Ads {

std::string_view PageTypeName(PageType page) {
    switch (page) {
        case PageType::Menu: return "Menu";
        case PageType::LvlSelection: return "LvlSelection";
        case PageType::Upgrade: return "Upgrade";
        case PageType::InGame: return "InGame";
        case PageType::RequestNewAd: return "RequestNewAd";
        case PageType::ShowNewAd: return "ShowNewAd";
        case PageType::LC: return "LC";
        case PageType::LF: return "LF";
        case PageType::PreLF: return "PreLF";
    }
    // Reached when an integer cast to PageType matches no enumerator, such as 9.
    return "unknown";
}

}  // namespace Halvorn::Ads
