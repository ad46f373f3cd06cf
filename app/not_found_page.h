#pragma once

#include <QWidget>

class FilledButton;
class ProviderContainer;

// Shown for a location that no route matches while signed in; its button goes back to "/".
class NotFoundPage : public QWidget {
    Q_OBJECT
public:
    NotFoundPage(const QString &path, ProviderContainer &container, QWidget *parent = nullptr);

    FilledButton *homeButton() const { return _home; }

private:
    ProviderContainer &_container;
    FilledButton *_home = nullptr;
};
