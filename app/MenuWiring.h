#pragma once
// Builds every menu of the main scene into its UI stack, and names the screens `--screen` can open.
// New screens plug in here.
class GameManager;
class MainSceneUIManager;

void BuildMenus(MainSceneUIManager* ui, GameManager* gm);
// Registers the names of `--screen`; safe to call more than once.
void RegisterMenuScreens();
