// Renders the profile screen as the window shows it, in the light and the dark theme, in
// Hungarian and English, to PNG files under <build>/screenshots/profile for a person to look at:
// the screen, a wide window, the open theme menu, the keyboard's focus, the error view, and the
// sessions section's states (loading, error, empty, only this device, a long device name).
// It checks only that everything renders.
// Usage: profile_shots [--out DIR] [--theme light|dark] [--language hu|en]

#include "core/theme/theme_scope.h"
#include "core/animation/animation.h"
#include "core/ui/dropdown.h"
#include "core/ui/icon_button.h"
#include "core/ui/scroll_area.h"
#include "crm_app.h"
#include "core/router/app_router.h"
#include "features/profile/presentation/components/profile_section.h"
#include "features/profile/presentation/components/session_list.h"
#include "features/profile/presentation/components/sessions_section.h"
#include "features/profile/presentation/screens/profile_screen.h"
#include "shots.h"
#include "support/screen_harness.h"
#include "support/screen_probes.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace {

using Response = ScriptedHttpServer::Response;
using shots::Shot;
using shots::fail;
using shots::sessionJson;
using shots::settle;
using shots::waitUntil;

const QSize kWindowSize(1080, 760);

// The window signed in, on the profile screen; `prepare` sets up the server first.
struct Window {
    ScreenHarness harness;
    std::unique_ptr<CrmApp> app;

    Window(const Shot &shot, QSize size, const std::function<void(ScreenHarness &)> &prepare = {})
    {
        harness.store().values.insert(QStringLiteral("theme_mode"), shot.theme);
        harness.store().values.insert(QStringLiteral("locale_code"), shot.language);
        Json user = ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("kovacs.anna@example.com"));
        user["two_factor_enabled"] = true;
        harness.storeSession(user);
        harness.server.setResponse(QStringLiteral("/auth/sessions"), shots::demoSessions());
        if (prepare)
            prepare(harness);
        app = std::make_unique<CrmApp>(harness.container());
        app->resize(size);
        app->show();
        QApplication::setActiveWindow(app.get());
        waitUntil([&] { return app->router().location() == QLatin1String("/"); });
        app->router().push(QStringLiteral("/profile"));
        settle();
    }

    ProfileScreen *screen() const { return qobject_cast<ProfileScreen *>(app->currentPage()); }
};

void save(QWidget *widget, const QString &name, const Shot &shot)
{
    settle();
    shots::save(widget->grab().toImage(), name, shot);
}

SessionsSection *sessions(ProfileScreen *screen)
{
    return screen->findChild<SessionsSection *>();
}

// Scrolls the profile so `widget` is in view.
void scrollTo(ProfileScreen *screen, QWidget *widget)
{
    if (auto *area = screen->findChild<ScrollArea *>())
        area->ensureWidgetVisible(widget, 0, 40);
    settle();
}

void renderAll(const Shot &shot)
{
    {
        Window window(shot, kWindowSize);
        ProfileScreen *screen = window.screen();
        if (!screen || !waitUntil([&] { return screen->body() == ProfileScreen::Body::content; })
            || !waitUntil([&] { return sessions(screen)->list()->rows().size() == 5; }))
            return fail(QStringLiteral("profile"), shot);
        save(window.app.get(), QStringLiteral("profile"), shot);

        scrollTo(screen, sessions(screen));
        save(window.app.get(), QStringLiteral("profile-sessions"), shot);
        scrollTo(screen, probes::named(screen, "signOutTile"));
        save(window.app.get(), QStringLiteral("profile-bottom"), shot);

        // The keyboard's marks: a row, and a revoke button in the painted list.
        probes::named(screen, "signOutTile")->setFocus(Qt::TabFocusReason);
        save(window.app.get(), QStringLiteral("profile-focus-row"), shot);
        auto *theme = probes::named<DropdownBase>(screen, "themeDropdown");
        theme->setFocus(Qt::TabFocusReason);
        theme->openMenu();
        save(window.app.get(), QStringLiteral("profile-theme-menu"), shot);
        theme->menu()->finish(std::nullopt);
        scrollTo(screen, sessions(screen));
        sessions(screen)->refreshButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(sessions(screen)->refreshButton(), Qt::Key_Tab);
        save(window.app.get(), QStringLiteral("profile-focus-revoke"), shot);
        screen->refresh();  // the pull indicator while the refresh runs
        window.harness.server.setResponse(QStringLiteral("/auth/autologin"), Response::never());
        scrollTo(screen, probes::named(screen, "profileHeader"));
        save(window.app.get(), QStringLiteral("profile-refreshing"), shot);
    }
    {
        Window window(shot, QSize(1800, 900));
        if (!window.screen() || !waitUntil([&] { return window.screen()->body() == ProfileScreen::Body::content; }))
            return fail(QStringLiteral("wide profile"), shot);
        waitUntil([&] { return sessions(window.screen())->list()->rows().size() == 5; });
        save(window.app.get(), QStringLiteral("profile-wide"), shot);
    }
    {
        // A refresh that fails: the error view in place of the content.
        Window window(shot, kWindowSize);
        ProfileScreen *screen = window.screen();
        if (!screen || !waitUntil([&] { return screen->body() == ProfileScreen::Body::content; }))
            return fail(QStringLiteral("profile before the error"), shot);
        window.harness.server.setResponse(QStringLiteral("/auth/autologin"),
                                          Response::json(R"({"detail":"A szolgáltatás most nem érhető el."})", 503));
        screen->refresh();
        if (!waitUntil([&] { return screen->body() == ProfileScreen::Body::error; }))
            return fail(QStringLiteral("error view"), shot);
        save(window.app.get(), QStringLiteral("profile-error"), shot);
    }
    const auto section = [&](const QString &name, const Response &answer) {
        Window window(shot, QSize(520, 760), [&](ScreenHarness &h) {
            h.server.setResponse(QStringLiteral("/auth/sessions"), answer);
        });
        ProfileScreen *screen = window.screen();
        if (!screen || !waitUntil([&] { return screen->body() == ProfileScreen::Body::content; }))
            return fail(name, shot);
        waitUntil([&] { return !sessions(screen)->showsProgress(); }, answer.hang ? 300 : 5000);
        scrollTo(screen, sessions(screen));
        save(sessions(screen), name, shot);
    };
    section(QStringLiteral("sessions-loading"), Response::never());
    section(QStringLiteral("sessions-error"), Response::json(R"({"detail":"Az eszközlista most nem érhető el."})", 503));
    section(QStringLiteral("sessions-empty"), Response::json("[]"));
    section(QStringLiteral("sessions-only-this"), Response::json("[" + sessionJson("c", "MacBook Pro (macOS 14.4)", "macos", true, 0) + "]"));
    section(QStringLiteral("sessions-long-name"),
            Response::json("[" + sessionJson("c", "A very long device name that keeps on going well past the row's end", "linux", true, 0)
                           + "," + sessionJson("o", "Egy nagyon hosszú eszköznév, amely jóval túlnyúlik a sor végén", "android", false, 90 * 60)
                           + "]"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const auto all = shots::begin(QApplication::arguments(), QStringLiteral(MEROVANE_BINARY_DIR "/screenshots/profile"));
    if (!all)
        return 1;
    // Every screen at rest: the header's entrance has ended, the band is out of sight.
    Animation::setEnabled(false);

    for (const Shot &shot : *all)
        renderAll(shot);
    return shots::exitCode();
}
