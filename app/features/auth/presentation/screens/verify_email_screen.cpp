#include "features/auth/presentation/screens/verify_email_screen.h"

#include "core/localization/localization_scope.h"
#include "core/router/app_router.h"
#include "core/router/route_names.h"
#include "core/theme/theme_scope.h"
#include "core/ui/filled_button.h"
#include "core/ui/label.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/text_button.h"
#include "features/auth/presentation/components/auth_shell.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

using l10n::t;

const QColor kBrandColor = QColor::fromRgba(0xFF4F5BD5);


LabelStyle semiBold()
{
    LabelStyle style;
    style.role = TextRole::bodyMedium;
    style.weight = 600;
    return style;
}

} // namespace

EmailNotice::EmailNotice(Icon icon, const QString &text, QWidget *parent) : QWidget(parent), _icon(icon)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kGap);
    auto *glyph = new QLabel(icon.text(), this);
    glyph->setFont(iconFont(24));
    glyph->setFixedSize(24, 24);
    glyph->setAlignment(Qt::AlignCenter);
    QPalette p = glyph->palette();
    p.setColor(QPalette::WindowText, kBrandColor);
    glyph->setPalette(p);
    row->addWidget(glyph, 0, Qt::AlignVCenter);
    _text = new Label(text, semiBold(), this);
    _text->setWordWrap(true);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(_text, 1);
}

void EmailNotice::setText(const QString &text)
{
    _text->setText(text);
}

QString EmailNotice::text() const
{
    return _text->text();
}

void EmailNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = kBrandColor;
    fill.setAlphaF(0.08);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(path, fill);
}

VerifyEmailScreen::VerifyEmailScreen(QString email, ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _emailText(std::move(email))
{
    setObjectName(QStringLiteral("VerifyEmailScreen"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _notice = new EmailNotice(icons::markEmailUnread, QString(), content);
    column->addWidget(_notice);
    column->addSpacing(24);

    _continue = new FilledButton(QString(), content);
    connect(_continue, &QAbstractButton::clicked, this,
            [this] { _container.read(routerProvider).goNamed(routes::login); });
    column->addWidget(_continue);
    column->addSpacing(8);

    _resend = new TextButton(QString(), content);
    connect(_resend, &QAbstractButton::clicked, this,
            [this] { _shell->messageBars()->showReplacing(t("verify.resent")); });
    column->addWidget(_resend);

    _shell = new AuthShell(QString(), QString(), content, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_shell);

    followLocalizations(this, [this] { applyTexts(); });
}

void VerifyEmailScreen::applyTexts()
{
    _shell->setTitle(t("verify.title"));
    _shell->setSubtitle(t("verify.subtitle"));
    _notice->setText(_emailText.isEmpty() ? t("verify.emailFallback") : _emailText);
    _continue->setText(t("verify.continueLogin"));
    _resend->setText(t("verify.resend"));
}
