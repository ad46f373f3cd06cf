/*
 * Asks for a place to save the recovery codes and writes them there as plain text, one code to a
 * line.
 */
#include "features/profile/application/recovery_codes_file.h"

#include "core/platform/file_selector.h"
#include "core/platform/owner_only_file.h"
#include "core/platform/plugins.h"

#include <QStandardPaths>

namespace {

// Every code ends with a newline, the last one too: "ab" and "cd" give "ab\ncd\n". An empty list
// gives empty text.
QByteArray recoveryCodesText(const QStringList &codes)
{
    QByteArray text;
    for (const QString &code : codes)
        text += code.toUtf8() + '\n';
    return text;
}

} // namespace

// The parameters are taken by value so that they live in the coroutine frame: codes is not read
// until the dialog has closed. A cancelled dialog returns false and writes nothing.
QCoro::Task<bool> saveRecoveryCodes(QStringList codes, QString suggestedName)
{
    const std::shared_ptr<FileSelector> selector = plugins::fileSelector();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QList<FileTypeGroup> types{{FileSelector::kindNames().textFiles, {QStringLiteral("txt")}}};
    const std::optional<QString> path = co_await selector->saveFile(std::move(types), documents, std::move(suggestedName));
    if (!path)
        co_return false;
    writeOwnerOnlyFile(*path, recoveryCodesText(codes));
    co_return true;
}
