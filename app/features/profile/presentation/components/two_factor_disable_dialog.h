#pragma once

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderContainer;
class QWidget;

// The two-factor switch-off dialog. It completes with true when the feature was switched off,
// false when the user pressed cancel, and nothing when it was dismissed (Escape, a click outside).
QCoro::Task<std::optional<bool>> showTwoFactorDisableDialog(QWidget *context, ProviderContainer &container);
