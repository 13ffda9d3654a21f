#pragma once
// The parsed reply header: the "H" text of every server reply, one field record
// "workCode^responseCode^sendDateString^appUpgrade^responseMessage". Fields past index 4 are ignored.
#include "model/RecordProperty.h"

class QVTResponse_Header
{
public:
    static constexpr int kFieldCount = 5;

    // Fills the header from `text`. A text of fewer than five fields is a failed parse: every field
    // is left empty (so `responseCode` is not "00" and the reply reads as failed), the model log gets
    // "Parsing Failed!!! : <text>" once, and the result is false. Any earlier content is replaced.
    bool initWithString(const QString& text);

    // True when `responseCode` is "00".
    bool isSuccess() const;

    // The log word for `appUpgrade`: "필수업데이트" for "1", "선택업데이트" for "2", "최신버전"
    // otherwise. No screen acts on the hint.
    QString appUpgradeDescription() const;

    HC_TEXT_PROPERTY(workCode, setWorkCode)
    HC_TEXT_PROPERTY(responseCode, setResponseCode)
    HC_TEXT_PROPERTY(sendDateString, setSendDateString)
    HC_TEXT_PROPERTY(appUpgrade, setAppUpgrade)
    HC_TEXT_PROPERTY(responseMessage, setResponseMessage)
};
