#include "main_window.h"

#include "window_state.h"

#include "core/theme/app_palette.h"
#include "core/theme/system_appearance.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QTimer>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("MerovaneCRM"));
    setMinimumSize(minimumWindowSize);
    resize(defaultSize);
    // Ctrl+Q (Cmd+Q on macOS) quits as closing the window does, by closing it.
    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    followAppearance();
    connect(&SystemAppearance::instance(), &SystemAppearance::changed, this, &MainWindow::followAppearance);
}

void MainWindow::followAppearance()
{
    const bool dark = SystemAppearance::instance().prefersDark();
    // The palette alone: building the whole theme loads the fonts, which the first frame does not need.
    _background = (dark ? AppPalette::dark() : AppPalette::light()).background;
    update();
}

void MainWindow::showRestored()
{
    QSettings settings;
    const std::optional<WindowState> saved = WindowState::load(settings);
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->geometry());
    const QScreen *primary = QGuiApplication::primaryScreen();
    const QRect area = primary ? primary->availableGeometry() : QRect(QPoint(), defaultSize);
    setGeometry(initialGeometry(saved ? std::optional<QRect>(saved->geometry) : std::nullopt, screens, area,
                                defaultSize, minimumWindowSize));
    _shown = true;
    QTimer::singleShot(500, this, &MainWindow::reportFirstFrame);
    if (saved && saved->maximized)
        showMaximized();
    else
        show();
}

void MainWindow::bringToFront()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A window closed before it was ever shown (a termination request at start) has no state of its own.
    if (_shown) {
        QSettings settings;
        // normalGeometry() is where the window returns when it is un-maximised.
        const bool maximized = isMaximized();
        WindowState{maximized ? normalGeometry() : geometry(), maximized}.save(settings);
        settings.sync();
    }
    event->accept();
    // Closing the window ends the program, whatever other top-level window (a file dialog, a
    // tooltip) is still around.
    QCoreApplication::quit();
}

void MainWindow::paintEvent(QPaintEvent *)
{
    // Covered by the root once it is installed.
    QPainter(this).fillRect(rect(), _background);
    if (!_framed)
        // Queued: the frame reaches the screen when this paint returns.
        QMetaObject::invokeMethod(this, &MainWindow::reportFirstFrame, Qt::QueuedConnection);
}

void MainWindow::reportFirstFrame()
{
    if (_framed)
        return;
    _framed = true;
    Q_EMIT firstFrameShown();
}
