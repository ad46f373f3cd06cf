#pragma once
#include "core/network/api_exception.h"
#include <QWidget>
