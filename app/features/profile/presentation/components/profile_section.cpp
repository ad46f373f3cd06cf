/*
 * Builds the profile's cards and their rows. A section lays out a heading, a divider and a body
 * column and paints the outlined surface; its tiles paint just their interaction states over it.
 * In a tile the action given to setOnTap() governs the focus policy, the cursor, the chevron, the
 * accessible role and whether mouse and keys are taken. Mouse, keyboard and assistive technology
 * all end in activate(), which runs that action. Colours are looked up in the theme by callbacks
 * or while painting, so they can follow a theme change.
 */
#include "features/profile/presentation/components/profile_section.h"

#include "core/theme/theme_scope.h"
#include "core/ui/accessible_factory.h"
#include "core/ui/icon_view.h"
#include "core/ui/key_events.h"
#include "core/ui/label.h"
#include "core/ui/state_layer.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 20;
constexpr int kChevronSize = 24;

// A row with an action is a button to assistive technology; one without is a named group
// (its trailing control, if any, inside it).
class TileAccessible : public QAccessibleWidget {
public:
    explicit TileAccessible(ProfileActionTile *tile) : QAccessibleWidget(tile) {}

    QAccessible::Role role() const override
    {
        return static_cast<ProfileActionTile *>(widget())->hasAction() ? QAccessible::Button : QAccessible::Grouping;
    }

    // The inherited actions stay available; the press action goes before them, so it is the first
    // one offered.
    QStringList actionNames() const override
    {
        const auto *t = static_cast<ProfileActionTile *>(widget());
        return t->hasAction() ? QStringList{pressAction()} + QAccessibleWidget::actionNames()
                              : QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        auto *t = static_cast<ProfileActionTile *>(widget());
        // Asked for on a tile without an action, a press still reaches activate(), which then does
        // nothing.
        if (name == pressAction())
            t->activate();
        else
            QAccessibleWidget::doAction(name);
    }
};

// Qt asks its factories about objects of any class; null lets it try the next one. Qt takes
// ownership of the interface returned.
QAccessibleInterface *tileFactory(const QString &, QObject *object)
{
    if (auto *tile = qobject_cast<ProfileActionTile *>(object))
        return new TileAccessible(tile);
    return nullptr;
}

} // namespace

// ---- ProfileSection ----

ProfileSection::ProfileSection(const QString &title, Icon icon, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    // The rows sit inside the 1-wide outline.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    _heading = new QHBoxLayout;
    // The column's margin of 1 is taken off, so the heading stands 20, 18 and 16 from the card's
    // left, top and right edges.
    _heading->setContentsMargins(20 - 1, 18 - 1, 16 - 1, 12);
    _heading->setSpacing(0);
    _icon = new IconView(icon, kIconSize, this, [](const AppTheme &t) { return t.palette.primary; });
    _heading->addWidget(_icon, 0, Qt::AlignVCenter);
    _heading->addSpacing(10);
    LabelStyle titleStyle{TextRole::titleLarge};
    titleStyle.pixelSize = 17;
    _title = new Label(title, titleStyle, this);
    // Ignored keeps a long title from forcing the card wider; the stretch of 1 below gives it the
    // width that the icon and the action leave.
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _heading->addWidget(_title, 1, Qt::AlignVCenter);
    column->addLayout(_heading);

    column->addWidget(new Divider(this, [](const AppTheme &t) {
        DividerStyle st = t.divider;
        st.color = t.palette.border;
        return st;
    }));

    _body = new QVBoxLayout;
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    column->addLayout(_body);

    setAccessibleName(title);
    followTheme(this);
}

QString ProfileSection::title() const
{
    return _title->text();
}

void ProfileSection::setTitle(const QString &title)
{
    _title->setText(title);
    setAccessibleName(title);
}

Icon ProfileSection::icon() const
{
    return _icon->icon();
}

void ProfileSection::setAction(QWidget *action)
{
    // Without this check, setting the same widget again would schedule it for deletion while it is
    // still in use.
    if (_action == action)
        return;
    // The section owns its action and deletes a replaced one, though not at once, because the call
    // may come from that widget's own signal.
    if (_action)
        _action->deleteLater();
    _action = action;
    if (_action) {
        // setParent() hides a widget, hence the show() once it is in the layout.
        _action->setParent(this);
        _heading->addWidget(_action, 0, Qt::AlignVCenter);
        _action->show();
    }
}

// Rows appear in the order of the calls. The section becomes the parent, which a tile's
// paintEvent() relies on to find the card's corners.
void ProfileSection::addChild(QWidget *child)
{
    child->setParent(this);
    _body->addWidget(child);
    _rows.append(child);
    child->show();
}

void ProfileSection::paintEvent(QPaintEvent *)
{
    const AppPalette &colors = appColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colors.border, 1));
    p.setBrush(colors.surface);
    // Moved in by half a pixel, so that the 1-wide pen, centred on its path, covers whole pixels
    // and is not cut off at the widget's edge. The radius shrinks by the same half.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
}

// ---- ProfileActionTile ----

ProfileActionTile::ProfileActionTile(Icon icon, const QString &title, QWidget *parent) : QWidget(parent)
{
    installAccessibleFactory(tileFactory);

    _row = new QHBoxLayout(this);
    _row->setContentsMargins(20, 14, 20, 14);
    _row->setSpacing(0);
    // The callback reads the flag when it is called, not when the tile is built, so it serves both
    // looks.
    _icon = new IconView(icon, kIconSize, this, [this](const AppTheme &t) {
        return _destructive ? t.palette.danger : t.palette.textSecondary;
    });
    _row->addWidget(_icon, 0, Qt::AlignVCenter);
    _row->addSpacing(14);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    LabelStyle titleStyle{TextRole::bodyMedium, [this](const AppTheme &t) {
                              return _destructive ? t.palette.danger : t.palette.textPrimary;
                          }};
    titleStyle.weight = 600;
    _title = new Label(title, titleStyle, this);
    _title->setWordWrap(true);
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(_title);
    LabelStyle subtitleStyle = LabelStyle::secondary();
    subtitleStyle.pixelSize = 13;
    _subtitle = new Label(QString(), subtitleStyle, this);
    _subtitle->setWordWrap(true);
    _subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _subtitle->hide();
    texts->addWidget(_subtitle);
    _row->addLayout(texts, 1);

    _chevron = new IconView(icons::chevronRight, kChevronSize, this);
    // Stays hidden until updateEnd() finds an action and no trailing widget.
    _chevron->hide();
    _row->addWidget(_chevron, 0, Qt::AlignVCenter);

    _state = new StateLayer(this);
    setFocusPolicy(Qt::NoFocus);
    updateNames();
}

Icon ProfileActionTile::icon() const
{
    return _icon->icon();
}

void ProfileActionTile::setIcon(Icon icon)
{
    _icon->setIcon(icon);
}

QString ProfileActionTile::title() const
{
    return _title->text();
}

void ProfileActionTile::setTitle(const QString &title)
{
    _title->setText(title);
    updateNames();
}

void ProfileActionTile::setSubtitle(std::optional<QString> subtitle)
{
    _subtitleText = std::move(subtitle);
    _subtitle->setText(_subtitleText.value_or(QString()));
    // No subtitle and an empty one differ: nullopt hides the line, while an empty string leaves
    // the label in the layout.
    _subtitle->setVisible(_subtitleText.has_value());
    updateNames();
}

void ProfileActionTile::setTrailing(QWidget *trailing)
{
    if (_trailing == trailing)
        return;
    // As with a section's action, the tile owns the widget, and null removes it.
    if (_trailing)
        _trailing->deleteLater();
    _trailing = trailing;
    if (_trailing) {
        _trailing->setParent(this);
        // The chevron stays the last item of the row even while hidden, so its index is the place
        // just before the end.
        _row->insertWidget(_row->indexOf(_chevron), _trailing, 0, Qt::AlignVCenter);
        _trailing->show();
    }
    updateEnd();
}

void ProfileActionTile::setOnTap(std::function<void()> onTap)
{
    _onTap = std::move(onTap);
    setFocusPolicy(_onTap ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // With no action left there is nothing to hover or press, so the state layer is put back too.
    if (!_onTap)
        _state->reset();
    updateEnd();
}

void ProfileActionTile::setDestructive(bool destructive)
{
    _destructive = destructive;
    // Setting the same style again makes the label work out its colour anew, now with the changed
    // flag; for the icon a repaint does.
    _title->setLabelStyle(_title->labelStyle());
    _icon->update();
}

bool ProfileActionTile::showsChevron() const
{
    // isHidden() rather than isVisible(), which would be false for as long as the window itself is
    // not shown.
    return !_chevron->isHidden();
}

void ProfileActionTile::activate()
{
    if (_onTap) {
        const auto action = _onTap;  // the action may replace the tile's
        action();
    }
}

void ProfileActionTile::updateEnd()
{
    // A trailing widget takes the chevron's place. Both setters call this, so the result does not
    // depend on which one ran first.
    _chevron->setVisible(_onTap && !_trailing);
}

void ProfileActionTile::updateNames()
{
    setAccessibleName(_title->text());
    setAccessibleDescription(_subtitleText.value_or(QString()));
}

void ProfileActionTile::paintEvent(QPaintEvent *)
{
    if (!_onTap || !isEnabled())
        return;
    const AppPalette &colors = appColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The layer keeps to the card's rounded corners where the row meets them.
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    if (auto *section = qobject_cast<ProfileSection *>(parentWidget())) {
        QPainterPath card;
        // The card inside its outline, in this tile's coordinates. For a tile at (1, 60) the
        // section's origin maps to (-1, -60) and the inner card starts at (0, -59), so a row away
        // from the corners keeps its full rectangle.
        const QRectF inner = QRectF(QPointF(mapFrom(section, QPoint(0, 0))), QSizeF(section->size())).adjusted(1, 1, -1, -1);
        card.addRoundedRect(inner, ProfileSection::kRadius - 1, ProfileSection::kRadius - 1);
        shape = shape.intersected(card);
    }
    const QColor tint = _destructive ? colors.danger : colors.textPrimary;
    _state->paint(p, shape, tint);
    _state->paintFocusRing(p, QRectF(rect()).adjusted(2, 2, -2, -2), 10, colors.primary);
}

void ProfileActionTile::mousePressEvent(QMouseEvent *event)
{
    if (_onTap && event->button() == Qt::LeftButton) {
        _pressed = true;
        event->accept();
        return;
    }
    // Without an action the row lets the press through (to the scroll area's pull, for one).
    event->ignore();
}

void ProfileActionTile::mouseReleaseEvent(QMouseEvent *event)
{
    // A release counts only after a press this tile took. Let go outside the tile, it ends the
    // press without running the action, so a user can still back out.
    if (_pressed && event->button() == Qt::LeftButton) {
        _pressed = false;
        event->accept();
        if (rect().contains(event->position().toPoint()))
            activate();
        return;
    }
    event->ignore();
}

void ProfileActionTile::keyPressEvent(QKeyEvent *event)
{
    if (_onTap && isPlainKey(event)) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            activate();
            return;
        }
        // Space shows the pressed look here and acts on release, as in Qt's own buttons. Repeats
        // are accepted without effect; passed on, they could scroll an area around the tile.
        if (event->key() == Qt::Key_Space) {
            if (!event->isAutoRepeat())
                _state->setPressed(true);
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void ProfileActionTile::keyReleaseEvent(QKeyEvent *event)
{
    // pressed() ties the release to a press seen here: a Space pressed in another widget before
    // the focus moved in does nothing. Releases made by key repeat are left out, so holding the
    // key does not run the action again and again.
    if (_onTap && event->key() == Qt::Key_Space && !event->isAutoRepeat() && _state->pressed()) {
        _state->setPressed(false);
        event->accept();
        activate();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// ---- ProfileTileDivider ----

ProfileTileDivider::ProfileTileDivider(QWidget *parent)
    : Divider(parent, [](const AppTheme &t) {
          // Starts from the theme's divider, so whatever is not set below follows the theme; the
          // colour matches the line under the section's heading.
          DividerStyle st = t.divider;
          st.color = t.palette.border;
          st.thickness = 1;
          st.indent = st.endIndent = kIndent;
          return st;
      })
{
}
