/*
 * Fills the reply header from its field record and reports whether the reply succeeded and what
 * its upgrade hint means.
 */
#include "model/QVTResponse_Header.h"

#include "model/RecordText.h"

bool QVTResponse_Header::initWithString(const QString& text)
{
    *this = QVTResponse_Header();
    const QStringList fields = hc::model::splitFields(text);
    // The check comes after the reset, so no field from an earlier parse survives a short record.
    if (fields.size() < kFieldCount) {
        hc::model::logParsingFailed(text);
        return false;
    }
    m_workCode = fields.at(0);
    m_responseCode = fields.at(1);
    m_sendDateString = fields.at(2);
    m_appUpgrade = fields.at(3);
    m_responseMessage = fields.at(4);
    return true;
}

bool QVTResponse_Header::isSuccess() const
{
    return m_responseCode == u"00";
}

QString QVTResponse_Header::appUpgradeDescription() const
{
    if (m_appUpgrade == u"1")
        return QStringLiteral("필수업데이트");
    if (m_appUpgrade == u"2")
        return QStringLiteral("선택업데이트");
    return QStringLiteral("최신버전");
}
