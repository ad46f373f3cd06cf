// Renders every state of the profile's edit sheets and two-factor dialogs over the signed-in
// window, in the light and the dark theme, in Hungarian and English, to PNG files under
// <build>/screenshots/sheets for a person to look at.
// Usage: sheet_shots [--out DIR] [--theme light|dark] [--language hu|en] [--scale N] [--screen]
// --screen takes what the window system shows (run it on a real display, e.g. under Xvfb, with
// QT_SCALE_FACTOR for other ratios) instead of rendering the window off screen.
// It checks only that every state comes up; it is not part of the test run.

#include "core/router/app_router.h"
#include "core/animation/animation.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/modal_overlay.h"
#include "core/ui/text_field.h"
#include "crm_app.h"
#include "features/auth/application/auth_controller.h"
#include "core/ui/auth_text_field.h"
#include "core/ui/loading_button.h"
#include "features/profile/presentation/components/profile_sheets.h"
#include "features/profile/presentation/components/session_list.h"
#include "features/profile/presentation/components/sessions_section.h"
#include "features/profile/presentation/components/two_factor_disable_dialog.h"
#include "features/profile/presentation/components/two_factor_setup_dialog.h"
#include "shots.h"
#include "support/screen_harness.h"
#include "support/scripted_file_panel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

using Response = ScriptedHttpServer::Response;
using shots::Shot;
using shots::waitUntil;

const QSize kWindowSize(1080, 760);  // the host window's first size

// Image pixels per logical pixel for off-screen rendering; with --screen it does not affect the
// picture. Both globals are set in main before the first Window: at 1.5 the 1080 x 760 window
// gives a 1620 x 1140 image.
double g_scale = 1;
bool g_fromScreen = false;

// A change deep in a sheet reaches the sheet's size one layout level per round.
void settle()
{
    // Forty rounds in place of the default ten, to leave room for deeply nested layouts.
    shots::settle(40);
}

// Used twice: by the Window constructor and by renderDialogs, which puts it back after scripting a
// hanging and a failing answer. The secret appears both as a field and inside the URI, and the two
// have to stay the same.
QByteArray setupAnswer()
{
    return R"({"secret":"JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP",)"
           R"("otpauth_uri":"otpauth://totp/MerovaneCRM:anna%40example.com?secret=JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP&issuer=MerovaneCRM"})";
}

// The signed-in window on the profile page, in the given theme and language.
struct Window {
    // Declared before `app` and so destroyed after it: the app works on the harness's container
    // until its own end.
    ScreenHarness harness;
    std::unique_ptr<CrmApp> app;
    Shot shot;

    // Stored settings, session and server answers all have to be in place before CrmApp is
    // created, since it starts from them. The constructor cannot report a failed sign-in; main
    // asks for the status again before rendering.
    explicit Window(const Shot &s) : shot(s)
    {
        harness.store().values.insert(QStringLiteral("theme_mode"), shot.theme);
        harness.store().values.insert(QStringLiteral("locale_code"), shot.language);
        harness.storeSession(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com")));
        harness.server.setResponse(QStringLiteral("/auth/sessions"), shots::demoSessions());
        harness.server.setResponse(QStringLiteral("/auth/2fa/setup"), Response::json(setupAnswer()));
        // Eight recovery codes, returned for whatever code is submitted, so renderDialogs can type
        // an arbitrary one.
        harness.server.setResponse(
            QStringLiteral("/auth/2fa/enable"),
            Response::json(R"({"recovery_codes":["7kq2-mx9d","hp4t-z8wn","c3vb-r6ya","e9fs-2ujk","w5gn-t7qp",)"
                           R"("y2ra-kd4m","b8xe-q3hv","m6cz-9tfw"]})"));
        app = std::make_unique<CrmApp>(harness.container());
        app->resize(kWindowSize);
        app->show();
        // Makes this the active window for Qt, so that focus and active colours are drawn even
        // where no window manager activates it.
        QApplication::setActiveWindow(app.get());
        if (harness.waitForStatus(AuthStatus::authenticated))
            app->router().push(QStringLiteral("/profile"));
        // The profile beneath the sheets as it stays: with its devices (the page's height and
        // so its scroll bar depend on them).
        waitUntil([this] {
            // The section is missing until the profile page is built and its list is empty until
            // the answer arrives, so both are checked on each round.
            const auto *sessions = app->findChild<SessionsSection *>();
            return sessions && !sessions->list()->rows().isEmpty();
        });
        settle();
    }

    // Searches the whole window by object name and gives null when nothing matches. Sheets reuse
    // names such as SubmitButton, so a lookup is unambiguous only while a single sheet is open.
    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        return app->findChild<T *>(name);
    }

    void save(const QString &name)
    {
        settle();
        QImage image;
        if (g_fromScreen) {
            // Paints pending changes right away, so that the window system is asked for the
            // current state and not the last frame.
            app->repaint();
            image = app->screen()->grabWindow(app->winId()).toImage();
        } else {
            // Sized in device pixels, while the ratio set below lets render() keep drawing in
            // logical ones. At scale 2 the image is 2160 x 1520; without the ratio the window
            // would fill only its top left quarter.
            image = QImage((QSizeF(app->size()) * g_scale).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(g_scale);
            // A new QImage holds undefined pixels, so it is cleared before anything is painted on
            // it.
            image.fill(Qt::transparent);
            app->render(&image);
        }
        shots::save(image, name, shot);
    }

    void fail(const QString &what) { shots::fail(what, shot); }

    // Closes whatever sheet or dialog is open and waits until it has gone.
    void closeOverlay()
    {
        // With nothing open there is nothing to close, and the wait below succeeds at once.
        if (auto *overlay = app->findChild<ModalOverlay *>())
            overlay->close(false);
        // Closing ends in a deferred deletion, which waitUntil sends. Going on earlier could make
        // find() return a field or button of the sheet that is on its way out.
        if (!waitUntil([this] { return !app->findChild<ModalOverlay *>(); }))
            fail(QStringLiteral("closing"));
    }

    // Neither helper checks for null: the named field or button must be in the sheet that is open
    // now.
    void fill(const QString &field, const QString &text) { find<AuthTextField>(field)->setText(text); }
    void click(const QString &button) { QMetaObject::invokeMethod(find<QAbstractButton>(button), "click"); }
};

// Takes each sheet from its first state through its error or busy states and closes it before the
// next one opens. An answer is scripted just before the click that needs it.
void renderSheets(Window &w)
{
    QWidget *context = w.app.get();
    ProviderContainer &c = w.harness.container();

    auto name = showEditNameSheet(context, c, QStringLiteral("Kovács Anna"));
    w.save(QStringLiteral("sheet-name"));
    // Blank but not empty, so the check has to look beyond the length of the text.
    w.fill(QStringLiteral("NameField"), QStringLiteral("   "));
    w.click(QStringLiteral("SubmitButton"));
    w.save(QStringLiteral("sheet-name-invalid"));
    w.closeOverlay();

    auto email = showChangeEmailSheet(context, c, QStringLiteral("anna@example.com"));
    w.save(QStringLiteral("sheet-email"));
    // The current address in other capitals: it counts as the same one only when case is ignored.
    // The password is filled in so that the address is all there is to object to.
    w.fill(QStringLiteral("NewEmailField"), QStringLiteral("ANNA@example.com"));
    w.fill(QStringLiteral("CurrentPasswordField"), QStringLiteral("Password1"));
    w.click(QStringLiteral("SubmitButton"));
    w.save(QStringLiteral("sheet-email-same-address"));
    // A request that is never answered keeps the sheet busy for as long as the picture takes.
    w.harness.server.setResponse(QStringLiteral("/auth/change-email"), Response::never());
    w.fill(QStringLiteral("NewEmailField"), QStringLiteral("anna.uj@example.com"));
    w.click(QStringLiteral("SubmitButton"));
    w.save(QStringLiteral("sheet-email-busy"));
    w.closeOverlay();

    auto password = showChangePasswordSheet(context, c);
    w.save(QStringLiteral("sheet-password"));
    // Two faults at once: a current password of five letters, and a confirmation that differs from
    // the new password in its last character.
    w.fill(QStringLiteral("CurrentPasswordField"), QStringLiteral("short"));
    w.fill(QStringLiteral("NewPasswordField"), QStringLiteral("NewPassword1"));
    w.fill(QStringLiteral("ConfirmPasswordField"), QStringLiteral("NewPassword2"));
    w.click(QStringLiteral("SubmitButton"));
    w.save(QStringLiteral("sheet-password-invalid"));
    w.harness.server.setResponse(QStringLiteral("/auth/change-password"),
                                 Response::json(R"({"message":"A jelenlegi jelszó hibás."})", 400));
    // Only these two fields need changing: NewPasswordField still holds NewPassword1, which the
    // confirmation now matches, so the form goes through to the scripted 400.
    w.fill(QStringLiteral("CurrentPasswordField"), QStringLiteral("Password1"));
    w.fill(QStringLiteral("ConfirmPasswordField"), QStringLiteral("NewPassword1"));
    w.click(QStringLiteral("SubmitButton"));
    // The button stops loading once the refusal has been handled. On a time-out the failure is
    // counted and the picture is still taken, as it may show what went wrong.
    if (!waitUntil([&] { return !w.find<LoadingButton>(QStringLiteral("SubmitButton"))->isLoading(); }))
        w.fail(QStringLiteral("password sheet failure"));
    w.save(QStringLiteral("sheet-password-failed"));
    w.closeOverlay();
}

// Walks through set-up while loading, failed, ready and finished, then through switching
// two-factor off. Where the next steps would dereference a control that has not appeared, a
// failure leaves the function; elsewhere it is only counted.
void renderDialogs(Window &w)
{
    QWidget *context = w.app.get();
    ProviderContainer &c = w.harness.container();

    // Replaces the good answer from the Window constructor, so the dialog stays in its loading
    // state.
    w.harness.server.setResponse(QStringLiteral("/auth/2fa/setup"), Response::never());
    auto loading = showTwoFactorSetupDialog(context, c);
    w.save(QStringLiteral("dialog-setup-loading"));
    w.closeOverlay();

    w.harness.server.setResponse(QStringLiteral("/auth/2fa/setup"),
                                 Response::json(R"({"message":"A szolgáltatás most nem érhető el."})", 503));
    auto failed = showTwoFactorSetupDialog(context, c);
    // The cancel button is taken as the sign that the dialog has left its loading state.
    if (!waitUntil([&] { return w.find(QStringLiteral("CancelButton")); }))
        w.fail(QStringLiteral("failed set-up"));
    w.save(QStringLiteral("dialog-setup-failed"));
    w.closeOverlay();

    // The good answer has to go back in before the dialog is opened again.
    w.harness.server.setResponse(QStringLiteral("/auth/2fa/setup"), Response::json(setupAnswer()));
    auto setup = showTwoFactorSetupDialog(context, c);
    if (!waitUntil([&] { return w.find(QStringLiteral("CodeField")); }))
        return w.fail(QStringLiteral("set-up"));
    w.save(QStringLiteral("dialog-setup"));
    // Submitted with the code field still empty.
    w.click(QStringLiteral("SubmitButton"));
    w.save(QStringLiteral("dialog-setup-code-required"));
    w.find<TextField>(QStringLiteral("CodeField"))->setText(QStringLiteral("123456"));
    w.click(QStringLiteral("SubmitButton"));
    // The Done button belongs to the step that shows the recovery codes, so its appearance means
    // the code was accepted.
    if (!waitUntil([&] { return w.find(QStringLiteral("DoneButton")); }))
        return w.fail(QStringLiteral("recovery codes"));
    w.save(QStringLiteral("dialog-recovery-codes"));
    // Saved as a text file, then a save that fails: the message bar says which.
    QTemporaryDir folder;
    // Stands in for the system's file dialog, which nobody could answer here. `chosen` is set
    // before each click on the save button.
    const auto panel = ScriptedFilePanel::install();
    panel->chosen = folder.filePath(QStringLiteral("codes.txt"));
    w.click(QStringLiteral("SaveCodesButton"));
    w.save(QStringLiteral("dialog-recovery-codes-saved"));
    // The folder `gone` is never created, so the file cannot be opened for writing.
    panel->chosen = folder.filePath(QStringLiteral("gone/codes.txt"));
    // Removes the message about the successful save, so that the next picture shows only the
    // failure.
    MessageBarHost::of(w.app.get())->clear();
    w.click(QStringLiteral("SaveCodesButton"));
    w.save(QStringLiteral("dialog-recovery-codes-save-failed"));
    w.closeOverlay();

    auto disable = showTwoFactorDisableDialog(context, c);
    w.save(QStringLiteral("dialog-disable"));
    // This body carries its text under `detail`, where the other refusals here use `message`.
    w.harness.server.setResponse(QStringLiteral("/auth/2fa/disable"),
                                 Response::json(R"({"detail":"Érvénytelen vagy lejárt kód."})", 400));
    w.find<TextField>(QStringLiteral("CodeField"))->setText(QStringLiteral("000000"));
    w.click(QStringLiteral("SubmitButton"));
    if (!waitUntil([&] { return !w.find<LoadingButton>(QStringLiteral("SubmitButton"))->isLoading(); }))
        w.fail(QStringLiteral("disable failure"));
    w.save(QStringLiteral("dialog-disable-failed"));
    w.closeOverlay();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    const auto scaleAt = args.indexOf(QStringLiteral("--scale"));
    // Without a value after --scale the scale stays 1. Text that is not a number converts to 0,
    // which the check below turns into exit code 1.
    if (scaleAt >= 0 && scaleAt + 1 < args.size())
        g_scale = args.at(scaleAt + 1).toDouble();
    g_fromScreen = args.contains(QStringLiteral("--screen"));
    const auto all = shots::begin(args, QStringLiteral(MEROVANE_BINARY_DIR "/screenshots/sheets"));
    if (!all || g_scale <= 0)
        return 1;
    // Every state at rest: the sheets and dialogs in place, the spinners standing still.
    Animation::setEnabled(false);

    // A fresh window for each theme and language, so the answers scripted by renderDialogs do not
    // reach the next round's sheets.
    for (const Shot &shot : *all) {
        Window window(shot);
        if (!window.harness.waitForStatus(AuthStatus::authenticated)) {
            window.fail(QStringLiteral("signed-in window"));
            continue;
        }
        renderSheets(window);
        renderDialogs(window);
    }
    return shots::exitCode();
}
