/*
 * Turns the command line into game options and runs the game with them, or prints the parser's
 * message and exits with its code when there are none.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/Game.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult parsed = ParseGameOptions(args);
    if (!parsed.options) {
        std::fputs(parsed.message.c_str(), parsed.exitCode == 0 ? stdout : stderr);
        if (!parsed.message.empty() && parsed.message.back() != '\n') std::fputc('\n', parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    return RunGame(*parsed.options);
}
