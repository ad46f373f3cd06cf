#pragma once

#include <QColor>
#include <QMainWindow>

// The one window of the program. Until the root of the client is installed it paints the page
// background of the system's light or dark appearance, so a dark desktop never sees a light
// frame. It opens where the last run left it (WindowState) and saves that when it closes; closing
// it ends the program. Ctrl+Q closes it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{1080, 760};
    // Small enough for a half-screen tile, large enough for the profile column, its sheets and
    // its dialogs.
    static constexpr QSize minimumWindowSize{420, 560};

    explicit MainWindow(QWidget *parent = nullptr);

    // Shows the window with the geometry and maximised state saved by the last close, or at the
    // default size centred on the primary screen.
    void showRestored();
    // Another start of the program asked for the window: un-minimise it and bring it to the front.
    void bringToFront();

Q_SIGNALS:
    // Once: after the first frame has been painted, or half a second after showing when the
    // window gets none (not exposed), so what waits for it is never held up for good.
    void firstFrameShown();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void followAppearance();

    QColor _background;
    void reportFirstFrame();

    bool _shown = false;
    bool _framed = false;
};
