#pragma once
#include "core/utils/text.h"
#include <QNetworkReply>
#include <nlohmann/json.hpp>
