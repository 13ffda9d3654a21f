#pragma once
// The stand-in's use of the envelope's server half: decrypting request fields (one or more
// frames back to back) and encrypting reply fields under the request's session, with the
// deliberate breakages the test faults need.
//
// Session keys: every request frame carries the session's enveloped key (type 100: the
// enveloped-key field; type 3: the whole session string), so the server needs no state to read
// it. Unwrapping it costs an RSA private-key operation, so by default the keys are cached by
// the SHA-256 of the enveloped form they were unwrapped from (a frame whose enveloped key was
// seen before is decrypted with the cached key and IV; its digest and every field are still
// checked). The cache holds at most kCacheLimit sessions and is emptied when full. With the
// cache off every frame is unwrapped.
//
// Thread-safe.

#include "net/envelope/KovrinServer.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>

#include <atomic>

namespace hc::localservice {

struct DecryptedField
{
    int frameType = 0; // of the first frame
    int code = 0;
    QByteArray plain; // the frames' plain texts, concatenated
    bool hasExtra = false;
    bool hasDevice = false;
    QByteArray device;                   // the device field's text ("iPhone" + blanks + app id), not secret
    kovrin::server::SessionKeys session; // of the first frame
};

class EnvelopeCodec
{
public:
    static constexpr int kCacheLimit = 1024;

    explicit EnvelopeCodec(const kovrin::server::ServerIdentity& identity) : m_identity(identity) {}

    void setCacheEnabled(bool on) { m_cacheEnabled = on; }
    bool cacheEnabled() const { return m_cacheEnabled; }
    int cachedSessions() const;

    // Decrypts a field text of one or more whole frames (after form decoding). Every frame must
    // be complete (trailing characters that are not a whole frame: -202) and under the same
    // session code (-401). Returns 0 or the envelope's result code.
    int decrypt(const QByteArray& text, DecryptedField& out);

    // How a reply field is to be broken on purpose.
    enum class Breakage { None, WrongDigest, OtherCipherCode };

    // Encrypts a reply text (not empty) under session as frames of frameType (2, 3, 100), one
    // frame per maxFrameBytes of plain text (0: one frame). Type-3 frames embed "%09d" + tag as
    // their session text, never the session string. Returns 0 or a result code.
    static int encrypt(const kovrin::server::SessionKeys& session, int frameType, const QByteArray& plain,
                       int maxFrameBytes, const QByteArray& tag, Breakage breakage, QByteArray& out);

    // The cipher code a reply under OtherCipherCode uses for a session of code.
    static int otherCode(int code);

private:
    int decryptFrame(const std::string& frame, DecryptedField& out);
    bool lookup(const QByteArray& cacheKey, kovrin::server::SessionKeys& out) const;
    void remember(const QByteArray& cacheKey, const kovrin::server::SessionKeys& session);

    const kovrin::server::ServerIdentity& m_identity;
    std::atomic<bool> m_cacheEnabled{true};
    mutable QMutex m_mutex;
    QHash<QByteArray, kovrin::server::SessionKeys> m_cache;
};

} // namespace hc::localservice
