// git's credential-helper protocol: git runs "gantrel get|store|erase" and
// writes key=value lines ending with an empty line. Nothing is ever supplied
// or kept, so every operation reads its request and exits successfully
// without printing.
#include <iostream>
#include <string>

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty() || line == "\r") break;
  }
  return 0;
}
