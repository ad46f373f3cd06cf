#pragma once
#include "features/profile/application/controller.h"
#include "../components/card.h"
