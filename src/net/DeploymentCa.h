#pragma once
// The CA certificate of a real deployment, compiled into the app when the build names it
// (cmake -DHC_SERVER_CA_FILE=/path/to/ca.der; DER or PEM). The build writes the definition
// (DeploymentCa.cpp in the build folder): with the option it holds the file's bytes, without it
// there is none. A public certificate, not a secret.
#include <QByteArray>
#include <QString>

#include <optional>

namespace hc {

struct DeploymentCa
{
    QByteArray content; // the file as it was at build time
    QString sourcePath; // the file the build read, for messages
};

std::optional<DeploymentCa> deploymentCaCertificate();

} // namespace hc
