/*
 * Fills the window area of a failed load with a column that equal stretches above and below keep
 * vertically centred. The button's caption comes from the catalogue through a callback, while the
 * message is plain text from setMessage, so the owner has to set it again after a language change.
 */
#include "features/profile/presentation/screens/profile_error_state.h"

#include "core/localization/localization_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/fixed_colors.h"
#include "core/ui/filled_button.h"
#include "core/ui/icon_view.h"
#include "core/ui/label.h"

#include <QVBoxLayout>

ProfileErrorState::ProfileErrorState(std::function<void()> onRetry, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("profileError"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(0);
    outer->addStretch(1);
    // A fixed grey, the same in both themes.
    auto *icon = new IconView(icons::cloudOff, 48, this,
                              [](const AppTheme &) { return fixed_colors::textSecondary(); });
    outer->addWidget(icon, 0, Qt::AlignHCenter);
    outer->addSpacing(16);
    _message = new Label(QString(), LabelStyle{}, this);
    _message->setObjectName(QStringLiteral("errorMessage"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    outer->addWidget(_message);
    outer->addSpacing(16);
    _retry = new FilledButton(QString(), this);
    _retry->setObjectName(QStringLiteral("retryButton"));
    // The click calls onRetry without a check, so it must hold a target. The connection owns the
    // moved callback and ends with this widget.
    connect(_retry, &FilledButton::clicked, this, [onRetry = std::move(onRetry)] { onRetry(); });
    outer->addWidget(_retry, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    followLocalizations(this, [this] {
        _retry->setText(l10n::t("common.retry"));
        _retry->setAccessibleName(l10n::t("common.retry"));
    });
}

void ProfileErrorState::setMessage(const QString &message)
{
    // A long message wraps instead of widening the column.
    _message->setText(message);
}
