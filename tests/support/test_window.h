#pragma once

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <memory>

// A shown, active top-level window holding the widgets of one widget test, in a column.
struct TestWindow {
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    QVBoxLayout *column = new QVBoxLayout(root.get());

    template <typename W>
    W *add(W *w)
    {
        column->addWidget(w);
        return w;
    }
    bool show(QSize size = QSize(480, 400))
    {
        root->resize(size);
        root->show();
        QApplication::setActiveWindow(root.get());
        return QTest::qWaitForWindowActive(root.get());
    }
};

// Counts the moves and resizes of a widget.
struct GeometryChanges : QObject {
    explicit GeometryChanges(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            ++count;
        return false;
    }
    int count = 0;
};

// Counts the paint events of a widget.
struct PaintCount : QObject {
    explicit PaintCount(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
    int count = 0;
};

// No widget at or under `root` has a QGraphicsEffect (which re-renders its whole subtree).
inline bool noGraphicsEffects(QWidget *root)
{
    for (QWidget *w : root->findChildren<QWidget *>())
        if (w->graphicsEffect())
            return false;
    return !root->graphicsEffect();
}

// A pixel of what the widget paints.
inline QRgb pixelAt(QWidget *w, QPoint p)
{
    return w->grab().toImage().pixel(p);
}

// The same colour within the rounding of anti-aliased painting.
inline bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 && qAbs(qBlue(a) - qBlue(b)) <= 2;
}
