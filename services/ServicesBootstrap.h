#pragma once
// Creates the publisher modules with the boot objects: consent, analytics, attribution, remote
// config, notifications, and the mediation and cross-promotion managers that start after consent.
#include <functional>

struct PublisherModulesOptions {
    // The consent mode of the game's configuration (remote key "GDPR").
    std::function<int()> gdprMode;
};

void InstallPublisherModules(const PublisherModulesOptions& options = {});
// Forgets every facade subscription and provider state of the publisher services (tests).
void ResetPublisherServices();
