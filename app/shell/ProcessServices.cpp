/*
 * Makes the services in member order, each installed before the next is made.
 */
#include "app/shell/ProcessServices.h"

namespace vantry::app {

ProcessServices::ProcessServices(platform::UserDefaults& defaults)
    : m_highlighting(HighlightClient::kServiceName), m_bookmarks(defaults), m_documents(defaults) {}

}  // namespace vantry::app
