/*
 * Lays the logo and the brand name side by side and gives the pair one accessible name.
 */
#include "features/auth/presentation/components/brand_mark.h"

#include "core/ui/asset_image.h"
#include "core/ui/label.h"

#include <QHBoxLayout>

BrandMark::BrandMark(QWidget *parent) : QWidget(parent)
{
    // Maximum makes the size hint the upper limit, so a wider parent does not stretch the row.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    _logo = new AssetImage(QStringLiteral("assets/branding/logo_transparent.png"), kLogoHeight, this);
    _name = new Label(QStringLiteral("MerovaneCRM"),
                      LabelStyle{TextRole::titleLarge, [](const AppTheme &t) { return t.palette.textPrimary; }}, this);
    row->addWidget(_logo, 0, Qt::AlignVCenter);
    row->addWidget(_name, 0, Qt::AlignVCenter);
    setAccessibleName(QStringLiteral("MerovaneCRM"));
}
