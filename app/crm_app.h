#pragma once

#include <QWidget>

class ProviderContainer;

// The root of the window: pages from the router, theme and language from the preferences.
class CrmApp : public QWidget {
    Q_OBJECT
public:
    CrmApp(ProviderContainer &container, QWidget *parent = nullptr);

private:
    ProviderContainer &_container;
};
