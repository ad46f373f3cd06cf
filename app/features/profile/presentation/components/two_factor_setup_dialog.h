#pragma once

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderContainer;
class QWidget;

// The two-factor set-up dialog: it asks for a new secret, shows it as a QR code and as text, takes
// a code, then shows the recovery codes. It completes with true when the feature was switched on,
// false when the user pressed cancel; only its buttons close it.
QCoro::Task<std::optional<bool>> showTwoFactorSetupDialog(QWidget *context, ProviderContainer &container);
