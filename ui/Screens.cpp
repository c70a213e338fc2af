/*
 * Keeps a table from screen name to the function that opens it; callers register openers first,
 * then Open looks one up and runs it.
 */
#include "ui/Screens.h"

#include <map>

#include <engine/Log.h>

namespace screens {
namespace {
std::map<std::string, Opener>& Table() {
    // Built on first use, so registration works however early it happens.
    static std::map<std::string, Opener> t;
    return t;
}
}  // namespace

// Registering a name again replaces its opener.
void Register(const std::string& name, Opener opener) { Table()[name] = std::move(opener); }
bool Has(const std::string& name) { return Table().count(name) > 0; }

std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (const auto& [name, fn] : Table()) out.push_back(name);
    return out;
}

bool Open(const std::string& name, MainSceneUIManager& ui, GameManager& gm) {
    auto it = Table().find(name);
    if (it == Table().end()) {
        eng::LogError("No screen called \"", name, "\"");
        return false;
    }
    eng::LogInfo("Opening screen ", name);
    it->second(ui, gm);
    return true;
}

void Clear() { Table().clear(); }

}  // namespace screens
