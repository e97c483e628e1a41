#pragma once
// The running copy's side of the hand-off: it listens beside the instance marker and hands
// every well-formed path to a handler on the user-interface thread, one at a time, in the order
// in which the messages arrived. The sender gets its answer after the handler has returned.
// Malformed messages, peers of another user and connections that stall are dropped.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace ru4::instance {

class HandOverServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QString &path)>;

    explicit HandOverServer(Handler handler, QObject *parent = nullptr);
    ~HandOverServer() override;

    // Starts listening at serverPath (a socket file in the user's runtime folder). A socket left
    // there by a copy that died is removed first; call this only while holding the marker.
    bool listen(const QString &serverPath);

    // Paths received and waiting for the handler.
    int pending() const { return int(queue_.size()); }
    // Bytes read from peers whose message is complete and not yet answered.
    qint64 bufferedBytes() const;
    // Messages dropped so far (malformed, foreign peer, stalled).
    int dropped() const { return dropped_; }

    // How long a connection may take to deliver its whole message.
    void setStallTimeout(int ms) { stallTimeoutMs_ = ms; }

signals:
    void messageDropped();
    void pathHandled(const QString &path);

private:
    struct Received {
        QPointer<QLocalSocket> socket;
        QString path;
    };
    void accept();
    void read(QLocalSocket *socket);
    void drop(QLocalSocket *socket);
    void serve();

    Handler handler_;
    QLocalServer *server_ = nullptr;
    QHash<QLocalSocket *, QByteArray> buffers_;
    QQueue<Received> queue_;
    QPointer<QLocalSocket> current_;  // the peer whose path the handler is opening
    bool serving_ = false;
    int dropped_ = 0;
    int stallTimeoutMs_ = 30000;
};

}  // namespace ru4::instance
