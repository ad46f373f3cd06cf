#pragma once

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderContainer;
class QWidget;

// The two-factor dialogs. Each completes with true when the feature was switched on or off,
// false when the user pressed cancel, and nothing when the dialog was dismissed another way
// (only the disable dialog allows that).
QCoro::Task<std::optional<bool>> showTwoFactorSetupDialog(QWidget *context, ProviderContainer &container);
QCoro::Task<std::optional<bool>> showTwoFactorDisableDialog(QWidget *context, ProviderContainer &container);
