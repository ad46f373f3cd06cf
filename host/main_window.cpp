#include "main_window.h"

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("MerovaneCRM"));
    setMinimumSize(420, 560);
    resize(1080, 760);
}
