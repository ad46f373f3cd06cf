#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// Saves the recovery codes as a text file where the user chooses: the platform's save panel opens
// in the documents folder and proposes `suggestedName`. The file holds one code a line, a line
// break after the last, in UTF-8, and only its owner may read it (0600) from its first byte.
// Completes with true once written, false when the user cancelled; throws (std::exception) when
// there is no save panel or the file cannot be written, and then no new file is left behind.
QCoro::Task<bool> saveRecoveryCodes(QStringList codes, QString suggestedName);
