#pragma once
// The app's service-type codes. The server speaks of a service by its three-digit code ("001",
// "002", "003"); the app converts to these integers only where a screen or model needs them.
#include <QString>

#include <optional>

enum QVTServiceType : int {
    QVTServiceType_None = 400000,  // no service: terms-agreement signature, a visit end that failed to parse
    QVTServiceType_Care = 400001,  // home care, "방문요양", server code "001"
    QVTServiceType_Bath = 400002,  // home bath, "방문목욕", server code "002"
    QVTServiceType_Nurse = 400003, // home nursing, "방문간호", server code "003"
    QVTServiceType_Student = 400004, // trainee attendance (QR) report
};

namespace hc::model {

// The service type of a server code, compared exactly ("001", "002", "003"); nothing otherwise.
std::optional<int> serviceTypeFromCode(const QString& code);

// The server code of a service type ("001", "002", "003"); "" for any other value.
QString serviceCodeFromType(int serviceType);

// "방문요양", "방문목욕" or "방문간호" for "001", "002" or "003"; "" for any other code.
QString serviceDescriptionFromCode(const QString& code);

} // namespace hc::model
