#pragma once

#include <QList>
#include <QLocale>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class AppRouter;
class LocaleController;
class ProviderContainer;
class QStackedWidget;
class QTranslator;
class ThemeModeController;
struct RouteMatch;

// The root of the window. It shows the router's page stack, applies the light or dark theme of
// the theme-mode preference (following the system's appearance when there is none) and the
// catalogue of the resolved language, and titles the window with "app.title".
//
// Escape that nothing inside takes, and Back (Alt+Left), leave a pushed page.
//
// Screens find what it provides without being handed it: the theme through ThemeScope, the
// catalogue through LocalizationScope; the registry (and with it the router) is passed to each
// page's factory.
class CrmApp : public QWidget {
    Q_OBJECT
public:
    // `startSplash`: the splash that start-up showed while it gathered. It stays until the first
    // page is built, and is that page when the first page is the splash, so its motion goes on
    // unbroken.
    explicit CrmApp(ProviderContainer &container, QWidget *parent = nullptr, QWidget *startSplash = nullptr);
    ~CrmApp() override;

    AppRouter &router() const { return *_router; }
    // The page on top of the stack (nullptr until the first catalogue is in).
    QWidget *currentPage() const;
    // The pages of the stack, bottom first.
    QList<QWidget *> pages() const;
    QLocale resolvedLocale() const { return _resolved; }
    bool darkTheme() const { return _dark; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyTheme(bool animate);
    void applyLocale();
    QCoro::Task<> loadCatalogue(QLocale locale);
    void installQtTranslations(const QLocale &locale);
    void applyTexts();
    void syncPages();
    QWidget *buildPage(const RouteMatch &match);

    ProviderContainer &_container;
    std::shared_ptr<AppRouter> _router;
    std::shared_ptr<ThemeModeController> _themeMode;
    std::shared_ptr<LocaleController> _locale;
    QStackedWidget *_stack = nullptr;
    QList<QPair<QString, QPointer<QWidget>>> _pages;  // location and page, bottom first
    QPointer<QWidget> _startSplash;
    QLocale _resolved = QLocale(QLocale::C);
    bool _hasCatalogue = false;
    int _catalogueRequest = 0;  // only the latest request may install its catalogue
    bool _dark = false;
    QTranslator *_qtTranslator = nullptr;
};
