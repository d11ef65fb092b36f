// The desktop web views preload their pages through the HTTP layer from a
// server on 127.0.0.1.

#include "ServicesRig.h"
#include "engine/image.h"

#include <httplib.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace ServicesTest {

TEST(WebViewsServed, PreloadingKeepsTheExitPagesPictureAndTheViewShowsIt) {
    // Writing to a socket the other side has closed raises SIGPIPE, which by default ends the
    // process; ignored, it becomes an ordinary write error.
    std::signal(SIGPIPE, SIG_IGN);
    ::setenv("no_proxy", "*", 1);
    // 3 x 2 pixels of 4 bytes each make the 24 bytes. The width of 3 identifies the picture again
    // after preloading.
    engine::Image picture{3, 2, std::vector<std::uint8_t>(24, 180)};
    const auto path = std::filesystem::temp_directory_path() / ("tramline-webview-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(engine::WritePng(picture, path.string(), &error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);

    httplib::Server server;
    // Captures png by reference, so the string must outlive the server thread, which is joined at
    // the end of the test.
    server.Get("/exit.png", [&](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    server.Get("/more", [](const httplib::Request&, httplib::Response& res) { res.set_content("<html></html>", "text/html"); });
    // Binding before the thread starts makes the port number known here, in time for the links
    // built from it.
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    server.set_keep_alive_timeout(1);
    std::thread thread([&] { server.listen_after_bind(); });
    for (int i = 0; i < 5000 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(server.is_running());
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    {
        // The rig has a scope of its own, so it is gone before the server it loads from is
        // stopped.
        ServicesRig run;
        run.MakeAll();
        run.manager->ExitLink = base + "/exit.png";
        run.manager->MgLink = base + "/more";
        run.webView->LoadDummyUrls();
        // Loading moves on while frames run, so frames and 2 ms sleeps alternate, giving up after
        // 3000 rounds, six seconds or a little more.
        for (int i = 0; i < 3000 && !run.bridge().preloadedPicture(run.manager->ExitLink); ++i) {
            run.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        auto banner = run.bridge().preloadedPicture(run.manager->ExitLink);
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->width(), 3);
        EXPECT_FALSE(run.bridge().preloadedPicture(run.manager->MgLink)) << "a page that is no picture";
        run.webView->BackPressedAction();
        run.Frame();
        EXPECT_TRUE(run.webView->showExitView);
        ASSERT_TRUE(run.ui().FindElement("WebViewBanner"));
        EXPECT_TRUE(run.ui().FindElement(engine::LocalWebViewBridge::kQuitName));
        run.world.Get<engine::HttpService>().client.ForceReachability(engine::Reachability::NotReachable);
    }
    // stop() makes listen_after_bind() return; joining first would wait forever.
    server.stop();
    thread.join();
}

}  // namespace ServicesTest
