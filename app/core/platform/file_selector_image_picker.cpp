#include "core/platform/file_selector_image_picker.h"

#include "core/platform/plugins.h"

#include <QImageReader>
#include <QMimeDatabase>
#include <QStandardPaths>

QCoro::Task<std::optional<QString>> FileSelectorImagePicker::pickImage(ImageSource, double, double, int)
{
    const std::shared_ptr<FileSelector> selector = plugins::fileSelector();
    QList<FileTypeGroup> types{imageFiles()};
    QString directory = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    co_return co_await selector->openFile(std::move(types), std::move(directory));
}

FileTypeGroup FileSelectorImagePicker::imageFiles()
{
    // The plug-ins' format names are extensions themselves ("jpg", "tiff"); the MIME database
    // adds the other names of the same formats ("jpe", "tif").
    QStringList extensions;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        extensions << QString::fromLatin1(format);
    const QMimeDatabase mime;
    for (const QByteArray &type : QImageReader::supportedMimeTypes())
        extensions << mime.mimeTypeForName(QString::fromLatin1(type)).suffixes();
    extensions.removeDuplicates();
    extensions.sort();
    return {FileSelector::kindNames().images, extensions};
}
