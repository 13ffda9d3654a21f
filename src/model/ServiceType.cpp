/*
 * Maps between the three server service codes, the QVTServiceType values and their Korean labels,
 * using exact string comparison and a switch.
 */
#include "model/ServiceType.h"

namespace hc::model {

std::optional<int> serviceTypeFromCode(const QString& code)
{
    // Codes with padding or another width, such as " 001" or "1", match nothing.
    if (code == u"001")
        return QVTServiceType_Care;
    if (code == u"002")
        return QVTServiceType_Bath;
    if (code == u"003")
        return QVTServiceType_Nurse;
    return std::nullopt;
}

QString serviceCodeFromType(int serviceType)
{
    switch (serviceType) {
    case QVTServiceType_Care:
        return QStringLiteral("001");
    case QVTServiceType_Bath:
        return QStringLiteral("002");
    case QVTServiceType_Nurse:
        return QStringLiteral("003");
    // QVTServiceType_None and QVTServiceType_Student arrive here and have no server code.
    default:
        return QString();
    }
}

QString serviceDescriptionFromCode(const QString& code)
{
    if (code == u"001")
        return QStringLiteral("방문요양");
    if (code == u"002")
        return QStringLiteral("방문목욕");
    if (code == u"003")
        return QStringLiteral("방문간호");
    return QString();
}

} // namespace hc::model
