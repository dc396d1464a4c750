// What the running system tells scripts about itself.
#pragma once

// Registers the read-only builtin variables os_type, os_device, os_version,
// os_browser, browser_width and browser_height.
void OS_AddVariables();
