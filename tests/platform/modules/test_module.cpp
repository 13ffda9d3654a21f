// A library that looks like one of the app's modules but does not fit it: built twice, answering
// another version (HC_TEST_MODULE_OTHER_VERSION), or this build's version without any entry.
#include "platform/PlatformModule.h"

#ifdef HC_TEST_MODULE_OTHER_VERSION
extern "C" Q_DECL_EXPORT const char* hc_module_version()
{
    return "0.0.0/0";
}
#else
HC_DEFINE_MODULE_VERSION()
#endif
