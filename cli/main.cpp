#include <cstdio>
#include <cstring>

namespace {

const char kHelp[] =
    "Vantry: compare and merge text, browse git repositories.\n"
    "\n"
    "Usage: vantry [--help] [--version]\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help and exit.\n"
    "  --version      Show the version and exit.\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::puts("vantry " VANTRY_VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") != 0 && std::strcmp(argv[i], "-h") != 0) {
      std::fprintf(stderr, "vantry: unknown argument '%s'\n\n%s", argv[i], kHelp);
      return 64;
    }
  }
  std::fputs(kHelp, stdout);
  return 0;
}
