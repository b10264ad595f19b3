// Replay of the two typing recordings into the console, on the music clock.
#pragma once

void ConsoleLogicLoader(float dt);  // scene 0
void ConsoleLogic(float dt);        // scene 1
void ConsoleLogic2(float dt);       // scene 3
