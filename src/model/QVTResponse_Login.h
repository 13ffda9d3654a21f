#pragma once
// The "D" text of a login reply (work codes "06" and "98"), one field record
// "pwForceChangeFlag^loginFailCnt^permissionStatus^permissionCode[^agreeYn]".
#include "model/RecordProperty.h"

class QVTResponse_Login
{
public:
    // Fields 0 to 3 are mandatory; field 4 is optional.
    static constexpr int kFieldCount = 4;

    // Fills the record from `text`. `agreeYn` is field 4 unchanged, except "Y" when the record has
    // fewer than five fields or field 4 is the text "null" (an empty field 4 stays empty, not "Y").
    // A text of fewer than four fields is a failed parse: every field is left empty, the model log
    // gets "Parsing Failed!!! : <text>" once, and the result is false.
    bool initWithString(const QString& text);

    HC_TEXT_PROPERTY(pwForceChangeFlag, setPwForceChangeFlag)
    HC_TEXT_PROPERTY(loginFailCnt, setLoginFailCnt)
    HC_TEXT_PROPERTY(permissionStatus, setPermissionStatus)
    HC_TEXT_PROPERTY(permissionCode, setPermissionCode)
    HC_TEXT_PROPERTY(agreeYn, setAgreeYn)
};
