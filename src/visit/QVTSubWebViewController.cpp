/*
 * Adds the shared back button after the base web screen's load setup.
 */
#include "visit/QVTSubWebViewController.h"

#include "visit/WebScreenCommon.h"

namespace hc {

void QVTSubWebViewController::viewDidLoad()
{
    QVTBaseWebViewController::viewDidLoad();
    WebScreenCommon::addBackButton(this);
}

} // namespace hc
