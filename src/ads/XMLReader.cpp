/*
 * Fetches two XML documents, checks their values and writes them into AdManager, then downloads
 * the pictures they name. Start launches one Fetch for each document; they run independently, so
 * either may finish first or fail alone. Parsing is synchronous once a body has arrived, while
 * transfers are sequences that suspend, and each of them tests its Ref to the scheduler again
 * after waiting. The common document is read strictly in table order and stops at the first fault.
 * The menu-ad document sets links, calls the web view hook and may finally open the menu.
 */
#include "ads/XMLReader.h"

#include "ads/AdManager.h"
#include "engine/device.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/serialize.h"
#include "engine/texture.h"
#include "engine/trace.h"
#include "engine/world.h"
#include "menu/PrefKeys.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <optional>

namespace Halvorn::Ads {

using engine::Log;
using engine::XmlElement;

namespace {

// Bounds the numbered attributes that are looked up: mgImgLink1 to mgImgLink10 are read, and
// mgImgLink11 would be ignored.
constexpr int kMaxMoreGames = 10;

// Numbers as the documents' authors write them: blanks around, a sign in front.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // std::from_chars takes a minus sign but no plus, so one plus is dropped: "+5" becomes "5".
    // "+-5" keeps its plus and so fails to parse, as does a lone "+".
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}

std::optional<int> ParseInt(std::string_view text) {
    text = Trimmed(text);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12a" stops at the "a" and is refused, and "3000000000" is
    // refused as out of range for a 32-bit int.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<float> ParseSeconds(std::string_view text) {
    text = Trimmed(text);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan" as doubles, so these are ruled out by hand. The size
    // limit applies to both signs: "1000000" passes and "1000001" does not. Checking happens on
    // the double, before it is narrowed to float.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value) ||
        std::abs(value) > 1e6)
        return std::nullopt;
    return static_cast<float>(value);
}

// "3_7_12": every entry a 32-bit integer; an empty text is one empty entry.
std::optional<std::vector<int>> ParseList(const std::string& text) {
    // For "3_7_12" the cuts fall at 1 and 3, giving "3", "7" and then "12" as the rest. One bad
    // entry refuses the whole list, so "3__7" and "3_" both give nullopt, and a caller never sees
    // half a list.
    std::vector<int> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t cut = text.find('_', start);
        // At the last entry cut is npos, which substr takes as "up to the end".
        auto entry = ParseInt(std::string_view(text).substr(start, cut == std::string::npos ? cut : cut - start));
        if (!entry) return std::nullopt;
        out.push_back(*entry);
        if (cut == std::string::npos) return out;
        start = cut + 1;
    }
}

// A picture from a finished transfer; a grey square when the transfer
// brought none, so a more-games slot is never empty.
std::shared_ptr<engine::Texture> TextureOf(const engine::HttpRequest& request, bool placeholder) {
    std::string error;
    if (auto picture = request.Picture(&error)) return std::make_shared<engine::Texture>(std::move(*picture));
    // Without a placeholder the caller gets null and must handle it, as DownloadMenuAd does.
    if (!placeholder) return nullptr;
    Log::Warning("---- more-games picture {} not usable ({}): a grey square stands in", request.url(), error);
    engine::Image grey{1, 1, {128, 128, 128, 255}};
    return std::make_shared<engine::Texture>(std::move(grey));
}

// A link the device would refuse to open is not kept: the pages open these
// links, and only http, https and store links may leave the game.
std::string OpenableLink(std::string link, const char* what) {
    // An empty link passes without a warning because it just means that none was given. A refused
    // link also comes back empty, so callers need to test only for that.
    if (link.empty() || engine::Device::IsOpenableUrl(link)) return link;
    Log::Warning("---- configuration: {} '{}' refused (not an http, https or store link)", what, link);
    return {};
}

// Pictures are fetched over http or https only.
std::string PictureLink(std::string link, const char* what) {
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    if (link.empty() || link.rfind("http://", 0) == 0 || link.rfind("https://", 0) == 0) return link;
    Log::Warning("---- configuration: {} '{}' refused (pictures come over http or https)", what, link);
    return {};
}

// One attribute of the common document and the action that stores it. A false result from apply
// ends the reading, so an action must not have changed anything when it returns false.
struct Row {
    const char* element;
    const char* attribute;
    // Parses and writes the value; false when it does not parse.
    std::function<bool(const std::string&)> apply;
};

}  // namespace

void XMLReader::Start() {
    StartSequence(Fetch(Document::Common));
    StartSequence(Fetch(Document::MenuAd));
}

engine::Sequence XMLReader::Fetch(Document which) {
    // A scheduler on the same object goes first; the global instance is only the fallback.
    AdManager* manager = GetComponent<AdManager>();
    if (!manager) manager = AdManager::instance;
    if (!manager) {
        Log::Error("---- configuration reader without a scheduler: nothing fetched");
        co_return;
    }
    // The transfer may outlast the scheduler. After the wait only this Ref is used, not the raw
    // pointer above.
    engine::Ref<AdManager> target(manager);
    if (!manager->isWifi_OR_Data_Availble()) {
        Log::Info("No Internet Connection to get XML data");
        co_return;
    }
    const bool common = which == Document::Common;
    Log::Error(common ? "------------------------XML Reader Start" : "------------------------MenuAdXML Reader Start");
    const std::string url = common ? manager->AllCommonUrl : manager->MenuAdUrl;
    auto request = world().Get<engine::HttpService>().client.Get(url);
    co_await engine::WaitFor(request);
    if (!target) co_return;
    // A failed transfer returns before anything is parsed, so the scheduler's values stay
    // untouched.
    if (!request->ok()) {
        Log::Error("---------- error DoSomething");
        engine::Trace::Note(world(), "configuration", std::string(common ? "common" : "menu-ad") + " not fetched");
        Log::Info("---- {} document {}: {}", common ? "common" : "menu-ad", url.empty() ? "(no URL)" : url,
                  request->error());
        co_return;
    }
    if (common)
        ApplyCommonDocument(request->body(), *target);
    else
        ApplyMenuAdDocument(request->body(), *target);
    engine::Trace::Note(world(), "configuration", std::string(common ? "common" : "menu-ad") + " read");
}

namespace {

// Parses a fetched document with the reader's log lines; the element is valid
// while the returned document lives, and empty when it did not parse.
std::unique_ptr<engine::XmlDocument> ParseDocument(const std::string& text, XmlElement& root) {
    Log::Error("implement code");
    std::string error;
    auto doc = engine::XmlDocument::Parse(text, &error);
    if (!doc) Log::Info("----------------Error loading :\n{}", error);
    Log::Error("------------------------ loaded");
    root = doc ? doc->Root() : XmlElement{};
    return doc;
}

}  // namespace

void XMLReader::ApplyCommonDocument(const std::string& text, AdManager& manager) {
    XmlElement root;
    // doc looks unused after the check, but root points into it, so it must stay in scope until
    // ReadCommon has returned.
    const auto doc = ParseDocument(text, root);
    if (!root || root.Name() != "GameData") {
        Log::Info("---- common document has no GameData root: every value keeps its built-in value");
        return;
    }
    ReadCommon(root, manager);
}

// Works through a table of attributes in order and stops at the first missing or unreadable one.
// Rows before it keep their new values, and it and the later ones keep their old. If
// Coins.ShareCoins is "x", for example, both level lists and RateCoins are already updated, while
// ShareCoins, the ad types and all that follows, more games included, stay as they were.
void XMLReader::ReadCommon(const XmlElement& gameData, AdManager& m) {
    Log::Error("---------- ReadingXmlData ------------");
    // This helper and the next three return an action bound by reference to a field of the
    // scheduler. The parsing ones write only after success, which keeps the rule that a false
    // result changes nothing.
    auto list = [](std::vector<int>& field) {
        return [&field](const std::string& v) {
            auto parsed = ParseList(v);
            if (parsed) field = std::move(*parsed);
            return parsed.has_value();
        };
    };
    auto integer = [](int& field) {
        return [&field](const std::string& v) {
            auto parsed = ParseInt(v);
            if (parsed) field = *parsed;
            return parsed.has_value();
        };
    };
    auto seconds = [](float& field) {
        return [&field](const std::string& v) {
            auto parsed = ParseSeconds(v);
            if (parsed) field = *parsed;
            return parsed.has_value();
        };
    };
    auto text = [](std::string& field) {
        return [&field](const std::string& v) {
            field = v;
            return true;
        };
    };
    // Captured by reference in the AdIn row, so it must be declared before the table and live as
    // long as it.
    bool pagesOverflow = false;
    const Row rows[] = {
        {"PopUpLvls", "RateInLvls", list(m.RatingPopInLevels)},
        {"PopUpLvls", "ShareInLvls", list(m.SharingPopInLevels)},
        {"Coins", "RateCoins", integer(m.RateCoins)},
        {"Coins", "ShareCoins", integer(m.ShareCoins)},
        {"AdType", "RotationType", list(m.RotationAdsList)},
        {"AdType", "RotationRewardType",
         [&m](const std::string& v) {
             auto parsed = ParseList(v);
             if (!parsed) return false;
             m.RotationVideoAdsList = std::move(*parsed);
             // Called after the new list is in place, so that the starting index is chosen with
             // that list.
             m.SetInitialAdIndex();
             return true;
         }},
        {"Desc", "RateDesc", text(m.RateDesc)},
        {"Desc", "ShareDesc", text(m.ShareDesc)},
        {"Addelay", "lcaddelay", seconds(m.LcAdDelay)},
        {"Addelay", "lfaddelay", seconds(m.LfAdDelay)},
        {"Addelay", "prelfdelay", seconds(m.PreLfAdDelay)},
        {"Addelay", "upldelay", seconds(m.LsAdDelay)},
        {"Addelay", "Addelay",
         [&m](const std::string& v) {
             auto parsed = ParseInt(v);
             if (!parsed) return false;
             m.AdDelay = *parsed;
             // Puts the last advertisement one full delay before time zero: with a delay of 30
             // this is -30, so at time 0 the whole 30 have already passed.
             m.LastAdShownTime = -static_cast<double>(m.AdDelay);
             return true;
         }},
        {"shareLink", "urlFB",
         [&m](const std::string& v) {
             // A refused link is stored as empty but still counts as read, so it does not stop the
             // rows that follow.
             m.ShareUrl = OpenableLink(v, "urlFB");
             return true;
         }},
        {"AdIn", "pages",
         [&m, &pagesOverflow](const std::string& v) {
             auto parsed = ParseList(v);
             if (!parsed) return false;
             // A short list changes only the first slots: "1_0" sets slots 0 and 1 and leaves the
             // others. A long one fills every slot, and its surplus is only noted in
             // pagesOverflow.
             for (std::size_t i = 0; i < parsed->size() && i < m.AdInPages.size(); ++i) m.AdInPages[i] = (*parsed)[i];
             pagesOverflow = parsed->size() > m.AdInPages.size();
             return true;
         }},
    };
    const std::size_t count = std::size(rows);
    for (std::size_t i = 0; i < count; ++i) {
        const Row& row = rows[i];
        XmlElement element = gameData.Child(row.element);
        // The tests run from element to attribute to value, so apply is reached only when there is
        // something to parse.
        const char* fault = nullptr;
        if (!element)
            fault = "element missing";
        else if (!element.HasAttribute(row.attribute))
            fault = "attribute missing";
        else if (!row.apply(element.Attribute(row.attribute)))
            fault = "value does not parse";
        if (fault) {
            std::string kept;
            // Collects the faulty row and all rows after it for the log, since none of these will
            // be written.
            for (std::size_t k = i; k < count; ++k) kept += fmt::format(" {}.{}", rows[k].element, rows[k].attribute);
            Log::Warning("---- common document: {}.{} {} ('{}'); kept as they were:{}, moregames", row.element,
                         row.attribute, fault, element.Attribute(row.attribute), kept);
            return;
        }
    }
    // By now every row has been applied, the page slots included; too many pages skips only the
    // more-games part.
    if (pagesOverflow) {
        Log::Warning("---- common document: AdIn.pages has more than six entries; reading ends after the sixth");
        return;
    }
    XmlElement moregames = gameData.Child("moregames");
    if (!moregames) return;
    ReadMoreGames(moregames, m);
}

void XMLReader::ReadMoreGames(const XmlElement& moregames, AdManager& m) {
    // Both lists are rebuilt from nothing, so links from an earlier document do not mix with the
    // new ones.
    m.MgImgLinkList.clear();
    for (int n = 1; n <= kMaxMoreGames; ++n) {
        const std::string name = "mgImgLink" + std::to_string(n);
        // A missing number leaves no gap: mgImgLink1 and mgImgLink3 alone give a list of two. A
        // link that is present but refused is added as an empty string and keeps its place.
        if (moregames.HasAttribute(name)) m.MgImgLinkList.push_back(PictureLink(moregames.Attribute(name), "mgImgLink"));
    }
    m.MgLinkToList.clear();
    const int images = static_cast<int>(m.MgImgLinkList.size());
    // Link numbers are tried only up to the number of pictures: three pictures mean mgLinkto1 to
    // mgLinkto3.
    for (int n = 1; n <= images; ++n) {
        const std::string name = "mgLinkto" + std::to_string(n);
        if (moregames.HasAttribute(name)) m.MgLinkToList.push_back(OpenableLink(moregames.Attribute(name), "mgLinkto"));
    }
    // Gives each picture link an empty slot at the same index. DownloadMoreGames relies on the two
    // lists being equally long, as it uses one index for both.
    m.MgImgList.assign(m.MgImgLinkList.size(), nullptr);
    if (m.MgImgLinkList.empty()) {
        Log::Error("---- moregames has no image link: the more-games strip stays empty");
        return;
    }
    StartSequence(DownloadMoreGames(engine::Ref<AdManager>(&m)));
}

engine::Sequence XMLReader::DownloadMoreGames(engine::Ref<AdManager> manager) {
    // One slot after another, never in parallel; the list holds at most ten.
    for (std::size_t i = 0; manager && i < manager->MgImgLinkList.size();) {
        const std::string url = manager->MgImgLinkList[i];
        std::shared_ptr<engine::Texture> same;
        // Looks for a slot with the same address whose picture is already in, and shares that
        // texture instead of fetching again. If slots 0 and 2 have the same link, slot 2 takes the
        // picture of slot 0.
        for (std::size_t j = 0; j < manager->MgImgList.size() && !same; ++j)
            if (j != i && manager->MgImgLinkList[j] == url && manager->MgImgList[j]) same = manager->MgImgList[j];
        // Counts from one and is set before the wait, so nextMGIndex() already gives 1 while slot
        // 0 is loading.
        NextMGIndex = static_cast<int>(i) + 1;
        if (same) {
            manager->MgImgList[i] = same;
        } else {
            auto request = world().Get<engine::HttpService>().client.Get(url);
            co_await engine::WaitFor(request);
            // The scheduler may have gone during the transfer, and its lists with it.
            if (!manager) co_return;
            manager->MgImgList[i] = TextureOf(*request, true);
        }
        const bool more = NextMGIndex < static_cast<int>(manager->MgLinkToList.size());
        // The strip is asked for when the last slot has been filled: with four slots, once
        // NextMGIndex reaches 4. The flag keeps a second reading of the document from asking
        // again.
        if (!moreGamesBuilt_ && NextMGIndex >= static_cast<int>(manager->MgImgList.size())) {
            moreGamesBuilt_ = true;
            const int slots = static_cast<int>(manager->MgImgList.size());
            if (manager->hooks.createMGList)
                manager->hooks.createMGList(slots);
            else
                Log::Info("---- more-games strip: {} pictures in, no strip serves them yet", slots);
        }
        if (!more) break;
        i = static_cast<std::size_t>(NextMGIndex);
    }
}

void XMLReader::ApplyMenuAdDocument(const std::string& text, AdManager& manager) {
    XmlElement root;
    // Held for the same reason as in the common document: root is valid only while doc lives.
    const auto doc = ParseDocument(text, root);
    if (!root || root.Name() != "games") {
        Log::Info("---- menu-ad document has no games root: no menu advertisement");
        return;
    }
    ReadMenuAd(root, manager);
}

void XMLReader::ReadMenuAd(const XmlElement& games, AdManager& m) {
    // The document may have an element named after this application's package identifier; the
    // "common" element serves applications without one. The two are not merged, so an own entry
    // hides "common" entirely.
    XmlElement app = games.Child(world().Get<engine::Device>().packageIdentifier());
    if (app) {
        Log::Info("---------- found");
    } else {
        Log::Info("not found");
        app = games.Child("common");
    }
    if (!app) {
        Log::Warning("---- menu-ad document has neither this application's entry nor common: nothing changes");
        return;
    }
    m.MenuAdImgLink = PictureLink(app.Attribute("mimg"), "mimg");
    m.MenuAdLinkTo = OpenableLink(app.Attribute("linkto"), "linkto");
    m.MgLink = OpenableLink(app.Attribute("MgLink"), "MgLink");
    m.ExitLink = OpenableLink(app.Attribute("exitLink"), "exitLink");
    // Must come after MgLink and ExitLink are set, because the hook's handler reads both from the
    // scheduler to preload the web views.
    if (m.hooks.loadDummyUrls)
        m.hooks.loadDummyUrls();
    else
        Log::Info("---- web views: no bridge serves them yet, nothing preloaded");
    // An empty link means none was given or it was refused. No download starts then, and this path
    // does not open the menu.
    if (!m.MenuAdImgLink.empty()) StartSequence(DownloadMenuAd(engine::Ref<AdManager>(&m)));
}

engine::Sequence XMLReader::DownloadMenuAd(engine::Ref<AdManager> manager) {
    auto request = world().Get<engine::HttpService>().client.Get(manager->MenuAdImgLink);
    co_await engine::WaitFor(request);
    if (!manager) co_return;
    if (!request->ok()) {
        Log::Info("menuAd not loaded={}", request->error());
        co_return;
    }
    Log::Info("---------- OpenMenuScene from XML Reader is Menuloaded={}", manager->IsMenuLoaded ? "True" : "False");
    // No grey square here: a download that is not a picture gives null, and the earlier menu
    // picture stays.
    auto texture = TextureOf(*request, false);
    if (!texture) {
        Log::Info("menuAd not loaded=the download is not a picture");
        co_return;
    }
    // The picture is stored and handed to the hook before OpenMenuScene, so it is already there
    // when the menu opens.
    manager->menuAdImg = texture;
    if (manager->hooks.setMenuAdTexture) manager->hooks.setMenuAdTexture(texture);
    const bool giftShowing = manager->hooks.isWelcomeGiftShowing && manager->hooks.isWelcomeGiftShowing();
    // Opens the menu only if the gift panel is not up and the preferences say the gift was
    // received. Otherwise closing the gift panel moves the game on, through LoadFirstScene.
    if (!giftShowing &&
        engine::Preferences::GetString(Track::PrefKeys::IsGotWelcomeGift) == Track::PrefKeys::True)
        manager->OpenMenuScene(0, true);
}

namespace {
const auto registration = engine::RegisterComponent<XMLReader>("XMLReader");
}

}  // namespace Halvorn::Ads
