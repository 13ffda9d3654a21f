#include "push/PushClient.h"

#include "push/StaticManager.h"

namespace hc::push {

void StaticPushClient::setAppId(const QString& appId)
{
    StaticManager::setAppId(appId);
}

void StaticPushClient::setDeviceToken(const QString& token)
{
    StaticManager::setDeviceToken(token);
}

void StaticPushClient::requestMessages(APNSManager::ReportBlock report, APNSManager::LogBlock log,
                                       APNSManager::ErrorBlock error)
{
    // A completion that does nothing, but a completion: the exchange ends (isProcess false) only
    // through one of its blocks.
    StaticManager::requestForBlock([] {}, std::move(report), std::move(log), std::move(error));
}

void StaticPushClient::readCheck(ReportDataPtr message, ReadChecker::CompleteBlock complete,
                                 ReadChecker::LogBlock log, ReadChecker::ErrorBlock error)
{
    StaticManager::readCheckForBlock(std::move(message), std::move(complete), std::move(log),
                                     std::move(error));
}

} // namespace hc::push
