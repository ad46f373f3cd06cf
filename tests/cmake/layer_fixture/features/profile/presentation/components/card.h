#pragma once
#include <core/ui/button.h>
