#include "launch/AppletLaunch.h"

#include <cstring>

#include "core/StatusDisplay.h"
#include "platform/platform.h"
#include "util/FileHelpers.h"

namespace pnd {

bool launchApplet(Component& logger, const char* url) {
    // Windows names the browser only for a document that exists; the page of
    // an address with a query is no file of the set, so the set's own page
    // stands in for it.
    const char* slash = strrchr(url, '/');
    const char* page = slash ? slash + 1 : url;
    PathText here;
    currentDirectory(here);

    PathText browser;
    if (!platform::findExecutable(page, here.c_str(), browser) &&
        !platform::findExecutable("installapp2.html", here.c_str(), browser))
        return false;

    releaseShowSemaphore();
    platform::passedStep("display-ended");

    const char* backslash = strrchr(browser.c_str(), '\\');
    const char* arguments[3] = {backslash ? backslash + 1 : browser.c_str(), url, nullptr};

    logger.traceValue(browser.c_str(), url);
    logger.showMessage(
        "Please exit your browser now to complete the configuration for this installation.\n\n"
        "Make sure you are connected to the Internet until the installation finishes.");

    int errorNumber = 0;
    if (platform::spawnProgram(platform::SpawnWait, browser.c_str(), arguments, &errorNumber) ==
        -1) {
        logger.logErrorValue("Unable to find browser. Start browser and go to URL: ", url);
        logger.showError("Unable to find broswer.\n");
        return false;
    }
    return true;
}

}  // namespace pnd
