#include "screen.h"

#include "core/network/api_exception.h"

#include <QTextDocument>
#include <QTimer>
#include <QTransform>
#include <QtWidgets/QWidget>
#include <qcoro/qcorotask.h>
