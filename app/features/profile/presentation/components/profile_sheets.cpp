#include "features/profile/presentation/components/profile_sheets.h"

// Placeholders until the sheets exist: each behaves as if dismissed.
QCoro::Task<std::optional<bool>> showEditNameSheet(QWidget *, ProviderContainer &, QString)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> showChangeEmailSheet(QWidget *, ProviderContainer &, QString)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> showChangePasswordSheet(QWidget *, ProviderContainer &)
{
    co_return std::nullopt;
}
