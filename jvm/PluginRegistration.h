// The registration of a Java Plug-in beside its runtime's: the JavaSoft
// Plug-in key, the Netscape plug-in, the ActiveX panel, the COM class of the
// beans bridge and its distribution unit, and the user's Plug-in settings.
#pragma once

#include "base/Text.h"
#include "jvm/RuntimeRegistration.h"

namespace pnd {

class PluginRegistration {
public:
    // The registration's keys, values, copies and log lines go through `runtime`.
    explicit PluginRegistration(RuntimeRegistration& runtime) : runtime_(runtime) {}

    bool registerPlugin(const char* family, const char* micro, const char* registeredHome,
                        const char* programName, const char* windowsDirectoryArgument);
    bool installNetscapePlugin(const char* binDirectory);
    bool registerPluginComponents(const char* family, const char* binDirectory,
                                  const char* windowsDirectoryArgument);
    bool registerBeansBridgeClass(const char* family, const char* binDirectory);
    bool registerDistributionUnit();
    bool registerBeansBridgeProgIds();
    bool writePluginUserSettings();

private:
    RuntimeRegistration& runtime_;
};

// The download server this launcher was built with; "" when none was set.
const char* pluginDownloadServer();

// The CODEBASE URL of the Plug-in's cabinet on `server`: a bare host name
// gets "http://", a server given with "http://" or "https://" keeps it.
// False when the server is empty or the URL does not fit.
bool pluginCodebaseUrl(const char* server, LongText& url);

}  // namespace pnd
