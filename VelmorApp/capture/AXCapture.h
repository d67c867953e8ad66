#pragma once

#include "AXCaptureRules.h"

// The capture engine of other apps' prompt fields.
class AXCapture : public AXCaptureRules {
public:
};
