#pragma once

#include "core/localization/app_localizations.h"

#include <QObject>

#include <memory>

// The catalogue in force. The client has one window, so there is one scope per process (as with
// ThemeScope): the root sets the catalogue of the resolved language, screens read current() and
// apply their texts again on changed(), keeping what the user typed.
class LocalizationScope : public QObject {
    Q_OBJECT
public:
    static LocalizationScope &instance();

    // Until the root has loaded one, an empty catalogue: every text reads as its key.
    const AppLocalizations &current() const { return *_catalogue; }
    std::shared_ptr<const AppLocalizations> currentShared() const { return _catalogue; }

    void setCatalogue(std::shared_ptr<const AppLocalizations> catalogue);

Q_SIGNALS:
    void changed();

private:
    LocalizationScope();

    std::shared_ptr<const AppLocalizations> _catalogue;
};

// The catalogue in force (AppLocalizations.of for widgets).
const AppLocalizations &currentLocalizations();

// Runs `apply` now and again whenever the catalogue changes, while `receiver` lives.
template <typename F>
void followLocalizations(QObject *receiver, F apply)
{
    apply();
    QObject::connect(&LocalizationScope::instance(), &LocalizationScope::changed, receiver, apply);
}

namespace l10n {
// currentLocalizations().t(key), for the literal keys of the screens.
QString t(const char *key);
} // namespace l10n
