#pragma once
#include "features/profile/data/repository.h"
