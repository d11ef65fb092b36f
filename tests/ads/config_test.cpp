// The remote configuration: the common document's table, the menu-ad
// document, what stays built in when a document is missing or wrong, and both
// documents served on loopback with their pictures.

#include "AdsFixture.h"

#include "ads/XMLReader.h"
#include "engine/device.h"
#include "engine/image.h"
#include "engine/serialize.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace AdsTest {
namespace {

// A complete document with a value for every setting the first test checks. Other tests edit a
// copy by finding a piece of it and replacing exactly that many characters, so a changed value
// here may need a changed length there. Both the page list and the closing tag are 11 characters
// long.
constexpr const char* kFullCommon = R"(<?xml version="1.0"?>
<GameData>
  <AdIn pages="1_2_3_0_5_6"/>
  <PopUpLvls RateInLvls="3_7_12" ShareInLvls="5"/>
  <Coins RateCoins="150" ShareCoins="75"/>
  <AdType RotationType="2_0_3" RotationRewardType="3_1"/>
  <Desc RateDesc="Rate us" ShareDesc="Share us"/>
  <Addelay lcaddelay="2.5" lfaddelay="3" prelfdelay="0.5" upldelay="1.25" Addelay="45"/>
  <shareLink urlFB="https://share.example.test/tram"/>
</GameData>)";

// Starts the framework with a reader on the manager's object but without documents of its own, so
// that each test hands the reader its text directly.
class ConfigTest : public AdsFixture {
protected:
    XMLReader* reader = nullptr;
    void SetUp() override {
        MakeFramework(false, false);
        reader = manager->gameObject()->AddComponent<XMLReader>();
        // Cleared before the first frame, because the reader starts its fetches from these
        // addresses when it starts.
        manager->AllCommonUrl.clear();
        manager->MenuAdUrl.clear();
        Frame();
    }
};

}  // namespace

// Checks each attribute against the field it ends up in. Lists are split at underscores and keep
// their zeros: "2_0_3" becomes 2, 0, 3.
TEST_F(ConfigTest, EveryElementOfTheCommonDocumentReachesTheScheduler) {
    // An arbitrary value that the reading must overwrite.
    manager->LastAdShownTime = 500;
    reader->ApplyCommonDocument(kFullCommon, *manager);
    EXPECT_EQ(manager->RatingPopInLevels, (std::vector<int>{3, 7, 12}));
    EXPECT_EQ(manager->SharingPopInLevels, (std::vector<int>{5}));
    EXPECT_EQ(manager->RateCoins, 150);
    EXPECT_EQ(manager->ShareCoins, 75);
    EXPECT_EQ(manager->RotationAdsList, (std::vector<int>{2, 0, 3}));
    EXPECT_EQ(manager->RotationVideoAdsList, (std::vector<int>{3, 1}));
    EXPECT_EQ(manager->adIndexAtRAdsList(), 0) << "rotation reset";
    EXPECT_EQ(manager->RateDesc, "Rate us");
    EXPECT_EQ(manager->ShareDesc, "Share us");
    EXPECT_FLOAT_EQ(manager->LcAdDelay, 2.5f);
    EXPECT_FLOAT_EQ(manager->LfAdDelay, 3);
    EXPECT_FLOAT_EQ(manager->PreLfAdDelay, 0.5f);
    // This one comes from the attribute upldelay, whose name does not match the field.
    EXPECT_FLOAT_EQ(manager->LsAdDelay, 1.25f);
    EXPECT_EQ(manager->AdDelay, 45);
    // Minus the new delay: at time 0 a full 45 already lies between the last advertisement and
    // now.
    EXPECT_EQ(manager->LastAdShownTime, -45);
    EXPECT_EQ(manager->ShareUrl, "https://share.example.test/tram");
    EXPECT_EQ(manager->AdInPages, (std::array<int, 6>{1, 2, 3, 0, 5, 6}));
    for (const char* line : {"implement code", "------------------------ loaded", "---------- ReadingXmlData ------------"})
        EXPECT_TRUE(Logged(line)) << line;
}

// The reader stores values as it goes and stops at the first fault, so what came before stays
// changed and what comes after keeps its built-in value. Each row breaks the document at another
// place and checks five settings to see how far the reading got.
TEST_F(ConfigTest, AFaultEndsTheReadingThereAndKeepsTheRest) {
    struct Case {
        const char* what;
        std::string document;
        std::vector<int> rate;
        int rateCoins;
        std::vector<int> rotation;
        int adDelay;
        std::array<int, 6> pages;
    };
    // These three are the values expected wherever the reading did not get that far.
    const std::vector<int> builtInRotation{1, 2, 3};
    const std::array<int, 6> builtInPages{1, 0, 0, 4, 0, 6};
    // Set on each row's manager; it differs from the 5, 7 and 150 in the documents, so an
    // untouched value can be told from a read one.
    const int sceneCoins = 200;
    // A bad entry drops its whole list: "3_x" leaves no levels, not {3}. With RateCoins too large
    // the levels {4} are already stored while the coins stay 200. The "nan" delay keeps the
    // rotation {1, 1} but leaves AdDelay at 90, although its own attribute is a valid 10. Blanks
    // and a plus sign are accepted, so " 4_+5 " gives {4, 5}. Two pages replace the first two of
    // the built-in six, and a seventh is ignored.
    const Case cases[] = {
        {"not XML", "<GameData><Coins", {}, sceneCoins, builtInRotation, 90, builtInPages},
        {"another root", "<Config><Coins RateCoins='5'/></Config>", {}, sceneCoins, builtInRotation, 90, builtInPages},
        {"a list entry is not a number",
         "<GameData><PopUpLvls RateInLvls='3_x' ShareInLvls='1'/><Coins RateCoins='5' ShareCoins='5'/></GameData>",
         {}, sceneCoins, builtInRotation, 90, builtInPages},
        {"an empty list attribute", "<GameData><PopUpLvls RateInLvls='' ShareInLvls='1'/></GameData>", {}, sceneCoins,
         builtInRotation, 90, builtInPages},
        {"out of the 32-bit range",
         "<GameData><PopUpLvls RateInLvls='4' ShareInLvls='1'/><Coins RateCoins='99999999999' ShareCoins='5'/></GameData>",
         {4}, sceneCoins, builtInRotation, 90, builtInPages},
        {"missing element after the coins",
         "<GameData><PopUpLvls RateInLvls='4' ShareInLvls='1'/><Coins RateCoins='5' ShareCoins='6'/></GameData>", {4}, 5,
         builtInRotation, 90, builtInPages},
        {"delay not a number",
         "<GameData><PopUpLvls RateInLvls='4' ShareInLvls='1'/><Coins RateCoins='5' ShareCoins='6'/>"
         "<AdType RotationType='1_1' RotationRewardType='2'/><Desc RateDesc='r' ShareDesc='s'/>"
         "<Addelay lcaddelay='nan' lfaddelay='1' prelfdelay='1' upldelay='1' Addelay='10'/></GameData>",
         {4}, 5, {1, 1}, 90, builtInPages},
        {"blanks and signs around numbers",
         "<GameData><PopUpLvls RateInLvls=' 4_+5 ' ShareInLvls='1'/><Coins RateCoins=' 7' ShareCoins='+-3'/></GameData>",
         {4, 5}, 7, builtInRotation, 90, builtInPages},
        {"pages shorter than six", std::string(kFullCommon).replace(std::string(kFullCommon).find("1_2_3_0_5_6"), 11, "1_2"),
         {3, 7, 12}, 150, {2, 0, 3}, 45, {1, 2, 0, 4, 0, 6}},
        {"pages longer than six",
         std::string(kFullCommon).replace(std::string(kFullCommon).find("1_2_3_0_5_6"), 11, "1_2_3_4_5_6_7"),
         {3, 7, 12}, 150, {2, 0, 3}, 45, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdsRig rig;
        rig.MakeFramework();
        // No frame runs after the reader is added, so its own fetches do not start and this
        // document alone is applied.
        auto* r = rig.manager->gameObject()->AddComponent<XMLReader>();
        rig.manager->RateCoins = sceneCoins;
        r->ApplyCommonDocument(c.document, *rig.manager);
        EXPECT_EQ(rig.manager->RatingPopInLevels, c.rate);
        EXPECT_EQ(rig.manager->RateCoins, c.rateCoins);
        EXPECT_EQ(rig.manager->RotationAdsList, c.rotation);
        EXPECT_EQ(rig.manager->AdDelay, c.adDelay);
        EXPECT_EQ(rig.manager->AdInPages, c.pages);
    }
}

// Numbered attributes are gathered into lists without gaps: images 1 and 3 become entries 0 and 1.
// The list of targets is kept as long as the list of images, so two of the three given remain.
TEST_F(ConfigTest, MoreGamesListsCloseUpOverMissingNumbers) {
    reader->ApplyCommonDocument(std::string(kFullCommon).replace(
                                    std::string(kFullCommon).find("</GameData>"), 11,
                                    "<moregames mgImgLink1='http://127.0.0.1:9/a.png' mgImgLink3='http://127.0.0.1:9/c.png' "
                                    "mgLinkto1='market://a' mgLinkto2='market://b' mgLinkto3='market://c'/></GameData>"),
                                *manager);
    EXPECT_EQ(manager->MgImgLinkList, (std::vector<std::string>{"http://127.0.0.1:9/a.png", "http://127.0.0.1:9/c.png"}));
    EXPECT_EQ(manager->MgLinkToList, (std::vector<std::string>{"market://a", "market://b"}));
    // One picture slot per image link, ready to be filled by the downloads.
    EXPECT_EQ(manager->MgImgList.size(), 2u);
}

// The document has one element per application, named by its package identifier, and a common one
// for the others.
TEST_F(ConfigTest, MenuAdDocumentPicksThisApplicationOrCommon) {
    const std::string app = world.Get<engine::Device>().packageIdentifier();
    struct Case {
        std::string document;
        const char* image;
        const char* exit;
        const char* line;
    };
    // The first row gives this application an empty image. The expected result is that empty image
    // and not the common one, so the own element is taken as a whole and not filled up from
    // common. The second row puts another game's element first, which must be passed over.
    const Case cases[] = {
        {"<games><common mimg='http://h/common.png' linkto='market://c' MgLink='https://g.example/m' exitLink='https://g.example/e'/><" + app +
             " mimg='' linkto='market://mine' MgLink='https://g.example/mg' exitLink='https://g.example/x'/></games>",
         "", "https://g.example/x", "---------- found"},
        {"<games><com.other.game mimg='http://h/o.png'/><common mimg='http://h/common.png' linkto='market://c' "
         "MgLink='https://g.example/m' exitLink='https://g.example/e'/></games>",
         "http://h/common.png", "https://g.example/e", "not found"},
    };
    for (const Case& c : cases) {
        AdsRig rig;
        rig.MakeFramework();
        auto* r = rig.manager->gameObject()->AddComponent<XMLReader>();
        int preloads = 0;
        // The hook must be called exactly once per document, whichever element was used.
        rig.manager->hooks.loadDummyUrls = [&] { ++preloads; };
        r->ApplyMenuAdDocument(c.document, *rig.manager);
        EXPECT_EQ(rig.manager->MenuAdImgLink, c.image);
        EXPECT_EQ(rig.manager->ExitLink, c.exit);
        EXPECT_TRUE(rig.Logged(c.line)) << c.line;
        EXPECT_EQ(preloads, 1);
    }
}

// Links are filtered by scheme while they are read. The file, javascript, intent and sms links are
// stored as empty strings, and the market link between them is kept, so one refusal does not
// affect its neighbours.
TEST_F(ConfigTest, LinksTheDeviceWouldNotOpenAreNotKept) {
    reader->ApplyMenuAdDocument(
        "<games><common mimg='file:///etc/passwd' linkto='javascript:alert(1)' MgLink='market://details?id=a' "
        "exitLink='intent://x'/></games>",
        *manager);
    EXPECT_EQ(manager->MenuAdImgLink, "");
    EXPECT_EQ(manager->MenuAdLinkTo, "");
    EXPECT_EQ(manager->MgLink, "market://details?id=a");
    EXPECT_EQ(manager->ExitLink, "");
    // 31 is the length of the share link being replaced.
    reader->ApplyCommonDocument(std::string(kFullCommon).replace(
                                    std::string(kFullCommon).find("https://share.example.test/tram"), 31, "sms:+100"),
                                *manager);
    EXPECT_EQ(manager->ShareUrl, "");
    EXPECT_EQ(manager->AdDelay, 45) << "a refused link does not end the reading";
}

// Uses its own rig, because the fixture's reader has had its addresses cleared and would not try
// to fetch.
TEST_F(ConfigTest, WithoutNetworkNothingIsFetchedAndTheBuiltInValuesStay) {
    AdsRig rig;
    // Must come before the first frame, in which the reader would otherwise begin its downloads.
    rig.SetOnline(false);
    rig.MakeFramework(false, false);
    rig.manager->gameObject()->AddComponent<XMLReader>();
    rig.RunFor(1);
    // One line for each of the two documents; ten frames pass without another attempt.
    EXPECT_EQ(rig.CountLogged("No Internet Connection to get XML data"), 2);
    EXPECT_EQ(rig.manager->RotationAdsList, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(rig.manager->AdDelay, 90);
}

// Both documents and their pictures on 127.0.0.1, with a count of every path asked for.
class ServedConfigTest : public AdsFixture {
protected:
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Guards hits, which the server's threads write while the test thread reads.
    std::mutex mutex;
    std::map<std::string, int> hits;
    std::string png;

    // Usable only once the port is bound; before that it would give port 0.
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    int Hits(const std::string& path) {
        std::lock_guard lock(mutex);
        return hits[path];
    }

    void SetUp() override {
        // Writing to a connection the other side has closed would otherwise end the whole process.
        // The variable below keeps a proxy set in the environment from taking the loopback
        // requests.
        std::signal(SIGPIPE, SIG_IGN);
        ::setenv("no_proxy", "*", 1);
        // 2 x 2 pixels of 4 bytes each make the 16 bytes. The picture goes through a temporary
        // file because WritePng writes to a path.
        engine::Image picture{2, 2, std::vector<std::uint8_t>(16, 200)};
        const auto path = std::filesystem::temp_directory_path() / ("tramline-ads-" + std::to_string(::getpid()) + ".png");
        std::string error;
        ASSERT_TRUE(engine::WritePng(picture, path.string(), &error)) << error;
        std::ifstream in(path, std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::filesystem::remove(path);

        // Counts the request and then returns Unhandled, so that the routes below still answer it.
        server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex);
            ++hits[req.path];
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server.Get(R"(/pics/.*)", [this](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
        server.Get("/missing.xml", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        // The system picks a free port. Both documents contain full picture addresses, so they can
        // be put together only after this.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        const std::string common = std::string(kFullCommon).replace(
            std::string(kFullCommon).find("</GameData>"), 11,
            "<moregames mgImgLink1='" + Url("/pics/one.png") + "' mgImgLink2='" + Url("/pics/one.png") + "' mgImgLink3='" +
                Url("/pics/two.png") + "' mgLinkto1='market://a' mgLinkto2='market://b' mgLinkto3='market://c'/></GameData>");
        // The handler takes the text by copy, since the local string is gone by the time a request
        // comes in.
        server.Get("/ads2018/allcomman.xml", [common](const httplib::Request&, httplib::Response& res) {
            res.set_content(common, "application/xml");
        });
        const std::string menu = "<games><common mimg='" + Url("/pics/menu.png") +
                                 "' linkto='market://details?id=x' MgLink='m' exitLink='e'/></games>";
        server.Get("/marrowfen/categoryxmls/Driving.xml", [menu](const httplib::Request&, httplib::Response& res) {
            res.set_content(menu, "application/xml");
        });
        // Idle connections are dropped after a second, so stopping the server does not wait long
        // for them.
        server.set_keep_alive_timeout(1);
        // Listening blocks until the server is stopped, so it needs its own thread.
        thread = std::thread([this] { server.listen_after_bind(); });
        // Waits up to about five seconds for the server to be running; without this the first
        // request could come too early.
        for (int i = 0; i < 5000 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(server.is_running());
    }
    void TearDown() override {
        // The client is cut off first so that it starts no further requests while the server
        // stops.
        world.Get<engine::HttpService>().client.ForceReachability(engine::Reachability::NotReachable);
        server.stop();
        // A thread still joinable when destroyed would end the process. The check covers a SetUp
        // that failed before the thread was started.
        if (thread.joinable()) thread.join();
    }
    // Frames until `done` or a bounded number of them (transfers need real time).
    bool RunUntil(const std::function<bool()>& done) {
        // At most 3000 frames with at least 6 s of real sleep, so a transfer that does not arrive
        // fails the test and does not hang it.
        for (int i = 0; i < 3000 && !done(); ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
};

// Follows the whole path: the reader fetches both documents, applies them, then downloads the
// pictures they name and hands them on through the manager's hooks.
TEST_F(ServedConfigTest, DocumentsAndPicturesArriveFromTheServer) {
    engine::Preferences::SetString("IsGotWelcomeGift", "true");
    // Not started yet: the addresses and hooks below have to be in place before the first frame.
    MakeFramework(true, false);
    manager->AdsHost = Url("");
    manager->AllCommonUrl = Url("/ads2018/allcomman.xml");
    manager->MenuAdUrl = Url(AdManager::MenuAdPath(GameCategory::Driving));
    int strips = 0, slotsGiven = 0;
    manager->hooks.createMGList = [&](int slots) {
        ++strips;
        slotsGiven = slots;
    };
    std::shared_ptr<engine::Texture> handed;
    manager->hooks.setMenuAdTexture = [&](std::shared_ptr<engine::Texture> t) { handed = t; };
    auto* reader = manager->gameObject()->AddComponent<XMLReader>();
    // The strip and the menu picture arrive independently, so both are waited for.
    ASSERT_TRUE(RunUntil([&] { return strips > 0 && manager->menuAdImg; }));
    EXPECT_EQ(manager->AdDelay, 45);
    EXPECT_EQ(manager->RotationAdsList, (std::vector<int>{2, 0, 3}));
    EXPECT_EQ(slotsGiven, 3);
    EXPECT_EQ(Hits("/pics/one.png"), 1) << "the second slot reuses the first picture";
    EXPECT_EQ(Hits("/pics/two.png"), 1);
    // Slots one and two name the same picture and must share one texture object, not just equal
    // pixels.
    EXPECT_EQ(manager->MgImgList[0], manager->MgImgList[1]);
    ASSERT_TRUE(manager->MgImgList[2]);
    EXPECT_EQ(manager->MgImgList[2]->width(), 2);
    EXPECT_EQ(handed, manager->menuAdImg);
    // The index has moved past the last of the three slots.
    EXPECT_EQ(reader->nextMGIndex(), 3);
    EXPECT_TRUE(RunUntil([&] { return manager->IsMenuLoaded; })) << "the menu advertisement opens the menu early";
    EXPECT_TRUE(Logged("-------- CallToOpenMenuScene IsFromXml=True"));
    EXPECT_TRUE(Logged("---------- OpenMenuScene from XML Reader is Menuloaded=False"));
}

// Both addresses lead to a 404 answer, so the error line is expected twice, once per document. The
// rotation must still be the built-in one afterwards.
TEST_F(ServedConfigTest, AFailedFetchOnlyLogs) {
    MakeFramework(false, false);
    manager->AllCommonUrl = Url("/missing.xml");
    manager->MenuAdUrl = Url("/missing.xml");
    manager->gameObject()->AddComponent<XMLReader>();
    ASSERT_TRUE(RunUntil([&] { return CountLogged("---------- error DoSomething") == 2; }));
    EXPECT_EQ(manager->RotationAdsList, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(manager->MenuAdImgLink.empty());
}

}  // namespace AdsTest

namespace AdsTest {

// Reads the configuration files from the asset folder through the same two calls as the downloaded
// ones, so a mistake made while editing them shows up here.
TEST_F(ConfigTest, TheShippedDemoConfigurationReadsWithoutAFault) {
    std::string error;
    const std::string root = world.scenes().assetRoot() + "/demo-config";
    auto common = engine::ReadTextFile(root + "/ads2018/allcomman.xml", &error);
    // MenuAdPath begins with a slash, so it can be added to the folder directly.
    auto menu = engine::ReadTextFile(root + AdManager::MenuAdPath(GameCategory::Driving), &error);
    // Both results are dereferenced below, so a file that cannot be read has to end the test here.
    ASSERT_TRUE(common && menu) << error;
    reader->ApplyCommonDocument(*common, *manager);
    reader->ApplyMenuAdDocument(*menu, *manager);
    // A fault while reading does not throw or return an error here, so the log is searched for
    // warnings.
    for (const auto& line : log->lines) EXPECT_NE(line.level, engine::LogLevel::Warning) << line.text;
    EXPECT_EQ(manager->AdDelay, 30);
    EXPECT_EQ(manager->MgImgLinkList.size(), 4u);
    EXPECT_EQ(manager->MgLinkToList.size(), 4u);
    // This line means the menu document has an element for this very application and the common
    // one was not needed.
    EXPECT_TRUE(Logged("---------- found"));
    EXPECT_FALSE(manager->MenuAdImgLink.empty());
}

}  // namespace AdsTest
