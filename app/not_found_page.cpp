/*
 * Builds a centred column of an icon, the status code, the unmatched path and one button, held in
 * the middle by a stretch above and below. The constructor does all the work: it creates the
 * widgets, ties the button's text to the current localization and its click to the router. The
 * container is kept by reference and read at click time, so it must outlive the page.
 */
#include "not_found_page.h"

#include "core/localization/localization_scope.h"
#include "core/router/app_router.h"
#include "core/router/route_names.h"
#include "core/theme/theme_scope.h"
#include "core/ui/filled_button.h"
#include "core/ui/icon.h"
#include "core/ui/icon_view.h"
#include "core/ui/label.h"

#include <QVBoxLayout>

NotFoundPage::NotFoundPage(const QString &path, ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container)
{
    setObjectName(QStringLiteral("NotFoundPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch();

    auto *icon = new IconView(icons::errorOutline, 64, this, [](const AppTheme &t) { return t.palette.textSecondary; });
    outer->addWidget(icon, 0, Qt::AlignHCenter);
    outer->addSpacing(16);

    // The catalogue has no words for this view: the status code and the path speak for themselves.
    auto *code = new Label(QStringLiteral("404"), {TextRole::headlineSmall}, this);
    code->setAlignment(Qt::AlignCenter);
    outer->addWidget(code, 0, Qt::AlignHCenter);
    outer->addSpacing(8);
    auto *where = new Label(path, {TextRole::bodyMedium, [](const AppTheme &t) { return t.palette.textSecondary; }},
                            this);
    where->setAlignment(Qt::AlignCenter);
    where->setWordWrap(true);
    outer->addWidget(where, 0, Qt::AlignHCenter);
    outer->addSpacing(24);

    // Created without text: the followLocalizations callback below sets it through _home, so the
    // button has to exist before that call.
    _home = new FilledButton(QString(), this);
    _home->setLeadingIcon(icons::arrowBack);
    outer->addWidget(_home, 0, Qt::AlignHCenter);
    outer->addStretch();

    followLocalizations(this, [this] { _home->setText(currentLocalizations().t(QStringLiteral("app.title"))); });
    connect(_home, &QAbstractButton::clicked, this,
            [this] { _container.read(routerProvider).goNamed(routes::home); });
}
