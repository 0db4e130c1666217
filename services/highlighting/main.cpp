#include "platform/xpc/ServiceMain.h"
#include "services/highlighting/ServiceDelegate.h"

int main(int argc, char** argv) { return xpc::serviceMain<vantry::ServiceDelegate>(argc, argv); }
