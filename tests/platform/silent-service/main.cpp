// A service for the connection tests that takes every connection it is
// given and acknowledges none, as a service stuck before it serves. It ends
// when the application lets go of it.
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

int main() {
  const char* const bootstrap = std::getenv("VANTRY_XPC_FD");
  if (!bootstrap) return 1;
  const int descriptor = std::atoi(bootstrap);
  // Read without room for descriptors, which the system then closes.
  for (;;) {
    char byte = 0;
    const ssize_t got = ::recv(descriptor, &byte, 1, 0);
    if (got <= 0 && !(got < 0 && errno == EINTR)) return 0;
  }
}
