// A library of its own holding the X error filter, so that a test can load several copies of it
// from different paths, as a host loads two bundles of the plug-in, and unload them again.
#include "web/FrameworkXErrorFilter.h"

extern "C" __attribute__ ((visibility ("default"))) void levrinInstallXErrorFilter()
{
    levrin::web::FrameworkXErrorFilter::install();
}
