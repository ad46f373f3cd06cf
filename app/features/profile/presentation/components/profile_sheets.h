#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderContainer;
class QWidget;

// The account's edit sheets, opened as modal bottom sheets over the window of `context`. Each
// completes with true once its change went through, and with nothing when the sheet was
// dismissed (dragged down, Escape, a click outside).
QCoro::Task<std::optional<bool>> showEditNameSheet(QWidget *context, ProviderContainer &container, QString fullName);
QCoro::Task<std::optional<bool>> showChangeEmailSheet(QWidget *context, ProviderContainer &container, QString email);
QCoro::Task<std::optional<bool>> showChangePasswordSheet(QWidget *context, ProviderContainer &container);
