// Where the Java Plug-in registration says the Plug-in can be downloaded. The
// server is a build setting (PND_PLUGIN_DOWNLOAD_SERVER), empty by default.
#pragma once

#include "base/Text.h"

namespace pnd {

// The download server this launcher was built with; "" when none was set.
const char* pluginDownloadServer();

// The CODEBASE URL of the Plug-in's cabinet on `server`: a bare host name
// gets "http://", a server given with "http://" or "https://" keeps it.
// False when the server is empty or the URL does not fit.
bool pluginCodebaseUrl(const char* server, LongText& url);

}  // namespace pnd
