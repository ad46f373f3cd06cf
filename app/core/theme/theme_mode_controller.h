#pragma once

#include "core/state/provider.h"
#include "core/state/stored_preference.h"
#include "core/theme/theme_mode.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class TokenStorage;

// The colour theme the user chose, stored under theme_mode as "system", "light" or "dark".
class ThemeModeController : public StoredPreference<ThemeMode, ThemeModeController> {
    Q_OBJECT
public:
    using State = AsyncValue<ThemeMode>;

    explicit ThemeModeController(std::shared_ptr<TokenStorage> storage);

    // The choice, or system while loading or after a failure.
    ThemeMode mode() const { return valueOr(ThemeMode::system); }

    // Takes effect at once; the store is written afterwards.
    QCoro::Task<> setMode(ThemeMode mode) { return choose(mode); }

protected:
    QCoro::Task<std::optional<QString>> readStored() override;
    QCoro::Task<> writeStored(std::optional<QString> text) override;
    ThemeMode decode(const std::optional<QString> &stored) const override { return stored_theme_mode::decode(stored); }
    std::optional<QString> encode(const ThemeMode &mode) const override { return stored_theme_mode::encode(mode); }

private:
    std::shared_ptr<TokenStorage> _storage;
};

extern const Provider<TokenStorage> themeStorageProvider;
extern const Provider<ThemeModeController> themeModeControllerProvider;
