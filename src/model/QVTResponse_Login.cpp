/*
 * Parses the login reply's field record into the five login fields, with the agreement flag
 * defaulting to "Y".
 */
#include "model/QVTResponse_Login.h"

#include "model/RecordText.h"

bool QVTResponse_Login::initWithString(const QString& text)
{
    *this = QVTResponse_Login();
    const QStringList fields = hc::model::splitFields(text);
    if (fields.size() < kFieldCount) {
        hc::model::logParsingFailed(text);
        return false;
    }
    m_pwForceChangeFlag = fields.at(0);
    m_loginFailCnt = fields.at(1);
    m_permissionStatus = fields.at(2);
    m_permissionCode = fields.at(3);
    // Field 4 is read only when present; the literal text "null" counts as absent.
    if (fields.size() >= 5 && fields.at(4) != u"null")
        m_agreeYn = fields.at(4);
    else
        m_agreeYn = QStringLiteral("Y");
    return true;
}
