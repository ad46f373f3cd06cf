#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "core/theme/theme_mode.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class TokenStorage;

// The colour theme the user chose, stored under theme_mode as "system", "light" or "dark".
class ThemeModeController : public QObject, public std::enable_shared_from_this<ThemeModeController> {
    Q_OBJECT
public:
    using State = AsyncValue<ThemeMode>;

    explicit ThemeModeController(std::shared_ptr<TokenStorage> storage);

    // Reads the stored value; the provider calls it once, right after creation.
    void start();

    const State &state() const { return _state; }
    // The choice, or system while loading or after a failure.
    ThemeMode mode() const;

    // Takes effect at once; the store is written afterwards.
    QCoro::Task<> setMode(ThemeMode mode);

    static ThemeMode _fromStorage(const std::optional<QString> &stored);
    static QString toStorage(ThemeMode mode);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _load();
    void setState(State state);

    std::shared_ptr<TokenStorage> _storage;
    State _state = State::loading();
    bool _chosen = false;  // a choice made before the stored value arrived wins
};

extern const Provider<TokenStorage> themeStorageProvider;
extern const Provider<ThemeModeController> themeModeControllerProvider;
