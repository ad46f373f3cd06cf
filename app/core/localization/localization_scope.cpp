/*
 * Holds the one catalogue in force and announces its replacement to listeners.
 */
#include "core/localization/localization_scope.h"

LocalizationScope &LocalizationScope::instance()
{
    static LocalizationScope *scope = new LocalizationScope;  // lives as long as the process
    return *scope;
}

LocalizationScope::LocalizationScope()
    : _catalogue(std::make_shared<const AppLocalizations>(QLocale(QLocale::C)))
{
}

void LocalizationScope::setCatalogue(std::shared_ptr<const AppLocalizations> catalogue)
{
    // The test compares pointers: a newly loaded catalogue of the same language still counts as a
    // change.
    if (!catalogue || catalogue == _catalogue)
        return;
    // Replaced before the signal, so slots calling current() get the new texts.
    _catalogue = std::move(catalogue);
    Q_EMIT changed();
}

const AppLocalizations &currentLocalizations()
{
    return LocalizationScope::instance().current();
}

namespace l10n {
QString t(const char *key)
{
    return currentLocalizations().t(QString::fromLatin1(key));
}
} // namespace l10n
