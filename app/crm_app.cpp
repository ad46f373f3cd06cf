#include "crm_app.h"

#include "core/state/provider.h"

#include <QLabel>
#include <QVBoxLayout>

CrmApp::CrmApp(ProviderContainer &container, QWidget *parent) : QWidget(parent), _container(container)
{
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("MerovaneCRM"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
