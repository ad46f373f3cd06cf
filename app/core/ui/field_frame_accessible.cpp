/*
 * Makes TextField and AuthTextField report themselves to assistive technology as neither focused
 * nor focusable, because with a focus proxy the frame would otherwise claim the focus along with
 * the widget that really holds it.
 */
#include "core/ui/field_frame_accessible.h"

#include "core/ui/accessible_factory.h"
#include "core/ui/auth_text_field.h"
#include "core/ui/text_field.h"

#include <QAccessibleWidget>

namespace {

class FieldFrameAccessible : public QAccessibleWidget {
public:
    explicit FieldFrameAccessible(QWidget *frame) : QAccessibleWidget(frame) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focused = false;  // QWidget::hasFocus() follows the focus proxy
        s.focusable = false;
        return s;
    }
};

QAccessibleInterface *fieldFrameFactory(const QString &, QObject *object)
{
    if (qobject_cast<TextField *>(object) || qobject_cast<AuthTextField *>(object))
        return new FieldFrameAccessible(static_cast<QWidget *>(object));
    // Other objects are declined, so they keep the interface Qt finds for them elsewhere.
    return nullptr;
}

} // namespace

void installFieldFrameAccessibility()
{
    installAccessibleFactory(fieldFrameFactory);
}
