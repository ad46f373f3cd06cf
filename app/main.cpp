#include "main.h"

#include "crm_app.h"
#include "routes.h"
#include "splash_screen.h"

#include "core/device/device_info_service.h"
#include "core/localization/app_localizations.h"
#include "core/network/network_info_service.h"
#include "core/platform/plugins.h"
#include "core/state/provider.h"
#include "core/state/task_runner.h"
#include "core/theme/app_theme.h"
#include "core/theme/desktop_preferences_follower.h"
#include "core/theme/system_appearance.h"
#include "core/theme/theme_scope.h"

#include <QDebug>
#include <QMainWindow>

namespace merovane {

namespace {

// The splash as the window's content. Until the root reads the stored theme mode, the system's
// preference decides.
SplashScreen *showSplash(QMainWindow &window)
{
    const bool dark = SystemAppearance::instance().prefersDark();
    ThemeScope::instance().setTheme(dark ? AppTheme::dark() : AppTheme::light(), false);
    auto *splash = new SplashScreen;
    window.setCentralWidget(splash);
    return splash;
}

} // namespace

QCoro::Task<> startUp(QMainWindow *window, std::function<void(ProviderContainer &)> prepare)
{
    const WidgetGuard host(window);
    // Less motion and the text size hold from the splash on.
    DesktopPreferencesFollower::instance().follow(plugins::desktopSettings());
    co_await AppLocalizations::loadSupportedLanguages();

    DevicePayload deviceInfo;
    QString ipAddress = QStringLiteral("0.0.0.0");

    // Both gatherings run at once; each absorbs its own failures, so a failure here is unexpected.
    std::exception_ptr failure;
    WidgetGuard<SplashScreen> splash;
    try {
        auto device = std::make_shared<DeviceInfoService>(plugins::secureStore())->collect();
        auto ip = std::make_shared<NetworkInfoService>()->fetchPublicIp();
        // Both wait now, and the device identifier's read or write may wait on the person (a
        // keyring to create or unlock): the splash fills the window until the root takes it over.
        if (host)
            splash = showSplash(*host.get());
        std::optional<DevicePayload> collected;
        std::optional<QString> fetched;
        try {
            collected = co_await std::move(device);
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            fetched = co_await std::move(ip);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        if (!failure) {
            deviceInfo = *collected;
            ipAddress = *fetched;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // No stack traces in C++ exceptions; the line keeps its two-part shape.
        qDebug().noquote() << QStringLiteral("Startup info collection failed: ") + describeException(failure)
                                  + QStringLiteral("\n") + QStringLiteral("(no stack trace)");
    }

    if (!host)
        co_return;
    auto *container = new ProviderContainer(host.get());
    container->overrideWithValue(deviceInfoProvider, std::make_shared<DevicePayload>(deviceInfo));
    container->overrideWithValue(ipAddressProvider, std::make_shared<QString>(ipAddress));
    provideAppRouter(*container);
    if (prepare)
        prepare(*container);
    QWidget *shown = splash && host->centralWidget() == splash.get() ? host->takeCentralWidget() : nullptr;
    host->setCentralWidget(new CrmApp(*container, host.get(), shown));
    // Children go in the order they were added: the screens must go before the registry they use.
    container->setParent(nullptr);
    container->setParent(host.get());
}

} // namespace merovane
