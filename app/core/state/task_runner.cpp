#include "core/state/task_runner.h"

#include <QDebug>
#include <QString>

namespace {
QCoro::Task<> guarded(QCoro::Task<> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        qWarning().noquote() << what << "failed:" << describeException(std::current_exception());
    }
}
} // namespace

void launchTask(QCoro::Task<> task, const char *what)
{
    // The returned task is dropped on purpose: QCoro keeps the frame until it finishes.
    guarded(std::move(task), what);
}

QString describeException(std::exception_ptr error)
{
    if (!error)
        return QString();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
