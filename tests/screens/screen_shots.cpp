// Renders the splash, sign-in, registration, verification, recovery and home screens in the
// light and the dark theme, in Hungarian and English, as the window shows them, to PNG files
// under <build>/screenshots. Usage: screen_shots [--out DIR]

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
#include "support/gated_store.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>

#include <cstdio>
#include <functional>

namespace {

const QSize kWindowSize(1080, 760);  // the host window's first size

QString g_out;
int g_failures = 0;

bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void settle()
{
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

struct Shot {
    QString theme;     // "light" or "dark"
    QString language;  // "hu" or "en"
};

// A window in the given theme and language; `prepare` sets up the store and the server first.
AppWindow::Options optionsFor(const Shot &shot, std::function<void(ScreenHarness &)> prepare)
{
    return {.language = shot.language, .theme = shot.theme, .size = kWindowSize, .prepare = std::move(prepare)};
}

void save(const AppWindow &window, const QString &name, const Shot &shot)
{
    settle();
    const QString file = QStringLiteral("%1/%2-%3-%4.png").arg(g_out, name, shot.theme, shot.language);
    const QPixmap pixels = window.app->grab();
    if (pixels.isNull() || !pixels.save(file)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
        ++g_failures;
        return;
    }
    std::printf("%s\n", qPrintable(file));
}

void fail(const QString &what, const Shot &shot)
{
    std::fprintf(stderr, "%s (%s, %s) did not come up\n", qPrintable(what), qPrintable(shot.theme),
                 qPrintable(shot.language));
    ++g_failures;
}

bool signedOut(AppWindow &window)
{
    return window.harness.waitForStatus(AuthStatus::unauthenticated);
}

void renderAll(const Shot &shot)
{
    {
        // The session check never answers: the splash stays.
        auto gated = std::make_shared<GatedStore>();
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
        login->passwordField()->lineEdit()->setFocus();
        login->emailField()->setText(QStringLiteral("anna@example"));
        QMetaObject::invokeMethod(login->submitButton(), "click");
        save(window, QStringLiteral("login-invalid"), shot);

        // A refused sign-in: the message bar.
        window.harness.server.setResponse(
            QStringLiteral("/auth/login"),
            ScriptedHttpServer::Response::json(R"({"message":"Hibás e-mail-cím vagy jelszó."})", 401));
        login->emailField()->setText(QStringLiteral("demo@merovane.test"));
        login->passwordField()->setText(QStringLiteral("Wrong1234"));
        QMetaObject::invokeMethod(login->submitButton(), "click");
        waitUntil([&] { return !login->isBusy(); });
        save(window, QStringLiteral("login-refused"), shot);

        window.router().push(QStringLiteral("/register"));
        if (!window.page<RegisterScreen>())
            return fail(QStringLiteral("register"), shot);
        save(window, QStringLiteral("register"), shot);

        window.router().go(QStringLiteral("/verify-email?email=") + routes::encodeComponent(QStringLiteral("anna+crm@example.com")));
        save(window, QStringLiteral("verify"), shot);
        window.router().go(QStringLiteral("/verify-email"));
        save(window, QStringLiteral("verify-no-address"), shot);

        window.router().go(QStringLiteral("/login"));
        window.router().push(QStringLiteral("/forgot-password"));
        auto *forgot = window.page<ForgotPasswordScreen>();
        if (!forgot)
            return fail(QStringLiteral("forgot-password"), shot);
        save(window, QStringLiteral("forgot"), shot);
        window.harness.server.setResponse(QStringLiteral("/auth/forgot-password"),
                                          ScriptedHttpServer::Response::json("{}"));
        forgot->emailField()->setText(QStringLiteral("  anna@example.com "));
        QMetaObject::invokeMethod(forgot->sendButton(), "click");
        if (!waitUntil([&] { return forgot->isSent(); }))
            return fail(QStringLiteral("forgot-password sent"), shot);
        save(window, QStringLiteral("forgot-sent"), shot);
    }
    {
        AppWindow window(optionsFor(shot, [](ScreenHarness &h) {
            h.storeSession(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com")));
        }));
        if (!window.harness.waitForStatus(AuthStatus::authenticated)
            || !waitUntil([&] { return window.router().location() == QLatin1String("/"); }))
            return fail(QStringLiteral("home"), shot);
        save(window, QStringLiteral("home"), shot);
        window.router().push(QStringLiteral("/profile"));
        save(window, QStringLiteral("profile"), shot);
        window.router().go(QStringLiteral("/reports/2024"));
        save(window, QStringLiteral("not-found"), shot);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    const auto outAt = args.indexOf(QStringLiteral("--out"));
    g_out = outAt >= 0 && outAt + 1 < args.size() ? args.at(outAt + 1)
                                                   : QStringLiteral(MEROVANE_BINARY_DIR "/screenshots");
    if (!QDir().mkpath(g_out)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(g_out));
        return 1;
    }
    // Every screen at rest: the entry animations have ended, the spinners stand still.
    Animation::setEnabled(false);

    for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")})
        for (const QString &language : {QStringLiteral("hu"), QStringLiteral("en")})
            renderAll({theme, language});
    return g_failures == 0 ? 0 : 1;
}
