#include "features/home/presentation/home_screen.h"

#include "core/localization/localization_scope.h"
#include "core/router/app_router.h"
#include "core/router/route_names.h"
#include "core/state/task_runner.h"
#include "core/theme/fonts.h"
#include "core/theme/theme_scope.h"
#include "core/ui/icon.h"
#include "core/ui/icon_button.h"
#include "core/ui/label.h"
#include "core/ui/top_bar.h"
#include "features/auth/application/auth_controller.h"
#include "features/profile/application/avatar_controller.h"

#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using l10n::t;

AvatarButton::AvatarButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(kTarget, kTarget);
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, qOverload<>(&QWidget::update));
}

void AvatarButton::setPicture(const QImage &image)
{
    _picture = image;
    _showInitials = false;
    update();
}

void AvatarButton::setInitials(const QString &initials)
{
    _picture = QImage();
    _initials = initials;
    _showInitials = true;
    update();
}

void AvatarButton::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target(rect());
    const QColor foreground = theme.topBar.foreground;

    // The state layer of an icon button: hover, press and keyboard focus.
    if (_hovered || isDown() || _keyboardFocus) {
        QColor layer = foreground;
        layer.setAlphaF(isDown() ? 0.10 : (_keyboardFocus ? 0.10 : 0.08));
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer);
        painter.drawEllipse(target);
    }

    const QRectF circle(target.center() - QPointF(kRadius, kRadius), QSizeF(2 * kRadius, 2 * kRadius));
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.fillPath(clip, theme.palette.primary);
    if (!_picture.isNull()) {
        // Cover the circle: scale to fill it, crop what sticks out.
        const QSizeF scaled = QSizeF(_picture.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF drawn(circle.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(drawn, _picture);
        painter.restore();
    } else if (_showInitials) {
        painter.setPen(Qt::white);
        painter.setFont(fonts::font(fonts::plusJakartaSans, 12, 700));
        painter.drawText(circle, Qt::AlignCenter, _initials);
    }

    if (_keyboardFocus) {
        QPen ring(theme.iconButton.focusRing, 2);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(target.adjusted(1, 1, -1, -1));
    }
}

void AvatarButton::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AvatarButton::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void AvatarButton::focusInEvent(QFocusEvent *event)
{
    _keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QAbstractButton::focusInEvent(event);
}

void AvatarButton::focusOutEvent(QFocusEvent *event)
{
    _keyboardFocus = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

HomeScreen::HomeScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent),
      _container(container),
      _auth(container.readShared(authControllerProvider)),
      _avatarState(container.readShared(avatarControllerProvider))
{
    setObjectName(QStringLiteral("HomeScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _topBar = new TopBar(QString(), this);
    _avatar = new AvatarButton(_topBar);
    connect(_avatar, &QAbstractButton::clicked, this,
            [this] { _container.read(routerProvider).pushNamed(routes::profile); });
    _topBar->addActionWidget(_avatar);
    // Signing out is not awaited: the status change moves the window to the login screen.
    _logout = _topBar->addAction(icons::logout, QString(), [this] {
        launchTask(_container.read(authControllerProvider).logout(), "Signing out");
    });
    layout->addWidget(_topBar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(0);
    body->addStretch();
    auto *mark = new QLabel(icons::checkCircle.text(), this);
    mark->setFont(iconFont(64));
    mark->setFixedSize(64, 64);
    mark->setAlignment(Qt::AlignCenter);
    followTheme(mark, [mark] {
        QPalette p = mark->palette();
        p.setColor(QPalette::WindowText, appColors().primary);
        mark->setPalette(p);
    });
    body->addWidget(mark, 0, Qt::AlignHCenter);
    body->addSpacing(16);
    _greeting = new Label(QString(), LabelStyle{TextRole::headlineSmall}, this);
    _greeting->setAlignment(Qt::AlignCenter);
    _greeting->setWordWrap(true);
    body->addWidget(_greeting);
    body->addSpacing(8);
    _placeholder = new Label(QString(), LabelStyle::secondary(), this);
    _placeholder->setAlignment(Qt::AlignCenter);
    _placeholder->setWordWrap(true);
    body->addWidget(_placeholder);
    body->addStretch();
    layout->addLayout(body, 1);

    connect(_auth.get(), &AuthController::changed, this, [this] {
        applyTexts();
        showAvatar();
    });
    connect(_avatarState.get(), &AvatarController::changed, this, &HomeScreen::showAvatar);
    followLocalizations(this, [this] { applyTexts(); });
    showAvatar();
}

void HomeScreen::applyTexts()
{
    _topBar->setTitle(t("app.title"));
    _avatar->setToolTip(t("home.profile"));
    _avatar->setAccessibleName(t("home.profile"));
    _logout->setTooltip(t("home.logout"));
    const auto &l10n = currentLocalizations();
    const auto &user = _auth->state().user();
    const QString name = user ? user->displayName() : l10n.t(QStringLiteral("home.fallbackUser"));
    _greeting->setText(l10n.format(QStringLiteral("home.greeting"), {{QStringLiteral("name"), name}}));
    _placeholder->setText(t("home.dashboardPlaceholder"));
}

void HomeScreen::showAvatar()
{
    // Precedence: the local picture, then the user's avatarUrl, then the initials.
    if (const auto bytes = _avatarState->picture()) {
        // Bytes that are no picture leave the bare circle.
        _avatar->setPicture(QImage::fromData(*bytes));
        return;
    }
    const auto &user = _auth->state().user();
    if (user && user->avatarUrl && !user->avatarUrl->isEmpty()) {
        fetchRemoteAvatar(*user->avatarUrl);
        _avatar->setPicture(_remotePicture);  // the bare circle until (unless) it arrives
        return;
    }
    _avatar->setInitials(user ? user->initials() : QStringLiteral("?"));
}

void HomeScreen::fetchRemoteAvatar(const QString &url)
{
    if (url == _remoteUrl)
        return;
    _remoteUrl = url;
    _remotePicture = QImage();
    if (_reply)
        _reply->abort();
    if (!_network)
        _network = new QNetworkAccessManager(this);
    // A plain request: the API client's bearer token and device headers are not for other hosts.
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = _network->get(request);
    _reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        if (reply != _reply || url != _remoteUrl)
            return;
        // A failed load leaves the bare circle, without initials.
        if (reply->error() == QNetworkReply::NoError)
            _remotePicture = QImage::fromData(reply->readAll());
        showAvatar();
    });
}
