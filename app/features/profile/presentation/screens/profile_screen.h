#pragma once

#include <QWidget>

class ProviderContainer;
class TopBar;

// The account's profile. For now only its frame: the top bar with the way back.
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfileScreen(ProviderContainer &container, QWidget *parent = nullptr);

    TopBar *topBar() const { return _topBar; }

private:
    void applyTexts();

    ProviderContainer &_container;
    TopBar *_topBar = nullptr;
};
