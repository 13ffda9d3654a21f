#pragma once
// What the app asks of the push client: its application id and device token, a message-list
// fetch and the read confirmation of a fetched message. StaticPushClient forwards to the facade
// (StaticManager); tests give the app another client.
//
// Contract: called on the main thread. requestMessages() starts one fetch unless one is running
// (the refusal is only logged); its report block runs at most once per fetch and, like the log
// block, on any thread (a worker thread while a frame is parsed); the error block runs on the
// main thread. readCheck() runs its blocks on the main thread.
#include "push/APNSManager.h"
#include "push/ReadChecker.h"
#include "push/ReportData.h"

#include <QString>

namespace hc::push {

class PushClient
{
public:
    virtual ~PushClient() = default;

    virtual void setAppId(const QString& appId) = 0;
    virtual void setDeviceToken(const QString& token) = 0;
    virtual void requestMessages(APNSManager::ReportBlock report, APNSManager::LogBlock log,
                                 APNSManager::ErrorBlock error) = 0;
    virtual void readCheck(ReportDataPtr message, ReadChecker::CompleteBlock complete,
                           ReadChecker::LogBlock log, ReadChecker::ErrorBlock error) = 0;
};

// The client of StaticManager: the process-wide exchange and the stored settings.
class StaticPushClient : public PushClient
{
public:
    void setAppId(const QString& appId) override;
    void setDeviceToken(const QString& token) override;
    void requestMessages(APNSManager::ReportBlock report, APNSManager::LogBlock log,
                         APNSManager::ErrorBlock error) override;
    void readCheck(ReportDataPtr message, ReadChecker::CompleteBlock complete, ReadChecker::LogBlock log,
                   ReadChecker::ErrorBlock error) override;
};

} // namespace hc::push
