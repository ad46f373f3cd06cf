#include "core/platform/file_selector_image_picker.h"

#include "core/platform/file_selector.h"
#include "core/platform/plugins.h"

#include <QStandardPaths>

QCoro::Task<std::optional<QString>> FileSelectorImagePicker::pickImage(ImageSource, double, double, int)
{
    const std::shared_ptr<FileSelector> selector = plugins::fileSelector();
    QList<FileTypeGroup> types{{QStringLiteral("Images"),
                                {QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/gif"),
                                 QStringLiteral("image/webp"), QStringLiteral("image/bmp"), QStringLiteral("image/heic")}}};
    QString directory = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    co_return co_await selector->openFile(std::move(types), std::move(directory));
}
