#include "app/AppScreens.h"

#include "account/QVTLoginViewController.h"
#include "visit/QVTMainViewController.h"

namespace hc {

void installBuiltScreens(QVTScreenFactory& factory)
{
    factory.login = [] { return new QVTLoginViewController; };
    factory.main = [] { return new QVTMainViewController; };
}

} // namespace hc
