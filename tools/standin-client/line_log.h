// The log of the lines the rooms receive, in the form standin_control.h
// gives to the tests.
#pragma once

#include <cstdio>
#include <string>

namespace vulser::standin {

// One entry: the room, the line in hex, and how long the Enter took from
// being posted to reaching the box, in microseconds (-1 if not typed).
void LogLine(std::FILE* log, const std::string& room, const std::string& line, long long enterMicros);

}  // namespace vulser::standin
