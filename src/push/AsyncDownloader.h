#pragma once
// One download operation: a file fetched by HTTP GET into the cache folder of the app's documents
// ("<documents>/saveData/image"), then the target's success action (or its failure action).
// AsyncImageViewQueue (push/ui) is the same operation for an image shown in a view.
//
// Operation state: start() marks it executing (finished when it was cancelled first); stop() marks
// it finished and no longer executing; cancel() cancels it and its request, then stop() when it
// was executing. Each change is announced (executingChanged / finishedChanged). The download
// itself starts with a load call.
//
// Loading: a load drops the previous request and its data; an empty or unparsable URL, or one
// that is not http or https, gives false. Otherwise it GETs the URL on the injected network access
// manager (default cache policy, a 60-second transfer timeout) and gives true. The buffer is made
// with the announced Content-Length as capacity (capped at kMaxBytes); a body over kMaxBytes, a
// transport failure or an HTTP error status calls the failure action. Unless cancelled, the end
// of a download caches the data, calls the success action with the operation (data() holds the
// body then), drops the data and stops.
//
// Cache names: a cached file is named by the SHA-256 of the URL (its encoded form, 64 lower-case
// hex digits) plus "." and the lower-cased extension of the URL's last path component when that is
// 1 to 8 ASCII letters or digits. Nothing of the URL's path becomes a path: no URL can name a file
// outside the cache folder. A file already cached is not written again; a new one is written
// atomically (QSaveFile). The folders made for it are 0700 (ensurePrivateDirectory); a folder that
// cannot be made leaves the file uncached.
//
// Threads: made and driven on one thread (with an event loop), where every action runs. An action
// never destroys the operation itself (deleteLater() it instead).
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace hc::push {

class AsyncDownloader : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void(AsyncDownloader* operation)>;

    static constexpr std::chrono::milliseconds kTimeout{60000};
    static constexpr qint64 kMaxBytes = 32 * 1024 * 1024;

    // network must outlive the operation and live on its thread.
    explicit AsyncDownloader(QNetworkAccessManager* network, QObject* parent = nullptr);
    ~AsyncDownloader() override;

    // Operation state.
    bool isConcurrent() const { return true; }
    bool isExecuting() const { return m_executing; }
    bool isFinished() const { return m_finished; }
    bool isCancelled() const { return m_cancelled; }
    void start();
    void cancel();
    void stop();

    // The documents folder (default: "Documents" in the desktop data folder) and the cache folder.
    QString applicationDocumentsDirectory() const { return m_documents; }
    void setDocumentsDirectory(const QString& path) { m_documents = path; }
    QString cacheDirectory() const;

    // "" for an empty or unparsable URL text, else the cache name (see above).
    static QString getFileName(const QString& urlText);
    // The cache folder + "/" + name, the folder made when missing; "" when it cannot be made or
    // name is not a plain file name.
    QString getFilePath(const QString& name) const;
    // The path of the URL's cached file when it exists, else "".
    QString getCachedFile(const QString& urlText) const;
    // getCachedFile() for the download URL.
    QString getFile() const;
    // Writes data() to the download URL's path unless a file is there (false when nothing could be
    // written and no file is there).
    bool cacheFile();

    bool loadFileFromStringURL(const QString& urlText);
    bool loadFileFromURL(const QUrl& url);

    // The success action only, or both.
    void setDelegate(Action success);
    void setDelegate(Action success, Action failed);

    QUrl url() const { return m_url; }
    const QByteArray& data() const { return m_data; }

    // The image formats: the lower-cased extension of the URL's last path component is one of
    // "jpg", "jpeg", "png", "gif", "bmp", "exif", "tiff", "raw", "ppm", "pgm", "pbm", "pnm", "webp".
    static bool isImageFormat(const QUrl& url);
    // The lower-cased extension of the URL's last path component ("" when none).
    static QString urlExtension(const QUrl& url);

Q_SIGNALS:
    void executingChanged(bool executing);
    void finishedChanged(bool finished);

protected:
    // The cache name of a URL text for this kind of operation.
    virtual QString cacheFileName(const QString& urlText) const { return getFileName(urlText); }
    // The download ended well and was not cancelled: the request is dropped already.
    virtual void didFinishLoading();
    // Starts the GET (load calls it after their checks).
    bool startLoading(const QUrl& url);
    // Drops the request and the data.
    void dropConnection();
    void callSuccess();
    void callFailure();
    void clearData()
    {
        m_data.clear();
        m_hasData = false;
    }
    bool writeCacheFile(const QString& path) const;

private:
    void onMetaDataChanged();
    void onReadyRead();
    void onFinished();
    void setExecuting(bool executing);
    void setFinished(bool finished);

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    QString m_documents;
    QUrl m_url;
    QByteArray m_data;
    bool m_hasData = false;
    Action m_success;
    Action m_failed;
    bool m_executing = false;
    bool m_finished = false;
    bool m_cancelled = false;
};

} // namespace hc::push
