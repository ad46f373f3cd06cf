// The floor the client is measured against: a bare Qt Widgets window of the client's default size,
// filled with the light theme's page background, in the same build tree and with the same Qt.
#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    QPalette palette = window.palette();
    // AppPalette::light().background; kept here so the window links nothing of the client.
    palette.setColor(QPalette::Window, QColor(0xF7, 0xF8, 0xFC));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(1080, 760);
    window.show();
    return application.exec();
}
