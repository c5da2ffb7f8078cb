// Start-up and shutdown: the engine first, the version check by the stored setting, the main window, the
// engine stopped by the window's destruction; the new-version announcement shown by the program.
#include "Base.h"
#include "MainWnd.h"
#include "Product.h"
#include "Startup.h"
#include "VersionAnnouncer.h"
#include "gui_test_support.h"
#include "loopback_server.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace {

// A stand-in for the engine's start and stop calls, counting them. The real engine starts too, so the
// main window's own engine calls work.
struct Counts {
    int onInit = 0;
    int onExit = 0;
    int versionChecks = 0;
    bool initFails = false;
};
Counts g_counts;

int32_t VLRCALL fakeOnInit()
{
    ++g_counts.onInit;
    if (g_counts.initFails)
        return 0;
    return VLRDLL_OnInit();
}

void VLRCALL fakeOnExit()
{
    ++g_counts.onExit;
    VLRDLL_OnExit();
}

VLR_THREAD VLRCALL fakeCheckNewVersion()
{
    ++g_counts.versionChecks;
    return 0;
}

const vellora::EngineEntry kFakeEngine { &fakeOnInit, &fakeOnExit, &fakeCheckNewVersion };

bool mainWindowExists()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfmMainWnd*>(w))
            return true;
    return false;
}

TEST(Startup, EngineFailureShowsOnlyTheErrorBox)
{
    guitest::ScopedSettings settings;
    guitest::BoxRecorder boxes;
    bool windowDuringBox = true;
    boxes.onBox = [&](const vellora::BoxRequest&) { windowDuringBox = fmMainWnd || mainWindowExists(); };
    g_counts = Counts {};
    g_counts.initFails = true;

    EXPECT_EQ(vellora::RunProgram(*qApp, kFakeEngine), 0);

    ASSERT_EQ(boxes.boxes.size(), 1u);
    const auto& box = boxes.boxes[0];
    EXPECT_EQ(box.text,
        QStringLiteral("There is a system internal error! Please report it to ")
            + QStringLiteral(VELLORA_APP_SUPPORT_MAIL) + QStringLiteral(". "));
    EXPECT_EQ(box.caption, QStringLiteral("Vellora"));
    EXPECT_EQ(box.icon, vellora::BoxIcon::Error);
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_FALSE(windowDuringBox);
    EXPECT_EQ(g_counts.versionChecks, 0);
    EXPECT_EQ(g_counts.onExit, 0) << "nothing was started, nothing is stopped";
    EXPECT_FALSE(mainWindowExists());
}

// Runs the program until its event loop has started, then asks it to end; returns what the loop saw.
struct RunResult {
    bool windowShown = false;
    QString displayName;
};
RunResult runBriefly()
{
    RunResult result;
    QTimer::singleShot(0, qApp, [&] {
        result.windowShown = fmMainWnd && fmMainWnd->isVisible();
        result.displayName = QGuiApplication::applicationDisplayName();
        fmMainWnd->Exit2->trigger();
    });
    EXPECT_EQ(vellora::RunProgram(*qApp, kFakeEngine), 0);
    return result;
}

TEST(Startup, VersionCheckFollowsTheStoredSetting)
{
    struct Case {
        std::optional<int32_t> stored;
        int checks;
    };
    const Case cases[] = { { std::nullopt, 1 }, { 0, 0 }, { 1, 1 }, { -1, 1 }, { 2, 1 } };
    for (const auto& c : cases) {
        guitest::ScopedSettings settings;
        guitest::BoxRecorder boxes; // answers whatever the window may ask (no drive here)
        if (c.stored)
            WriteNumber(*c.stored, "CheckNewVersion");
        g_counts = Counts {};
        const RunResult run = runBriefly();
        const std::string label = c.stored ? std::to_string(*c.stored) : "absent";
        EXPECT_EQ(g_counts.versionChecks, c.checks) << label;
        EXPECT_TRUE(run.windowShown) << label;
        EXPECT_EQ(run.displayName, QStringLiteral("Vellora"));
        EXPECT_EQ(g_counts.onInit, 1);
        EXPECT_EQ(g_counts.onExit, 1) << "the window's destruction stops the engine once";
        EXPECT_EQ(fmMainWnd, nullptr);
        EXPECT_FALSE(mainWindowExists());
    }
}

TEST(Startup, SettingOfTheWrongTypeIsShownAndTheProgramStillStarts)
{
    guitest::ScopedSettings settings;
    guitest::BoxRecorder boxes;
    WriteText(QStringLiteral("0"), "CheckNewVersion");
    g_counts = Counts {};
    const RunResult run = runBriefly();
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Invalid data type for 'CheckNewVersion'"));
    EXPECT_EQ(boxes.boxes[0].icon, vellora::BoxIcon::Error);
    EXPECT_EQ(g_counts.versionChecks, 0);
    EXPECT_TRUE(run.windowShown);
    EXPECT_EQ(g_counts.onExit, 1);
}

// The real engine's check against a web server of our own: the announcement reaches the program's box,
// and a stored 0 keeps the program from asking at all.
TEST(Startup, RealVersionCheckAnnouncesThroughTheProgram)
{
    lookuptest::LoopbackServer server(lookuptest::httpHandler([](const std::string& target) {
        return target == "/version.txt"
            ? lookuptest::HttpAnswer { 200, "101\nVellora 1.1\nA newer Vellora is out.\n" }
            : lookuptest::HttpAnswer { 404, "" };
    }));
    testsupport::ScopedEnv host("VELLORA_VERSION_HOST", "127.0.0.1:" + std::to_string(server.port()));
    for (const bool allowed : { true, false }) {
        guitest::ScopedSettings settings;
        guitest::BoxRecorder boxes;
        if (!allowed)
            WriteNumber(0, "CheckNewVersion");
        const int connectionsBefore = server.connections();
        auto announced = [&] {
            for (const auto& box : boxes.boxes)
                if (box.caption == QStringLiteral("Vellora 1.1"))
                    return &box;
            return static_cast<const vellora::BoxRequest*>(nullptr);
        };
        // Runs until the announcement is shown (or, without the check, a little while), then exits.
        QTimer poll;
        int ticks = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (announced() || ++ticks > (allowed ? 500 : 25))
                fmMainWnd->Exit2->trigger();
        });
        poll.start(20);
        EXPECT_EQ(vellora::RunProgram(*qApp), 0);
        const vellora::BoxRequest* box = announced();
        if (allowed) {
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text, QStringLiteral("A newer Vellora is out.\n"));
            EXPECT_EQ(box->icon, vellora::BoxIcon::None);
            EXPECT_EQ(box->owner, nullptr);
        } else {
            EXPECT_EQ(box, nullptr);
            EXPECT_EQ(server.connections(), connectionsBefore) << "no request when the setting is 0";
        }
    }
}

TEST(VersionAnnouncement, ShownOnTheGuiThreadWhileTheCheckWaits)
{
    guitest::BoxRecorder boxes;
    vellora::InstallVersionAnnouncer();
    std::atomic<bool> returned { false };
    std::thread check([&] {
        vellora::AnnounceNewVersion("Vellora 2.0 is out", "Get it now.\nIt is faster.", nullptr);
        returned = true;
    });
    for (int i = 0; i < 500 && boxes.boxes.empty(); ++i)
        QTest::qWait(10);
    check.join();
    EXPECT_TRUE(returned);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Vellora 2.0 is out"));
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Get it now.\nIt is faster."));
    EXPECT_EQ(boxes.boxes[0].icon, vellora::BoxIcon::None);
    EXPECT_EQ(boxes.boxes[0].buttons, vellora::BoxButtons::Ok);
    EXPECT_EQ(boxes.boxes[0].owner, nullptr);

    // Once the program closes the announcer, a late announcement neither waits nor shows a box.
    vellora::CloseVersionAnnouncer();
    std::thread late([] { vellora::AnnounceNewVersion("Late", "too late", nullptr); });
    late.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST(VersionAnnouncement, ClosingReleasesAWaitingCheck)
{
    guitest::BoxRecorder boxes;
    vellora::InstallVersionAnnouncer();
    std::thread check([] { vellora::AnnounceNewVersion("Caption", "Text", nullptr); });
    // The GUI thread never gets to show the box: the program is on its way out.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    vellora::CloseVersionAnnouncer();
    check.join(); // would hang if the check kept waiting
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
