#pragma once

#include "core/localization/localization_scope.h"
#include "core/ui/message_bar.h"
#include "core/utils/json.h"
#include "core/ui/auth_text_field.h"
#include "support/scripted_http_server.h"

#include <QString>
#include <QWidget>

// Small readings of a screen under test.
namespace probes {

// The text of `key` in the catalogue in force.
inline QString t(const char *key)
{
    return currentLocalizations().t(QString::fromLatin1(key));
}

// The message under a field, or an empty text.
inline QString errorOf(AuthTextField *field)
{
    return field->field()->errorText().value_or(QString());
}

// The descendant of `root` of type T named `name`; nullptr when there is none.
template <typename T = QWidget>
T *named(const QObject *root, const char *name)
{
    return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// A request's JSON body (null when it is none).
inline Json bodyOf(const ScriptedHttpServer::Request &request)
{
    return json::parse(request.body).value_or(Json());
}

// A string member of a JSON object, or an empty text.
inline QString member(const Json &object, const char *name)
{
    return object.contains(name) && object[name].is_string() ? json::toQString(object[name].get<std::string>())
                                                             : QString();
}

// Bars on display in a surface (a replaced bar is gone once it has left).
inline int visibleBars(QWidget *surface)
{
    int count = 0;
    for (MessageBar *bar : surface->findChildren<MessageBar *>())
        count += bar->isVisible() ? 1 : 0;
    return count;
}

} // namespace probes
