#pragma once
// The push server's section of the stand-in's fixture: the "pushServer" member (format in
// localservice/README.md). Read by Fixture::fromJson, which reports a problem by its member path.
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

namespace hc::localservice {

// One message the push server holds for a device.
struct PushMessage
{
    quint32 id = 0;
    QString time;                                        // submission time, at most 14 bytes
    int replyType = 2;                                   // 0-65535; 2 or 3 takes a read check
    QString pushId;                                      // at most 32 bytes
    QString outputAddress = QStringLiteral("127.0.0.1"); // echoed back in the read check
    int outputPort = 9600;                               // 0-65535
    QString message;                                     // the alert text (never logged)
    QString data;                                        // the push data record (never logged)
};

struct PushServerFixture
{
    QList<quint16> listPorts;      // message-list ports (8600 + 10 x N); empty: no push server
    QList<quint16> readCheckPorts; // message read ports (9600)
    QString serverAddress;         // the list frame's server address; empty: the address connected to
    int version = 0x10;            // version byte of the server's frames
    int ackTimeoutMs = 30000;      // how long a list connection waits for the ack (and the close)
    QMap<QString, QList<PushMessage>> devices; // by device token
};

// Reads the "pushServer" member into out. False with the failing member's path below
// "pushServer" (e.g. "devices.TOKEN.0.pushId") in *member and what is wrong in *problem.
bool readPushServerFixture(const QJsonValue& json, PushServerFixture& out, QString* member, QString* problem);
// The first problem of one message ("" when it is fine); *member names the field.
QString pushMessageProblem(const PushMessage& message, QString* member);

} // namespace hc::localservice
