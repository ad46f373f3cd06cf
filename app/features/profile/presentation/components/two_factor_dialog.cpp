#include "features/profile/presentation/components/two_factor_dialog.h"

// Placeholders until the dialogs exist: each behaves as if cancelled.
QCoro::Task<std::optional<bool>> showTwoFactorSetupDialog(QWidget *, ProviderContainer &)
{
    co_return false;
}

QCoro::Task<std::optional<bool>> showTwoFactorDisableDialog(QWidget *, ProviderContainer &)
{
    co_return false;
}
