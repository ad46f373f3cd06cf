#pragma once

#include "crm_app.h"
#include "support/screen_harness.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppRouter;

// The whole window (CrmApp) shown over a ScreenHarness, as a user starts the client: signed out,
// or with a stored session that the session check signs in. Nothing is waited for beyond the
// window being shown; a test waits for the state it needs (harness.waitForStatus, QTRY_...).
class AppWindow {
public:
    struct Options {
        QString language = QStringLiteral("en");  // the stored locale_code; empty: none stored
        QString theme;                            // the stored theme_mode; empty: none stored
        std::optional<Json> signedInAs;           // a stored session of this user
        std::optional<QByteArray> localPicture;   // the stored avatar picture
        QSize size{900, 900};
        std::chrono::milliseconds timeout{std::chrono::seconds(5)};  // the API client's time-outs
        // Sets up the store and the server further, before the window is built.
        std::function<void(ScreenHarness &)> prepare;
    };

    AppWindow();
    explicit AppWindow(Options options);
    ~AppWindow();

    ScreenHarness harness;
    std::unique_ptr<CrmApp> app;

    AppRouter &router() { return app->router(); }
    // The page on top, as a T (nullptr when it is another page).
    template<typename T>
    T *page() const
    {
        return qobject_cast<T *>(app->currentPage());
    }
};
