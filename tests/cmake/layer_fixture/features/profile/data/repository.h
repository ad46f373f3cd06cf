#pragma once
#include "core/network/client.h"
#include <QJsonObject>
