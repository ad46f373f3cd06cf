// At one and a half times the text size, as a desktop with larger text asks, every screen, sheet
// and dialog stays usable in the window's first size: no widget is squeezed below the size its
// text needs, no one-line text is cut, wrapped texts get their lines, and the profile scrolls.

#include "core/animation/animation.h"
#include "core/router/app_router.h"
#include "core/theme/fonts.h"
#include "core/theme/theme_scope.h"
#include "core/ui/auth_text_field.h"
#include "core/ui/modal_overlay.h"
#include "core/ui/text_field.h"
#include "features/profile/presentation/components/profile_sheets.h"
#include "features/profile/presentation/components/session_row_layout.h"
#include "features/profile/presentation/components/two_factor_parts.h"
#include "features/profile/presentation/components/two_factor_disable_dialog.h"
#include "features/profile/presentation/components/two_factor_setup_dialog.h"
#include "features/profile/presentation/screens/profile_screen.h"
#include "support/app_window.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

#include <memory>

namespace {

const QSize kWindowSize(1080, 760);  // the host window's first size

const QByteArray kSetupAnswer = "{\"secret\":\"JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP\",\"otpauth_uri\":"
                                "\"otpauth://totp/MerovaneCRM:anna?secret=JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP\"}";
const QByteArray kRecoveryCodes = "{\"recovery_codes\":[\"7kq2-mx9d\",\"hp4t-z8wn\",\"c3vb-r6ya\",\"e9fs-2ujk\","
                                  "\"w5gn-t7qp\",\"y2ra-kd4m\",\"b8xe-q3hv\",\"m6cz-9tfw\"]}";

// Where `widget` sits, for a failure message: its class, object name and text.
QString describe(const QWidget *widget)
{
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text = button->text();
    return QStringLiteral("%1 \"%2\" \"%3\" %4x%5")
        .arg(QLatin1String(widget->metaObject()->className()), widget->objectName(), text.left(40))
        .arg(widget->width())
        .arg(widget->height());
}

// Whether any part of `widget` can be seen in its window (a page of a stack that is not shown,
// or a widget scrolled out of view, is not checked: scrolling brings it, and it is checked there).
bool shown(const QWidget *widget)
{
    return widget->isVisibleTo(widget->window()) && !widget->visibleRegion().isEmpty();
}

// The widgets under `root` whose text does not fit: a one-line label narrower or lower than its
// text, a wrapping label shorter than its lines, an input lower than a line of its text.
QStringList cutOff(const QWidget *root)
{
    QStringList found;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!shown(widget))
            continue;
        const QFontMetrics metrics(widget->font());
        const QRect box = widget->contentsRect();
        if (const auto *edit = qobject_cast<const QLineEdit *>(widget)) {
            if (metrics.height() > box.height() - edit->textMargins().top() - edit->textMargins().bottom())
                found << QStringLiteral("input lower than its text: %1").arg(describe(edit));
            continue;
        }
        const auto *label = qobject_cast<const QLabel *>(widget);
        if (!label || label->text().isEmpty() || label->textFormat() == Qt::RichText)
            continue;
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height())
                found << QStringLiteral("wrapped lines cut: %1").arg(describe(label));
        } else if (metrics.horizontalAdvance(label->text()) > box.width() + 1 || metrics.height() > box.height() + 1) {
            found << QStringLiteral("text cut: %1").arg(describe(label));
        }
    }
    return found;
}

} // namespace

class TestTextScale : public QObject {
    Q_OBJECT

private:
    static void settle()
    {
        for (int i = 0; i < 40; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Whatever sheet or dialog is open closes, and has gone.
    static void closeOverlay(AppWindow &window)
    {
        if (auto *overlay = window.app->findChild<ModalOverlay *>())
            overlay->close(false);
        QTRY_VERIFY(!window.app->findChild<ModalOverlay *>());
    }

    static void click(AppWindow &window, const QString &button)
    {
        auto *found = window.app->findChild<QAbstractButton *>(button);
        QVERIFY2(found, qPrintable(button));
        QMetaObject::invokeMethod(found, "click");
    }

    static void languagesAndThemes()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("theme");
        for (const char *language : {"hu", "en"})
            for (const char *theme : {"light", "dark"})
                QTest::addRow("%s, %s", language, theme) << QString::fromLatin1(language) << QString::fromLatin1(theme);
    }

    void checkWindow(AppWindow &window, const QString &where)
    {
        settle();
        const QStringList cut = cutOff(window.app.get());
        QVERIFY2(cut.isEmpty(), qPrintable(where + QStringLiteral(": ") + cut.join(QStringLiteral("; "))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        Animation::setEnabled(false);
        fonts::setTextScale(1.5);
    }

    void cleanupTestCase() { fonts::setTextScale(1.0); }

    // The texts with sizes of their own (the two-factor code, the devices' details and badge)
    // grow with the others.
    void ownSizesFollowTheScale()
    {
        TextField *code = two_factor::codeField(nullptr);
        const std::unique_ptr<TextField> owner(code);
        QCOMPARE(code->lineEdit()->font().pixelSize(), 33);
        const session_row::Metrics rows = session_row::Metrics::of(currentTheme(), 96);
        QCOMPARE(rows.badge.pixelSize(), 17);
        QCOMPARE(rows.detail.pointSizeF(), 12.5 * 1.5 * 72.0 / 96);
    }

    void screensAtLargerText_data() { languagesAndThemes(); }

    void screensAtLargerText()
    {
        QFETCH(QString, language);
        QFETCH(QString, theme);
        {
            AppWindow window({.language = language, .theme = theme, .size = kWindowSize});
            QVERIFY(window.harness.waitForStatus(AuthStatus::unauthenticated));
            QTRY_VERIFY(window.router().location() == QLatin1String("/login"));
            checkWindow(window, QStringLiteral("login"));
            window.router().push(QStringLiteral("/register"));
            checkWindow(window, QStringLiteral("register"));
            window.router().go(QStringLiteral("/forgot-password"));
            checkWindow(window, QStringLiteral("password recovery"));
            window.router().go(QStringLiteral("/verify-email?email=anna%40example.com"));
            checkWindow(window, QStringLiteral("e-mail verification"));
        }
        AppWindow window({.language = language, .theme = theme,
                          .signedInAs = ScreenHarness::userJson(QStringLiteral("Kovács Anna"),
                                                                QStringLiteral("kovacs.anna@example.com")),
                          .size = kWindowSize});
        QVERIFY(window.harness.waitForStatus(AuthStatus::authenticated));
        QTRY_VERIFY(window.router().location() == QLatin1String("/"));
        checkWindow(window, QStringLiteral("home"));

        window.router().push(QStringLiteral("/profile"));
        QTRY_VERIFY(window.router().location() == QLatin1String("/profile"));
        // Every part of the profile in view once: it scrolls, and nothing on the way is cut.
        auto *profile = window.page<ProfileScreen>();
        QVERIFY(profile);
        QTRY_COMPARE(int(profile->body()), int(ProfileScreen::Body::content));
        auto *scroll = profile->findChild<QAbstractScrollArea *>();
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        QScrollBar *bar = scroll->verticalScrollBar();
        for (int at = 0;; at += scroll->viewport()->height() / 2) {
            bar->setValue(at);
            checkWindow(window, QStringLiteral("profile at %1").arg(bar->value()));
            if (bar->value() >= bar->maximum())
                break;
        }
    }

    void sheetsAndDialogsAtLargerText_data() { languagesAndThemes(); }

    // Each in its first state and in the state with the most text (field errors, the recovery codes).
    void sheetsAndDialogsAtLargerText()
    {
        QFETCH(QString, language);
        QFETCH(QString, theme);
        using Response = ScriptedHttpServer::Response;
        AppWindow window({.language = language, .theme = theme,
                          .signedInAs = ScreenHarness::userJson(QStringLiteral("Kovács Anna"),
                                                                QStringLiteral("kovacs.anna@example.com")),
                          .size = kWindowSize,
                          .prepare = [](ScreenHarness &h) {
                              h.server.setResponse(QStringLiteral("/auth/2fa/setup"), Response::json(kSetupAnswer));
                              h.server.setResponse(QStringLiteral("/auth/2fa/enable"), Response::json(kRecoveryCodes));
                          }});
        QVERIFY(window.harness.waitForStatus(AuthStatus::authenticated));
        window.router().push(QStringLiteral("/profile"));
        QWidget *context = window.app.get();
        ProviderContainer &c = window.harness.container();

        auto name = showEditNameSheet(context, c, QStringLiteral("Kovács Anna"));
        checkWindow(window, QStringLiteral("name sheet"));
        window.app->findChild<AuthTextField *>(QStringLiteral("NameField"))->setText(QStringLiteral("   "));
        click(window, QStringLiteral("SubmitButton"));
        checkWindow(window, QStringLiteral("name sheet with its error"));
        closeOverlay(window);

        auto email = showChangeEmailSheet(context, c, QStringLiteral("anna@example.com"));
        click(window, QStringLiteral("SubmitButton"));
        checkWindow(window, QStringLiteral("e-mail sheet with its errors"));
        closeOverlay(window);

        auto password = showChangePasswordSheet(context, c);
        click(window, QStringLiteral("SubmitButton"));
        checkWindow(window, QStringLiteral("password sheet with its errors"));
        closeOverlay(window);

        auto setup = showTwoFactorSetupDialog(context, c);
        QTRY_VERIFY(window.app->findChild<TextField *>(QStringLiteral("CodeField")));
        click(window, QStringLiteral("SubmitButton"));
        checkWindow(window, QStringLiteral("set-up dialog, code required"));
        window.app->findChild<TextField *>(QStringLiteral("CodeField"))->setText(QStringLiteral("123456"));
        click(window, QStringLiteral("SubmitButton"));
        QTRY_VERIFY(window.app->findChild<QAbstractButton *>(QStringLiteral("DoneButton")));
        checkWindow(window, QStringLiteral("recovery codes"));
        closeOverlay(window);

        auto disable = showTwoFactorDisableDialog(context, c);
        click(window, QStringLiteral("SubmitButton"));
        checkWindow(window, QStringLiteral("disable dialog, code required"));
        closeOverlay(window);
    }
};

QTEST_MAIN(TestTextScale)
#include "tst_text_scale.moc"
