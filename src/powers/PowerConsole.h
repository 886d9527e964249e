#pragma once
// Powers change the world through console lines, as a player at the console
// would: run through "ScriptEngine" (nothing without one), their results
// not looked at. Numbers in those lines carry two decimals.
#include <string>

// Runs the line; nothing when there is no script engine.
void RunPowerLine(const std::string& line);
// The value with two decimals ("0.50").
std::string PowerTwoDecimals(float value);
