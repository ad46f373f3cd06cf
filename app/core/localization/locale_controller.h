#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"

#include <QLocale>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class TokenStorage;

// The interface language the user chose, or nothing to follow the system's languages.
// Stored under locale_code; the state is loading until the stored value has been read.
class LocaleController : public QObject, public std::enable_shared_from_this<LocaleController> {
    Q_OBJECT
public:
    using State = AsyncValue<std::optional<QLocale>>;

    explicit LocaleController(std::shared_ptr<TokenStorage> storage);

    // Reads the stored value; the provider calls it once, right after creation.
    void start();

    const State &state() const { return _state; }
    // The choice, or nothing while loading or after a failure.
    std::optional<QLocale> locale() const;

    // Takes effect at once; the store is written afterwards.
    QCoro::Task<> setLocale(std::optional<QLocale> locale);

    static std::optional<QLocale> _fromStorage(const std::optional<QString> &stored);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _load();
    void setState(State state);

    std::shared_ptr<TokenStorage> _storage;
    State _state = State::loading();
    bool _chosen = false;  // a choice made before the stored value arrived wins
};

extern const Provider<TokenStorage> localeStorageProvider;
extern const Provider<LocaleController> localeControllerProvider;
