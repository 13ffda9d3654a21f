/*
 * Drives one HTTP download from a load call to the success or failure action and keeps its body in
 * a cache file with a hashed name. A load drops any earlier reply, then startLoading connects the
 * reply's metaDataChanged, readyRead and finished signals to the private handlers, which grow
 * m_data up to kMaxBytes. onFinished drains the last bytes, counts a transport error or a status
 * of 400 or more as failure, and otherwise lets didFinishLoading write the cache and call the
 * success action. The handlers share m_reply and m_hasData, which dropConnection resets. The
 * operation flags change only through setExecuting and setFinished, which emit only on a real
 * change.
 */
#include "push/AsyncDownloader.h"

#include "platform/DesktopPlatform.h"
#include "platform/Log.h"
#include "platform/PrivateFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <array>

namespace hc::push {

namespace {

// Matched against the lower-cased extension, so every entry is lower-case.
constexpr std::array kImageExtensions{"jpg", "jpeg", "png", "gif", "bmp", "exif", "tiff",
                                      "raw", "ppm",  "pgm", "pbm", "pnm", "webp"};
constexpr qsizetype kMaxExtensionLength = 8;
constexpr qsizetype kEmptyBufferCapacity = 2048;

// Only a-z and 0-9 pass; since urlExtension lower-cases first, "/a/b.JPG" appends "jpg", while
// "/a/b.j-p" leaves the bare hash as the name.
bool isPlainExtension(const QString& extension)
{
    if (extension.isEmpty() || extension.size() > kMaxExtensionLength)
        return false;
    for (const QChar c : extension) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

// Only the host is logged, so a URL's path and query never reach the log.
QString hostForLog(const QUrl& url)
{
    return url.host().isEmpty() ? QStringLiteral("(no host)") : url.host();
}

} // namespace

AsyncDownloader::AsyncDownloader(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network),
      m_documents(QDir(DesktopPlatform::dataDirectory()).filePath(QStringLiteral("Documents")))
{
}

AsyncDownloader::~AsyncDownloader()
{
    // dropConnection disconnects the reply first, so no handler runs on a destroyed operation.
    dropConnection();
}

// --- operation state ----------------------------------------------------------------------------

void AsyncDownloader::start()
{
    // A cancel before start goes straight to finished without ever executing.
    if (m_cancelled)
        setFinished(true);
    else
        setExecuting(true);
}

void AsyncDownloader::cancel()
{
    m_cancelled = true;
    dropConnection();
    // A cancel before start leaves finished false until start() is called.
    if (m_executing)
        stop();
}

void AsyncDownloader::stop()
{
    setExecuting(false);
    setFinished(true);
}

void AsyncDownloader::setExecuting(bool executing)
{
    if (m_executing == executing)
        return;
    m_executing = executing;
    Q_EMIT executingChanged(executing);
}

void AsyncDownloader::setFinished(bool finished)
{
    if (m_finished == finished)
        return;
    m_finished = finished;
    Q_EMIT finishedChanged(finished);
}

// --- names and the cache ------------------------------------------------------------------------

QString AsyncDownloader::urlExtension(const QUrl& url)
{
    // Only the last path component counts: "/dir.v2/file" has no dot there and gives "".
    const QString last = url.path().section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    // "/a/archive.tar.gz" gives "gz"; "/a/name." gives "".
    return last.mid(dot + 1).toLower();
}

bool AsyncDownloader::isImageFormat(const QUrl& url)
{
    const QString extension = urlExtension(url);
    for (const char* known : kImageExtensions) {
        if (extension == QLatin1String(known))
            return true;
    }
    return false;
}

QString AsyncDownloader::getFileName(const QString& urlText)
{
    if (urlText.isEmpty())
        return {};
    const QUrl url(urlText);
    if (!url.isValid())
        return {};
    // Hashing the encoded URL makes the same URL text always give the same 64-digit name.
    QString name =
        QString::fromLatin1(QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex());
    const QString extension = urlExtension(url);
    if (isPlainExtension(extension))
        name += u'.' + extension;
    return name;
}

QString AsyncDownloader::cacheDirectory() const
{
    return QStringLiteral("%1/saveData/image").arg(m_documents);
}

QString AsyncDownloader::getFilePath(const QString& name) const
{
    // Separators and dot names are refused so that no name reaches outside the cache folder;
    // getFileName's output always passes.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u"..")
        return {};
    const QString folder = cacheDirectory();
    if (!ensurePrivateDirectory(folder)) {
        qCInfo(lcPush).noquote() << "download cache folder cannot be made";
        return {};
    }
    return QStringLiteral("%1/%2").arg(folder, name);
}

QString AsyncDownloader::getCachedFile(const QString& urlText) const
{
    // cacheFileName is virtual, so a subclass's naming is used here; an empty name gives an empty
    // path and so "".
    const QString path = getFilePath(cacheFileName(urlText));
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

QString AsyncDownloader::getFile() const
{
    return getCachedFile(QString::fromUtf8(m_url.toEncoded()));
}

bool AsyncDownloader::writeCacheFile(const QString& path) const
{
    if (path.isEmpty())
        return false;
    // An existing file counts as cached without comparing its content.
    if (QFileInfo::exists(path))
        return true; // cached already: not written again
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and renames it on commit, so a short or failed write
    // leaves no file at path.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_data) != m_data.size() || !file.commit()) {
        qCInfo(lcPush).noquote() << "download not cached:" << file.errorString();
        return false;
    }
    return true;
}

bool AsyncDownloader::cacheFile()
{
    return writeCacheFile(getFilePath(cacheFileName(QString::fromUtf8(m_url.toEncoded()))));
}

// --- loading ------------------------------------------------------------------------------------

void AsyncDownloader::setDelegate(Action success)
{
    m_success = std::move(success);
}

void AsyncDownloader::setDelegate(Action success, Action failed)
{
    m_success = std::move(success);
    m_failed = std::move(failed);
}

bool AsyncDownloader::loadFileFromStringURL(const QString& urlText)
{
    if (urlText.isEmpty()) {
        dropConnection();
        return false;
    }
    return loadFileFromURL(QUrl(urlText));
}

bool AsyncDownloader::loadFileFromURL(const QUrl& url)
{
    dropConnection();
    return startLoading(url);
}

bool AsyncDownloader::startLoading(const QUrl& url)
{
    dropConnection();
    const QString scheme = url.scheme().toLower();
    // After a refusal the earlier request is gone, but m_url keeps its previous value.
    if (!url.isValid() || url.isEmpty() || (scheme != u"http" && scheme != u"https") || !m_network)
        return false;
    m_url = url;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    // The transfer timeout ends a reply that moves no bytes for 60 s; it then finishes with an
    // error and takes the failure path.
    request.setTransferTimeout(int(kTimeout.count()));
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &AsyncDownloader::onMetaDataChanged);
    connect(reply, &QNetworkReply::readyRead, this, &AsyncDownloader::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &AsyncDownloader::onFinished);
    qCDebug(lcPush).noquote() << "download started from" << hostForLog(url);
    return true;
}

void AsyncDownloader::dropConnection()
{
    // m_reply is cleared and the reply disconnected before abort(), so the finished signal that
    // abort() emits never reaches onFinished.
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_data.clear();
    m_hasData = false;
}

void AsyncDownloader::onMetaDataChanged()
{
    // Only the first metadata change before any body sizes the buffer; a missing Content-Length
    // reads as 0, and an announced 100 MB reserves only 32 MiB.
    if (m_hasData || !m_reply)
        return;
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    m_data = QByteArray();
    m_data.reserve(qsizetype(qBound<qint64>(0, announced, kMaxBytes)));
    m_hasData = true;
}

void AsyncDownloader::onReadyRead()
{
    if (!m_reply)
        return;
    if (!m_hasData) {
        // Body bytes that arrive before any metadata get a 2048-byte start.
        m_data.reserve(kEmptyBufferCapacity);
        m_hasData = true;
    }
    const QByteArray chunk = m_reply->readAll();
    // The check comes before the append, so m_data never exceeds kMaxBytes: holding kMaxBytes - 10
    // bytes, a 20-byte chunk is refused.
    if (m_data.size() + chunk.size() > kMaxBytes) {
        qCInfo(lcPush).noquote() << "download refused: the body is over" << kMaxBytes << "bytes";
        dropConnection();
        if (!m_cancelled)
            callFailure();
        stop();
        return;
    }
    m_data += chunk;
}

void AsyncDownloader::onFinished()
{
    // Kept in a local, because onReadyRead may clear m_reply.
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    onReadyRead();
    // m_reply is null only when onReadyRead refused the body, and that path has already stopped.
    if (!m_reply)
        return; // refused as too long
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Statuses below 400 count as success; with no HTTP status the attribute reads 0, and then
    // only the transport error decides.
    const bool failed = reply->error() != QNetworkReply::NoError || status >= 400;
    // The reply is detached before any action runs; deleteLater keeps it readable for the log line
    // below.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    if (failed) {
        qCInfo(lcPush).noquote() << "download failed:" << reply->error() << "status" << status;
        m_data.clear();
        m_hasData = false;
        if (!m_cancelled)
            callFailure();
        stop();
        return;
    }
    if (!m_cancelled)
        didFinishLoading();
    stop();
}

void AsyncDownloader::didFinishLoading()
{
    // The result of cacheFile is ignored, so the success action runs even when caching failed;
    // data() holds the body only while that action runs.
    cacheFile();
    callSuccess();
    m_data.clear();
    m_hasData = false;
}

void AsyncDownloader::callSuccess()
{
    if (m_success)
        m_success(this);
}

void AsyncDownloader::callFailure()
{
    if (m_failed)
        m_failed(this);
}

} // namespace hc::push
