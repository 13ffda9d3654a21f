/*
 * Reads a test fixture from JSON into a Fixture. fromJson() goes through the top-level members in
 * a fixed order, each through a JsonMembers reader, and stops at the first problem it reports. The
 * order matters in places. The PKI is settled before its completeness check, and the accounts are
 * read before the visits that refer to them. Relative file names for the PKI and for pages are
 * resolved against baseDir, which fromFile() sets to the fixture's folder. Also held here are the
 * table that maps fault enums to their names, and the fallback from a work code to the default
 * reply.
 */
#include "localservice/Fixture.h"

#include "localservice/DevelopmentPki.h"
#include "localservice/JsonMembers.h"
#include "localservice/PageCatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <initializer_list>
#include <utility>

namespace hc::localservice {
namespace {

using FixtureReader = JsonMembers;

bool readFile(const QString& baseDir, const QString& name, QByteArray& out, QString& problem)
{
    // A relative name resolves against baseDir. An absolute name is used as it is.
    const QString path = QDir(baseDir).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("names a file that cannot be read (%1: %2)").arg(path, file.errorString());
        return false;
    }
    out = file.readAll();
    return true;
}

// Header fields are separated by "^", so none of them may hold one.
bool headerSafe(const WorkCodeReply& reply)
{
    return !reply.replyWorkCode.contains(u'^') && !reply.responseCode.contains(u'^') &&
           !reply.appUpgrade.contains(u'^') && !reply.message.contains(u'^');
}

void readReply(FixtureReader& r, WorkCodeReply& reply)
{
    r.onlyMembers({"replyWorkCode", "responseCode", "appUpgrade", "message", "data", "delayMs"});
    r.text("replyWorkCode", reply.replyWorkCode);
    r.text("responseCode", reply.responseCode);
    r.text("appUpgrade", reply.appUpgrade);
    r.text("message", reply.message);
    r.text("data", reply.data);
    // A delay may range from 0 to 600000 ms.
    r.integer("delayMs", reply.delayMs, 0, 600000);
    // Each check runs only while the reader is still ok.
    if (r.ok() && !headerSafe(reply))
        r.fail(QStringLiteral("message"), QStringLiteral("or another header field holds \"^\""));
    // An empty response code is refused. The other header fields may be empty.
    if (r.ok() && reply.responseCode.isEmpty())
        r.fail(QStringLiteral("responseCode"), QStringLiteral("is empty"));
}

// A page choice by the address's query: "?name=value", items joined by "&", each with a name.
bool namesQueryItems(const QString& choice)
{
    // The leading "?" is dropped first. "?a=1&b=2" passes. "?=1" (no name) fails, as does "?a" (no
    // "="). A bare "?" gives one empty item and fails.
    const QStringList items = choice.mid(1).split(u'&');
    for (const QString& item : items) {
        if (item.indexOf(u'=') <= 0)
            return false;
    }
    return true;
}

} // namespace

namespace {
// The table is the single source for faultName(), faultFromName() and allFaults(). allFaults()
// lists the faults in this order.
constexpr std::pair<Fault, const char*> kFaultNames[] = {
    {Fault::SlowReply, "slowReply"},
    {Fault::DropConnection, "dropConnection"},
    {Fault::EmptySetupBody, "emptySetupBody"},
    {Fault::TwoFieldSetup, "twoFieldSetup"},
    {Fault::FourFieldSetup, "fourFieldSetup"},
    {Fault::OtherCaCertificate, "otherCaCertificate"},
    {Fault::NonJsonBody, "nonJsonBody"},
    {Fault::JsonArrayBody, "jsonArrayBody"},
    {Fault::WrongDigest, "wrongDigest"},
    {Fault::NoFrameHeader, "noFrameHeader"},
    {Fault::NoFrameHeaderAndData, "noFrameHeaderAndData"},
    {Fault::OtherCipherCode, "otherCipherCode"},
    {Fault::SlowDrip, "slowDrip"},
};
} // namespace

QString faultName(Fault fault)
{
    for (const auto& [f, name] : kFaultNames) {
        if (f == fault)
            return QLatin1String(name);
    }
    // A fault that is not in the table gets an empty name.
    return QString();
}

std::optional<Fault> faultFromName(const QString& name)
{
    for (const auto& [f, text] : kFaultNames) {
        if (name == QLatin1String(text))
            return f;
    }
    // The match is exact and case-sensitive.
    return std::nullopt;
}

QList<Fault> allFaults()
{
    QList<Fault> all;
    for (const auto& entry : kFaultNames)
        all << entry.first;
    return all;
}

std::optional<Fixture> Fixture::fromFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("fixture: cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // File names inside the fixture resolve against the fixture's own folder, not the working
    // directory.
    std::optional<Fixture> fixture = fromJson(file.readAll(), QFileInfo(path).absolutePath(), error);
    if (fixture)
        fixture->sourcePath = QFileInfo(path).absoluteFilePath();
    else
        *error = QStringLiteral("%1 (%2)").arg(*error, path);
    return fixture;
}

std::optional<Fixture> Fixture::fromJson(const QByteArray& json, const QString& baseDir, QString* error)
{
    error->clear();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("fixture: not a JSON object (%1)").arg(parseError.errorString());
        return std::nullopt;
    }
    Fixture f;
    FixtureReader root(doc.object(), QString(), error);
    root.onlyMembers({"comment", "serverAppVersion", "listen", "pki", "session", "reply", "workCodes",
                      "pages", "pushCheck", "pushServer", "faults", "secretWorkCodes", "accounts", "visits"});
    root.text("serverAppVersion", f.serverAppVersion);
    // The version travels in a "^"-separated header, like the reply header fields.
    if (root.ok() && f.serverAppVersion.contains(u'^'))
        root.fail(QStringLiteral("serverAppVersion"), QStringLiteral("holds \"^\""));
    root.texts("secretWorkCodes", f.secretWorkCodes);

    if (auto listen = root.object("listen")) {
        listen->onlyMembers({"addresses", "apiPorts", "pushCheckPorts"});
        listen->texts("addresses", f.listenAddresses);
        listen->ports("apiPorts", f.apiPorts);
        listen->ports("pushCheckPorts", f.pushCheckPorts);
    }

    // These record whether the fixture names the certificate or the key, even when reading it
    // failed. Naming either one turns off the development PKI.
    bool namesCertificate = false, namesKey = false;
    if (auto pki = root.object("pki")) {
        pki->onlyMembers({"certificate", "privateKey", "otherCaCertificate"});
        const std::pair<const char*, QByteArray*> files[] = {
            {"certificate", &f.certificateDer},
            {"privateKey", &f.privateKeyPem},
            {"otherCaCertificate", &f.otherCaCertificateDer}};
        for (const auto& [name, target] : files) {
            QString fileName;
            pki->text(name, fileName);
            QString problem;
            // An empty file name reads nothing and leaves its target empty.
            if (pki->ok() && !fileName.isEmpty() && !readFile(baseDir, fileName, *target, problem))
                pki->fail(QLatin1String(name), problem);
        }
        namesCertificate = pki->has("certificate");
        namesKey = pki->has("privateKey");
    }
    // Neither named: the development PKI of this checkout (DevelopmentPki.h).
    if (root.ok() && !namesCertificate && !namesKey) {
        QString problem;
        if (!readFile(developmentPkiDir(), QStringLiteral("server.der"), f.certificateDer, problem) ||
            !readFile(developmentPkiDir(), QStringLiteral("server.key.pem"), f.privateKeyPem, problem))
            root.fail(QStringLiteral("pki"),
                      QStringLiteral("names no certificate and key, and the development PKI is missing: "
                                     "%1 (build the project, or run scripts/make-test-pki.sh %2)")
                          .arg(problem, developmentPkiDir()));
    }
    // Naming only one of the pair fails here. For example, "certificate" alone skips the
    // development PKI, which leaves the private key empty.
    if (root.ok() && (f.certificateDer.isEmpty() || f.privateKeyPem.isEmpty()))
        root.fail(QStringLiteral("pki"), QStringLiteral("must name the certificate and the private key"));

    if (auto session = root.object("session")) {
        session->onlyMembers({"certificateFrameType", "cipherCode", "optionHex", "idLength", "checkSessionId",
                              "lifetimeSeconds", "cacheKeys"});
        // Zero is accepted, along with the frame types 2, 3 and 100.
        session->integer("certificateFrameType", f.certificateFrameType, 0, 100);
        if (session->ok() && f.certificateFrameType != 0 && f.certificateFrameType != 2 &&
            f.certificateFrameType != 3 && f.certificateFrameType != 100)
            session->fail(QStringLiteral("certificateFrameType"), QStringLiteral("is not 0, 2, 3 or 100"));
        session->integer("cipherCode", f.cipherCode, 32, 64);
        if (session->ok() && f.cipherCode != 32 && f.cipherCode != 48 && f.cipherCode != 64)
            session->fail(QStringLiteral("cipherCode"), QStringLiteral("is not 32, 48 or 64"));
        QString optionHex;
        session->text("optionHex", optionHex);
        f.optionBytes = QByteArray::fromHex(optionHex.toLatin1());
        // fromHex skips characters it cannot read, so the bytes are re-encoded and compared with
        // the lowercased text. "0A1B" gives 0x0a 0x1b, then "0a1b", and passes.
        if (session->ok() && f.optionBytes.toHex() != optionHex.toLower().toLatin1())
            session->fail(QStringLiteral("optionHex"), QStringLiteral("is not an even number of hex digits"));
        if (session->ok() && !f.optionBytes.isEmpty() && f.certificateFrameType != 100)
            session->fail(QStringLiteral("optionHex"), QStringLiteral("needs certificateFrameType 100"));
        // When option byte 0 is 1, the options must hold at least 20 bytes.
        if (session->ok() && !f.optionBytes.isEmpty() && f.optionBytes.at(0) == 1 &&
            f.optionBytes.size() < 20)
            session->fail(QStringLiteral("optionHex"),
                          QStringLiteral("asks for the extra field (byte 0 = 1) with fewer than 20 bytes"));
        session->integer("idLength", f.sessionIdLength, 16, 32);
        session->boolean("checkSessionId", f.checkSessionId);
        session->integer("lifetimeSeconds", f.sessionLifetimeSeconds, 0, 365 * 24 * 3600);
        session->boolean("cacheKeys", f.cacheSessionKeys);
    }

    if (auto reply = root.object("reply")) {
        reply->onlyMembers({"frameType", "maxFrameBytes", "appUpgrade", "undecryptableData"});
        // The range check alone would allow any value from 2 to 100, so the next check narrows it
        // to 2, 3 or 100.
        reply->integer("frameType", f.replyFrameType, 2, 100);
        if (reply->ok() && f.replyFrameType != 2 && f.replyFrameType != 3 && f.replyFrameType != 100)
            reply->fail(QStringLiteral("frameType"), QStringLiteral("is not 2, 3 or 100"));
        reply->integer("maxFrameBytes", f.replyFrameBytes, 0, 1 << 20);
        reply->text("appUpgrade", f.appUpgrade);
        if (auto undecryptable = reply->object("undecryptableData")) {
            undecryptable->onlyMembers({"responseCode", "message"});
            undecryptable->text("responseCode", f.undecryptableDataCode);
            undecryptable->text("message", f.undecryptableDataMessage);
        }
    }

    if (auto workCodes = root.object("workCodes")) {
        const QJsonObject all = workCodes->json();
        for (auto it = all.constBegin(); it != all.constEnd() && root.ok(); ++it) {
            // Keys must be exactly two characters or "default". Reading stops at the first key
            // that is neither.
            if (it.key() != QLatin1String("default") && it.key().size() != 2) {
                workCodes->fail(it.key(), QStringLiteral("is not a two-character work code or \"default\""));
                break;
            }
            auto entry = workCodes->object(it.key().toUtf8().constData());
            if (!entry)
                break;
            WorkCodeReply reply;
            readReply(*entry, reply);
            // A "default" entry replaces the default reply. Any other key adds or replaces that
            // work code's entry.
            if (it.key() == QLatin1String("default"))
                f.defaultReply = reply;
            else
                f.workCodes.insert(it.key(), reply);
        }
    }

    if (auto pages = root.object("pages")) {
        const QJsonObject all = pages->json();
        for (auto it = all.constBegin(); it != all.constEnd() && root.ok(); ++it) {
            auto entry = pages->object(it.key().toUtf8().constData());
            if (!entry)
                break;
            PageSet set;
            const QJsonObject byData = entry->json();
            for (auto page = byData.constBegin(); page != byData.constEnd(); ++page) {
                QString problem;
                QByteArray html;
                // A page key beginning with "?" must be a query, and one beginning with "@" must
                // name a view known to PageCatalog. Every value must be a readable file name.
                if (!page.value().isString())
                    entry->fail(page.key(), QStringLiteral("is not a file name"));
                else if (page.key().startsWith(u'?') && !namesQueryItems(page.key()))
                    entry->fail(page.key(), QStringLiteral("is not a query of name=value items"));
                else if (page.key().startsWith(u'@') && !PageCatalog::isView(page.key().mid(1)))
                    entry->fail(page.key(), QStringLiteral("is not a view (\"@recipient\", \"@agreed\")"));
                else if (!readFile(baseDir, page.value().toString(), html, problem))
                    entry->fail(page.key(), problem);
                if (!root.ok())
                    break;
                // The file's bytes are stored under the page key as read, with no check of their
                // content.
                set.byData.insert(page.key(), html);
            }
            f.pages.insert(it.key(), set);
        }
    }

    if (auto push = root.object("pushCheck")) {
        push->onlyMembers({"status"});
        // The push-check status must be a real HTTP status, from 100 to 599.
        push->integer("status", f.pushCheckStatus, 100, 599);
    }

    if (root.ok() && root.has("pushServer")) {
        QString member;
        QString problem;
        if (!readPushServerFixture(root.json().value(QStringLiteral("pushServer")), f.pushServer, &member,
                                   &problem))
            root.fail(member.isEmpty() ? QStringLiteral("pushServer")
                                       : QStringLiteral("pushServer.") + member,
                      problem);
    }

    if (auto faults = root.object("faults")) {
        faults->onlyMembers({"on", "slowReplyMs"});
        QStringList names;
        faults->texts("on", names);
        for (const QString& name : names) {
            // An unknown fault name stops the list.
            const std::optional<Fault> fault = faultFromName(name);
            if (!fault) {
                faults->fail(QStringLiteral("on"), QStringLiteral("names an unknown fault \"%1\"").arg(name));
                break;
            }
            f.faults << *fault;
        }
        faults->integer("slowReplyMs", f.slowReplyMs, 0, 600000);
    }

    if (auto accounts = root.object("accounts"); accounts && root.ok()) {
        // On a parse failure, the account book's own message is returned as it stands.
        std::optional<AccountBook> book = AccountBook::fromJson(accounts->json(), error);
        if (!book)
            return std::nullopt;
        f.accounts = std::move(*book);
    }
    if (auto visits = root.object("visits"); visits && root.ok()) {
        // Visits are checked against the accounts already read, so an empty account book is used
        // when the fixture has no "accounts".
        std::optional<VisitPlan> plan = VisitPlan::fromJson(visits->json(), f.accounts, error);
        if (!plan)
            return std::nullopt;
        f.visits = std::move(*plan);
    }

    if (!root.ok())
        return std::nullopt;
    return f;
}

WorkCodeReply Fixture::replyFor(const QString& workCode) const
{
    const auto it = workCodes.constFind(workCode);
    // An unlisted work code gets the default reply. With no "default" entry, that is a
    // default-constructed WorkCodeReply.
    return it != workCodes.constEnd() ? *it : defaultReply;
}

} // namespace hc::localservice
