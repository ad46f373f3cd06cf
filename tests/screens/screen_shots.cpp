// Renders the splash, sign-in, registration, verification, recovery, home and (loaded) profile
// screens in the light and the dark theme, in Hungarian and English, as the window shows them, to
// PNG files under <build>/screenshots.
// Usage: screen_shots [--out DIR] [--theme light|dark] [--language hu|en]

#include "core/localization/app_localizations.h"
#include "core/router/app_router.h"
#include "core/storage/token_storage.h"
#include "core/animation/animation.h"
#include "crm_app.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "core/ui/auth_text_field.h"
#include "features/auth/presentation/screens/forgot_password_screen.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/screens/register_screen.h"
#include "core/ui/loading_button.h"
#include "support/app_window.h"
#include "features/profile/presentation/components/session_list.h"
#include "features/profile/presentation/components/sessions_section.h"
#include "features/profile/presentation/screens/profile_screen.h"
#include "shots.h"
#include "support/gated_store.h"

#include <QApplication>
#include <QLineEdit>

#include <functional>

namespace {

using shots::Shot;
using shots::fail;

const QSize kWindowSize(1080, 760);  // the host window's first size

// A window in the given theme and language; `prepare` sets up the store and the server first.
AppWindow::Options optionsFor(const Shot &shot, std::function<void(ScreenHarness &)> prepare)
{
    // `prepare` is taken by value and moved in, so the options own the function and a caller can
    // pass a temporary lambda, or `{}` for no preparation. The designated initialisers have to
    // stay in the order in which Options declares its members.
    return {.language = shot.language, .theme = shot.theme, .size = kWindowSize, .prepare = std::move(prepare)};
}

// Settles first because a click, a push or new text leaves layout and paint work queued, and
// grabbing at once could catch the previous state. grab() renders the widget itself, so nothing
// lying over the window on the desktop gets into the picture.
void save(const AppWindow &window, const QString &name, const Shot &shot)
{
    shots::settle();
    shots::save(window.app->grab().toImage(), name, shot);
}

// Comes before any page lookup: which screen is up depends on the session check having ended.
bool signedOut(AppWindow &window)
{
    return window.harness.waitForStatus(AuthStatus::unauthenticated);
}

// Three blocks, each with a window of its own that is gone before the next one opens, so no
// session or scripted answer carries over. Within a block every picture builds on the state left
// by the one before, so the steps cannot be reordered freely. A failure returns from the whole
// function and skips the remaining pictures of this theme and language.
void renderAll(const Shot &shot)
{
    {
        // The session check never answers: the splash stays.
        auto gated = std::make_shared<GatedStore>();
        // The override belongs in `prepare`, which runs before the session check reads the token
        // storage; set later, the check could already have gone past the splash.
        AppWindow window(optionsFor(shot, [&](ScreenHarness &h) {
            h.container().overrideWithValue(tokenStorageProvider, std::make_shared<TokenStorage>(gated));
        }));
        save(window, QStringLiteral("splash"), shot);
    }
    {
        AppWindow window(optionsFor(shot, {}));
        if (!signedOut(window) || !window.page<LoginScreen>())
            return fail(QStringLiteral("login"), shot);
        save(window, QStringLiteral("login"), shot);

        // Submitted empty: the errors under the fields.
        auto *login = window.page<LoginScreen>();
        // The password stays empty and the address has no dot after the @, so each field has its
        // own reason to be rejected.
        login->passwordField()->lineEdit()->setFocus();
        login->emailField()->setText(QStringLiteral("anna@example"));
        QMetaObject::invokeMethod(login->submitButton(), "click");
        save(window, QStringLiteral("login-invalid"), shot);

        // A refused sign-in: the message bar.
        window.harness.server.setResponse(
            QStringLiteral("/auth/login"),
            ScriptedHttpServer::Response::json(R"({"message":"Hibás e-mail-cím vagy jelszó."})", 401));
        // The 401 answer is already in place here, so the click below cannot reach the server
        // before it.
        login->emailField()->setText(QStringLiteral("demo@merovane.test"));
        login->passwordField()->setText(QStringLiteral("Wrong1234"));
        QMetaObject::invokeMethod(login->submitButton(), "click");
        shots::waitUntil([&] { return !login->isBusy(); });
        save(window, QStringLiteral("login-refused"), shot);

        window.router().push(QStringLiteral("/register"));
        if (!window.page<RegisterScreen>())
            return fail(QStringLiteral("register"), shot);
        save(window, QStringLiteral("register"), shot);

        // The address holds a plus sign, which a query string may turn into a space when it is not
        // encoded.
        window.router().go(QStringLiteral("/verify-email?email=") + routes::encodeComponent(QStringLiteral("anna+crm@example.com")));
        save(window, QStringLiteral("verify"), shot);
        window.router().go(QStringLiteral("/verify-email"));
        save(window, QStringLiteral("verify-no-address"), shot);

        // Back to sign-in first, so that the recovery page is pushed over the screen people open
        // it from and not over the verification page.
        window.router().go(QStringLiteral("/login"));
        window.router().push(QStringLiteral("/forgot-password"));
        auto *forgot = window.page<ForgotPasswordScreen>();
        if (!forgot)
            return fail(QStringLiteral("forgot-password"), shot);
        save(window, QStringLiteral("forgot"), shot);
        window.harness.server.setResponse(QStringLiteral("/auth/forgot-password"),
                                          ScriptedHttpServer::Response::json("{}"));
        // The spaces around the address are deliberate: the form has to reach its sent state with
        // them typed in, or the wait below reports a failure.
        forgot->emailField()->setText(QStringLiteral("  anna@example.com "));
        QMetaObject::invokeMethod(forgot->sendButton(), "click");
        if (!shots::waitUntil([&] { return forgot->isSent(); }))
            return fail(QStringLiteral("forgot-password sent"), shot);
        save(window, QStringLiteral("forgot-sent"), shot);
    }
    {
        AppWindow window(optionsFor(shot, [](ScreenHarness &h) {
            h.storeSession(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com")));
            h.server.setResponse(QStringLiteral("/auth/sessions"), shots::demoSessions());
        }));
        // The status changes before the router has moved, so the location needs a wait of its own.
        if (!window.harness.waitForStatus(AuthStatus::authenticated)
            || !shots::waitUntil([&] { return window.router().location() == QLatin1String("/"); }))
            return fail(QStringLiteral("home"), shot);
        save(window, QStringLiteral("home"), shot);
        // The profile as people see it: loaded, with its devices, not its first spinner.
        window.router().push(QStringLiteral("/profile"));
        auto *profile = window.page<ProfileScreen>();
        // The order of the checks matters: the null test guards `profile`, and the sessions
        // section is looked up and dereferenced only once the body shows its content. The 5 is the
        // number of devices in shots::demoSessions() and has to change with that list.
        if (!profile || !shots::waitUntil([&] { return profile->body() == ProfileScreen::Body::content; })
            || !shots::waitUntil([&] { return profile->findChild<SessionsSection *>()->list()->rows().size() == 5; }))
            return fail(QStringLiteral("profile"), shot);
        save(window, QStringLiteral("profile"), shot);
        // An address with no page behind it, for the picture of the router's fallback.
        window.router().go(QStringLiteral("/reports/2024"));
        save(window, QStringLiteral("not-found"), shot);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to exist before any widget is created and before arguments() is read.
    QApplication application(argc, argv);
    const auto all = shots::begin(QApplication::arguments(), QStringLiteral(MEROVANE_BINARY_DIR "/screenshots"));
    if (!all)
        return 1;
    // Every screen at rest: the entry animations have ended, the spinners stand still.
    Animation::setEnabled(false);

    // Four rounds by default, two themes times two languages. A round that fails is counted and
    // the next one still runs.
    for (const Shot &shot : *all)
        renderAll(shot);
    return shots::exitCode();
}
