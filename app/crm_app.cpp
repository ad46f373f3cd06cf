#include "crm_app.h"

#include "core/theme/system_appearance.h"

#include "core/localization/app_localizations.h"
#include "core/localization/locale_controller.h"
#include "core/localization/localization_scope.h"
#include "core/platform/file_selector.h"
#include "core/router/app_router.h"
#include "core/router/route_names.h"
#include "core/state/provider.h"
#include "core/state/task_runner.h"
#include "core/theme/app_theme.h"
#include "core/theme/desktop_preferences_follower.h"
#include "core/theme/theme_mode_controller.h"
#include "core/theme/theme_scope.h"
#include "core/ui/message_bar_host.h"
#include "features/auth/application/auth_controller.h"
#include "not_found_page.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QPainter>
#include <QKeyEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyleHints>
#include <QTranslator>
#include <QVBoxLayout>

#include <utility>

CrmApp::CrmApp(ProviderContainer &container, QWidget *parent, QWidget *startSplash)
    : QWidget(parent), _container(container)
{
    setObjectName(QStringLiteral("CrmApp"));
    SystemAppearance::instance();  // reads the palette before the first theme replaces it

    // Building the router creates the auth state, which starts the stored-session check;
    // reading the preferences starts their loading.
    _router = container.readShared(routerProvider);
    _themeMode = container.readShared(themeModeControllerProvider);
    _locale = container.readShared(localeControllerProvider);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(this);
    layout->addWidget(_stack);
    if (startSplash) {
        _startSplash = startSplash;
        _stack->addWidget(startSplash);
    }

    applyTheme(false);
    followTheme(this);
    connect(_themeMode.get(), &ThemeModeController::changed, this, [this] { applyTheme(true); });
    connect(&SystemAppearance::instance(), &SystemAppearance::changed, this, [this] { applyTheme(true); });
    connect(&DesktopPreferencesFollower::instance(), &DesktopPreferencesFollower::textScaleChanged, this,
            [this] { applyTheme(false); });

    connect(_locale.get(), &LocaleController::changed, this, &CrmApp::applyLocale);
    connect(&LocalizationScope::instance(), &LocalizationScope::changed, this, &CrmApp::applyTexts);
    connect(_router.get(), &AppRouter::stackChanged, this, &CrmApp::syncPages);
    // Over whichever page the sign-in led to, and only once for it.
    connect(&container.read(authControllerProvider), &AuthController::signInNotSaved, this, [this] {
        MessageBarHost::of(this)->showReplacing(currentLocalizations().t(QStringLiteral("auth.signInNotSaved")));
    });

    // Back (Alt+Left; Cmd+[ on macOS) leaves a pushed page as its back control does. A shortcut,
    // not a key press: a scroll area on the way up would take Alt+Left as a scroll. Only while
    // the focus is in the pages: not from a dialog or a sheet over them.
    auto *back = new QShortcut(QKeySequence::Back, this);
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, this, [this] {
        if (_router->canPop())
            _router->pop();
    });

    if (qApp)
        qApp->installEventFilter(this);
    applyLocale();
}

CrmApp::~CrmApp()
{
    // Out of the application's list first; the translator itself goes with its parent, the root.
    if (_qtTranslator)
        QCoreApplication::removeTranslator(_qtTranslator);
}

QWidget *CrmApp::currentPage() const
{
    return _pages.isEmpty() ? nullptr : _pages.constLast().second.data();
}

QList<QWidget *> CrmApp::pages() const
{
    QList<QWidget *> list;
    for (const auto &[location, page] : _pages)
        list.append(page.data());
    return list;
}

void CrmApp::keyPressEvent(QKeyEvent *event)
{
    // Escape that nothing inside used (a dialog closes itself first) leaves a pushed page.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && _router->canPop()) {
        _router->pop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CrmApp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), currentTheme().pageBackground);
}

bool CrmApp::eventFilter(QObject *watched, QEvent *event)
{
    // The system's languages changed: with no chosen language they decide.
    if (watched == qApp && event->type() == QEvent::LocaleChange)
        applyLocale();
    return QWidget::eventFilter(watched, event);
}

void CrmApp::applyTheme(bool animate)
{
    const ThemeMode mode = _themeMode->mode();
    _dark = mode == ThemeMode::dark || (mode == ThemeMode::system && SystemAppearance::instance().prefersDark());
    ThemeScope::instance().setTheme(_dark ? AppTheme::dark() : AppTheme::light(), animate);
}

void CrmApp::applyLocale()
{
    const QLocale resolved = AppLocalizations::resolve(_locale->locale(), QLocale::system().uiLanguages());
    if (_hasCatalogue && languageCodeOf(resolved) == languageCodeOf(_resolved))
        return;
    launchTask(loadCatalogue(resolved), "Loading the catalogue");
}

QCoro::Task<> CrmApp::loadCatalogue(QLocale locale)
{
    const WidgetGuard self(this);
    const int request = ++_catalogueRequest;
    auto catalogue = co_await AppLocalizations::loadFor(locale);
    if (!self || request != _catalogueRequest)
        co_return;
    _resolved = locale;
    setLocale(locale);
    installQtTranslations(locale);
    const bool first = !_hasCatalogue;
    _hasCatalogue = true;
    LocalizationScope::instance().setCatalogue(std::move(catalogue));  // retranslates every screen
    // Pages are built once their texts can be read; later changes retranslate them in place.
    if (first)
        syncPages();
}

void CrmApp::installQtTranslations(const QLocale &locale)
{
    if (_qtTranslator) {
        QCoreApplication::removeTranslator(_qtTranslator);
        delete _qtTranslator;
        _qtTranslator = nullptr;
    }
    auto translator = std::make_unique<QTranslator>(this);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(QStringLiteral("qtbase_") + languageCodeOf(locale), folder)) {
        _qtTranslator = translator.release();
        QCoreApplication::installTranslator(_qtTranslator);
    }
}

void CrmApp::applyTexts()
{
    const AppLocalizations &texts = currentLocalizations();
    // The kinds of file the file dialogs offer, named in the interface's language.
    FileSelector::setKindNames({texts.t(QStringLiteral("common.imageFiles")), texts.t(QStringLiteral("common.textFiles"))});
    const QString title = texts.t(QStringLiteral("app.title"));
    setWindowTitle(title);
    if (QWidget *top = window(); top && top != this)
        top->setWindowTitle(title);
}

void CrmApp::syncPages()
{
    if (!_hasCatalogue)
        return;
    const auto &stack = _router->stack();
    qsizetype keep = 0;
    while (keep < _pages.size() && keep < stack.size() && _pages[keep].first == stack[keep].location
           && _pages[keep].second)
        ++keep;
    while (_pages.size() > keep) {
        // Later: the page may be the sender of the signal that brought us here.
        if (QWidget *page = _pages.takeLast().second) {
            _stack->removeWidget(page);
            page->hide();
            page->deleteLater();
        }
    }
    for (qsizetype i = keep; i < stack.size(); ++i) {
        QWidget *page = buildPage(stack[i]);
        if (_stack->indexOf(page) < 0)
            _stack->addWidget(page);
        _pages.append({stack[i].location, page});
    }
    if (QWidget *splash = _startSplash.data(); splash && !_pages.isEmpty()) {
        // The first page came, and it was not the splash.
        _startSplash = nullptr;
        _stack->removeWidget(splash);
        splash->hide();
        splash->deleteLater();
    }
    if (QWidget *top = currentPage()) {
        _stack->setCurrentWidget(top);
        if (isActiveWindow() || !QApplication::focusWidget() || isAncestorOf(QApplication::focusWidget())) {
            // Back on a page that stayed below, the control that had the focus there (the one that
            // opened the page above) has it again; a new page takes it itself.
            QWidget *last = top->focusWidget();
            const bool returned = keep == stack.size();
            if (returned && last && last != top && top->isAncestorOf(last) && last->isVisibleTo(top) && last->isEnabled())
                last->setFocus(Qt::OtherFocusReason);
            else
                top->setFocus(Qt::OtherFocusReason);
        }
    }
}

QWidget *CrmApp::buildPage(const RouteMatch &match)
{
    const auto *route = _router->routeFor(match.path);
    if (route && _startSplash && route->name == QLatin1String(routes::splash))
        return std::exchange(_startSplash, nullptr).data();
    if (route)
        return route->build(match, _container);
    return new NotFoundPage(match.path, _container);
}
