#include "AXCapture.h"
