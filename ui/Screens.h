#pragma once
// Every panel and popup can be opened by name (`--screen NAME`), with plausible content, once the
// main scene is ready: headless screenshots and checks reach any screen without playing to it.
// Each screen's owner registers its names when the main scene builds its UI.
#include <functional>
#include <string>
#include <vector>

class GameManager;
class MainSceneUIManager;

namespace screens {

// Opens the screen; may take several frames (a won race is played to its end first).
using Opener = std::function<void(MainSceneUIManager& ui, GameManager& gm)>;

void Register(const std::string& name, Opener opener);
bool Has(const std::string& name);
// Registered names, sorted.
std::vector<std::string> Names();
// False (and a log line) for a name nobody registered.
bool Open(const std::string& name, MainSceneUIManager& ui, GameManager& gm);
// Forgets every name (the main scene is rebuilt, tests).
void Clear();

}  // namespace screens
