#include "services/MDMediation.h"

bool MDMediation::IsSdkInitialized() { return false; }
bool MDMediation::IsRewardedVideoLoaded() { return false; }
