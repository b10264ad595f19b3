#include "engine/console/typing.h"

// UNFINISHED: stand-ins until the recordings exist; they type nothing.
void ConsoleLogicLoader(float dt) { (void)dt; }
void ConsoleLogic(float dt) { (void)dt; }
void ConsoleLogic2(float dt) { (void)dt; }
