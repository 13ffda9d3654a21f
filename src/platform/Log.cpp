#include "platform/Log.h"

Q_LOGGING_CATEGORY(lcApp, "hc.app")
Q_LOGGING_CATEGORY(lcNet, "hc.net")
Q_LOGGING_CATEGORY(lcModel, "hc.model")
Q_LOGGING_CATEGORY(lcUi, "hc.ui")
Q_LOGGING_CATEGORY(lcAccount, "hc.account")
Q_LOGGING_CATEGORY(lcVisit, "hc.visit")
Q_LOGGING_CATEGORY(lcReport, "hc.report")
Q_LOGGING_CATEGORY(lcPush, "hc.push")
Q_LOGGING_CATEGORY(lcPlatform, "hc.platform")
