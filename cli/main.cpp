/*
 * Parses the arguments, then either prints the parser's own output and leaves with its exit code,
 * or runs the parsed subcommand.
 */
#include "cli/Keel2CLI.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const vantry::Keel2CLI::ParseResult parsed = vantry::Keel2CLI::parse(arguments);
  if (!parsed.invocation) {
    std::fputs(parsed.output.c_str(), stdout);
    std::fputs(parsed.errorOutput.c_str(), stderr);
    return parsed.exitCode;
  }
  try {
    const int status = vantry::Keel2CLI::run(*parsed.invocation);
    std::fflush(stdout);
    return status;
  } catch (const std::exception& error) {
    // Flushed first, so that earlier output precedes the error where both streams share one
    // target.
    std::fflush(stdout);
    std::fprintf(stderr, "Error: %s\n", error.what());
    return 1;
  }
}
