#pragma once
// The CA certificate of a real deployment, compiled into the app when the build names it
// (cmake -DHC_SERVER_CA_FILE=/path/to/ca.der; DER or PEM). The build writes the definition
// (DeploymentCa.cpp in the build folder): with the option it holds the file's bytes, without it
// there is none. A public certificate, not a secret.
//
// Such a build trusts that CA only. With -DHC_SERVER_CA_FROM_DATA_FOLDER=ON it lets a
// "server-ca.der" in the data folder take its place (CaCertificateFile.h); off by default.
#include <QByteArray>
#include <QString>

#include <optional>

namespace hc {

struct DeploymentCa
{
    QByteArray content;                    // the file as it was at build time
    QString sourcePath;                    // the file the build read, for messages
    bool dataFolderFileTakesPlace = false; // a server-ca.der in the data folder is trusted instead
};

std::optional<DeploymentCa> deploymentCaCertificate();

} // namespace hc
