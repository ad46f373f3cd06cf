#pragma once

#include "core/state/provider.h"
#include "core/state/stored_preference.h"

#include <QLocale>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class TokenStorage;

// The interface language the user chose, or nothing to follow the system's languages.
// Stored under locale_code; the state is loading until the stored value has been read.
class LocaleController : public StoredPreference<std::optional<QLocale>, LocaleController> {
    Q_OBJECT
public:
    using State = AsyncValue<std::optional<QLocale>>;

    explicit LocaleController(std::shared_ptr<TokenStorage> storage);

    // The choice, or nothing while loading or after a failure.
    std::optional<QLocale> locale() const { return valueOr(std::nullopt); }

    // Takes effect at once; the store is written afterwards.
    QCoro::Task<> setLocale(std::optional<QLocale> locale);

protected:
    QCoro::Task<std::optional<QString>> readStored() override;
    QCoro::Task<> writeStored(std::optional<QString> text) override;
    std::optional<QLocale> decode(const std::optional<QString> &stored) const override;
    std::optional<QString> encode(const std::optional<QLocale> &locale) const override;

private:
    std::shared_ptr<TokenStorage> _storage;
};

extern const Provider<TokenStorage> localeStorageProvider;
extern const Provider<LocaleController> localeControllerProvider;
